#pragma once
// A drop-down menu: a strip of equal-height buttons that slides down from under a bar and back
// up. The menu clips to its bounds; its items sit in a container that is at y = 0 when the menu is
// shown and at minus its own height when hidden. A screen builds a new menu for every opening:
// adds the items, sizes it with sizeThatFits, lays it out, hides it without animation and shows it
// animated. What an item does is its tap block. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/button.h"

namespace kelvra {

class YQDropdownMenuItemView : public View {
public:
    YQDropdownMenuItemView();

    const std::shared_ptr<Button>& button() const { return button_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const Font& titleFont() const { return titleFont_; }
    void setTitleFont(const Font& font);
    const std::optional<Color>& titleColor() const { return titleColor_; }
    void setTitleColor(std::optional<Color> color);
    const std::optional<Image>& icon() const { return icon_; }
    void setIcon(std::optional<Image> icon);
    // Go to the button as one-colour background images for the normal and highlighted states (no
    // colour: clear), also when set through a View&; the item view's own background stays clear
    // (View::backgroundColor() reads it).
    const Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color) override;
    const Color& highlightedBackgroundColor() const { return highlightedBackgroundColor_; }
    void setHighlightedBackgroundColor(const Color& color);
    // Kept; the layout does not use it.
    long iconAlignment() const { return iconAlignment_; }
    void setIconAlignment(long alignment);
    void setTapBlock(std::function<void()> block) { tapBlock_ = std::move(block); }
    // The button's action: runs the tap block when one is set.
    void didButtonPressed();

    void layoutSubviews() override;
    std::string debugName() const override { return "YQDropdownMenuItemView"; }

private:
    std::shared_ptr<Button> button_;
    std::string title_;
    Font titleFont_;
    std::optional<Color> titleColor_;
    std::optional<Image> icon_;
    Color backgroundColor_ = Color::blackColor();
    Color highlightedBackgroundColor_ = Color::grayColor();
    long iconAlignment_ = 0;
    std::function<void()> tapBlock_;
};

class YQDropdownMenuView : public View {
public:
    YQDropdownMenuView();

    const std::vector<std::shared_ptr<YQDropdownMenuItemView>>& itemViews() const { return itemViews_; }
    double itemHeight() const { return itemHeight_; }
    void setItemHeight(double height);
    double animationDurtaion() const { return animationDurtaion_; }
    void setAnimationDurtaion(double seconds) { animationDurtaion_ = seconds; }
    const std::shared_ptr<View>& itemsContainerView() const { return itemsContainerView_; }

    // Appends the item (nothing for none).
    void addDropdownMenuItemView(const std::shared_ptr<YQDropdownMenuItemView>& item);
    // The given width, and the item height times the number of items.
    Size sizeThatFits(Size size) const override;
    // Moves the menu to the y, then brings the container to the menu's top.
    void showToOriginY(double y, bool animated);
    // Slides the container up out of sight; the block runs when the animation has finished (at
    // once without animation).
    void hideAnimated(bool animated, std::function<void()> completionBlock = {});

    void layoutSubviews() override;
    std::string debugName() const override { return "YQDropdownMenuView"; }

private:
    double itemsHeight() const { return itemHeight_ * static_cast<double>(itemViews_.size()); }
    void moveContainerTo(double y);

    std::vector<std::shared_ptr<YQDropdownMenuItemView>> itemViews_;
    double itemHeight_ = 40;
    double animationDurtaion_ = 0.3;
    std::shared_ptr<View> itemsContainerView_;
};

}  // namespace kelvra
