/*
 * Restyles a segmented control or a search bar from the colour theme current at the call. The
 * segmented control is changed only through its own setters. The search bar function also writes
 * the appearance object shared by search bars, so a call for one bar reaches beyond it.
 */
#include "app/ui_foundation/control_design.h"

#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "platform/ui/button.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/segmented_control.h"

namespace kelvra {

namespace {
// A theme may leave a colour unset; white then stands in for it.
Color themeColor(const ColorRef& ref) { return ref ? *ref : Color::whiteColor(); }
}  // namespace

void klvConfigureDefaultDesign(SegmentedControl& control) {
    auto theme = KLVAppTheme::colorTheme();
    const Image clear = imageWithColor(Color::clearColor());
    control.setBackgroundImage(clear, ControlState::Normal);
    control.setDividerImage(clear, ControlState::Normal, ControlState::Selected);
    control.setDividerImage(clear, ControlState::Selected, ControlState::Normal);
    // No pair for two selected neighbours is needed, because a segmented control has at most one
    // selected segment.
    control.setDividerImage(clear, ControlState::Normal, ControlState::Normal);

    TextAttributes normal;
    normal.font = ztmFontOfSize(11);
    normal.foregroundColor = themeColor(theme->mainTintColor).withAlpha(0.8);
    control.setTitleTextAttributes(normal, ControlState::Normal);
    TextAttributes selected;
    selected.font = ztmSemiboldFontOfSize(11);
    selected.foregroundColor = themeColor(theme->mainAccentColor);
    control.setTitleTextAttributes(selected, ControlState::Selected);
}

void klvConfigureClearDesign(SearchBar& bar) {
    auto theme = KLVAppTheme::colorTheme();
    const Color tint = themeColor(theme->mainTintColor);
    bar.setBackgroundColor(Color::clearColor());
    bar.setBarTintColor(tint);
    bar.setTintColor(tint);
    bar.setTranslucent(true);
    bar.setImage(Image::namedOrPlaceholder("main_search_icon"), SearchBarIcon::Search);
    bar.setImage(Image::namedOrPlaceholder("main_search_clear"), SearchBarIcon::Clear);

    const std::optional<Font> font = ztmFontOfSize(14);
    SearchBarAppearance& appearance = SearchBar::appearance();
    appearance.labelTextColor = tint;
    appearance.labelFont = font;
    TextAttributes defaults;
    defaults.font = font;
    defaults.foregroundColor = tint;
    appearance.textFieldDefaultTextAttributes = defaults;
    appearance.textFieldFont = font;
    appearance.textFieldTextColor = tint;
    // This bar already exists, so it has to take the shared values explicitly, and only after all
    // of them are set above.
    bar.applyAppearance();
}

}  // namespace kelvra
