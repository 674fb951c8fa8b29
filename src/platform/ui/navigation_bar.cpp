/*
 * Draws and lays out a bar showing the top item of a stack of navigation items, with an optional
 * back button, left and right items and a title. A change to the top item or its left and right
 * buttons runs a handler that ends in reloadItems, which throws the item views away and builds
 * them again; layoutSubviews later gives them their frames. Setters that affect just the
 * background go to updateBackground instead. Taps travel from a BarItemButton to its item's
 * trigger, or to the bar's back action. The handlers capture the bar weakly, so the bar has to be
 * owned by a shared_ptr for them to work.
 */
#include "platform/ui/navigation_bar.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/graphics_context.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/label.h"

namespace kelvra {

// --- BarButtonItem

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, Style style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(Image image, Style style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

// Like the other setters of this class, it calls changed() without comparing values, so setting
// the same title again still counts as a change.
void BarButtonItem::setTitle(std::string title) {
    title_ = std::move(title);
    changed();
}
void BarButtonItem::setImage(std::optional<Image> image) {
    image_ = std::move(image);
    changed();
}
void BarButtonItem::setStyle(Style style) {
    style_ = style;
    changed();
}
void BarButtonItem::setCustomView(std::shared_ptr<View> view) {
    customView_ = std::move(view);
    changed();
}
void BarButtonItem::setTintColor(std::optional<Color> color) {
    tintColor_ = color;
    changed();
}
void BarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    changed();
}
void BarButtonItem::setWidth(double width) {
    width_ = width;
    changed();
}

void BarButtonItem::trigger() {
    if (!enabled_ || !action_) return;
    // The action may drop the last outside reference to this item or replace the stored function,
    // so both the item and a copy of the function are held until the call returns.
    auto keep = shared_from_this();
    auto action = action_;
    action(*this);
}

// --- NavigationItem

void NavigationItem::changed() {
    // The handler is empty while no bar has attached one, for instance on an item covered by
    // another; the new value is then simply read at the next rebuild.
    if (changed_) changed_();
}

// Each button gets its own copy of the handler. It therefore has to run again whenever the handler
// or the list of buttons changes.
void NavigationItem::watch(const std::vector<std::shared_ptr<BarButtonItem>>& items) {
    for (auto& item : items) {
        if (item) item->setChangeHandler(changed_);
    }
}

void NavigationItem::setChangeHandler(std::function<void()> handler) {
    changed_ = std::move(handler);
    // An empty handler is passed on too, which detaches the buttons together with the item.
    watch(left_);
    watch(right_);
}

void NavigationItem::setTitle(std::string title) {
    // An equal title returns early and so avoids rebuilding all the views of the bar.
    if (title == title_) return;
    title_ = std::move(title);
    changed();
}
void NavigationItem::setTitleView(std::shared_ptr<View> view) {
    titleView_ = std::move(view);
    changed();
}
void NavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    left_ = std::move(items);
    // Nulls are removed here because NavigationBar::makeViews dereferences each element without a
    // check.
    left_.erase(std::remove(left_.begin(), left_.end(), nullptr), left_.end());
    // The buttons are watched before changed() runs, so they already report their own changes when
    // the bar rebuilds.
    watch(left_);
    changed();
}
void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated) {
    // A null item clears the side rather than adding an empty place.
    setLeftBarButtonItems(item ? std::vector{item} : std::vector<std::shared_ptr<BarButtonItem>>{}, animated);
}
void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    right_ = std::move(items);
    right_.erase(std::remove(right_.begin(), right_.end(), nullptr), right_.end());
    watch(right_);
    changed();
}
void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated) {
    setRightBarButtonItems(item ? std::vector{item} : std::vector<std::shared_ptr<BarButtonItem>>{}, animated);
}
void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    back_ = std::move(item);
    changed();
}
void NavigationItem::setHidesBackButton(bool hides, bool) {
    if (hides == hidesBackButton_) return;
    hidesBackButton_ = hides;
    changed();
}
void NavigationItem::setLeftItemsSupplementBackButton(bool supplement) {
    supplementBack_ = supplement;
    changed();
}

// --- BarItemButton

namespace {

constexpr double kChevronWidth = 13;
constexpr double kChevronGap = 6;

Path chevronPath(double x, double midY) {
    // A left-pointing chevron 12.5 points wide and 21 high, drawn as a stroke.
    Path p;
    // The 3 point round stroke adds 1.5 points on either side, so a path from x + 2 to x + 11
    // paints from x + 0.5 to x + 12.5, within kChevronWidth.
    p.moveTo(Point(x + 11, midY - 10));
    p.lineTo(Point(x + 2, midY));
    p.lineTo(Point(x + 11, midY + 10));
    return p;
}

}  // namespace

