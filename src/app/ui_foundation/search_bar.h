#pragma once
// The application's search bar for dark, gradient backgrounds: no bar background, a clear text
// field in the theme's tint colour, a placeholder at 70 % of that colour and an optional
// magnifier icon on the left. The look is re-applied on every layout pass and reads the colour
// theme when applied (a later theme switch restyles the bar at its next layout).

#include "platform/ui/image_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"

#include <memory>
#include <string>

namespace kelvra {

class KLVSearchBar : public View {
public:
    KLVSearchBar();

    TextField& textField() { return *textField_; }
    ImageView& searchIcon() { return *searchIcon_; }
    bool searchIconHidden() const { return searchIconHidden_; }
    void setSearchIconHidden(bool hidden);
    void setPlaceholder(const std::string& placeholder);

    // The clear look: no background, tint and text in the theme's tint colour, application font 14.
    void configureClearDesign();

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    std::string debugName() const override { return "KLVSearchBar"; }

    static constexpr double kIconSize = 20;
    static constexpr double kIconGap = 6;
    static constexpr double kHeight = 36;

private:
    void restyle();
    std::shared_ptr<TextField> textField_;
    std::shared_ptr<ImageView> searchIcon_;
    std::string placeholder_;
    bool searchIconHidden_ = false;
};

}  // namespace kelvra
