/*
 * Turns the spot screen's state into the view models it displays: one list running from the head
 * widget down to the chat and community buttons, and a separate list of action buttons.
 * viewStateForState drives the work through a helper for nearly every row, and a helper that
 * returns null leaves its row out. The state is only read, but a build does log timings and report
 * experiment flags as user properties. The session, flags, property logging, table and clock can
 * be replaced through services_ and fall back to shared or standard ones, while the snow and lite
 * widgets come from services_ alone.
 */
#include "app/spot/forecast/klv_spot_forecast_form_builder.h"

#include <algorithm>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_log.h"
#include "app/categories/text_format_helper.h"
#include "app/core/yq_session.h"
#include "app/forecast/entity_id.h"
#include "app/form/cells/components/klv_form_components.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/cells/text/klv_formatted_label_cell.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/settings/cells/klv_color_profile_select_view.h"
#include "app/spot/forecast/klv_spot_forecast_identifiers.h"
#include "app/styles/app_theme.h"
#include "app/styles/checkbox_cell_style.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/forecast_options_cell_style.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/segment_cell_style.h"
#include "app/styles/text_cell_styles.h"
#include "app/styles/throbber_cell_style.h"
#include "app/styles/wind_bar_cell_style.h"
#include "app/table/model/klv_forecast_table_row_parser.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "app/widgets/lite/klv_lite_widget_view_models_builder.h"
#include "app/widgets/snow/klv_snow_widget_view_models_builder.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {

namespace {

using Ids = KLVSpotForecastIdentifiersEnum;

constexpr int kPlaceholderModelItems = 10;
// The corner values are bit masks: 3 | 12 = 15, so a button that is both first and last in its
// block ends up equal to kCornersAll.
constexpr unsigned kCornersTop = 3;
constexpr unsigned kCornersBottom = 12;
constexpr unsigned kCornersAll = 15;

std::string lowercased(const std::optional<std::string>& text) { return text ? text::lowercase(*text) : std::string(); }

// A name as shown in a sentence: its first letter upper-cased, the rest as stored ("snow" -> "Snow",
// "GFS Pro" stays).
std::string withCapitalFirstLetter(const std::string& name) {
    // Works on UTF-8 bytes: the loop takes in continuation bytes (10xxxxxx), so a first letter of
    // several bytes is never cut in half. For "é" (C3 A9) `first` goes from 1 to 2 before the
    // split. An empty name stays empty.
    std::size_t first = name.empty() ? 0 : 1;
    while (first < name.size() && (static_cast<unsigned char>(name[first]) & 0xC0) == 0x80) ++first;
    return text::uppercase(name.substr(0, first)) + name.substr(first);
}

// The name is compared in lower case, so "Snow" and "snow" both match, and no selected profile
// means false. viewStateForState makes the same comparison for the head widget; the two must
// agree, or the head and the wind bar would show different parameters.
bool isSnowProfile(const KLVSpotForecastState& state) {
    return state.selectedProfile() && lowercased(state.selectedProfile()->name) == "snow";
}

// Every "%s" of a translation becomes "%@", the object placeholder of the substitution helper.
std::string objectPlaceholders(std::string text) {
    // The replacement is as long as what it replaces, so the search resumes right behind it at `at
    // + 2`: "%s of %s" becomes "%@ of %@".
    for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2)) text.replace(at, 2, "%@");
    return text;
}

// Milliseconds since `start` on the monotonic clock, logged as "[MEASURE] <label> <ms>".
void logMeasure(const char* label, double start) {
    // The clock counts seconds, so 0.0125 is logged as 12.5 ms. `start` must come from the same
    // monotonic clock, not from the wall clock.
    const double ms = (Clock::current().monotonic() - start) * 1000.0;
    KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "[MEASURE] %@ %lf", label, ms);
}

// Null while the chosen page has not loaded; there is no falling back to the other page.
GFSDataStoragePtr shownPage(const KLVSpotForecastState& state) {
    return state.isHistoryPageSelected ? state.historyForecast : state.forecast;
}

}  // namespace

