/*
 * Maps one screen state to an ordered list of rows: viewModelsFromState decides which rows appear,
 * and the helpers below fill them. The identifiers set here are the keys by which the presenter
 * binds its handlers and the scroll connectors find their rows, so a renamed identifier has to
 * change there too. The rose is put in the list first and given its data later, which works
 * because the list shares the same object.
 */
#include "app/spot_info/history/module/klv_spot_history_form_builder.h"

#include <algorithm>
#include <vector>

#include "app/categories/localized_string.h"
#include "app/form/cells/components/klv_form_components.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/spot/forecast/cells/klv_map_rose_cell.h"
#include "app/spot/forecast/klv_spot_forecast_wind_rose_builder.h"
#include "app/spot_info/history/klv_history_calendar_cell.h"
#include "app/spot_info/history/klv_history_year_cell.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/segment_cell_style.h"
#include "app/table/model/klv_forecast_table_profile.h"
#include "app/table/view/klv_forecast_table_builder.h"

namespace kelvra {

namespace {
// The presenter passes the same model constant when it computes the rose of a visible part of the
// series, so the two have to change together.
constexpr auto kHistoryModel = KLVForecastModelTypeGFS27;

// A missing translation gives empty text, not the key.
std::string historyText(std::string_view key) { return YQLocalizedString::p_stringOrNilForKey(key).value_or(""); }

// A component may build no rows at all, and a null array then adds nothing.
void appendRows(std::vector<KLVBaseViewModelPtr>& list, const KLVViewModelArray& rows) {
    if (rows) list.insert(list.end(), rows->begin(), rows->end());
}

KLVViewModelArray historyErrorBanner(const Error& error) {
    KLVFormErrorComponentBuilder builder;
    // The presenter binds its retry handler to this identifier. Under another one the banner's
    // button would not reach it.
    builder.setIdentifier(KLVSpotHistoryFormIdentifiers::errorBanner());
    builder.setDefaultWithRetryFromError(error);
    return builder.build();
}
}  // namespace

KLVSpotHistoryViewStatePtr KLVSpotHistoryFormBuilder::viewModelsFromState(const KLVSpotHistoryState& s) const {
    std::vector<KLVBaseViewModelPtr> list;
    const auto& failure = s.failure();
    if (!s.history()) {
        appendRows(list, failure ? historyErrorBanner(*failure) : KLVFormThrobberComponentBuilder().build());
        // The navigation-bar indicator stays off here: the list already holds either a loading row
        // or the banner.
        return std::make_shared<KLVSpotHistoryViewState>(KLVMakeViewModelArray(std::move(list)), false);
    }
    // With statistics at hand a failure does not hide them: the banner goes first and the usual
    // rows follow.
    if (failure) appendRows(list, historyErrorBanner(*failure));
    auto rose = p_roseForState(s);
    list.push_back(rose);
    list.push_back(p_yearSelectorForState(s));
    const auto profile = KLVForecastTableProfile::profileForHistory();
    // This branch gives the rose no data. The presenter fills it in when the table reports its
    // visible range or a column is selected or deselected.
    if (s.isFullStatisticsMode()) {
        list.push_back(p_calendarForState(s));
        // The series is requested only for a chosen month and year, so without both nothing is on
        // its way and a loading row would never go away.
        if (!s.selectedMonthHistory() && s.selectedMonth() && s.selectedYear())
            appendRows(list, KLVFormThrobberComponentBuilder().build());
        const auto& series = s.selectedMonthHistory();
        // The spot may be unknown, in which case an empty one stands in. The GMT fallback matches
        // the one the interactor uses for the month's limits, so table and request agree on where
        // a month begins.
        const auto spot = s.spot().value_or(KLVSpotViewModel());
        auto table = KLVForecastTableBuilder().forecastTableViewModelForForecast(
            series ? series->forecast() : nullptr, spot.location(), spot.timeZone().value_or(TimeZone::gmt()), *profile,
            kHistoryModel);
        table->setIdentifier("table");
        list.push_back(table);
        list.push_back(KLVGapViewModel::defaultVerticalSectionsGap());
    } else if (s.selectedMonth()) {
        // The month's statistics are null until their reply arrives. The presenter then replaces
        // the data of this same rose without building a new list.
        rose->roseData = KLVSpotForecastWindRoseBuilder().roseDataForHistory(s.aggregatedMonthStat(), profile.get(),
                                                                             s.selectedYear(), s.selectedMonth());
        list.push_back(p_yearHistoryForState(s));
        list.push_back(KLVGapViewModel::defaultVerticalElementsGap());
        list.push_back(p_openFullStatisticsButton());
    } else {
        rose->roseData = KLVSpotForecastWindRoseBuilder().roseDataForHistory(s.history(), profile.get(), s.selectedYear());
        list.push_back(p_yearHistoryForState(s));
    }
    // A failed load stops the navigation-bar indicator: the banner says what happened.
    return std::make_shared<KLVSpotHistoryViewState>(KLVMakeViewModelArray(std::move(list)),
                                                     s.isLoadingAggregatedMonthData() && !failure);
}

std::shared_ptr<KLVMapRoseViewModel> KLVSpotHistoryFormBuilder::p_roseForState(const KLVSpotHistoryState& s) const {
    auto rose = KLVBaseViewModel::create<KLVMapRoseViewModel>();
    rose->setIdentifier("rose");
    if (s.spot()) rose->location = s.spot()->coordinate();
    rose->showAlertButton = false;
    rose->showMapButton = false;
    rose->showChat = false;
    return rose;
}

std::shared_ptr<KLVSegmentViewModel> KLVSpotHistoryFormBuilder::p_yearSelectorForState(const KLVSpotHistoryState& s) const {
    auto selector = KLVBaseViewModel::create<KLVSegmentViewModel>();
    selector->setIdentifier("yearSelector");
    // Years come in ascending order, so the all-years entry, 0, stands before the calendar years.
    for (std::int64_t year : s.history() ? s.history()->years() : std::vector<std::int64_t>{}) {
        const std::string title = year != 0 ? std::to_string(year) : historyText("history_year_selector_all");
        // The item's ID is the plain number even where the title is translated text, since the
        // presenter parses the ID back into a year: "0" is titled with the all-years text, "2021"
        // with itself.
        selector->items.push_back(std::make_shared<KLVSegmentItemViewModel>(std::to_string(year), std::nullopt, title));
    }
    // No selected year is the same as all years, so it marks the item "0".
    selector->selectedItemIDs = {std::to_string(s.selectedYear().value_or(0))};
    selector->style = KLVSegmentCellStyle::klvHistorySegmentStyle();
    return selector;
}

std::shared_ptr<KLVHistoryYearViewModel> KLVSpotHistoryFormBuilder::p_yearHistoryForState(const KLVSpotHistoryState& s) const {
    auto year = KLVBaseViewModel::create<KLVHistoryYearViewModel>();
    year->stat = s.history();
    year->setIdentifier("yearHistory");
    year->selectedYear = s.selectedYear();
    year->selectedMonth = s.selectedMonth();
    return year;
}

std::shared_ptr<KLVHistoryCalendarViewModel> KLVSpotHistoryFormBuilder::p_calendarForState(const KLVSpotHistoryState& s) const {
    auto calendar = KLVBaseViewModel::create<KLVHistoryCalendarViewModel>();
    calendar->setIdentifier("calendar");
    calendar->selectedMonth = s.selectedMonth();
    calendar->selectedYear = s.selectedYear();
    // Null while the month's series has not arrived.
    calendar->monthForecast = s.selectedMonthHistory();
    if (s.history()) calendar->years = s.history()->years();
    return calendar;
}

std::shared_ptr<KLVDetailedLabelViewModel> KLVSpotHistoryFormBuilder::p_openFullStatisticsButton() const {
    auto button = KLVBaseViewModel::create<KLVDetailedLabelViewModel>();
    button->setIdentifier(KLVSpotHistoryFormIdentifiers::openFullStatisticsButton());
    button->title = historyText("history_open_detailed_forecast");
    button->style = KLVDetailedLabelCellStyle::detailedArchiveButton();
    button->contentBGCornerType = 15;
    return button;
}

}  // namespace kelvra
