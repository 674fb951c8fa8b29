/*
 * Builds a button from an image view and a title label whose content depends on the control state.
 * Setters store values under a state's bit mask and call update(), which pushes what the current
 * state asks for into the two subviews and requests layout and drawing. Layout goes through
 * placeGroup(), which sets image and title side by side inside the content rectangle. The
 * background image is painted by the button itself.
 */
#include "platform/ui/button.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/ui/yoga_layout.h"

namespace kelvra {

Button::Button(Type type) : type_(type) {
    setOpaque(false);
    titleLabel_ = View::create<Label>();
    titleLabel_->setFont(Font::systemFont(type == Type::System ? 15 : 18));
    titleLabel_->setLineBreakMode(LineBreakMode::TruncatingMiddle);
    imageView_ = View::create<ImageView>();
    imageView_->setContentMode(ContentMode::ScaleToFill);
    // Added before the title, so the title lies on top where the two overlap.
    addSubview(imageView_);
    addSubview(titleLabel_);
    // Has to come last, since update() uses both subviews.
    update();
}

// The flags combine into one mask, so a pressed selected button gives Selected | Highlighted,
// which is a key of its own in values_.
unsigned Button::state() const {
    unsigned s = ControlState::Normal;
    if (isHighlighted()) s |= ControlState::Highlighted;
    if (!isEnabled()) s |= ControlState::Disabled;
    if (isSelected()) s |= ControlState::Selected;
    return s;
}

// Finds one field for a state: the exact mask first, then the fallbacks. Each field falls back
// separately, so a selected button can take its colour from Selected and its title from Normal.
// Other combinations are not split: Selected | Disabled goes straight to Normal, even when
// Disabled has a value.
template <class T>
std::optional<T> Button::lookup(std::optional<T> StateValues::*field, unsigned state) const {
    auto it = values_.find(state);
    // An entry may exist only because another field was set for this state, so the field itself is
    // tested too.
    if (it != values_.end() && it->second.*field) return it->second.*field;
    // A highlighted selected button falls back to the selected look before the normal one.
    if (state == (ControlState::Selected | ControlState::Highlighted)) {
        it = values_.find(ControlState::Selected);
        if (it != values_.end() && it->second.*field) return it->second.*field;
    }
    it = values_.find(ControlState::Normal);
    if (it != values_.end() && it->second.*field) return it->second.*field;
    return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
    // An absent title clears this state's value and lets the fallback apply again, whereas an
    // empty string is a value and stops the search.
    values_[state].title = std::move(title);
    update();
}

std::optional<std::string> Button::titleForState(unsigned state) const { return lookup(&StateValues::title, state); }

void Button::setAttributedTitle(std::optional<AttributedString> title, unsigned state) {
    values_[state].attributedTitle = std::move(title);
    update();
}

std::optional<AttributedString> Button::attributedTitleForState(unsigned state) const {
    return lookup(&StateValues::attributedTitle, state);
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
    values_[state].titleColor = color;
    update();
}

Color Button::titleColorForState(unsigned state) const {
    // A colour set for Normal is found here for the other states too, so it takes the place of the
    // grey that a disabled system button would otherwise show.
    if (auto c = lookup(&StateValues::titleColor, state)) return *c;
    if (type_ == Type::System) {
        if (state & ControlState::Disabled) return Color(0.56, 0.56, 0.58, 1);
        return tintColor();
    }
    return Color::whiteColor();
}

void Button::setImage(std::optional<Image> image, unsigned state) {
    values_[state].image = std::move(image);
    update();
}

std::optional<Image> Button::imageForState(unsigned state) const { return lookup(&StateValues::image, state); }

void Button::setBackgroundImage(std::optional<Image> image, unsigned state) {
    values_[state].backgroundImage = std::move(image);
    update();
}

std::optional<Image> Button::backgroundImageForState(unsigned state) const {
    return lookup(&StateValues::backgroundImage, state);
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
    contentInsets_ = insets;
    update();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
    titleInsets_ = insets;
    update();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
    imageInsets_ = insets;
    update();
}

void Button::setContentHorizontalAlignment(ContentHorizontalAlignment alignment) {
    horizontal_ = alignment;
    update();
}

void Button::setContentVerticalAlignment(ContentVerticalAlignment alignment) {
    vertical_ = alignment;
    update();
}

void Button::setAdjustsImageWhenHighlighted(bool adjusts) {
    adjustsImageWhenHighlighted_ = adjusts;
    update();
}

void Button::setAdjustsImageWhenDisabled(bool adjusts) {
    adjustsImageWhenDisabled_ = adjusts;
    update();
}

void Button::setEnabled(bool enabled) {
    // The base class goes first, because update() reads the new flag back through state().
    Control::setEnabled(enabled);
    update();
}

void Button::setSelected(bool selected) {
    Control::setSelected(selected);
    update();
}

void Button::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    update();
}

