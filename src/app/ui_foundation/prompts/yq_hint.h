#pragma once
// Hints: a short explanation (a subject and a text) in a bubble whose arrow points at a view.
//
// YQHint shows at most one hint at a time in the whole application. Whether a hint may show is
// decided by rules kept in the standard user-defaults store: the hint type (no hints, or at most
// one a day, decided once from the session's launch counter), the moment of the latest hint and
// the list of texts already shown (a text never shows twice). A hint fades in 0.5 s after it is
// added and closes itself 5 s after the fade-in, or at once on a tap. Timing reads the
// foundation's clock. Main thread only.
//
// YQHintBoxView is the blue box in the bubble that holds subject and text and gives the bubble its
// size; YQHintView is the bubble (box and arrow) that places itself next to its target.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

// Where the arrow of a hint sits.
namespace YQHintArrowPosition {
constexpr std::int32_t Top = 1;     // the hint lies below the target
constexpr std::int32_t Bottom = 2;  // the hint lies above the target
constexpr std::int32_t Left = 3;
constexpr std::int32_t Right = 4;
constexpr std::int32_t TopToo = 5;  // behaves as Top
}  // namespace YQHintArrowPosition

inline const std::string kHintTypeKey = "kHintTypeKey";
inline const std::string kHintsShowed = "kHintsShowed";
inline const std::string kLastTimeHintShowedKey = "kLastTimeHintShowedKey";
inline const std::string kHintTypeNone = "kHintTypeNone";
inline const std::string kHintTypeEveryDay = "kHintTypeEveryDay";

class YQHintBoxView : public View {
public:
    YQHintBoxView(std::string_view subject, std::string_view text, const std::shared_ptr<View>& parentView,
                  const std::shared_ptr<View>& arrowToView, std::int32_t arrowPosition);

    // Absent when the subject is empty.
    const std::shared_ptr<Label>& subjectLabel() const { return subjectLabel_; }
    const std::shared_ptr<Label>& descriptionLabel() const { return descriptionLabel_; }
    std::shared_ptr<View> parentView() const { return parentView_.lock(); }
    std::shared_ptr<View> arrowToView() const { return arrowToView_.lock(); }
    std::int32_t arrowPosition() const { return arrowPosition_; }

    // The wider label measured for (width − 16) plus 16, and both labels' heights plus 16.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "YQHintBoxView"; }

private:
    std::shared_ptr<Label> subjectLabel_;
    std::shared_ptr<Label> descriptionLabel_;
    std::weak_ptr<View> parentView_;
    std::weak_ptr<View> arrowToView_;
    std::int32_t arrowPosition_;
};

class YQHintView : public View {
public:
    YQHintView(std::string_view subject, std::string_view text, const std::shared_ptr<View>& parentView,
               const std::shared_ptr<View>& arrowToView, std::int32_t arrowPosition);

    std::shared_ptr<View> parentView() const { return parentView_.lock(); }
    std::shared_ptr<View> arrowToView() const { return arrowToView_.lock(); }
    std::int32_t arrowPosition() const { return arrowPosition_; }
    const std::shared_ptr<YQHintBoxView>& boxView() const { return boxView_; }
    const std::shared_ptr<ImageView>& arrowImageView() const { return arrowImageView_; }
    void setTapBlock(std::function<void()> block) { tapBlock_ = std::move(block); }
    // The tap's action: runs the tap block when one is set.
    void didTap();

    // The box's size for the width, 10 points higher (the band of the arrow).
    Size sizeThatFits(Size size) const override;
    // Places the hint in its parent next to the target, kept 7 points inside the parent's left,
    // right and top edges and not below its bottom, and brings it to the front there.
    void layoutSelf();
    void layoutSubviews() override;
    std::string debugName() const override { return "YQHintView"; }

    static constexpr double kArrowWidth = 20;
    static constexpr double kArrowHeight = 10;

private:
    std::weak_ptr<View> parentView_;
    std::weak_ptr<View> arrowToView_;
    std::int32_t arrowPosition_;
    std::shared_ptr<YQHintBoxView> boxView_;
    std::shared_ptr<ImageView> arrowImageView_;
    std::function<void()> tapBlock_;
};

class YQHint {
public:
    YQHint() = delete;

    // Shows a hint when none is on screen and the rules allow the text; otherwise does nothing.
    static void showHintWithSubject(std::string_view subject, std::string_view text, const std::shared_ptr<View>& inView,
                                    const std::shared_ptr<View>& arrowToView, std::int32_t arrowPosition);
    // Asks the hint on screen (if any) for a new layout pass; hosts call it from their own layout.
    static void layoutHintView();
    // Hint type not "none"; at least a day since the latest hint (type "every day"); text not shown.
    static bool canShowHintWithText(std::string_view text);
    // Appends the text to the list of shown texts (also when it is there already).
    static void markHintTextShowed(std::string_view text);
    static bool shouldShowHints();
    // The stored type; decided and stored on the first read: "kHintTypeNone" when the session has
    // counted more than one launch, else "kHintTypeEveryDay".
    static std::string hintType();
    static std::optional<Date> lastTimeHintShowed();
    static void setLastTimeHintShowed(Date date);

    // The hint on screen now, if any.
    static std::shared_ptr<YQHintView> currentHint();
    // Forgets the hint on screen without closing it (tests start afresh).
    static void resetCurrentHint();

    static constexpr double kMinimumInterval = 86400;
    static constexpr double kFadeInDelay = 0.5;
    static constexpr double kFadeDuration = 0.4;
    static constexpr double kShowDuration = 5;
};

}  // namespace kelvra
