/*
 * Maps one snapshot of the map state to plain view models, reading units from the session and
 * texts from the localised strings. viewStateFromState calls the helpers in turn and picks one of
 * two date selectors by layer. Selector items carry numbers as text: the presenter turns those
 * texts back into a model, a layer or a date, so both sides must keep the same form. Legend marks
 * are written in the user's unit but placed on the scale the colour functors take. The state's
 * layer and model must already agree, which the presenter arranges before it builds.
 */
#include "app/map/module/klv_map_view_models_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_log.h"
#include "app/categories/text_format_helper.h"
#include "app/core/yq_session.h"
#include "app/data/klv_meteostation_data.h"
#include "app/forecast/units.h"
#include "app/form/cells/segments/klv_grouped_segment_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/map/klv_time_zone_title.h"
#include "app/map/views/klv_map_legend_cell.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/images.h"
#include "app/styles/segment_cell_style.h"
#include "app/table/model/klv_forecast_table_profile.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/net/url_error.h"

namespace kelvra {

namespace {

// The presenter's itemNumber reads this text back with stoll, so it has to stay a plain decimal
// number.
std::string intText(std::int64_t value) { return std::to_string(value); }

// Rounds to whole seconds, so -43200 becomes "-43200". The text is a date item's identifier, and
// the presenter rebuilds the Date from it; a fraction of a second would be lost on the way.
std::string secondsText(Date date) { return stringWithFormat("%.0lf", {date.seconds}); }

struct LayerLook {
    const char* icon;
    const char* titleKey;
};

// Nothing for a layer without a look of its own; p_layerSelector then adds the item with neither
// icon nor title instead of leaving it out.
std::optional<LayerLook> lookOfLayer(KLVMapForecastLayer layer) {
    switch (layer) {
    case KLVMapForecastLayerWind: return LayerLook{"legend_small_wind", "map_layer_wind_speed"};
    case KLVMapForecastLayerPrate: return LayerLook{"legend_small_prate_sum", "map_layer_accumulated_precipitations"};
    case KLVMapForecastLayerPrateHour: return LayerLook{"legend_small_prate", "map_layer_precipitations"};
    case KLVMapForecastLayerGust: return LayerLook{"legend_small_wind", "map_layer_wind_gust"};
    default: return std::nullopt;
    }
}

// Marks from `from` up to and including `to`. The step must be positive, or the loop would not
// end.
std::vector<double> marksFromTo(double from, double to, double step) {
    std::vector<double> marks;
    // The half step of slack keeps the last mark when repeated addition lands slightly above `to`.
    // With 0, 25 and 5 the limit is 27.5, so 25 is taken and 30 is not: six marks.
    for (double v = from; v <= to + step / 2; v += step) marks.push_back(v);
    return marks;
}

// The numbers are in the user's unit, with a range and step chosen per unit so that the labels
// stay round. An unlisted unit gets 0 to 25 by 5.
std::vector<double> windMarksForUnit(std::int64_t unit) {
    switch (unit) {
    case 1: return marksFromTo(0, 50, 5);
    case 2: return marksFromTo(0, 100, 10);
    case 3: return marksFromTo(0, 50, 5);
    case 4: return marksFromTo(0, 10, 1);
    default: return marksFromTo(0, 25, 5);
    }
}

// `format` writes the label from the number in the user's unit, while `toScale` gives the position
// that the colour functor is later asked about. The numbers must ascend, because the range is
// taken from the first and last mark.
std::shared_ptr<KLVMapLegendViewModel> legendFromMarks(const std::vector<double>& numbers, const char* format,
                                                        const std::function<double(double)>& toScale) {
    auto legend = std::make_shared<KLVMapLegendViewModel>();
    for (double n : numbers) legend->marks.push_back({stringWithFormat(format, {n}), toScale(n)});
    // With no numbers there is no front or back to read, so the range keeps its default.
    if (!legend->marks.empty()) legend->valueRange = {legend->marks.front().value, legend->marks.back().value};
    return legend;
}

void recordAddSpotIdentity() {
    const std::string value = KLVABTestingService::sharedInstance().abAddSpotMap() ? "1" : "0";
    KLVSetIdentityOnBothLoggers("ab_add_spot_map", value);
}

// The sign is dropped, so -72 and 72 share one key and the caller marks the past itself. Null for
// a length without a text. The lengths match those of the interactor's accumulationPeriods; a
// period added there needs a case here to get a title.
const char* periodTitleKey(std::int64_t hours) {
    switch (std::llabs(hours)) {
    case 12: return "map_prate_period_12h";
    case 24: return "map_prate_period_24h";
    case 72: return "map_prate_period_72h";
    case 120: return "map_prate_period_120h";
    case 240: return "map_prate_period_240h";
    default: return nullptr;
    }
}

}  // namespace

// Reads the state only, so building twice from one state in the same session settings gives the
// same texts. An error is copied beside the data, not in place of it: dates and frame already in
// the state are still passed on.
KLVMapViewState KLVMapViewModelsBuilder::viewStateFromState(const KLVMapState& state) const {
    KLVMapViewState view;
    view.modelSelector = p_modelSelector(state);
    view.layerSelector = p_layerSelector(state);
    view.topLegendViewModel = p_legendForLayer(state.layer());
    view.dates = state.dates();
    view.selectedDate = state.selectedDate();
    view.mapData = state.mapData();
    if (state.lastError()) {
        view.errorDescription = state.lastError()->description;
        // Lets the presenter show the no-connection notice in place of the general load failure.
        view.errorIsNoConnection = net::isConnectivityError(*state.lastError());
    }
    // On the accumulation layer the state's dates are period lengths, not moments, so grouping
    // them by calendar day would make no sense.
    view.datesViewModel = state.layer() == KLVMapForecastLayerPrate ? p_precipitationDatesForState(state)
                                                                     : p_datesViewModel(state);
    view.detailsOnPin = pinDetailsForState(state);
    return view;
}

std::shared_ptr<KLVSegmentViewModel> KLVMapViewModelsBuilder::p_modelSelector(const KLVMapState& state) const {
    auto selector = std::make_shared<KLVSegmentViewModel>();
    selector->setIdentifier(std::string("models"));
    selector->allowMultiselect = false;
    // Selection works by equal text: this has to be formed exactly as the item identifiers below.
    // If the state's model is not among the available ones, no item carries the selected
    // identifier.
    selector->selectedItemIDs = {intText(static_cast<std::int64_t>(state.model()))};
    for (KLVForecastModelType model : state.availableModels()) {
        selector->items.push_back(std::make_shared<KLVSegmentItemViewModel>(
            intText(static_cast<std::int64_t>(model)), std::nullopt,
            KLVForecastTableProfile::titleForForecastModelType(model), KLVSegmentItemViewModel::kBadgeNone));
    }
    return selector;
}

// Built like the model selector, but the items have icons and their titles come from lookOfLayer.
std::shared_ptr<KLVSegmentViewModel> KLVMapViewModelsBuilder::p_layerSelector(const KLVMapState& state) const {
    auto selector = std::make_shared<KLVSegmentViewModel>();
    selector->setIdentifier(std::string("parameter"));
    selector->allowMultiselect = false;
    selector->selectedItemIDs = {intText(state.layer())};
    for (KLVMapForecastLayer layer : state.availableLayers()) {
        std::optional<Image> icon;
        std::optional<std::string> title;
        if (auto look = lookOfLayer(layer)) {
            icon = Image::named(look->icon);
            title = localizedString(look->titleKey);
        }
        selector->items.push_back(std::make_shared<KLVSegmentItemViewModel>(intText(layer), std::move(icon),
                                                                            std::move(title),
                                                                            KLVSegmentItemViewModel::kBadgeNone));
    }
    return selector;
}

// Wind and gust share one legend; any other layer falls through to the precipitation legend, where
// the accumulated layer has its own numbers and colours.
std::shared_ptr<KLVMapLegendViewModel> KLVMapViewModelsBuilder::p_legendForLayer(KLVMapForecastLayer layer) const {
    auto session = YQSession::session();
    if (layer == KLVMapForecastLayerWind || layer == KLVMapForecastLayerGust) {
        // The mark keeps its number in the user's unit as its label, and only its position is
        // converted. The lambda may hold the session by reference because legendFromMarks finishes
        // with it before returning.
        auto legend = legendFromMarks(windMarksForUnit(session->windSpeedUnit()), "%.0f", [&session](double n) {
            return static_cast<double>(session->windSpeedMSFromWindSpeedHZ(static_cast<float>(n)));
        });
        legend->leftTitle = session->windSpeedUnitStringShort();
        auto colors = KLVWindTableRowColorUtil::windSpeedColorFunctor();
        // The functor is copied into the lambda since the legend outlives this call. A value for
        // which it has no colour gets a default Color.
        legend->colorFunctor = [colors](double v) { return colors(v).value_or(Color()); };
        return legend;
    }
    // Unit 0 takes whole-number marks and needs no conversion; any other unit takes marks in
    // tenths, converted with prateFromHZ.
    const bool millimetres = session->prateUnit() == 0;
    const bool accumulated = layer == KLVMapForecastLayerPrate;
    std::vector<double> numbers;
    if (accumulated) {
        // The accumulated steps are uneven in millimetres (10, 10, 20, 20, 20), so they are listed
        // instead of computed.
        numbers = millimetres ? std::vector<double>{0, 10, 20, 40, 60, 80}
                              : std::vector<double>{0, 0.4, 0.8, 1.2, 1.6, 2, 2.4};
    } else {
        numbers = millimetres ? marksFromTo(0, 25, 5) : std::vector<double>{0, 0.2, 0.4, 0.6, 0.8, 1};
    }
    // Marks in tenths need one decimal: with "%.0f" the mark 0.4 would read "0".
    auto legend = legendFromMarks(numbers, millimetres ? "%.0f" : "%.1f", [&session, millimetres](double n) {
        return millimetres ? n : session->prateFromHZ(n);
    });
    // The top mark stands for that amount and more, so 80 reads "80+" and 2.4 reads "2.4+". Only
    // the title changes; the range still ends at the mark's own value.
    if (accumulated && !legend->marks.empty()) {
        legend->marks.back().title = stringWithFormat("%@+", {legend->marks.back().title});
    }
    legend->leftTitle = session->prateUnitsStringShort();
    auto colors = accumulated ? KLVWindTableRowColorUtil::accumulatedPrecipitationColorFunctor()
                              : KLVWindTableRowColorUtil::precipitationOpacityColorFunctor();
    legend->colorFunctor = [colors](double v) { return colors(v).value_or(Color()); };
    return legend;
}

// Walks the dates once and opens a new group whenever the day changes, so dates at 21:00, 00:00
// and 03:00 give a group of one and a group of two. The list is not sorted here and must come in
// time order, or one day would be split over several groups.
std::shared_ptr<KLVGroupedSegmentViewModel> KLVMapViewModelsBuilder::p_datesViewModel(const KLVMapState& state) const {
    if (!state.dates() || state.dates()->empty()) return nullptr;
    // The day borders and the hour labels both depend on this zone. The presenter sets it from the
    // view's spot; without one the system's zone is used.
    const TimeZone zone = state.timeZone().value_or(TimeZone::system());
    const Calendar calendar(zone);
    const int offset = zone.secondsFromGMT();
    auto session = YQSession::session();
    auto model = std::make_shared<KLVGroupedSegmentViewModel>();
    KLVGroupedSegmentGroupPtr group;
    int previousDay = -1;
    for (const Date& date : *state.dates()) {
        const DateComponents parts = calendar.components(date);
        // Only the day of the month is compared, and only with the date just before. The null test
        // opens the first group, whatever previousDay holds.
        if (!group || parts.day != previousDay) {
            group = std::make_shared<KLVGroupedSegmentGroup>();
            group->title = session->dayTitleForDate(date, offset);
            // The calendar numbers weekdays so that the two weekend days are 1 and 7.
            const bool weekend = parts.weekday == 1 || parts.weekday == 7;
            group->style = weekend ? KLVGroupedSegmentCellGroupStyle::weekendMapDatesStyle()
                                   : KLVGroupedSegmentCellGroupStyle::mapDatesStyle();
            model->groups.push_back(group);
        }
        previousDay = parts.day;
        group->appendItem(std::make_shared<KLVGroupedSegmentItem>(
            KLVGroupedSegmentItem{secondsText(date), session->hoursForDate(date, offset)}));
    }
    // The presenter listens on the action bus for this identifier. p_precipitationDatesForState
    // sets the same one, so a single handler serves both selectors.
    model->setIdentifier(KLVMapViewModelsEnum::datesSelectIdentifier());
    model->detail = KLVTimeZoneTitle(zone, Date::now());
    return model;
}

// Here a Date holds a signed length: its seconds are negative for a past period and positive for a
// coming one. Unlike p_datesViewModel, it returns both groups even when the state has no dates;
// they are then empty.
std::shared_ptr<KLVGroupedSegmentViewModel> KLVMapViewModelsBuilder::p_precipitationDatesForState(
    const KLVMapState& state) const {
    std::vector<Date> dates = state.dates().value_or(std::vector<Date>{});
    // Ascending order puts the longest past period first: -240, -120, -72, -24, -12, then 12 up to
    // 240.
    std::sort(dates.begin(), dates.end(), [](const Date& a, const Date& b) { return a.seconds < b.seconds; });
    auto history = std::make_shared<KLVGroupedSegmentGroup>();
    history->title = localizedString("map_prate_period_selector_title_history");
    auto future = std::make_shared<KLVGroupedSegmentGroup>();
    future->title = localizedString("map_prate_period_selector_title_future");
    for (const Date& date : dates) {
        // Whole hours, cut towards zero: -259200 / 3600 gives -72, and periodTitleKey looks up 72.
        const auto hours = static_cast<std::int64_t>(date.seconds / 3600);
        const char* key = periodTitleKey(hours);
        std::string title = key ? localizedString(key) : std::string();
        // The localised text names only the length, so the minus sign is what tells a past period
        // from a coming one.
        if (hours < 0) title = stringWithFormat("-%@", {title});
        (hours < 0 ? history : future)
            ->appendItem(std::make_shared<KLVGroupedSegmentItem>(KLVGroupedSegmentItem{secondsText(date), title}));
    }
    auto model = std::make_shared<KLVGroupedSegmentViewModel>();
    model->groups = {history, future};
    model->setIdentifier(KLVMapViewModelsEnum::datesSelectIdentifier());
    return model;
}

// Runs in two parts: the title, coordinates and favourite mark come from the pin itself, then the
// readings come from the loaded frame for a spot or from the station data for a station. Either
// source may still be missing; the popup is then marked as loading and the values keep their
// defaults.
KLVMapSpotDetailViewModel KLVMapViewModelsBuilder::pinDetailsForState(const KLVMapState& state) const {
    KLVMapSpotDetailViewModel details;
    const auto& pin = state.pinnedSpot();
    if (pin) {
        // An empty ID means a free point on the map. Its spotId stays unset and its own name is
        // used, while a stored item shows its simplified name; an empty title falls back to the
        // general new-spot text.
        if (!pin->ID.empty()) details.spotId = pin->ID;
        std::string title = pin->ID.empty() ? pin->name : pin->simplifiedName;
        details.spotTitle = title.empty() ? localizedString("new_spot_name") : title;
        details.isFavorited = pin->isFavorited();
        const LocationCoordinate2D coordinate{pin->lat, pin->lon};
        details.coordinates = YQSession::coordinateString(coordinate);
        details.coordinate = coordinate;
    }
    details.hintString = localizedString("tap_for_detailed_forecast");
    const auto accent = KLVAppTheme::colorTheme()->mainAccentColor;
    details.hintImage = imageNamed("spot_details_tap_icon", accent ? std::optional<Color>(*accent) : std::nullopt);
    // Stands before the early return so that a build without a pin is recorded too.
    recordAddSpotIdentity();
    if (!pin) return details;

    const LocationCoordinate2D coordinate{pin->lat, pin->lon};
    if (pin->type == KLVSpotViewModelTypeSpot) {
        const auto& frame = state.mapData();
        // Also loading while a newer frame is on its way: the old frame stays in the state until
        // then, and its values are still filled in below.
        details.isLoading = !frame || state.loadingState() == KLVMapLoadingStateFrame;
        // The layer is the frame's own, not the one selected in the state, so the values are read
        // as what the frame holds. Without a frame it counts as wind, which is why the
        // precipitation branch can use `frame` without a null test.
        const KLVMapForecastLayer layer = frame ? frame->layer() : KLVMapForecastLayerWind;
        if (layer == KLVMapForecastLayerPrate || layer == KLVMapForecastLayerPrateHour) {
            details.dataType = KLVMapSpotDetailViewModel::kDataTypePrecipitation;
            details.precipitationsMM = frame->prateMMForCoordinate(coordinate);
        } else if (layer == KLVMapForecastLayerWind || layer == KLVMapForecastLayerGust) {
            details.dataType = KLVMapSpotDetailViewModel::kDataTypeWind;
            if (frame) {
                const auto uv = frame->uvForCoordinate(coordinate);
                const double u = uv.u, v = uv.v;
                details.windSpeed = ZTMUnit::windSpeedFromUGRD(u, v);
                // The added half turn reverses the helper's angle: 90 becomes 270.
                details.windDirectionTo = ZTMUnit::windDirectionFromUGRD(u, v) + 180;
                frame->printValuesWithNearbyCoordinate(coordinate, [](const std::string& line) {
                    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "%@", line);
                });
                KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "coord %lf, %lf, u %lf, v %lf, speed %lf, dir %f",
                              coordinate.latitude, coordinate.longitude, u, v, details.windSpeed,
                              details.windDirectionTo);
            }
        }
    } else if (pin->type == KLVSpotViewModelTypeMeteostation) {
        const auto& readings = state.pinnedMeteostationData();
        // The presenter clears the readings when another item is pinned, so null here means that
        // this station's data has not arrived.
        details.isLoading = !readings;
        if (readings) {
            const auto speed = readings->lastMeteringForParameterType(KLVForecastParameterTypeWindSpeed);
            const auto direction = readings->lastMeteringForParameterType(KLVForecastParameterTypeWindDirection);
            // A reading without an average counts as 0.
            if (speed) details.windSpeed = speed->avg().value_or(0);
            if (direction) details.windDirectionTo = direction->avg().value_or(0);
            // The speed reading decides the popup's type and age text. A station with only a
            // direction keeps the default type and gets no date.
            if (speed) {
                details.dataType = KLVMapSpotDetailViewModel::kDataTypeWind;
                details.dateStr = KLVTextFormatHelper::timeAgoForDate(speed->date());
            }
        }
    }
    return details;
}

}  // namespace kelvra
