#pragma once
// A modal screen that shows one content view on a white card over the dimmed screen behind it.
// On phones the card is a bottom sheet with rounded top corners and a grabber bar in a 38-point
// strip above the content, and a drag down closes it; on tablets it is a centred alert with all
// corners rounded. A tap on the dimmed area outside the card closes it. Main thread only.

#include <memory>
#include <optional>

#include "app/ui_foundation/gradient_views.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class KlvCardViewController : public ViewController {
public:
    enum class PresentationType { actionSheet, alert };

    static constexpr double kTopStripHeight = 38;
    static constexpr double kDefaultTop = 64;
    static constexpr double kDismissDistance = 185;
    static constexpr double kSnapBackDuration = 0.3;
    static constexpr double kDimmingDelay = 0.235;
    static constexpr double kAnimationSpeed = 1.25;
    static constexpr double kAlertWidthDivisor = 1.75;

    // Makes the screen (of this class or a subclass) and builds its views; the type follows the
    // device's idiom. Made any other way, a card screen has no views.
    template <class T = KlvCardViewController>
    static std::shared_ptr<T> create() {
        auto card = std::make_shared<T>();
        card->setupViews();
        return card;
    }
    KlvCardViewController();

    const std::shared_ptr<View>& contentView() const { return contentView_; }
    // A view goes into the scroll container and the screen asks for a new layout; nothing only
    // clears the field.
    void setContentView(std::shared_ptr<View> view);
    PresentationType presentationType() const { return presentationType_; }

    View* bgView() const { return bgView_.get(); }
    KLVBackgroundContentView* contentBgView() const { return contentBgView_.get(); }
    ScrollView* contentContainerView() const { return contentContainerView_.get(); }
    View* flangeIconView() const { return flangeIconView_.get(); }
    const std::optional<Rect>& cachedCardFrame() const { return cachedCardFrame_; }

    // Always over full screen; other styles are ignored.
    void setModalPresentationStyle(ModalPresentationStyle) override {}

    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The tap on the dimmed area: dismisses, animated.
    void didTappedOnBackgroundContext();
    // The drag on the card.
    void handleSwipeWithRecognizer(PanGestureRecognizer& recognizer);

    std::string debugName() const override { return "KlvCardViewController"; }

private:
    void setupViews();
    void setupForPresentationType();
    // Dismisses once: the drag asks again on every movement past the distance.
    void dismissOnce();

    std::shared_ptr<View> contentView_;
    PresentationType presentationType_ = PresentationType::actionSheet;
    std::shared_ptr<View> bgView_;
    std::shared_ptr<KLVBackgroundContentView> contentBgView_;
    std::shared_ptr<ScrollView> contentContainerView_;
    std::shared_ptr<View> flangeIconView_;
    std::optional<Rect> cachedCardFrame_;
    bool dismissRequested_ = false;
};

}  // namespace kelvra