BarItemButton::BarItemButton(std::shared_ptr<BarButtonItem> item, const NavigationBar* bar) : item_(std::move(item)) {
    if (item_) {
        // Title, image, font, tint and enabled state are copied once. A later change of the item
        // shows up because the bar builds a new button, not because this one is updated.
        title_ = item_->title();
        image_ = item_->image();
        if (item_->style() == BarButtonItem::Style::Done) font_ = Font::systemFont(17, FontWeight::Semibold);
        if (item_->tintColor()) setTintColor(item_->tintColor());
        setEnabled(item_->isEnabled());
        // The closure holds the item weakly and adds no ownership of its own; item_ is what keeps
        // the item alive for the button.
        std::weak_ptr<BarButtonItem> weak = item_;
        addAction(
            [weak](Control&, unsigned) {
                if (auto i = weak.lock()) i->trigger();
            },
            ControlEvent::TouchUpInside);
    }
    (void)bar;
    setOpaque(false);
}

// A back button has no item, so no item width or tint applies to it, and no action is attached
// here: reloadItems adds the one that runs the bar's back action.
BarItemButton::BarItemButton(BackTag, std::string title, std::optional<Image> image, const NavigationBar* bar)
    : title_(std::move(title)), image_(std::move(image)), back_(true) {
    (void)bar;
    setOpaque(false);
}

std::shared_ptr<BarItemButton> BarItemButton::backButton(std::string title, std::optional<Image> image,
                                                         const NavigationBar* bar) {
    return std::make_shared<BarItemButton>(BackTag{}, std::move(title), std::move(image), bar);
}

// Ignores the offered size and adds up the parts. A back button with a title 36.2 points wide
// gives 13 + 6 + 37 = 56; a title that is empty or all spaces adds neither text nor gap.
Size BarItemButton::sizeThatFits(Size) const {
    double w = 0;
    if (back_) w += kChevronWidth;
    if (image_ && !image_->isNull()) {
        w += image_->size().width;
    }
    std::string shown = title_;
    if (!shown.empty() && shown.find_first_not_of(' ') != std::string::npos) {
        TextAttributes a;
        a.font = font_;
        const Size t = measureText(AttributedString(shown, a), Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size;
        w += (back_ || (image_ && !image_->isNull()) ? kChevronGap : 0) + std::ceil(t.width);
    }
    // A positive item width replaces the measured one, even if the content is wider.
    if (item_ && item_->width() > 0) w = item_->width();
    return Size(std::max(w, back_ ? kChevronWidth : 0.0), NavigationBar::kHeight);
}

void BarItemButton::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    // drawRect derives the tint from the highlighted state, so the button must be drawn again when
    // that changes.
    setNeedsDisplay();
}

void BarItemButton::drawRect(const Rect&) {
    GraphicsContext* ctx = currentGraphicsContext();
    if (!ctx) return;
    Color tint = tintColor();
    // The two dimming factors multiply: an opaque tint on a button both disabled and highlighted
    // ends at 0.35 * 0.3 = 0.105 alpha.
    if (!isEnabled()) tint = tint.withAlpha(tint.alpha * 0.35);
    if (isHighlighted()) tint = tint.withAlpha(tint.alpha * 0.3);
    const Rect b = bounds();
    double x = 0;
    const double midY = b.size.height / 2;
    if (back_) {
        // The line width, cap and join are set between save and restore so that they do not leak
        // into later drawing in this context.
        ctx->save();
        ctx->setStrokeColor(tint);
        ctx->setLineWidth(3);
        ctx->setLineCap(LineCap::Round);
        ctx->setLineJoin(LineJoin::Round);
        ctx->strokePath(chevronPath(x, midY));
        ctx->restore();
        x += kChevronWidth + kChevronGap;
    }
    if (image_ && !image_->isNull()) {
        const Size s = image_->size();
        // The image is centred only when the item has a fixed width: 24 points in a 44 point
        // button start at 10. Without one it starts at the left edge, and in a back button after
        // the chevron.
        const double left = back_ ? x : (item_ && item_->width() > 0 ? (b.size.width - s.width) / 2 : 0);
        ctx->drawImage(image_->tinted(tint), Rect(left, std::round(midY - s.height / 2), s.width, s.height));
        x = left + s.width + kChevronGap;
    }
    if (!title_.empty() && title_.find_first_not_of(' ') != std::string::npos) {
        TextAttributes a;
        a.font = font_;
        a.foregroundColor = tint;
        const AttributedString text(title_, a);
        TextLayoutOptions options;
        options.numberOfLines = 1;
        options.lineBreakMode = LineBreakMode::TruncatingTail;
        const Size t = measureText(text, Size(kUnlimitedTextExtent, kUnlimitedTextExtent), options).size;
        // The text gets the width that is left, at least 0, and is cut with a trailing ellipsis
        // when its measured width does not fit.
        ctx->drawText(text, Rect(x, std::round(midY - t.height / 2), std::max(0.0, b.size.width - x), t.height),
                      options);
    }
}

