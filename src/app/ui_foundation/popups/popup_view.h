#pragma once
// A white panel, 230 points high, that slides up from the bottom edge of a host view over a
// dimming view. Its body is a vertical stack of plain texts, bold texts, images and spacers inside
// a scroll view, in the order they were added; an OK button under a hairline closes it, and so
// does a tap on the dimming view. Showing twice is not guarded against.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"

namespace kelvra {

class YQPopupView : public View {
public:
    explicit YQPopupView(const Rect& frame = Rect());

    const std::shared_ptr<Button>& okButton() const { return okButton_; }
    const std::shared_ptr<View>& lineView() const { return lineView_; }
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    // Called when the panel hides: inside the hiding change, so for an animated hide when the
    // animation starts.
    void setDidHideBlock(std::function<void()> block) { didHideBlock_ = std::move(block); }

    // Regular 15, black, as many lines as needed.
    void addText(const std::string& text);
    // Bold 17, black, as many lines as needed.
    void addBoldText(const std::string& text);
    // An empty view 10 wide and `height` high.
    void addSpacer(double height);
    // Aspect-fit, rounded by 4.
    void addImage(const Image& image);
    // The panel's own parts go into the panel; any other view is appended to the body. (Through a
    // View& the plain View::addSubview is called.)
    void addSubview(std::shared_ptr<View> view);

    // Adds the panel just below the host's bottom edge and the dimming view (alpha 0) beneath it,
    // then raises the panel to 8 points above the edge and the dimming to 0.5, over `duration`
    // when animated.
    void showInView(View& view, bool animated, double duration);
    // Lowers the panel below the edge and the dimming to 0, then both leave the host.
    void hideAnimated(bool animated, double duration);

    void didOkButtonPressed();
    void didTapOnShadowView();

    void layoutSubviews() override;
    std::string debugName() const override { return "YQPopupView"; }

    static constexpr double kPanelHeight = 230;
    static constexpr double kHideDuration = 0.3;

private:
    void appendLabel(const std::string& text, bool bold);

    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<Button> okButton_;
    std::shared_ptr<View> lineView_;
    std::shared_ptr<View> shadowView_;
    std::vector<std::shared_ptr<View>> body_;
    std::function<void()> didHideBlock_;
};

}  // namespace kelvra