// The order here is the order in which the detailed date line lists the models. The list is built
// on the first call and lives until the program ends, so the returned reference stays valid.
const std::vector<KLVForecastModelType>& KLVSpotForecastFormBuilder::detailedDateModels() {
    static const std::vector<KLVForecastModelType> models = {
        KLVForecastModelTypeGFS27,  KLVForecastModelTypeECMWF,       KLVForecastModelTypeIconGlobal,
        KLVForecastModelTypeIconEuro, KLVForecastModelTypeNAM,       KLVForecastModelTypeOpenSkiron,
        KLVForecastModelTypeOpenWRF, KLVForecastModelTypeGFSPlus,    KLVForecastModelTypeWWRF8,
        KLVForecastModelTypeArome,   KLVForecastModelTypeECMWFEns};
    return models;
}

namespace {

// What the head widgets read of the screen's state.
KLVSpotWidgetState headWidgetState(const KLVSpotForecastState& state) {
    // Takes state.forecast rather than shownPage, so the snow and lite widgets are given the
    // forecast page even while the history page is selected.
    KLVSpotWidgetState widget;
    widget.forecast = state.forecast;
    widget.loadingError = state.loadingError;
    widget.spotLocation = state.spotLocation;
    widget.spotTimeZone = state.spotTimeZone;
    widget.selectedModel = state.selectedModel;
    widget.hasChatRoom = state.chatRoom != nullptr;
    widget.userRegisteredInChats = state.userRegisteredInChats;
    widget.chatUnreadCount = state.chatUnreadCount;
    return widget;
}

// The screen's own snow and lite builders, one of each per form builder.
KLVSpotForecastFormBuilder::Services headWidgetServices() {
    // The lambdas hold the builders by shared pointer, so the same two instances serve every build
    // and live as long as any copy of these services. The other services stay empty here, which
    // selects the shared ones.
    KLVSpotForecastFormBuilder::Services services;
    auto snowBuilder = std::make_shared<KLVSnowWidgetViewModelsBuilder>();
    auto liteBuilder = std::make_shared<KLVLiteWidgetViewModelsBuilder>();
    services.snowWidget = [snowBuilder](const KLVSpotForecastState& state, const KLVSpotViewModel& spot) {
        return snowBuilder->snowWidgetViewModelForState(headWidgetState(state), spot);
    };
    services.liteWidget = [liteBuilder](const KLVSpotForecastState& state, const KLVSpotViewModel&) {
        return liteBuilder->liteWidgetViewModelForState(headWidgetState(state));
    };
    return services;
}

}  // namespace

KLVSpotForecastFormBuilder::KLVSpotForecastFormBuilder() : KLVSpotForecastFormBuilder(headWidgetServices()) {}

// Members are initialised in the order of their declaration, whatever this list says. roseBuilder
// therefore has to be declared ahead of services_, because it reads `services` before the move
// empties it.
KLVSpotForecastFormBuilder::KLVSpotForecastFormBuilder(Services services)
    : roseBuilder(services.session, services.abTesting), services_(std::move(services)) {}

// Looked up on each call rather than stored, so without a given session the builder follows
// whatever YQSession::session() returns at that moment.
std::shared_ptr<YQSession> KLVSpotForecastFormBuilder::session() const {
    return services_.session ? services_.session : YQSession::session();
}

const KLVABTestingServiceInterface& KLVSpotForecastFormBuilder::abTesting() const {
    return services_.abTesting ? *services_.abTesting : KLVABTestingService::sharedInstance();
}

// A given setter replaces the shared loggers entirely; a property is never sent to both.
void KLVSpotForecastFormBuilder::setUserProperty(const std::string& name, const std::string& value) const {
    if (services_.setUserProperty) {
        services_.setUserProperty(name, value);
        return;
    }
    KLVSetIdentityOnBothLoggers(name, value);
}

