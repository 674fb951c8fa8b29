/*
 * Builds a search bar out of three views: a painted background, a text field over it and a
 * magnifier that sits in the field as its left view. The bar's setters pass their values on to
 * these views. The shared appearance settings are read when a bar is built, when applyAppearance
 * runs and when a placeholder is set. The field derives its text area from the left view's place,
 * so a change of that view or its mode asks for both layout and redraw.
 */
#include "platform/ui/search_bar.h"

#include <algorithm>

#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"

namespace kelvra {

namespace {
constexpr double kFieldInset = 8;
constexpr double kFieldCornerRadius = 10;

// A magnifier drawn in black (shown as a template in the tint colour).
Image defaultMagnifier() {
    // Rendered at the first call and shared by later ones. The ring has its centre at 6.5 and a
    // radius of 5, so its lower right edge lies near 6.5 + 5 * 0.707 = 10.04, where the handle
    // starts.
    static const Image image = renderImage(Size(16, 16), 0, false, [](GraphicsContext& c) {
        c.setStrokeColor(Color::blackColor());
        c.setLineWidth(1.8);
        c.strokePath(Path::oval(Rect(1.5, 1.5, 10, 10)));
        c.strokeLine(Point(10, 10), Point(14.5, 14.5));
    });
    return image;
}
}  // namespace

// --- Background

SearchBarBackground::SearchBarBackground() { setUserInteractionEnabled(false); }

void SearchBarBackground::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c) return;
    Color fill = barTintColor.value_or(Color::withWhite(0.97));
    // Scales the tint's own alpha instead of replacing it: a tint with alpha 0.5 is filled at
    // 0.47.
    if (translucent) fill = fill.withAlpha(fill.alpha * 0.94);
    c->setFillColor(fill);
    c->fillRect(bounds());
}

// --- Field

SearchBarTextField::SearchBarTextField() {
    setBackgroundColor(Color(0.46, 0.46, 0.5, 0.12));
    layer().setCornerRadius(kFieldCornerRadius);
    setClearButtonMode(TextFieldViewMode::WhileEditing);
}

void SearchBarTextField::setLeftView(std::shared_ptr<View> view) {
    if (leftView_ == view) return;
    // The old view is taken out only while it is still in this field; one that has since moved to
    // another parent stays there.
    if (leftView_ && leftView_->superview() == this) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    if (leftView_) addSubview(leftView_);
    setNeedsLayout();
    setNeedsDisplay();
}

void SearchBarTextField::setLeftViewMode(TextFieldViewMode mode) {
    if (mode == leftViewMode_) return;
    leftViewMode_ = mode;
    setNeedsLayout();
    setNeedsDisplay();
}

bool SearchBarTextField::leftViewShown() const {
    if (!leftView_) return false;
    switch (leftViewMode_) {
        case TextFieldViewMode::Never: return false;
        case TextFieldViewMode::WhileEditing: return isEditing();
        case TextFieldViewMode::UnlessEditing: return !isEditing();
        case TextFieldViewMode::Always: return true;
    }
    return false;
}

void SearchBarTextField::setTextPositionAdjustment(Size offset) {
    textPositionAdjustment_ = offset;
    setNeedsDisplay();
}

// The fitted size is capped on each axis by itself, then centred vertically. A view that fits in
// 16 by 16 lands at x 8, y 10 in a field 36 high.
Rect SearchBarTextField::leftViewRectForBounds(const Rect& b) const {
    if (!leftView_) return Rect();
    Size size = leftView_->sizeThatFits(b.size);
    size.width = std::min(size.width, SearchBar::kIconSize);
    size.height = std::min(size.height, SearchBar::kIconSize);
    return Rect(b.minX() + kLeftPadding, b.midY() - size.height / 2, size.width, size.height);
}

Rect SearchBarTextField::textRectForBounds(const Rect& b) const {
    Rect r = TextField::textRectForBounds(b);
    const double left = leftViewShown() ? leftViewRectForBounds(b).maxX() + kIconGap : b.minX() + kLeftPadding;
    const double shift = left - r.minX();
    // Moves the left edge and takes the same amount off the width, so the right edge chosen by
    // TextField stays put. If the base area runs from 10 to 280 and left is 30, the shift is 20
    // and the width drops from 270 to 250. A vertical adjustment moves the area without resizing
    // it.
    r.origin.x = left + textPositionAdjustment_.width;
    r.origin.y += textPositionAdjustment_.height;
    r.size.width = std::max(0.0, r.size.width - shift - textPositionAdjustment_.width);
    return r;
}

