#pragma once
// The wind bar's data: pages of summary items, one item per time step with the value of that step
// and of the steps before and after it, so that the bar's colour runs from the midpoint with the
// previous value to the midpoint with the next one and neighbouring items join without a step.
//
// Immutable values; may be used from any thread.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/table/model/klv_forecast_table_profile.h"
#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {

class KLVWindSummaryItem {
public:
    KLVWindSummaryItem(Date date, std::optional<double> prevValue, std::optional<double> value,
                       std::optional<double> nextValue)
        : date_(date), prevValue_(prevValue), value_(value), nextValue_(nextValue) {}

    // The step's time shifted by the spot's offset from GMT, so that a calendar in GMT shows the
    // spot's wall-clock time.
    Date date() const { return date_; }
    std::optional<double> prevValue() const { return prevValue_; }  // the step before (this one for the first)
    std::optional<double> value() const { return value_; }          // none when the step has no such value
    std::optional<double> nextValue() const { return nextValue_; }  // the step after (this one for the last)

    // "<KLVWindSummaryItem: 0x…>, date: …, prev: …, curr: …, next: …" ("(null)" for a missing value).
    std::string description() const;

    friend bool operator==(const KLVWindSummaryItem&, const KLVWindSummaryItem&) = default;

private:
    Date date_;
    std::optional<double> prevValue_;
    std::optional<double> value_;
    std::optional<double> nextValue_;
};

std::ostream& operator<<(std::ostream& os, const KLVWindSummaryItem& item);

class KLVWindSummaryPage {
public:
    KLVWindSummaryPage(std::vector<KLVWindSummaryItem> items, bool isHistory)
        : items_(std::move(items)), isHistory_(isHistory) {}

    const std::vector<KLVWindSummaryItem>& items() const { return items_; }  // in time order
    bool isHistory() const { return isHistory_; }                           // the page shows past days

    friend bool operator==(const KLVWindSummaryPage&, const KLVWindSummaryPage&) = default;

private:
    std::vector<KLVWindSummaryItem> items_;
    bool isHistory_;
};

class KLVWindSummaryItemBuilder {
public:
    // One item per time step of the forecast, with the values of `parameterType` of the model of
    // the profile's first enabled wind-speed row (the default model when it has none, or a row
    // without model; the ensemble 14 reads as ECMWF 6). Each date is shifted by the zone's offset
    // from GMT at that date. A missing forecast gives an empty page that is not a history page; otherwise
    // the page is a history page when the forecast is.
    KLVWindSummaryPage buildSummaryPageForForecast(const GFSDataStoragePtr& forecast, const TimeZone& timeZone,
                                                   const KLVForecastTableProfile* profile,
                                                   KLVForecastModelType defaultModel,
                                                   KLVForecastParameterType parameterType) const;

    // The model whose values the summary shows (step 1 above).
    static KLVForecastModelType summaryModel(const KLVForecastTableProfile* profile, KLVForecastModelType defaultModel);
};

}  // namespace kelvra