// --- The view state -------------------------------------------------------------------------------------

KLVSpotForecastViewState KLVSpotForecastFormBuilder::viewStateForState(const KLVSpotForecastState& state,
                                                                       const KLVSpotViewModel& spot) const {
    // `main` holds the rows down to the table and `tail` those below it. When there is no table,
    // the error or throbber rows enter `tail` first and so take the table's place right under the
    // wind bar.
    std::vector<KLVBaseViewModelPtr> main;
    std::vector<KLVBaseViewModelPtr> tail;

    // 1. Head.
    double start = Clock::current().monotonic();
    const std::string profileName = state.selectedProfile() ? lowercased(state.selectedProfile()->name) : std::string();
    KLVBaseViewModelPtr head;
    const char* headLabel = "Rose";
    // The lite widget needs both the profile and the experiment; a "lite" profile with the
    // experiment off gets the wind rose, as does a state with no selected profile. The property is
    // reported on every build, as "0" for the snow profile too.
    const bool lite = profileName != "snow" && abTesting().liteWidgetOnSpotEnabled() && profileName == "lite";
    setUserProperty("ab_widget_lite", lite ? "1" : "0");
    if (profileName == "snow") {
        head = snowWidgetForState(state, spot);
        headLabel = "Snow";
    } else if (lite) {
        head = liteWidgetForState(state, spot);
        headLabel = "Lite";
    } else {
        head = windRoseForState(state);
    }
    logMeasure(headLabel, start);
    // The head may be null, for instance when the snow or lite service is not set; the list then
    // starts with the options row.
    if (head) main.push_back(head);

    // 2. Options row.
    main.push_back(p_forecastOptionsRow(state));

    // 3. Wind bar.
    start = Clock::current().monotonic();
    main.push_back(p_summaryForState(state));
    logMeasure("kelvra bar", start);

    // 4. Table.
    start = Clock::current().monotonic();
    auto table = p_forecastTableForState(state);
    logMeasure("table", start);
    if (table) {
        main.push_back(table);
    } else {
        // 5. The page's error rows, or the throbber.
        const auto& page = state.isHistoryPageSelected ? state.historyForecast : state.forecast;
        const auto& error = state.isHistoryPageSelected ? state.historyLoadingError : state.loadingError;
        KLVViewModelArray rows;
        // The error rows appear only while the page itself is missing. A page that has loaded but
        // yields no table gets the throbber, even if an error is also stored for it.
        if (!page && error) {
            KLVFormErrorComponentBuilder errorBuilder;
            errorBuilder.setIdentifier(Ids::forecastLoadingError());
            errorBuilder.setDefaultWithRetryFromError(error);
            rows = errorBuilder.build();
        } else {
            KLVFormThrobberComponentBuilder throbber;
            throbber.setStyle(KLVThrobberCellStyle::defaultWhiteWithWhiteBgStyle());
            rows = throbber.build();
        }
        if (rows) tail.insert(tail.end(), rows->begin(), rows->end());
    }

    // 6-9. Date line, profile row, chat and community buttons.
    if (auto date = p_forecastDateForState(state)) tail.push_back(date);
    tail.push_back(p_selectedProfileRow(state));
    if (auto chat = p_chatButton(state)) tail.push_back(chat);
    // Both conditions are needed: a spot without an ID gets no community button, whatever the
    // experiment says.
    if (!spot.ID.empty() && !abTesting().kelvraCommunityDisabled()) {
        auto community = std::make_shared<KLVDetailedLabelViewModel>();
        community->setIdentifier(Ids::kelvraCommunityButton());
        community->style = KLVDetailedLabelCellStyle::onSpotCommunityButtonStyle();
        community->title = "COMMUNITY";
        community->details = "NEW";
        tail.push_back(community);
    }

    // 10.
    main.insert(main.end(), tail.begin(), tail.end());
    return KLVSpotForecastViewState(main, actionButtonsForState(state, spot));
}