void SearchBarTextField::layoutSubviews() {
    TextField::layoutSubviews();
    if (!leftView_) return;
    // A left view taken out of the field comes back when its mode shows it.
    if (leftViewShown() && leftView_->superview() != this) addSubview(leftView_);
    // Outside its mode the view is hidden but stays a subview, and it still gets its frame.
    leftView_->setHidden(!leftViewShown());
    leftView_->setFrame(leftViewRectForBounds(bounds()));
}

// --- Bar

SearchBarAppearance& SearchBar::appearance() {
    static SearchBarAppearance settings;
    return settings;
}

SearchBar::SearchBar()
    : background_(View::create<SearchBarBackground>()), field_(View::create<SearchBarTextField>()),
      searchIcon_(View::create<ImageView>(defaultMagnifier())) {
    searchIcon_->setContentMode(ContentMode::ScaleAspectFit);
    searchIcon_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    searchIcon_->setTintColor(Color::withWhite(0.55));
    field_->setLeftView(searchIcon_);
    // The background goes in before the field so that it lies behind it.
    addSubview(background_);
    addSubview(field_);
    applyAppearance();
}

void SearchBar::applyAppearance() {
    const SearchBarAppearance& a = appearance();
    // Settings without a value are skipped, so clearing one and applying again leaves the field
    // with the value it took before.
    if (a.textFieldDefaultTextAttributes) field_->setDefaultTextAttributes(*a.textFieldDefaultTextAttributes);
    if (a.textFieldFont) field_->setFont(*a.textFieldFont);
    if (a.textFieldTextColor) field_->setTextColor(*a.textFieldTextColor);
    // The placeholder's font and colour are part of its attributed string, so it has to be built
    // again to take new label settings.
    if (!placeholder_.empty()) setPlaceholder(placeholder_);
}

void SearchBar::setPlaceholder(const std::string& placeholder) {
    // The plain text is kept for applyAppearance, which passes placeholder_ itself here; assigning
    // a std::string to itself is allowed.
    placeholder_ = placeholder;
    const SearchBarAppearance& a = appearance();
    TextAttributes attributes;
    attributes.font = a.labelFont.value_or(Font::systemFont(17));
    attributes.foregroundColor = a.labelTextColor.value_or(Color::withWhite(0.55));
    field_->setAttributedPlaceholder(AttributedString(placeholder, attributes));
}

void SearchBar::setBarTintColor(std::optional<Color> color) {
    background_->barTintColor = std::move(color);
    background_->setNeedsDisplay();
}

void SearchBar::setTranslucent(bool translucent) {
    background_->translucent = translucent;
    background_->setNeedsDisplay();
}

void SearchBar::setImage(std::optional<Image> image, SearchBarIcon icon) {
    if (icon == SearchBarIcon::Clear) {
        field_->setClearButtonImage(std::move(image));
        return;
    }
    // Holds just the caller's picture, so imageForSearchBarIcon returns nothing while the default
    // magnifier shows. It is copied, not moved, because the lines below still read it.
    searchImage_ = image;
    searchIcon_->setImage(image ? *image : defaultMagnifier());
    // A picture of the bar's own is drawn in the bar's tint, the default in grey.
    searchIcon_->setTintColor(image ? std::optional<Color>() : std::optional<Color>(Color::withWhite(0.55)));
}

std::optional<Image> SearchBar::imageForSearchBarIcon(SearchBarIcon icon) const {
    return icon == SearchBarIcon::Clear ? field_->clearButtonImage() : searchImage_;
}

void SearchBar::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    background_->setFrame(b);
    // A bar 56 high puts the 36 point field 10 points from its top; a bar lower than 36 shrinks
    // the field to its own height.
    const double h = std::min(kFieldHeight, b.height());
    field_->setFrame(Rect(kFieldInset, b.midY() - h / 2, std::max(0.0, b.width() - 2 * kFieldInset), h));
}

}  // namespace kelvra