// A system button without a colour of its own shows its title in the tint, so the label needs the
// new one.
void Button::tintColorDidChange() { update(); }

// Shows what the current state asks for and lays the parts out again.
void Button::update() {
    const unsigned s = state();
    // An attributed title takes precedence over a plain one.
    if (auto attributed = currentAttributedTitle()) {
        titleLabel_->setAttributedText(*attributed);
    } else {
        titleLabel_->setText(currentTitle().value_or(std::string()));
    }
    titleLabel_->setTextColor(currentTitleColor());
    // A pressed system button fades both title and image; a custom one has its image darkened
    // below instead.
    const bool fade = type_ == Type::System && (s & ControlState::Highlighted);
    titleLabel_->setAlpha(fade ? 0.2 : 1);

    std::optional<Image> image = currentImage();
    if (image && type_ == Type::Custom) {
        // Only an image stored for exactly this mask counts as a highlighted look. One inherited
        // from Selected or Normal is still darkened.
        const bool ownHighlight = (s & ControlState::Highlighted) && values_.count(s) && values_.at(s).image;
        if ((s & ControlState::Highlighted) && adjustsImageWhenHighlighted_ && !ownHighlight) {
            // Darkened: the image under a third of black where it is opaque.
            ImageContext ctx(image->size(), false, image->scale());
            ctx.context().drawImage(*image, Rect(Point(), image->size()));
            // The black copy keeps the image's shape, so transparent parts stay clear while an
            // opaque white pixel drops from 1.0 to 0.7.
            ctx.context().drawImage(image->tinted(Color(0, 0, 0, 1)), Rect(Point(), image->size()), BlendMode::Normal, 0.3);
            image = ctx.image();
        } else if ((s & ControlState::Disabled) && adjustsImageWhenDisabled_ && !(values_.count(s) && values_.at(s).image)) {
            // Not reached when the highlight branch has already darkened the image, so the two
            // effects do not add up.
            image = image->withAlpha(0.4);
        }
    }
    imageView_->setImage(image);
    if (type_ == Type::System) imageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    imageView_->setAlpha(fade ? 0.2 : 1);
    imageView_->setHidden(!image);
    setNeedsDisplay();
    setNeedsLayout();
    // Yoga reuses a node's measured size until it is marked dirty, so a longer title would
    // otherwise keep the old width. A button without a node does not get one here.
    if (YogaLayout* node = existingYoga()) node->markDirty();
}

// Large insets can make the width or height negative; imageSizeIn() and titleSizeIn() clamp their
// results to zero.
Rect Button::contentRectForBounds(const Rect& b) const {
    return Rect(b.origin.x + contentInsets_.left, b.origin.y + contentInsets_.top,
                b.size.width - contentInsets_.left - contentInsets_.right, b.size.height - contentInsets_.top - contentInsets_.bottom);
}

namespace {

Rect inset(const Rect& r, const EdgeInsets& i) {
    return Rect(r.origin.x + i.left, r.origin.y + i.top, r.size.width - i.left - i.right, r.size.height - i.top - i.bottom);
}

}  // namespace

// Width and height are limited separately, so the proportions can change: a 40 by 40 image in a 60
// by 30 room becomes 40 by 30, and the image view's ScaleToFill mode squeezes it to fit.
Size Button::imageSizeIn(const Rect& content) const {
    const std::optional<Image> image = currentImage();
    if (!image) return Size();
    const Rect room = inset(content, imageInsets_);
    const Size s = image->size();
    return Size(std::max(0.0, std::min(s.width, room.size.width)), std::max(0.0, std::min(s.height, room.size.height)));
}

Size Button::titleSizeIn(const Rect& content, double imageWidth) const {
    if (titleLabel_->text().empty()) return Size();
    const Rect room = inset(content, titleInsets_);
    // The image has first claim on the width: in a room 100 wide, a 30 wide image leaves the title
    // at most 70.
    const double width = std::max(0.0, room.size.width - imageWidth);
    const Size s = titleLabel_->sizeThatFits(Size(width, room.size.height));
    return Size(std::min(s.width, width), std::min(s.height, std::max(0.0, room.size.height)));
}

