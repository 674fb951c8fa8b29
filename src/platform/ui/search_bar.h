#pragma once
// A search bar: a bar background behind a rounded search field that shows a magnifier on its left
// and a clear button while it holds text. Its parts are views that a subclass may restyle:
// the background (SearchBarBackground) and the field (SearchBarTextField, whose left view is the
// magnifier).
//
// Appearance: SearchBar::appearance() holds settings for the labels and text fields contained in
// search bars. Every search bar made after a setting changed takes it when it is made (the
// placeholder takes the label settings); bars made earlier keep what they had. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"

namespace kelvra {

enum class SearchBarIcon { Search, Clear };

// The bar behind the field: the bar tint colour (light grey by default), slightly see-through when
// translucent.
class SearchBarBackground : public View {
public:
    SearchBarBackground();
    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "SearchBarBackground"; }
    std::optional<Color> barTintColor;
    bool translucent = true;
};

// The search field: a grey rounded field with a left view (the magnifier) shown by its mode and a
// text area after it, moved by the bar's text position adjustment.
class SearchBarTextField : public TextField {
public:
    SearchBarTextField();
    const std::shared_ptr<View>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(TextFieldViewMode mode);
    bool leftViewShown() const;
    Size textPositionAdjustment() const { return textPositionAdjustment_; }
    void setTextPositionAdjustment(Size offset);

    Rect leftViewRectForBounds(const Rect& bounds) const;
    Rect textRectForBounds(const Rect& bounds) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "SearchBarTextField"; }

    static constexpr double kLeftPadding = 8;
    static constexpr double kIconGap = 6;

private:
    std::shared_ptr<View> leftView_;
    TextFieldViewMode leftViewMode_ = TextFieldViewMode::Always;
    Size textPositionAdjustment_;
};

// What labels and text fields inside search bars start with (unset values keep the defaults).
struct SearchBarAppearance {
    std::optional<Color> labelTextColor;
    std::optional<Font> labelFont;
    std::optional<TextAttributes> textFieldDefaultTextAttributes;
    std::optional<Font> textFieldFont;
    std::optional<Color> textFieldTextColor;
};

class SearchBar : public View {
public:
    SearchBar();

    static SearchBarAppearance& appearance();
    // Gives this bar the appearance settings of now (as a bar made now gets them).
    void applyAppearance();

    SearchBarBackground& backgroundView() { return *background_; }
    SearchBarTextField& searchTextField() { return *field_; }
    const SearchBarTextField& searchTextField() const { return *field_; }
    // The magnifier made by the bar (the field's first left view).
    ImageView& searchIconView() { return *searchIcon_; }

    std::string text() const { return field_->text(); }
    void setText(std::string_view text) { field_->setText(text); }
    std::string placeholder() const { return placeholder_; }
    // Shown in the contained-label appearance (grey, system font 17 without one).
    void setPlaceholder(const std::string& placeholder);

    const std::optional<Color>& barTintColor() const { return background_->barTintColor; }
    void setBarTintColor(std::optional<Color> color);
    bool isTranslucent() const { return background_->translucent; }
    void setTranslucent(bool translucent);
    Size searchTextPositionAdjustment() const { return field_->textPositionAdjustment(); }
    void setSearchTextPositionAdjustment(Size offset) { field_->setTextPositionAdjustment(offset); }
    // Pictures of the field's icons, drawn in the tint colour (nothing: the defaults).
    void setImage(std::optional<Image> image, SearchBarIcon icon);
    std::optional<Image> imageForSearchBarIcon(SearchBarIcon icon) const;

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override { return Size(size.width, kHeight); }
    std::string debugName() const override { return "SearchBar"; }

    static constexpr double kHeight = 56;
    static constexpr double kFieldHeight = 36;
    static constexpr double kIconSize = 20;

private:
    std::shared_ptr<SearchBarBackground> background_;
    std::shared_ptr<SearchBarTextField> field_;
    std::shared_ptr<ImageView> searchIcon_;
    std::optional<Image> searchImage_;
    std::string placeholder_;
};

}  // namespace kelvra
