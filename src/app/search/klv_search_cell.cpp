/*
 * Draws a search bar inside a list cell that acts as one large button, and builds the row that
 * offers a forecast for a location's coordinates. The constructor makes the views and then sets a
 * style; sizing, layout and the tap read that style again each time, and do without insets or a
 * flash when there is none. A tap goes from the recogniser to `handleTap`, which flashes the view
 * behind the bar, calls the view model's press callback and then dismisses the tip that `showTips`
 * may have put up.
 */
#include "app/search/klv_search_cell.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/styles/app_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/ui_foundation/control_design.h"
#include "app/ui_foundation/search_bar.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {
namespace {

// Four decimals with a point whatever the user's locale.
std::string searchCoordinateText(double value) {
    std::ostringstream out;
    // A new stream takes the global C++ locale, which could write 46.5 as "46,5000" and blur the
    // comma between the two coordinates.
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(4) << value;
    return out.str();
}

}  // namespace

// Makes a new style on each call, with the colours of the theme in force at that moment; after a
// theme change a cell needs a new one.
KLVSearchCellStyle::Ref KLVSearchCellStyle::defaultStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    const auto colors = KLVAppTheme::colorTheme();
    auto s = std::make_shared<KLVSearchCellStyle>();
    s->contentInsets = {theme->contentTopPadding(), theme->screenLeftPadding(), theme->contentBottomPadding(),
                        theme->screenRightPadding()};
    s->borderColor = colorWithAlpha(colors->mainTintColor, 0.2);
    s->cornerRadius = theme->contentCornerRadius();
    s->pressedBgSearchBarColor = colors->type == KLVColorThemeType::Light ? colors->tintPaleColor
                                                                          : colorWithAlpha(colors->mainTintColor, 0.14);
    return s;
}

KLVSearchCell::KLVSearchCell() {
    // Added before the bar, so that it lies behind it and the flash does not cover the
    // placeholder.
    bgOnSearchBar_ = View::create<View>();
    bgOnSearchBar_->setBackgroundColor(Color::clearColor());
    contentView().addSubview(bgOnSearchBar_);
    searchBar_ = View::create<KLVSearchBar>();
    searchBar_->setPlaceholder(localizedString("spot_search_placeholder__ios"));
    // Touches pass the bar by and reach the content view's recogniser, so a tap never starts
    // editing here.
    searchBar_->setUserInteractionEnabled(false);
    contentView().addSubview(searchBar_);
    contentView().setBackgroundColor(Color::clearColor());
    // The callback holds a plain `this`: the cell owns the recogniser, and a shared pointer back
    // to the cell would keep both alive for ever.
    tapRecognizer_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& r) { handleTap(r); });
    contentView().addGestureRecognizer(tapRecognizer_);
    // Comes after the views are made, because `reload` uses `searchBar_` without a null check.
    setStyle(KLVSearchCellStyle::defaultStyle());
}

void KLVSearchCell::reload() {
    const auto s = style();
    auto& layer = searchBar_->layer();
    layer.setCornerRadius(s ? s->cornerRadius : 0);
    layer.setBorderColor(s ? colorOrBlack(s->borderColor) : Color::clearColor());
    layer.setBorderWidth(1);
    klvConfigureClearDesign(*searchBar_);
    searchBar_->setNeedsLayout();
    setNeedsLayout();
}

// Takes the width offered. With insets of 10 above and 6 below the height is 37 + 16 = 53, and
// `layoutSubviews` takes the same insets off again, which leaves the bar its 37.
Size KLVSearchCell::sizeThatFits(Size size) const {
    const auto s = style();
    const double insets = s ? s->contentInsets.top + s->contentInsets.bottom : 0;
    return {size.width, kSearchBarHeight + insets};
}

void KLVSearchCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const auto s = style();
    searchBar_->setFrame(bounds().inset(s ? s->contentInsets : EdgeInsets{}));
    bgOnSearchBar_->setFrame(searchBar_->frame());
}

void KLVSearchCell::handleTap(GestureRecognizer& recognizer) {
    if (recognizer.state() != GestureRecognizerState::Ended) return;
    const auto s = style();
    if (s && s->pressedBgSearchBarColor) {
        // A flash that fades back to the resting colour.
        BasicAnimation press;
        // Only the animation carries the flash colour; the view's own background is not changed,
        // so nothing has to be reset after the 2 * 0.2 = 0.4 s.
        press.keyPath = "backgroundColor";
        press.fromValue = AnimValue(*s->pressedBgSearchBarColor);
        press.toValue = AnimValue(bgOnSearchBar_->backgroundColor().value_or(Color::clearColor()));
        press.duration = 2 * kPressDuration;
        bgOnSearchBar_->addAnimation(press);
    }
    const auto vm = viewModel();
    if (!vm) return;
    if (vm->onDidPress) vm->onDidPress(this);
    if (vm->tip && tipsDrawer_) tipsDrawer_->dismissTip(vm->tip);
}

void KLVSearchCell::showTips() {
    const auto vm = viewModel();
    if (!vm || !vm->tip || !tipsDrawer_) return;
    if (KLVABTestingService::sharedInstance().abSearchIconMain()) return;
    std::shared_ptr<View> over = superview() ? superview()->sharedFromThis() : nullptr;
    tipsDrawer_->showTip(vm->tip, searchBar_, over);
}

void KLVSearchCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KLVSearchCell, KLVSearchViewModel>("KLVSearchCell");
}

void KLVSearchCell::registerDefaultRow() { KLVFormSectionControllerBuilder::addDefaultRegistration(&registerRow); }

std::shared_ptr<KLVDetailedLabelViewModel> KLVSearchViewModelsBuilder::showForecastButtonForLocation(
    const Location& location) const {
    auto row = std::make_shared<KLVDetailedLabelViewModel>();
    row->setIdentifier(kOpenCoordinatesButtonID);
    // The numbers are appended to the localized text, latitude first, so a translation cannot move
    // them.
    row->title = localizedString("show_forecast_for_coordinates") + " " +
                 searchCoordinateText(location.coordinate().latitude) + ", " +
                 searchCoordinateText(location.coordinate().longitude);
    row->style = KLVDetailedLabelCellStyle::showForecastForCoordinatesButtonStyle();
    return row;
}

}  // namespace kelvra