// --- NavigationBar

NavigationBar::NavigationBar() : NavigationBar(Rect(0, 0, 375, kHeight)) {}

NavigationBar::NavigationBar(const Rect& frame) : View(frame), titleFont_(Font::systemFont(17, FontWeight::Semibold)) {
    setOpaque(false);
}

NavigationBar::~NavigationBar() = default;

void NavigationBar::attachHandlers() {
    // Clearing first leaves just the top item of the current stack attached, so a change to a
    // covered item does not rebuild the bar.
    for (auto& item : items_) item->setChangeHandler({});
    if (auto top = topItem()) {
        // Items are shared and may outlive the bar. The weak pointer is tested before the raw this
        // is used, and the handler does nothing once the bar is gone.
        std::weak_ptr<View> weak = weak_from_this();
        top->setChangeHandler([this, weak] {
            if (weak.lock()) reloadItems();
        });
    }
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool) {
    items_ = std::move(items);
    // Nulls must go before attachHandlers, which dereferences each item.
    items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end());
    attachHandlers();
    reloadItems();
}

void NavigationBar::pushNavigationItem(std::shared_ptr<NavigationItem> item, bool animated) {
    if (!item) return;
    // Push and pop edit a copy and hand it to setItems, so handlers and views are brought up to
    // date in one place.
    auto items = items_;
    items.push_back(std::move(item));
    setItems(std::move(items), animated);
}

void NavigationBar::popNavigationItem(bool animated) {
    // The last remaining item may be popped as well; the bar then shows no title or buttons.
    if (items_.empty()) return;
    auto items = items_;
    items.pop_back();
    setItems(std::move(items), animated);
}

void NavigationBar::setBarTintColor(std::optional<Color> color) {
    barTintColor_ = color;
    updateBackground();
}
void NavigationBar::setBackgroundImage(std::optional<Image> image) {
    backgroundImage_ = std::move(image);
    updateBackground();
}
void NavigationBar::setShadowImage(std::optional<Image> image) {
    shadowImage_ = std::move(image);
    updateBackground();
}
void NavigationBar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    updateBackground();
}
void NavigationBar::setTitleFont(const Font& font) {
    titleFont_ = font;
    // The title label takes its font and colour in reloadItems, so a new font needs a rebuild,
    // while the margins below need just a new layout.
    reloadItems();
}
void NavigationBar::setTitleColor(const Color& color) {
    titleColor_ = color;
    reloadItems();
}
void NavigationBar::setLeftMargin(double margin) {
    leftMargin_ = margin;
    setNeedsLayout();
}
void NavigationBar::setRightMargin(double margin) {
    rightMargin_ = margin;
    setNeedsLayout();
}
void NavigationBar::setBackgroundExtension(double points) {
    if (points == backgroundExtension_) return;
    // Negative values are clamped to 0, which keeps the background from starting below the top of
    // the bar.
    backgroundExtension_ = std::max(0.0, points);
    updateBackground();
}

// Returns null while a custom title view is shown or the bar has no items, even though titleLabel_
// is kept for reuse.
Label* NavigationBar::titleLabel() const { return titleLabel_ && titleView_ == titleLabel_ ? titleLabel_.get() : nullptr; }

BarItemButton* NavigationBar::backButton() const { return backButton_.get(); }

std::vector<std::shared_ptr<View>> NavigationBar::makeViews(const std::vector<std::shared_ptr<BarButtonItem>>& items) {
    std::vector<std::shared_ptr<View>> views;
    for (auto& item : items) {
        if (item->customView()) {
            auto v = item->customView();
            // A custom view that already has a size keeps it. One without is fitted here, because
            // layoutSubviews takes the widths of the side views from their bounds and does not
            // measure them.
            if (v->bounds().size.width <= 0 || v->bounds().size.height <= 0) v->sizeToFit();
            views.push_back(v);
        } else {
            auto button = std::make_shared<BarItemButton>(item, this);
            button->sizeToFit();
            views.push_back(button);
        }
    }
    return views;
}