std::shared_ptr<YQWindRoseData> KLVSpotForecastFormBuilder::roseDataForState(const KLVSpotForecastState& state,
                                                                             KLVIndexRange visibleRange,
                                                                             std::optional<std::int64_t> selectedIndex) const {
    // The range and the selected index are passed along with the page on screen, so they have to
    // refer to that page's entries. The page may be null here and is handed on as it is.
    return roseBuilder.roseDataForForecast(shownPage(state), state.selectedProfile().get(), state.selectedModel,
                                           visibleRange, selectedIndex);
}

std::shared_ptr<KLVMapRoseViewModel> KLVSpotForecastFormBuilder::windRoseForState(const KLVSpotForecastState& state) const {
    auto rose = roseBuilder.windRoseViewModelForState(state);
    if (rose) rose->setIdentifier(Ids::rose());
    return rose;
}

KLVBaseViewModelPtr KLVSpotForecastFormBuilder::snowWidgetForState(const KLVSpotForecastState& state,
                                                                   const KLVSpotViewModel& spot) const {
    // An unset service gives null, which viewStateForState takes as "no head row". The identifier
    // is set here so that a replaced service doesn't need to know it.
    auto widget = services_.snowWidget ? services_.snowWidget(state, spot) : nullptr;
    if (widget) widget->setIdentifier(Ids::snowWidget());
    return widget;
}

KLVBaseViewModelPtr KLVSpotForecastFormBuilder::liteWidgetForState(const KLVSpotForecastState& state,
                                                                   const KLVSpotViewModel& spot) const {
    auto widget = services_.liteWidget ? services_.liteWidget(state, spot) : nullptr;
    if (widget) widget->setIdentifier(Ids::liteWidget());
    return widget;
}

// --- Options row and model selector ---------------------------------------------------------------------

std::string KLVSpotForecastFormBuilder::profileImageName(const std::optional<std::string>& iconURL) {
    return KLVForecastTableProfile::builtInIconName(iconURL);
}

std::shared_ptr<KLVForecastOptionsViewModel> KLVSpotForecastFormBuilder::p_forecastOptionsRow(
    const KLVSpotForecastState& state) const {
    auto options = std::make_shared<KLVForecastOptionsViewModel>(Ids::forecastOptions(), state.isCompare,
                                                                 p_modelSelectorRow(state),
                                                                 KLVForecastOptionsCellStyle::klv_spotStandaloneStyle());
    options->compareTip = KLVTip::klv_spotCompareButton();
    // The flag is reported on every build, whether on or off. The image name is set only when the
    // profile button shows and a profile is selected.
    const bool showProfile = abTesting().abSportProfilesOnSpot();
    setUserProperty("ab_sport_profiles_on_spot", showProfile ? "1" : "0");
    options->showSelectProfileButton = showProfile;
    if (showProfile && state.selectedProfile()) options->imageName = profileImageName(state.selectedProfile()->iconURL);
    // Passes on the given session, which may be null, not the result of session().
    options->session = services_.session;
    return options;
}

