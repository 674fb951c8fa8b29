#pragma once
// A toggle button that unfolds a content area to its left. Collapsed, only the button shows (on a
// tinted background of its own) and touches elsewhere pass through to the views below; expanded,
// one background joins button and content, the button shows a close icon and the content fades in
// sliding half its width to the left, with a spring.

#include <functional>
#include <memory>

#include "app/ui_foundation/new_button.h"

namespace kelvra {

class KLVPopExpandedView : public View {
public:
    using ExpandedChange = std::function<void(KLVPopExpandedView& view, bool expanded)>;

    explicit KLVPopExpandedView(const Rect& frame = Rect());

    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded) { setExpanded(expanded, false); }
    // A real change runs the (spring) animation, then reports the new state.
    void setExpanded(bool expanded, bool animated);
    bool rounded() const { return rounded_; }
    void setRounded(bool rounded);

    const std::shared_ptr<KLVHitSlopView>& contentView() const { return contentView_; }
    const std::shared_ptr<KLVNewButton>& toggleButton() const { return toggleButton_; }
    const std::shared_ptr<KLVHitSlopView>& bgView() const { return bgView_; }
    const Color& contentBgColor() const { return contentBgColor_; }
    void setContentBgColor(const Color& color);
    EdgeInsets contentInsets() const { return contentInsets_; }
    void setContentInsets(const EdgeInsets& insets);
    // Kept for owners; the panel's own layout does not read it.
    EdgeInsets buttonInsets() const { return buttonInsets_; }
    void setButtonInsets(const EdgeInsets& insets) { buttonInsets_ = insets; }
    void setOnExpandedChange(ExpandedChange block) { onExpandedChange_ = std::move(block); }
    // The preferred size of the content: the panel's bounds size unless a subclass says otherwise.
    virtual Size contentSize() const { return bounds().size; }

    // The toggle's action: flips the state with animation.
    virtual void didPressOnToggleButton();

    // While collapsed only the toggle button takes touches.
    View* hitTest(Point point, const Event* event) override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVPopExpandedView"; }

    Rect toggleButtonFrame() const;
    Rect contentViewFrame() const;
    Rect bgViewFrame() const;

private:
    void updateBgColorOnViews();
    void applyCornerRadii();
    void applyChanges(bool animated);

    bool expanded_ = false;
    bool rounded_ = false;
    std::shared_ptr<KLVHitSlopView> contentView_;
    std::shared_ptr<KLVNewButton> toggleButton_;
    std::shared_ptr<KLVHitSlopView> bgView_;
    Color contentBgColor_;
    EdgeInsets contentInsets_ = EdgeInsets(8, 8, 8, 8);
    EdgeInsets buttonInsets_ = EdgeInsets(8, 8, 8, 8);
    ExpandedChange onExpandedChange_;
};

}  // namespace kelvra