void NavigationBar::reloadItems() {
    // The old views are detached before any new ones are added. A custom view can belong to both
    // sets, and removing it afterwards would take it off the bar again.
    for (auto& v : leftViews_) v->removeFromSuperview();
    for (auto& v : rightViews_) v->removeFromSuperview();
    if (titleView_) titleView_->removeFromSuperview();
    if (backButton_) backButton_->removeFromSuperview();
    leftViews_.clear();
    rightViews_.clear();
    titleView_.reset();
    backButton_.reset();

    auto top = topItem();
    if (!top) {
        setNeedsLayout();
        return;
    }
    if (top->titleView()) {
        titleView_ = top->titleView();
    } else {
        // The label is created once and reused, so it is configured afresh on each rebuild.
        if (!titleLabel_) titleLabel_ = View::create<Label>();
        titleLabel_->setFont(titleFont_);
        titleLabel_->setTextColor(titleColor_);
        titleLabel_->setTextAlignment(TextAlignment::Center);
        titleLabel_->setText(top->title());
        titleView_ = titleLabel_;
    }
    addSubview(titleView_);

    auto back = backItem();
    // Left items replace the back button unless the top item lets them supplement it. With one
    // left item and no supplementing the back button is hidden; with supplementing both appear.
    const bool showBack = back && !top->hidesBackButton() && (top->leftBarButtonItems().empty() ||
                                                               top->leftItemsSupplementBackButton());
    if (showBack) {
        std::string title = back->title().empty() ? "Back" : back->title();
        std::optional<Image> image;
        // A back item set on the previous navigation item overrides title and image together, so
        // its empty title gives a bare chevron rather than "Back".
        if (auto b = back->backBarButtonItem()) {
            title = b->title();
            image = b->image();
        }
        backButton_ = BarItemButton::backButton(title, image, this);
        backButton_->sizeToFit();
        // The bar owns the button and the button owns this closure, so a strong capture of the bar
        // would be a cycle that keeps both alive.
        std::weak_ptr<View> weak = weak_from_this();
        backButton_->addAction(
            [this, weak](Control&, unsigned) {
                // The action may pop an item or release the bar, so the bar is locked and the
                // function copied for the length of the call.
                if (auto keep = weak.lock(); keep && backAction_) {
                    auto action = backAction_;
                    action();
                }
            },
            ControlEvent::TouchUpInside);
        addSubview(backButton_);
    }
    if (!showBack || top->leftItemsSupplementBackButton()) leftViews_ = makeViews(top->leftBarButtonItems());
    rightViews_ = makeViews(top->rightBarButtonItems());
    for (auto& v : leftViews_) addSubview(v);
    for (auto& v : rightViews_) addSubview(v);
    setNeedsLayout();
    setNeedsDisplay();
}

// Places the back button and left items from the left, the right items from the right, and the
// title last, since it gets what remains between them.
void NavigationBar::layoutSubviews() {
    View::layoutSubviews();
    // The background frame is derived from the bounds, so it has to follow each change of size.
    updateBackground();
    const Rect b = bounds();
    const double h = b.size.height;
    auto centreY = [&](View& v) {
        const Size s = v.bounds().size;
        // Views taller than the bar are capped to its height. In a 44 point bar a view 30 high
        // lands at y = 7, and one 60 high at 0.
        const double vh = std::min(s.height, h);
        return std::round((h - vh) / 2);
    };
    double left = leftMargin_;
    if (backButton_) {
        // The minimum means a left margin of 16 becomes 8 here, while a margin of 4 stays 4.
        const Size s = backButton_->bounds().size;
        // The back chevron sits closer to the edge than the items.
        left = std::min(left, 8.0);
        backButton_->setFrame(Rect(left, 0, s.width, h));
        left += s.width + kItemSpacing;
    }
    for (auto& v : leftViews_) {
        const Size s = v->bounds().size;
        v->setFrame(Rect(left, centreY(*v), s.width, std::min(s.height, h)));
        left += s.width + kItemSpacing;
    }
    double right = b.size.width - rightMargin_;
    // The first right item ends up nearest the edge. With a width of 375, a margin of 16 and a
    // first item 30 wide, it spans 329 to 359 and the next one goes to its left.
    for (auto& v : rightViews_) {
        const Size s = v->bounds().size;
        right -= s.width;
        v->setFrame(Rect(right, centreY(*v), s.width, std::min(s.height, h)));
        right -= kItemSpacing;
    }
    if (titleView_) {
        const double freeLeft = left, freeRight = right;
        const double available = std::max(0.0, freeRight - freeLeft);
        Size s = titleView_->bounds().size;
        // The label is measured again on every layout because its text and the free width vary; a
        // custom title view is measured only if it has no size yet.
        if (titleView_ == titleLabel_ || s.width <= 0 || s.height <= 0) {
            s = titleView_->sizeThatFits(Size(available, h));
        }
        const double w = std::min(s.width, available);
        const double th = std::min(s.height, h);
        // Centred on the whole bar first, then shifted just enough to clear the side items. A
        // title 100 wide in 375 starts at 138, or at 150 if the left items reach that far. As w is
        // at most the available width, the second shift cannot push it back over the left items
        // while there is room.
        double x = std::round((b.size.width - w) / 2);
        if (x < freeLeft) x = freeLeft;
        if (x + w > freeRight) x = freeRight - w;
        titleView_->setFrame(Rect(x, std::round((h - th) / 2), w, th));
    }
}