std::shared_ptr<KLVSegmentViewModel> KLVSpotForecastFormBuilder::p_modelSelectorRow(const KLVSpotForecastState& state) const {
    auto selector = std::make_shared<KLVSegmentViewModel>();
    selector->setIdentifier(Ids::modelPicker());
    selector->style = KLVSegmentCellStyle::klvSegmentActionForModelsOnSpot();
    selector->allowMultiselect = false;
    if (!state.availableModels.empty()) {
        // Items are ordered with the models first and the custom profiles (type 2) after them.
        // With no custom profile a single dummy entry stands in their place: three models give
        // four items, and three models with two custom profiles give five.
        for (const auto model : state.availableModels) {
            selector->items.push_back(std::make_shared<KLVSegmentItemViewModel>(
                KLVForecastModelIdRef(model).string(), std::nullopt, KLVForecastTableProfile::titleForForecastModelType(model),
                KLVSegmentItemViewModel::kBadgeNone));
        }
        bool anyCustom = false;
        for (const auto& profile : state.profiles) {
            if (!profile || profile->type != 2) continue;
            anyCustom = true;
            selector->items.push_back(std::make_shared<KLVSegmentItemViewModel>(
                KLVForecastTableProfileIdRef(profile->colorProfileID.value_or("")).string(), std::nullopt, profile->name,
                KLVSegmentItemViewModel::kBadgeNone));
        }
        if (!anyCustom) {
            selector->items.push_back(std::make_shared<KLVSegmentItemViewModel>(
                KLVForecastTableProfileIdRef::initDummy().string(), std::nullopt,
                localizedString("spot_info_models_custom_profile_dummy"), KLVSegmentItemViewModel::kBadgeNone));
        }
    } else {
        // Until the models are known the selector is filled with ten dummy items, so the row isn't
        // empty; profiles are not listed in that phase either.
        for (int i = 0; i < kPlaceholderModelItems; ++i) selector->items.push_back(KLVSegmentItemViewModel::dummy());
    }
    // In compare mode no selection is set. Otherwise a selected custom profile takes precedence
    // over the selected model. The ID must be made through the same reference type as the item's
    // own, or it would match no segment.
    if (!state.isCompare) {
        const auto& selected = state.selectedProfile();
        if (selected && selected->type == 2) {
            selector->selectedItemIDs = {KLVForecastTableProfileIdRef(selected->colorProfileID.value_or("")).string()};
        } else {
            selector->selectedItemIDs = {KLVForecastModelIdRef(state.selectedModel).string()};
        }
    }
    return selector;
}

// --- Wind bar and table -------------------------------------------------------------------------------------

std::shared_ptr<KLVWindBarViewModel> KLVSpotForecastFormBuilder::p_summaryForState(const KLVSpotForecastState& state) const {
    // This one flag picks both the parameter and the colour functor below. They have to change
    // together, or precipitation values would be coloured on the wind speed scale.
    const bool snow = isSnowProfile(state);
    const auto parameter = snow ? KLVForecastParameterTypePrecipitation : KLVForecastParameterTypeWindSpeed;
    const TimeZone zone = state.spotTimeZone.value_or(TimeZone::gmt());
    std::vector<KLVWindSummaryPage> pages;
    // A page is added only if its forecast exists and its summary has items, so `pages` ends up
    // with zero, one or two entries.
    auto add = [&](const GFSDataStoragePtr& forecast) {
        if (!forecast) return;
        auto page = summaryBuilder.buildSummaryPageForForecast(forecast, zone, state.selectedProfile().get(),
                                                               state.selectedModel, parameter);
        if (!page.items().empty()) pages.push_back(std::move(page));
    };
    // History has to be added before the forecast, because the selected index below relies on that
    // order.
    if (state.isHistoryPageSelected || state.historyForecast) add(state.historyForecast);
    add(state.forecast);

    auto bar = std::make_shared<KLVWindBarViewModel>();
    bar->setIdentifier(Ids::kelvraBar());
    bar->pages = pages;
    // With both pages present, history is 0 and the forecast is 1. With a single page, or none,
    // the index is 0 whichever page is selected, which keeps it from pointing past the end of a
    // one-page list.
    bar->selectedPageIndex = pages.size() == 2 && !state.isHistoryPageSelected ? 1 : 0;
    bar->style = KLVWindBarCellStyle::forecastStyle();
    const KLVColorFunctor functor = snow ? KLVWindTableRowColorUtil::kelvraBarPrecipitationColorFunctor()
                                         : KLVWindTableRowColorUtil::windSpeedColorOpacityFunctor();
    bar->colorSource = functor;
    return bar;
}

