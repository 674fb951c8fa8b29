#pragma once
// The navigation bar and what it shows: bar button items, navigation items (one per screen of a
// navigation stack: title or title view, left and right items, back item) and the bar itself
// (background colour or image, shadow line, tint, title attributes, margins).
//
// Layout of the bar (44 points high; its background reaches up under the status bar): the back
// button or the left items from the left margin, the right items from the right margin leftwards
// (the first item outermost), 8 points apart; the title view (or the title label) centred in the
// bar when it fits between them, else moved into the space that is free, and narrowed to it.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/ui/control.h"
#include "platform/ui/view.h"

namespace kelvra {

class NavigationBar;
class Label;

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    enum class Style { Plain, Done };
    using Action = std::function<void(BarButtonItem& item)>;

    static std::shared_ptr<BarButtonItem> withTitle(std::string title, Style style = Style::Plain, Action action = {});
    static std::shared_ptr<BarButtonItem> withImage(Image image, Style style = Style::Plain, Action action = {});
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image);
    Style style() const { return style_; }
    void setStyle(Style style);
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view);
    const std::optional<Color>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // A fixed width (0: as wide as the content).
    double width() const { return width_; }
    void setWidth(double width);
    void setAction(Action action) { action_ = std::move(action); }
    // Calls the action (a tap on the item).
    void trigger();

    // The bar shows the item's changes.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    void changed() {
        if (changed_) changed_();
    }
    std::string title_;
    std::optional<Image> image_;
    Style style_ = Style::Plain;
    std::shared_ptr<View> customView_;
    std::optional<Color> tintColor_;
    bool enabled_ = true;
    double width_ = 0;
    Action action_;
    std::function<void()> changed_;
};

class NavigationItem {
public:
    NavigationItem() = default;
    explicit NavigationItem(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    // Shown instead of the title when set.
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view);
    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    // The item whose title (or image) the back button of the next screen shows.
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides, bool animated = false);
    // Show the back button beside the left items (false: the left items replace it).
    bool leftItemsSupplementBackButton() const { return supplementBack_; }
    void setLeftItemsSupplementBackButton(bool supplement);

    void setChangeHandler(std::function<void()> handler);

private:
    void changed();
    void watch(const std::vector<std::shared_ptr<BarButtonItem>>& items);
    std::string title_;
    std::shared_ptr<View> titleView_;
    std::vector<std::shared_ptr<BarButtonItem>> left_;
    std::vector<std::shared_ptr<BarButtonItem>> right_;
    std::shared_ptr<BarButtonItem> back_;
    bool hidesBackButton_ = false;
    bool supplementBack_ = false;
    std::function<void()> changed_;
};

// The button that shows a bar button item without a custom view: its image (tinted) or title.
class BarItemButton : public Control {
public:
    explicit BarItemButton(std::shared_ptr<BarButtonItem> item, const NavigationBar* bar);
    // A back button: the chevron and a title.
    static std::shared_ptr<BarItemButton> backButton(std::string title, std::optional<Image> image,
                                                     const NavigationBar* bar);
    Size sizeThatFits(Size size) const override;
    void drawRect(const Rect& rect) override;
    void setHighlighted(bool highlighted) override;
    void tintColorDidChange() override { setNeedsDisplay(); }
    const std::string& title() const { return title_; }
    bool isBackButton() const { return back_; }
    std::string debugName() const override { return "BarItemButton"; }

    struct BackTag {};
    BarItemButton(BackTag, std::string title, std::optional<Image> image, const NavigationBar* bar);

private:
    std::shared_ptr<BarButtonItem> item_;
    std::string title_;
    std::optional<Image> image_;
    Font font_ = Font::systemFont(17);
    bool back_ = false;
};

class NavigationBar : public View {
public:
    NavigationBar();
    explicit NavigationBar(const Rect& frame);
    ~NavigationBar() override;

    static constexpr double kHeight = 44;
    static constexpr double kItemSpacing = 8;

    // --- Items (the navigation controller keeps them in step with its stack).
    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated = false);
    void pushNavigationItem(std::shared_ptr<NavigationItem> item, bool animated = false);
    void popNavigationItem(bool animated = false);
    std::shared_ptr<NavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
    std::shared_ptr<NavigationItem> backItem() const {
        return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
    }
    // Called when the back button is tapped.
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

    // --- Look.
    // The background colour (nothing: the translucent light default).
    const std::optional<Color>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<Color> color);
    // Drawn stretched over the background instead of the colour; an empty image: no background.
    const std::optional<Image>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::optional<Image> image);
    // The line under the bar; nothing: the default hairline; an empty image: no line.
    const std::optional<Image>& shadowImage() const { return shadowImage_; }
    void setShadowImage(std::optional<Image> image);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    // Title font and colour (semibold 17, black by default).
    const Font& titleFont() const { return titleFont_; }
    void setTitleFont(const Font& font);
    const Color& titleColor() const { return titleColor_; }
    void setTitleColor(const Color& color);
    double leftMargin() const { return leftMargin_; }
    void setLeftMargin(double margin);
    double rightMargin() const { return rightMargin_; }
    void setRightMargin(double margin);
    // How far the background reaches up beyond the bar's top (the status bar's height).
    double backgroundExtension() const { return backgroundExtension_; }
    void setBackgroundExtension(double points);

    // --- What is shown now (for tests and the catalogue).
    View* titleViewShown() const { return titleView_.get(); }
    Label* titleLabel() const;
    BarItemButton* backButton() const;
    const std::vector<std::shared_ptr<View>>& leftViews() const { return leftViews_; }
    const std::vector<std::shared_ptr<View>>& rightViews() const { return rightViews_; }

    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;
    Size sizeThatFits(Size size) const override { return Size(size.width, kHeight); }
    // The bar draws under the status bar too.
    bool pointInside(Point point, const Event* event) const override;
    std::string debugName() const override { return "NavigationBar"; }

    // Rebuilds the views of the top item (after an item changed).
    void reloadItems();

private:
    class Background;
    void updateBackground();
    void attachHandlers();
    std::vector<std::shared_ptr<View>> makeViews(const std::vector<std::shared_ptr<BarButtonItem>>& items);
    std::vector<std::shared_ptr<NavigationItem>> items_;
    std::function<void()> backAction_;
    std::optional<Color> barTintColor_;
    std::optional<Image> backgroundImage_;
    std::optional<Image> shadowImage_;
    bool translucent_ = true;
    Font titleFont_;
    Color titleColor_ = Color::blackColor();
    double leftMargin_ = 16;
    double rightMargin_ = 16;
    double backgroundExtension_ = 0;

    std::shared_ptr<Background> background_;
    std::shared_ptr<View> titleView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<BarItemButton> backButton_;
    std::vector<std::shared_ptr<View>> leftViews_;
    std::vector<std::shared_ptr<View>> rightViews_;
};

}  // namespace kelvra
