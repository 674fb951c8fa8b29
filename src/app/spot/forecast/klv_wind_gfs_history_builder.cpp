/*
 * Cuts a forecast into a past page and a current page at one instant, the start of today in the
 * given zone. The zone-based calls work out that instant from the clock and pass it to the static
 * splitAt, which holds the whole sorting rule and reads no clock. No result is kept between calls,
 * so two calls made on either side of midnight can sort the same step differently.
 */
#include "app/spot/forecast/klv_wind_gfs_history_builder.h"

#include "app/forecast/date_utils.h"
#include "app/table/model/klv_forecast_table_profile.h"
#include "platform/foundation/numeric.h"

#include <optional>

namespace kelvra {
namespace {

// A rise or set time of the sun and moon records; none when the reply gave none (missing,
// zero or negative).
std::optional<double> eventTime(std::optional<Date> date) {
    // Written as a negated `> 0` so that a NaN time, which fails each comparison, also counts as
    // none.
    if (!date || !(date->seconds > 0)) return std::nullopt;
    return date->seconds;
}

// Where a sun or moon record goes: by its rise, else by its set, else to the current page.
bool isPastRecord(std::optional<Date> rise, std::optional<Date> set, double t0) {
    // The rise alone decides when there is one: with t0 = 1000, a rise at 900 and a set at 1100
    // make a past record.
    if (const auto t = eventTime(rise)) return *t < t0;
    if (const auto t = eventTime(set)) return *t < t0;
    return false;
}

}  // namespace

// The clock in force is looked up at each call and not stored, so replacing it takes effect at the
// next split.
Date KLVWindGFSHistoryBuilder::now() const { return Date(clock_ ? clock_->now() : Clock::current().now()); }

Date KLVWindGFSHistoryBuilder::p_startDayInTimezone(const TimeZone& timeZone) const {
    return klv_calendarForTimeZone(timeZone)->startOfDay(now());
}

Date KLVWindGFSHistoryBuilder::p_startDayInTimezone(double timezoneOffset) const {
    // Converting an out-of-range double to int directly would be undefined behaviour, hence the
    // saturating conversion.
    return p_startDayInTimezone(TimeZone::forSecondsFromGMT(saturatingCast<int>(timezoneOffset)));
}

KLVWindGFSHistoryBuilder::Pages KLVWindGFSHistoryBuilder::splitAt(const GFSDataStoragePtr& source, Date startOfToday) {
    GFSDataStorageBuilder past;
    GFSDataStorageBuilder current;
    // Set before the early return below, so that the past page is a history page even without a
    // source.
    past.isHistory = true;
    if (!source) return {past.build(), current.build()};

    for (GFSDataStorageBuilder* builder : {&past, &current}) {
        builder->altitude = source->altitude();
        builder->spotInfo = source->spotInfo();
        builder->snowReport = source->snowReport();
        builder->forecastDate = source->forecastDate();
        builder->availableModels = source->availableModels();
    }
    const double t0 = startOfToday.timeIntervalSince1970();
    // Returns a reference, so that the add calls below change the builder itself and not a copy.
    const auto pick = [&](bool isPast) -> GFSDataStorageBuilder& { return isPast ? past : current; };

    for (const GFSDataItemPtr& item : source->gfsDataItems()) {
        pick(item->utcts() < t0).addGFSDataItem(item);
    }
    for (const KLVTideValue& value : source->tidalValues()) {
        pick(value.x < t0).addTidalValue(value);
    }
    for (const KLVGFSSolunarDataItem& item : source->solunarItems()) {
        pick(item.date().timeIntervalSince1970() < t0).addSolunarDataItem(item);
    }
    for (const KLVGFSSunDataItem& item : source->sunItems()) {
        pick(isPastRecord(item.rise(), item.set(), t0)).addSunDataItem(item);
    }
    for (const KLVGFSMoonDataItem& item : source->moonItems()) {
        pick(isPastRecord(item.rise(), item.set(), t0)).addMoonDataItem(item);
    }
    for (const KLVForecastModelType model : KLVForecastTableProfile::allForecastModels()) {
        // A model without an update date is left unset on both pages.
        if (const auto date = source->updatedDateForModel(model)) {
            past.setUpdatedDate(date, model);
            current.setUpdatedDate(date, model);
        }
    }
    return {past.build(), current.build()};
}

std::vector<GFSDataStoragePtr> KLVWindGFSHistoryBuilder::buildPagesFromDataItems(const GFSDataStoragePtr& source,
                                                                                  const TimeZone& timeZone) const {
    // Midnight is worked out once, so every record of the source is measured against the same
    // instant.
    Pages pages = splitAt(source, p_startDayInTimezone(timeZone));
    std::vector<GFSDataStoragePtr> result;
    // Only time steps earn the past page a place: past tides or sun records without a step are
    // dropped with it. The result therefore holds one or two pages, with the current one last.
    if (!pages.past->gfsDataItems().empty()) result.push_back(std::move(pages.past));
    result.push_back(std::move(pages.current));
    return result;
}

std::vector<GFSDataStoragePtr> KLVWindGFSHistoryBuilder::buildPagesFromDataItems(const GFSDataStoragePtr& source,
                                                                                  double timezoneOffset) const {
    return buildPagesFromDataItems(source, TimeZone::forSecondsFromGMT(saturatingCast<int>(timezoneOffset)));
}

GFSDataStoragePtr KLVWindGFSHistoryBuilder::currentPage(const GFSDataStoragePtr& source, const TimeZone& timeZone) const {
    // Does the full split and drops the other half. Where both pages are needed, one splitAt call
    // keeps them on the same midnight.
    return splitAt(source, p_startDayInTimezone(timeZone)).current;
}

GFSDataStoragePtr KLVWindGFSHistoryBuilder::historyPage(const GFSDataStoragePtr& source, const TimeZone& timeZone) const {
    // Unlike buildPagesFromDataItems, this hands out the past page even when it has no steps.
    return splitAt(source, p_startDayInTimezone(timeZone)).past;
}

}  // namespace kelvra