std::shared_ptr<KLVForecastTableViewModel> KLVSpotForecastFormBuilder::p_forecastTableForState(
    const KLVSpotForecastState& state) const {
    // Returns null in three cases: the page hasn't loaded, no profile is selected for the standard
    // builder, or the builder in use gives nothing. viewStateForState then shows the error rows or
    // the throbber instead.
    const auto page = shownPage(state);
    if (!page) return nullptr;
    std::shared_ptr<KLVForecastTableViewModel> table;
    // A given table service goes first and runs even with no selected profile; only the standard
    // builder dereferences the profile.
    if (services_.forecastTable) {
        table = services_.forecastTable(page, state);
    } else if (state.selectedProfile()) {
        table = forecastTableBuilder.forecastTableViewModelForForecast(
            page, Location(state.spotLocation.latitude, state.spotLocation.longitude),
            state.spotTimeZone.value_or(TimeZone::gmt()), *state.selectedProfile(), state.selectedModel);
    }
    if (!table) return nullptr;
    table->setIdentifier(Ids::forecastTable());
    table->period = state.forecastStep;
    table->availableChangePeriod = state.isAllowChangeForecastStep;
    return table;
}

// --- Date line -------------------------------------------------------------------------------------------------

std::string KLVSpotForecastFormBuilder::updateTimeText(const std::string& translation, const std::string& timeAgo) {
    // Formats in two passes. In the first, "%%" comes out as a single "%", leaving a "%@" between
    // asterisks for the second pass to fill with the time. A translation "%s ago" has its
    // placeholder at 0, and 0 + 2 is not its length of 6, so it skips the first pass and gives "5
    // min ago" without emphasis.
    std::string format = objectPlaceholders(translation);
    const auto first = format.find("%@");
    if (first != std::string::npos && first + 2 == format.size()) {
        // The time ago ends the text: emphasise it. The rest is an argument here, never a format.
        format = stringWithFormat("%@ *%%@*", {format.substr(0, first)});
    }
    return stringWithFormat(format, {timeAgo});
}

std::optional<std::string> KLVSpotForecastFormBuilder::p_forecastDateText(const KLVSpotForecastState& state) const {
    const auto& forecast = state.forecast;
    // The date line describes the forecast page even while history is shown. Without a forecast or
    // its date there is no text, and p_forecastDateForState drops the row.
    if (!forecast || !forecast->forecastDate()) return std::nullopt;

    std::vector<std::string> update;
    if (state.detailedForecastUpdatedDate) {
        for (const auto model : detailedDateModels()) {
            const auto date = forecast->updatedDateForModel(model);
            // Models without an update date are skipped, so the detailed line names just those
            // that this forecast carries a date for.
            if (!date) continue;
            update.push_back(stringWithFormat("%@ - *%@*", {KLVForecastTableProfile::titleForForecastModelType(model).value_or(""),
                                                            KLVTextFormatHelper::timeAgoForDate(*date)}));
        }
    } else if (const auto date = forecast->maxUpdatedDate()) {
        update.push_back(updateTimeText(localizedString("forecast_update_time"), KLVTextFormatHelper::timeAgoForDate(*date)));
    }

    std::vector<std::string> place;
    if (state.isForecastFromOffline) place.push_back(localizedString("station_offline_title"));
    const Date now = services_.now ? services_.now() : Date(Clock::current().now());
    const TimeZone zone = state.spotTimeZone.value_or(TimeZone::gmt());
    // The offset and the abbreviation are both asked for the same `now`, so they agree on daylight
    // saving time. Without a known zone the line shows GMT.
    const std::string spotTime = session()->timeStringWithAmPmForDate(now, zone.secondsFromGMT(now));
    place.push_back(stringWithFormat("Spot time: *%@* (%@)", {spotTime, zone.abbreviation(now)}));

    auto join = [](const std::vector<std::string>& parts) {
        std::string text;
        // The separator goes before every part but the first, so a single part comes out unchanged
        // and an empty list gives an empty text.
        for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? kDateSeparator : "") + parts[i];
        return text;
    };
    // The detailed form puts the models on a second line, as there can be up to eleven of them;
    // the short form keeps the place and the update time on one line.
    if (state.detailedForecastUpdatedDate) return stringWithFormat("%@\n%@", {join(place), join(update)});
    return stringWithFormat("%@%@%@", {join(place), std::string(kDateSeparator), join(update)});
}

