#pragma once
// A push button: a title (plain or attributed), an image and a background image per control
// state, laid out inside its content, title and image insets with a horizontal and a vertical
// content alignment, and a touch area that a hit slop can widen.
//
// State values look up what was set for exactly that state, else what was set for Normal (a
// selected and highlighted button shows Normal's title unless one was set for Selected|Highlighted).
// Custom buttons darken their image while highlighted (unless an image was set for Highlighted)
// and dim it while disabled; System buttons draw their title in the tint colour, their images as
// templates in the tint colour, and fade both to 20 % while highlighted.
//
// Layout of image and title (imageRectForContentRect / titleRectForContentRect, which subclasses
// may override): the content rectangle is the bounds less contentEdgeInsets. The image takes its
// own size, shrunk to fit the content less imageEdgeInsets; the title takes its fitting size within
// the width left beside the image. The two sit side by side (image first) and are aligned as a
// group within the content rectangle, each within the content rectangle less its own insets: so
// with centred content a left inset of 6 moves that part 3 points right, with left alignment 6.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

namespace ControlState {
constexpr unsigned Normal = 0;
constexpr unsigned Highlighted = 1u << 0;
constexpr unsigned Disabled = 1u << 1;
constexpr unsigned Selected = 1u << 2;
constexpr unsigned Focused = 1u << 3;
}  // namespace ControlState

enum class ContentHorizontalAlignment { Center, Left, Right, Fill, Leading, Trailing };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Button : public Control {
public:
    enum class Type { Custom, System };

    explicit Button(Type type = Type::Custom);
    static std::shared_ptr<Button> withType(Type type) { return std::make_shared<Button>(type); }
    Type buttonType() const { return type_; }

    // The current state bits (Normal, Highlighted, Disabled, Selected).
    unsigned state() const;

    // --- Per state.
    void setTitle(std::optional<std::string> title, unsigned state);
    std::optional<std::string> titleForState(unsigned state) const;
    void setAttributedTitle(std::optional<AttributedString> title, unsigned state);
    std::optional<AttributedString> attributedTitleForState(unsigned state) const;
    void setTitleColor(std::optional<Color> color, unsigned state);
    Color titleColorForState(unsigned state) const;
    void setImage(std::optional<Image> image, unsigned state);
    std::optional<Image> imageForState(unsigned state) const;
    void setBackgroundImage(std::optional<Image> image, unsigned state);
    std::optional<Image> backgroundImageForState(unsigned state) const;

    // What the current state shows.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    std::optional<AttributedString> currentAttributedTitle() const { return attributedTitleForState(state()); }
    Color currentTitleColor() const { return titleColorForState(state()); }
    std::optional<Image> currentImage() const { return imageForState(state()); }
    std::optional<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The label and image view that show title and image (their texts and images are the
    // button's; set fonts, lines, alignment, content mode and rendering mode on them).
    Label& titleLabel() { return *titleLabel_; }
    const Label& titleLabel() const { return *titleLabel_; }
    ImageView& imageView() { return *imageView_; }
    const ImageView& imageView() const { return *imageView_; }

    // --- Layout.
    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& insets);
    ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontal_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment alignment);
    ContentVerticalAlignment contentVerticalAlignment() const { return vertical_; }
    void setContentVerticalAlignment(ContentVerticalAlignment alignment);
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts);
    bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool adjusts);

    virtual Rect backgroundRectForBounds(const Rect& bounds) const { return bounds; }
    virtual Rect contentRectForBounds(const Rect& bounds) const;
    virtual Rect titleRectForContentRect(const Rect& contentRect) const;
    virtual Rect imageRectForContentRect(const Rect& contentRect) const;

    // The touch area grown by these amounts on each side (negative values shrink it).
    EdgeInsets hitSlop() const { return hitSlop_; }
    void setHitSlop(const EdgeInsets& slop) { hitSlop_ = slop; }
    bool pointInside(Point point, const Event* event) const override;

    // Image and title with the content insets (a button with neither: 30 x 34, the phone's size).
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "Button"; }

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void tintColorDidChange() override;

private:
    struct StateValues {
        std::optional<std::string> title;
        std::optional<AttributedString> attributedTitle;
        std::optional<Color> titleColor;
        std::optional<Image> image;
        std::optional<Image> backgroundImage;
    };
    template <class T>
    std::optional<T> lookup(std::optional<T> StateValues::*field, unsigned state) const;
    void update();
    Size imageSizeIn(const Rect& contentRect) const;
    Size titleSizeIn(const Rect& contentRect, double imageWidth) const;
    void placeGroup(const Rect& contentRect, Rect* imageRect, Rect* titleRect) const;

    Type type_;
    std::map<unsigned, StateValues> values_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets contentInsets_;
    EdgeInsets titleInsets_;
    EdgeInsets imageInsets_;
    EdgeInsets hitSlop_;
    ContentHorizontalAlignment horizontal_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment vertical_ = ContentVerticalAlignment::Center;
    bool adjustsImageWhenHighlighted_ = true;
    bool adjustsImageWhenDisabled_ = true;
};

}  // namespace kelvra
