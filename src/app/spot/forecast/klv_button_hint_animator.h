#pragma once
// A short wobble that draws the eye to a button: grow and tilt left, shrink and tilt right, back
// to rest, in one second. It stops for good after five complete runs for the same button class
// on the same screen class; the count is kept in the user defaults under the two class names
// joined without a separator (a screen of the newer module is named "KelvraPRO.<class>"). An
// interrupted run does not count. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvra {

class UserDefaults;
class View;

class KlvButtonHintAnimator {
public:
    static constexpr std::int64_t kMaxRuns = 5;
    static constexpr double kDuration = 1.0;
    // The favourite button of the spot screen, and the key of its "tapped" flag.
    static constexpr const char* kSpotFavoriteHintKey = "KLVNewButtonKelvraPRO.KlvSpotViewController";
    static constexpr const char* kSpotFavoriteHintTappedKey = "KLVNewButtonKelvraPRO.KlvSpotViewControllerTapped";

    // `defaults`: the standard store when none.
    explicit KlvButtonHintAnimator(UserDefaults* defaults = nullptr);

    static std::string hintKey(std::string_view buttonClassName, std::string_view screenClassName);

    // Runs the wobble on `button` unless the counter of the pair has reached five.
    void showHint(View& button, std::string_view buttonClassName, std::string_view screenClassName);
    std::int64_t completedRuns(std::string_view buttonClassName, std::string_view screenClassName) const;

private:
    UserDefaults& defaults_;
};

}  // namespace kelvra