std::shared_ptr<KLVFormattedLabelViewModel> KLVSpotForecastFormBuilder::p_forecastDateForState(
    const KLVSpotForecastState& state) const {
    const auto text = p_forecastDateText(state);
    if (!text) return nullptr;
    auto line = std::make_shared<KLVFormattedLabelViewModel>();
    line->title = AttributedString(*text);
    line->setIdentifier(Ids::forecastUpdateTime());
    auto style = KLVFormattedLabelCellStyle::klv_defaultStyleForDetails();
    style->contentInsets = KLVAppTheme::defaultTheme()->elementWithoutButtonInsets();
    line->style = style;
    // The text marks its emphasis with asterisks, which this flag has interpreted as markdown;
    // without it they would not be treated as markup.
    line->usedMarkdown = true;
    return line;
}

// --- Profile, chat and action buttons ----------------------------------------------------------------------

std::shared_ptr<KLVDetailedLabelViewModel> KLVSpotForecastFormBuilder::p_selectedProfileRow(
    const KLVSpotForecastState& state) const {
    auto row = std::make_shared<KLVDetailedLabelViewModel>();
    row->setIdentifier(Ids::selectedProfile());
    const auto& profile = state.selectedProfile();
    // The icon URL goes in twice: as the image to load, and to choose the built-in icon that
    // serves as the placeholder. The row is built even without a selected profile, with an empty
    // name in its title.
    row->imageURL = profile ? profile->iconURL.value_or("") : std::string();
    row->placeholderImage = KLVColorProfileBuiltInIcon(profile ? profile->iconURL : std::nullopt);
    row->title = stringWithFormat(objectPlaceholders(localizedString("spot_details_current_profile__s")),
                                  {withCapitalFirstLetter(profile ? profile->name.value_or("") : std::string())});
    row->style = KLVDetailedLabelCellStyle::spotMenuSelectedProfile();
    return row;
}

std::shared_ptr<KLVDetailedLabelViewModel> KLVSpotForecastFormBuilder::p_chatButton(const KLVSpotForecastState& state) const {
    // Without a chat room there is no button. The badge is set only for a count above zero, so a
    // room with nothing unread shows the plain title.
    if (!state.chatRoom) return nullptr;
    auto button = p_buttonWithIdentifier(Ids::chatButton(), localizedString("chat"));
    button->style = KLVDetailedLabelCellStyle::spotChatButtonStyle();
    button->contentBGCornerType = kCornersAll;
    if (state.chatUnreadCount > 0) button->details = stringWithFormat("%i", {state.chatUnreadCount});
    return button;
}

std::shared_ptr<KLVDetailedLabelViewModel> KLVSpotForecastFormBuilder::p_buttonWithIdentifier(const std::string& identifier,
                                                                                             const std::string& title) {
    // Gives the default menu style; callers that need another one replace the whole style
    // afterwards, as the chat button and the "NEW" badge do.
    auto button = std::make_shared<KLVDetailedLabelViewModel>();
    button->title = text::uppercase(title);
    button->setIdentifier(identifier);
    button->style = KLVDetailedLabelCellStyle::spotMenuButtonStyle();
    return button;
}

