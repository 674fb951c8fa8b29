#pragma once
// A white panel that slides up from the bottom edge of a host view over a dimming view. Its body is
// a vertical stack of texts, bold texts, images and spacers in a scroll view; an OK button under a
// hairline closes it, and so does a tap on the dimming view. The panel is 230 points high and
// keeps 8 points from the host's sides and bottom. Main thread only.

#include <functional>
#include <memory>

#include "platform/graphics/image.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"

namespace kelvra {

class YQPopupView : public View {
public:
    explicit YQPopupView(const Rect& frame = Rect());

    const std::shared_ptr<Button>& okButton() const { return okButton_; }
    const std::shared_ptr<View>& lineView() const { return lineView_; }
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    // Called when the panel hides: as the change is made, so for an animated hide when the
    // animation starts.
    void setDidHideBlock(std::function<void()> block) { didHideBlock_ = std::move(block); }

    // Body items, appended in order (no gaps between them; spacers make gaps).
    void addText(std::string_view text);
    void addBoldText(std::string_view text);
    void addSpacer(double height);
    void addImage(const std::optional<Image>& image);
    // The panel's own parts go into the panel; any other view is appended to the body, also when
    // added through a View&. (View::addSubview puts a view into the panel itself.)
    void addSubview(std::shared_ptr<View> view) override;
    // The body views in order (the scroll view's subviews but its scroll indicators).
    const std::vector<std::shared_ptr<View>>& bodyViews() const { return bodyViews_; }

    void showInView(const std::shared_ptr<View>& host, bool animated, double duration);
    void hideAnimated(bool animated, double duration);
    // OK and a tap on the dimming view: an animated hide of 0.3 s.
    void didOkButtonPressed();
    void didTapOnShadowView();

    void layoutSubviews() override;
    std::string debugName() const override { return "YQPopupView"; }

    static constexpr double kPanelHeight = 230;
    static constexpr double kHideDuration = 0.3;

private:
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<Button> okButton_;
    std::shared_ptr<View> lineView_;
    std::shared_ptr<View> shadowView_;
    std::function<void()> didHideBlock_;
    std::vector<std::shared_ptr<View>> bodyViews_;
};

}  // namespace kelvra
