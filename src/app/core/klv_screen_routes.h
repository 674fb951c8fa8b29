#pragma once
// Ways out of a screen into screens that live in libraries above it: a user's profile and a spot's
// forecast. Start-up installs them once; until then (and in tests that install nothing) they open
// nothing. Main thread only.

#include <functional>
#include <memory>
#include <string>

namespace kelvra {

class NavigationController;
class ViewController;

class KLVScreenRoutes {
public:
    using ProfileScreenMaker = std::function<std::shared_ptr<ViewController>(const std::string& userID)>;
    // Pushes the forecast screen of the spot with this decimal id on `navigation`.
    using SpotOpener = std::function<void(const std::string& spotID, NavigationController& navigation, bool animated)>;

    static void setProfileScreenMaker(ProfileScreenMaker maker);
    static void setSpotOpener(SpotOpener opener);

    // The profile screen of the user, or null when no maker is installed.
    static std::shared_ptr<ViewController> makeProfileScreen(const std::string& userID);
    // Whether an opener was installed (and so ran).
    static bool openSpot(const std::string& spotID, NavigationController& navigation, bool animated);
};

}  // namespace kelvra