// Places image and title as one group without a gap, each measured against its own inset room.
// Either output may be null when the caller needs only the other, but both sizes are always worked
// out, since each position depends on them.
void Button::placeGroup(const Rect& content, Rect* imageRect, Rect* titleRect) const {
    const Size is = imageSizeIn(content);
    const Size ts = titleSizeIn(content, is.width);
    const Rect ir = inset(content, imageInsets_);
    const Rect tr = inset(content, titleInsets_);
    const double total = is.width + ts.width;
    double ix = 0, tx = 0, tw = ts.width;
    switch (horizontal_) {
        case ContentHorizontalAlignment::Center:
            // In a room 100 wide, a 20 wide image and a 40 wide title total 60, so the image
            // starts at 20 and the title at 40. A left title inset of 10 alone narrows the title's
            // room to 90 and moves the title by 5, to 45; the image stays.
            ix = ir.origin.x + (ir.size.width - total) / 2;
            tx = tr.origin.x + (tr.size.width - total) / 2 + is.width;
            break;
        case ContentHorizontalAlignment::Left:
        case ContentHorizontalAlignment::Leading:
            ix = ir.origin.x;
            tx = tr.origin.x + is.width;
            break;
        case ContentHorizontalAlignment::Right:
        case ContentHorizontalAlignment::Trailing:
            // With the same numbers the image starts at 40 and the title at 60, ending at the
            // right edge.
            ix = ir.maxX() - total;
            tx = tr.maxX() - ts.width;
            break;
        case ContentHorizontalAlignment::Fill:
            ix = ir.origin.x;
            tx = tr.origin.x + is.width;
            // Only the title is stretched; the image keeps its width.
            tw = std::max(0.0, tr.size.width - is.width);
            break;
    }
    // Gives the top and height of a part within its own room. Image and title are aligned
    // separately, so parts of different height share a centre line only when their rooms do.
    auto vertical = [this](const Rect& room, double h) {
        switch (vertical_) {
            case ContentVerticalAlignment::Center: return std::make_pair(room.origin.y + (room.size.height - h) / 2, h);
            case ContentVerticalAlignment::Top: return std::make_pair(room.origin.y, h);
            case ContentVerticalAlignment::Bottom: return std::make_pair(room.maxY() - h, h);
            case ContentVerticalAlignment::Fill: return std::make_pair(room.origin.y, room.size.height);
        }
        return std::make_pair(room.origin.y, h);
    };
    // A part without any size gets an empty rectangle, so Fill does not stretch a missing image or
    // title.
    if (imageRect) {
        const auto [y, h] = vertical(ir, is.height);
        *imageRect = is.width > 0 || is.height > 0 ? Rect(ix, y, is.width, h) : Rect();
    }
    if (titleRect) {
        const auto [y, h] = vertical(tr, ts.height);
        *titleRect = ts.width > 0 || ts.height > 0 ? Rect(tx, y, tw, h) : Rect();
    }
}

Rect Button::titleRectForContentRect(const Rect& contentRect) const {
    Rect r;
    placeGroup(contentRect, nullptr, &r);
    return r;
}

Rect Button::imageRectForContentRect(const Rect& contentRect) const {
    Rect r;
    placeGroup(contentRect, &r, nullptr);
    return r;
}

// Positive slop widens the touch area without changing the frame: 10 on each side lets a 30 by 30
// button take points from -10 up to 40 on both axes. Without slop the base class decides.
bool Button::pointInside(Point point, const Event* event) const {
    if (hitSlop_ == EdgeInsets()) return Control::pointInside(point, event);
    const Rect b = bounds();
    return Rect(b.origin.x - hitSlop_.left, b.origin.y - hitSlop_.top, b.size.width + hitSlop_.left + hitSlop_.right,
                b.size.height + hitSlop_.top + hitSlop_.bottom)
        .contains(point);
}

// Ignores the offered size and counts the content insets, but not the image or title insets. A 20
// by 20 image, a 50 by 18 title and content insets of 5 all round give 80 by 30.
Size Button::sizeThatFits(Size) const {
    const std::optional<Image> image = currentImage();
    const Size is = image ? image->size() : Size();
    const Size ts = titleLabel_->text().empty() ? Size() : titleLabel_->sizeThatFits(Size(0, 0));
    // With nothing to show, the size is fixed and the content insets are not added.
    if (!image && titleLabel_->text().empty()) return Size(30, 34);
    return Size(is.width + ts.width + contentInsets_.left + contentInsets_.right,
                std::max(is.height, ts.height) + contentInsets_.top + contentInsets_.bottom);
}

void Button::layoutSubviews() {
    Control::layoutSubviews();
    const Rect content = contentRectForBounds(bounds());
    // Both frames are computed from the same content rectangle, so neither depends on the other
    // having been set first.
    imageView_->setFrame(imageRectForContentRect(content));
    titleLabel_->setFrame(titleRectForContentRect(content));
}

void Button::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c) return;
    // Painted in the button's own drawing, so it lies beneath the image and title subviews. It
    // starts from the full bounds rather than the content rectangle.
    if (auto background = currentBackgroundImage()) c->drawImage(*background, backgroundRectForBounds(bounds()));
}

}  // namespace kelvra
