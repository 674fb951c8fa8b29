/*
 * Builds the rows of the units settings list from the session's current values: a header and a
 * segment for each choice, then the weight slider. Item identifiers are the stored numbers written
 * as text, and the marked item is found by writing the session's value in the same form. The
 * interactor gets these numbers back after a tap, so both sides must agree on them. Weight stays
 * in kilograms throughout, and pounds matter only for its text and the size of a step.
 */
#include "app/settings/units/klv_units_settings_view_model_builder.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "app/core/yq_session.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/cells/segments/klv_slider_cell.h"
#include "app/forecast/units.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/fonts.h"
#include "app/styles/segment_cell_style.h"
#include "app/styles/style_values.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/numeric.h"

namespace kelvra {
namespace {

// Both limits are kilograms whichever unit is shown; in pounds the slider runs from about 44 to
// 265.
constexpr float kUnitsMinWeight = 20;
constexpr float kUnitsMaxWeight = 120;

using UnitsItems = std::vector<KLVSegmentItemViewModelPtr>;

// A header names the quantity alone. Some of these keys are shared with the forecast table, where
// they carry a step placeholder ("Pressure, %dh"): the placeholder and what joins it are dropped.
std::string plainHeaderTitle(std::string text) {
    // "Pressure, %dh" is cut at the percent sign to "Pressure, ", and the loop then takes the
    // blank and the comma, leaving "Pressure". A text without a percent sign is returned
    // untouched, trailing blanks included.
    const auto placeholder = text.find('%');
    if (placeholder == std::string::npos) return text;
    text.erase(placeholder);
    // Trailing blanks (also the no-break space, C2 A0 in UTF-8) and the comma before the placeholder.
    while (!text.empty()) {
        if (text.back() == ' ' || text.back() == ',') {
            text.pop_back();
        } else if (text.size() >= 2 && static_cast<unsigned char>(text[text.size() - 2]) == 0xC2 &&
                   static_cast<unsigned char>(text.back()) == 0xA0) {
            // Both bytes go together, as removing A0 alone would leave a broken UTF-8 sequence.
            // Testing A0 alone would also damage letters such as "à" (C3 A0). The casts matter
            // where char is signed, since a negative char never equals 0xC2.
            text.resize(text.size() - 2);
        } else {
            break;
        }
    }
    return text;
}

std::shared_ptr<KLVDetailedLabelViewModel> p_headerForTitle(const std::string& titleKey, const std::string& identifier) {
    auto header = std::make_shared<KLVDetailedLabelViewModel>();
    header->setIdentifier(identifier);
    header->title = plainHeaderTitle(localizedString(titleKey));
    header->style = KLVDetailedLabelCellStyle::settingsInlineStyle();
    return header;
}

// The selection is matched by identifier, not by position: a stored 2 becomes {"2"}. A stored
// number for which no item was made therefore marks none of them.
std::shared_ptr<KLVSegmentViewModel> unitsSegment(const std::string& identifier, UnitsItems items, std::int64_t selected) {
    auto segment = std::make_shared<KLVSegmentViewModel>();
    segment->setIdentifier(identifier);
    segment->items = std::move(items);
    segment->style = KLVSegmentCellStyle::settingsStyle();
    segment->selectedItemIDs = {std::to_string(selected)};
    return segment;
}

KLVSegmentItemViewModelPtr textItem(std::int64_t identifier, std::string title) {
    return KLVSegmentItemViewModel::itemWithIdentifier(std::to_string(identifier), std::move(title));
}

// Items 0..count-1 titled by `title`.
UnitsItems unitItems(int count, const std::function<std::string(int)>& title) {
    // The index serves as both identifier and unit number, so this fits only units numbered from 0
    // without gaps: a count of 3 gives "0", "1" and "2".
    UnitsItems items;
    for (int i = 0; i < count; ++i) items.push_back(textItem(i, title(i)));
    return items;
}

// Off, then the wind, temperature and pressure bars as white icons.
UnitsItems barItems() {
    UnitsItems items{textItem(0, localizedString("main_today_widget_cfg_off"))};
    const auto white = makeColor(Color::withWhite(1));
    const char* icons[] = {"legend_small_wind", "legend_small_temp_2", "legend_small_pressure"};
    for (int i = 0; i < 3; ++i) {
        // Identifiers are shifted by one because 0 is taken by "off": wind is 1, temperature 2 and
        // pressure 3.
        items.push_back(std::make_shared<KLVSegmentItemViewModel>(std::to_string(i + 1), imageNamed(icons[i], white),
                                                                  std::nullopt));
    }
    return items;
}

}  // namespace

// Theme and device are read at the time of the call, and viewModels calls this for each list it
// builds.
KLVSliderCellStyle::Ref KLVSettingsSliderCellStyle::settingsStyle() {
    const auto app = KLVAppTheme::defaultTheme();
    const auto colors = app->currentColorTheme();
    const bool light = colors->type == KLVColorThemeType::Light;
    const DeviceProfile device = DeviceProfile::current();
    auto s = std::make_shared<KLVSliderCellStyle>();
    s->contentInsets = {24, app->screenLeftPadding(), 8, app->screenRightPadding()};
    s->sliderHeight = 22;
    s->titleToSliderGap = 10;
    // Phones whose long side is at most 568 get the smaller value text: 568 gives 20 and 667 gives
    // 24. Tablets get 24 whatever their size.
    const double valueSize = device.isPhone() && device.longSide() <= 568 ? 20 : 24;
    s->valueAttributes = textAttributes(ztmSemiboldFontOfSize(valueSize), colors->mainTintColor);
    s->unitAttributes = textAttributes(ztmMediumFontOfSize(14), colors->mainTintColor);
    const Color tint = colorOrBlack(colors->mainTintColor);
    // The part of the track below the thumb is half opaque, in the accent colour on the light
    // theme and in the tint otherwise. The rest uses the tint at 0.1, so the filled part stands
    // out.
    const Color below = light ? colorOrBlack(colors->mainAccentColor).withAlpha(0.5) : tint.withAlpha(0.5);
    s->trackMinColorFunctor = KLVWindTableRowColorUtil::solidColorFunctorForColor(below);
    s->trackMaxColorFunctor = KLVWindTableRowColorUtil::solidColorFunctorForColor(tint.withAlpha(0.1));
    // The light theme uses its thumb image as it is, while the others colour theirs with the tint.
    s->thumbImage = light ? imageNamed("reports_slider_thumb_shadow") : imageNamed("reports_slider_thumb", colors->mainTintColor);
    return s;
}

KLVUnitsSettingsViewModelBuilder::KLVUnitsSettingsViewModelBuilder(std::shared_ptr<YQSession> session)
    : session_(session ? std::move(session) : YQSession::session()) {}

// Converts for display only, so the caller passes kilograms in both cases: 75 with pounds set is
// about 165.3 before it is made a whole number for %d.
std::string KLVUnitsSettingsViewModelBuilder::weightText(float kilograms, bool pounds) {
    const double value = pounds ? ZTMUnit::lbsFromKg(kilograms) : kilograms;
    return stringWithFormat("%@ %d %@", {localizedString("your_weight"), saturatingInt64(value),
                                         localizedString(pounds ? "units_lbs_short" : "units_kg_short")});
}

KLVViewModelArray KLVUnitsSettingsViewModelBuilder::viewModels() {
    YQSession& s = *session_;
    std::vector<KLVBaseViewModelPtr> rows;
    // Keeps each header directly before its segment. It captures the rows by reference, so it must
    // not be kept beyond this call.
    auto group = [&rows](const char* titleKey, const char* headerID, std::shared_ptr<KLVSegmentViewModel> segment) {
        rows.push_back(p_headerForTitle(titleKey, headerID));
        rows.push_back(std::move(segment));
    };
    // While the bar is hidden, "off" is marked whatever type is stored: hidden with type 2 still
    // selects item 0. The favourites row has no such flag and uses its type directly.
    group("settings_today_widget_title", "widget-header",
          unitsSegment(KLVUnitsWidgetSelectorID, barItems(), s.showWeatherWidgetOnMain() ? s.widgetBarType() : 0));
    group("favorite_spots_title", "fav-widget-header",
          unitsSegment(KLVUnitsFavWidgetSelectorID, barItems(), s.favoritesWidgetBarType()));
    group("title_speed", "speed-header",
          unitsSegment(KLVUnitsSpeedSelectorID, unitItems(5, YQSession::windSpeedUnitStringForUnit), s.windSpeedUnit()));
    group("title_temperature", "temp-header",
          unitsSegment(KLVUnitsTempSelectorID, unitItems(3, YQSession::tempUnitStringForUnit), s.temperatureUnit()));
    group("title_pressure", "pressure-header",
          unitsSegment(KLVUnitsPressureSelectorID, unitItems(3, YQSession::airPressureUnitStringForUnit),
                       s.airPressureUnit()));
    group("title_distance", "distance-header",
          unitsSegment(KLVUnitsDistanceSelectorID, unitItems(3, YQSession::distanceUnitStringForUnit), s.distanceUnit()));
    group("title_height", "height-header",
          unitsSegment(KLVUnitsHeightSelectorID, unitItems(2, YQSession::heightUnitStringForUnit), s.heightUnit()));
    // The name of a precipitation unit is optional. A missing one gives an empty title instead of
    // dropping the item, so the item count and the identifiers stay the same.
    group("title_precipitation", "prate-header",
          unitsSegment(KLVUnitsPrateSelectorID,
                       unitItems(2, [](int unit) { return YQSession::prateUnitStringForUnit(unit).value_or(""); }),
                       s.prateUnit()));
    group("title_time", "time-header",
          unitsSegment(KLVUnitsTimeSelectorID,
                       {textItem(0, localizedString("unit_24h")), textItem(1, localizedString("unit_12h"))}, s.timeUnit()));
    // The one-hour item comes first although its identifier is 1. Order is free here because
    // selection and storage go by identifier.
    group("title_forecastPeriod", "forecast-header",
          unitsSegment(KLVUnitsForecastSelectorID,
                       {textItem(1, localizedString("title_forecastPeriod1H")),
                        textItem(0, localizedString("title_forecastPeriod3H"))},
                       s.isEveryHourForecastEnabled() ? 1 : 0));

    // The weight has no unit choice of its own and follows the temperature: pounds with
    // Fahrenheit, kilograms otherwise. The flag is read once per list, so step and text agree.
    const bool pounds = s.temperatureUnit() == YQTemperatureUnitFahrenheit;
    auto weight = std::make_shared<KLVSliderViewModel>();
    weight->setIdentifier(KLVUnitsWeightSelectorID);
    weight->value = s.riderWeight();
    weight->minValue = kUnitsMinWeight;
    weight->maxValue = kUnitsMaxWeight;
    // The step is in kilograms like the value: with pounds it is about 0.4536, so one step is
    // worth one pound.
    weight->step = pounds ? static_cast<float>(ZTMUnit::kgFromLbs(1)) : 1.0f;
    weight->unitsString = "";
    weight->style = KLVSettingsSliderCellStyle::settingsStyle();
    // The flag is copied into the block because the row calls it after this function has returned.
    weight->valueToString = [pounds](float kilograms) { return weightText(kilograms, pounds); };
    rows.push_back(weight);
    return KLVMakeViewModelArray(std::move(rows));
}

}  // namespace kelvra