std::shared_ptr<KLVDetailedLabelViewModel> KLVSpotForecastFormBuilder::p_spotInfo(const KLVSpotForecastState& state,
                                                                                   const KLVSpotViewModel& spot) const {
    std::shared_ptr<KLVDetailedLabelViewModel> button;
    switch (state.spotInfoType) {
        case KLVSpotForecastState::SpotInfoTypeForecastReply:
            button = p_buttonWithIdentifier(Ids::spotInfo(), localizedString("spot_info_button_title"));
            break;
        case KLVSpotForecastState::SpotInfoTypeWebPageWithTags:
            button = p_buttonWithIdentifier(Ids::spotInfoWebPage(), localizedString("spot_info_button_title"));
            break;
        // This case alone needs the spot's ID and yields no button without it. Each case has an
        // identifier of its own, which tells apart the first two although they share a title.
        case KLVSpotForecastState::SpotInfoTypeWebPage:
            if (!spot.ID.empty())
                button = p_buttonWithIdentifier(Ids::spotInfoWebPageEmpty(), localizedString("spot_details_button_spot_info_empty"));
            break;
        default:
            break;
    }
    if (button && state.isSpotInfoNewBadge) {
        button->details = "NEW";
        // This swaps the whole style object, so it has to happen before actionButtonsForState
        // writes its insets and height into the style; done later, it would discard them.
        button->style = KLVDetailedLabelCellStyle::spotMenuButtonWithNewBadgeStyle();
    }
    return button;
}

std::vector<KLVBaseViewModelPtr> KLVSpotForecastFormBuilder::actionButtonsForState(const KLVSpotForecastState& state,
                                                                                   const KLVSpotViewModel& spot) const {
    const bool hide = abTesting().hideMenuUnderTable();
    std::vector<KLVBaseViewModelPtr> actions;
    auto separator = [] {
        auto line = std::make_shared<KLVLineViewModel>();
        line->style = KLVLineCellStyle::defaultBgContentEmptyStyle();
        return line;
    };

    auto info = p_spotInfo(state, spot);
    // When the menu is hidden the info button is the only one that can remain, and without it the
    // list is empty. The separator is left out then, so that the button is still the last entry in
    // the shaping below.
    if (info) {
        actions.push_back(info);
        if (!hide) actions.push_back(separator());
    }
    if (!hide) {
        auto history = p_buttonWithIdentifier(Ids::spotHistory(), localizedString("spot_details_button_history"));
        history->details = "2012-2019";
        actions.push_back(history);
        actions.push_back(separator());
        actions.push_back(p_buttonWithIdentifier(Ids::routeToButton(), localizedString("spot_details_button_route_to")));
    }

    // Shaping: round the first and the last button and pad them; separators are skipped.
    const double a = KLVAppTheme::defaultTheme()->topPadding();
    // With a = 12, d is 4: the first button gets a background inset of 4 and a content inset of 16
    // on top, the last one 8 and 20 at the bottom. The content thus keeps a distance of 12 from
    // the background's edge at both ends, and the outer insets add up to 12.
    const double d = a / 3;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        auto button = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(actions[i]);
        if (!button || !button->style) continue;
        // Not an either-or with the check below: a lone info button passes both and gets all its
        // corners rounded. The insets are written into the button's own style object, so buttons
        // must not share one.
        if (i == 0) {
            button->contentBGCornerType |= kCornersTop;
            button->style->bgContentInsets.top = d;
            button->style->contentInsets.top = a + d;
        }
        if (i + 1 == actions.size()) {
            button->contentBGCornerType |= kCornersBottom;
            button->style->separatorHeight = 0;
            button->style->bgContentInsets.bottom = a - d;
            button->style->contentInsets.bottom = 2 * a - d;
            if (hide) button->style->forcedHeight = a + 52;
        }
    }

    // Appended only after the shaping. Inside the loop it would be the last entry, and since it is
    // not a KLVDetailedLabelViewModel, the route button would lose its rounded bottom corners and
    // padding. It sets its own corners instead.
    if (state.isCanEditWindAlert && !hide) {
        auto alert = std::make_shared<KLVCheckboxViewModel>();
        alert->setIdentifier(Ids::windAlertSwitch());
        alert->title = text::uppercase(localizedString("notify_me_title"));
        alert->checked = state.isWindAlertEnabled;
        alert->style = KLVCheckboxCellStyle::klv_defaultOnWhiteBgStyle();
        alert->contentBGCornerType = kCornersAll;
        actions.push_back(alert);
    }
    return actions;
}

}  // namespace kelvra