// Also accepts points in the strip above the bar that the background covers. With an extension of
// 20 and bounds starting at 0, y from -20 up to but not including 0 counts as inside.
bool NavigationBar::pointInside(Point point, const Event* event) const {
    if (View::pointInside(point, event)) return true;
    const Rect b = bounds();
    return point.x >= b.minX() && point.x < b.maxX() && point.y >= b.minY() - backgroundExtension_ && point.y < b.minY();
}

// The bar itself paints nothing; the Background view below does it, as it has to reach outside the
// bar's bounds.
void NavigationBar::drawRect(const Rect&) {}

// The bar's background reaches up under the status bar and its shadow line hangs below it: a
// view of its own behind the items, as tall as both.
class NavigationBar::Background final : public View {
public:
    explicit Background(NavigationBar& bar) : bar_(bar) {
        setOpaque(false);
        // Keeps this view from taking touches meant for the bar.
        setUserInteractionEnabled(false);
    }
    void drawRect(const Rect&) override {
        GraphicsContext* ctx = currentGraphicsContext();
        if (!ctx) return;
        const Rect b = bounds();
        const double lineArea = 1;
        // The bottom point is kept free for the shadow line. A 44 point bar extended by 20 has a
        // background 65 high: the fill covers 0 to 64 and the line starts at 64.
        const Rect fill(0, 0, b.size.width, std::max(0.0, b.size.height - lineArea));
        const auto& image = bar_.backgroundImage_;
        if (image) {
            // A background image that is set but null paints nothing, which gives a clear bar; it
            // also suppresses the default line below.
            if (!image->isNull() && image->size().width > 0) ctx->drawImage(image->resizable(EdgeInsets()), fill);
        } else {
            Color c = bar_.barTintColor_ ? *bar_.barTintColor_ : Color(0.976, 0.976, 0.976, 1);
            // Translucency applies to the default colour alone. An explicit bar tint keeps the
            // alpha it was given.
            if (bar_.translucent_ && !bar_.barTintColor_) c = c.withAlpha(0.94);
            ctx->setFillColor(c);
            ctx->fillRect(fill);
        }
        const auto& shadow = bar_.shadowImage_;
        if (shadow) {
            // A shadow image that is set but null or without height removes the line; the default
            // hairline needs both the shadow and the background image to be unset.
            if (!shadow->isNull() && shadow->size().height > 0) {
                ctx->drawImage(shadow->resizable(EdgeInsets()), Rect(0, fill.maxY(), b.size.width, shadow->size().height));
            }
        } else if (!image) {
            ctx->setFillColor(Color(0, 0, 0, 0.3));
            ctx->fillRect(Rect(0, fill.maxY(), b.size.width, 0.5));
        }
    }
    std::string debugName() const override { return "NavigationBarBackground"; }

private:
    // A plain reference because the bar owns this view; an owning pointer back would be a cycle.
    NavigationBar& bar_;
};

void NavigationBar::updateBackground() {
    if (!background_) {
        background_ = std::make_shared<Background>(*this);
        // Index 0 puts it behind the item views, which are appended later or already there.
        insertSubview(background_, 0);
    }
    const Rect b = bounds();
    // The frame is in the bar's own coordinates, so it starts above the bar by the extension. The
    // extra 1 is the room for the shadow line that drawRect sets aside.
    background_->setFrame(Rect(b.origin.x, b.origin.y - backgroundExtension_, b.size.width,
                               b.size.height + backgroundExtension_ + 1));
    // A colour or image may have changed while the frame stayed the same, so a redraw is requested
    // explicitly.
    background_->setNeedsDisplay();
}

}  // namespace kelvra
