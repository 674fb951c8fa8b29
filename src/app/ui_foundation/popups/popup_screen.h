#pragma once
// The newer modal popup: a card over a darkened copy of the presenting screen, with an upper-cased
// title at the top, a close button in the top-left corner, a scrollable content view in the middle
// and, at the bottom, either a row of coloured text buttons or a view of the caller's. Its look
// comes from a popup style record. Opened with one class call; a text button closes it and then
// reports its index. There is no tap-outside dismissal. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/styles/popup_style.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

// The view a style's background description stands for: a plain view of its colour, or a
// gradient view over it.
std::shared_ptr<View> makeBackgroundView(const KLVBackgroundViewDescription& description);

class PopUpViewController : public ViewController {
public:
    using TapBlock = std::function<void(long index)>;

    // Makes a popup with the title upper-cased, the content, the text buttons (title colour by
    // index; black at 90 % where colours run out) and the tap block, and the style; `from`
    // presents it over its current context, cross-dissolving. Returns the popup.
    static std::shared_ptr<PopUpViewController> showPopupWithTitle(
        const std::string& title, std::shared_ptr<View> contentView, std::shared_ptr<ViewController> fromViewController,
        bool actLikeModalFullScreen, std::vector<std::string> buttonTitles, std::vector<Color> buttonColors,
        std::shared_ptr<PopUpViewControllerStyle> style, TapBlock tapBlock);
    // The same with a view of the caller's at the bottom in place of buttons.
    static std::shared_ptr<PopUpViewController> showPopupWithTitle(
        const std::string& title, std::shared_ptr<View> contentView, std::shared_ptr<ViewController> fromViewController,
        bool actLikeModalFullScreen, std::shared_ptr<PopUpViewControllerStyle> style,
        std::shared_ptr<View> actionsView);

    // --- State (set before the view loads).
    std::string titleText;
    std::shared_ptr<View> contentView;
    std::shared_ptr<View> actionsView;
    std::vector<std::string> buttonTitles;
    std::vector<Color> buttonColors;
    TapBlock tapBlock;
    std::shared_ptr<PopUpViewControllerStyle> style;
    // The presenting screen, held strongly; with actLikeModalFullScreen it gets viewWillAppear(false)
    // once the popup has gone.
    std::shared_ptr<ViewController> fromViewController;
    bool actLikeModalFullScreen = false;
    // Copied from the style at every layout pass.
    bool needToFitToContentSize = false;

    // --- Views (after the view has loaded).
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<View>& containerView() const { return containerView_; }
    const std::shared_ptr<View>& bgView() const { return bgView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<View>& separatorOkView() const { return separatorOkView_; }
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    // Whether the last layout shrank the card to its content.
    bool isFitted() const { return fitted_; }

    // A text button's action: dismisses the popup, then calls the tap block with the button's tag
    // (its index). Taps after the first are ignored.
    void ditButtonTapped(Button& sender);
    // Dismisses the popup; no block.
    void closeButtonTapped();

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidDisappear(bool animated) override;
    std::string debugName() const override { return "PopUpViewController"; }

    // A fitted card is its content plus the title above and the hairline with the button row or
    // actions view below, so the content's own bottom margin is all the room under its text.
    double fittedExtraHeight() const;
    static constexpr double kButtonHeight = 40;
    static constexpr double kActionsHeight = 90;
    static constexpr double kSeparatorGap = 4;
    static constexpr double kTabletWidth = 475;
    static constexpr double kTitleHeight = 60;

private:
    static std::shared_ptr<PopUpViewController> present(std::shared_ptr<PopUpViewController> popup,
                                                        std::shared_ptr<ViewController> from,
                                                        bool actLikeModalFullScreen);

    bool dismissing_ = false;
    bool fitted_ = false;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<View> containerView_;
    std::shared_ptr<View> bgView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Button> closeButton_;
    std::shared_ptr<View> separatorOkView_;
    std::shared_ptr<ScrollView> scrollView_;
};

}  // namespace kelvra
