#pragma once
// Splits one forecast series at midnight of the spot's own day into the past page (flagged as
// history) and the today-and-future page. The future reply starts at the beginning of yesterday and
// the ten-day history reply ten days before today; the interactor keeps both whole and splits them
// again at every state assembly, so the split always follows the current day.
//
// Today is read from a clock (the foundation's clock in force unless one is given), and its
// midnight is taken in the spot's named zone, so that a change to or from daylight saving on the
// spot's side is followed. A fixed offset from GMT may be given instead of a zone.
//
// Stateless apart from the clock; may be used from any thread.

#include <memory>
#include <vector>

#include "app/forecast/gfs_data_storage.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {

class KLVWindGFSHistoryBuilder {
public:
    // Without a clock, the foundation's clock in force when a split is made.
    explicit KLVWindGFSHistoryBuilder(std::shared_ptr<const Clock> clock = nullptr) : clock_(std::move(clock)) {}

    // The past page first when it has at least one time step, then the today-and-future page.
    // A missing source counts as an empty one: a single, empty current page.
    std::vector<GFSDataStoragePtr> buildPagesFromDataItems(const GFSDataStoragePtr& source,
                                                           const TimeZone& timeZone) const;
    // The same in a zone of a fixed offset (seconds, truncated to whole seconds; NaN counts as 0).
    std::vector<GFSDataStoragePtr> buildPagesFromDataItems(const GFSDataStoragePtr& source,
                                                           double timezoneOffset) const;

    // The today-and-future page alone (the last page).
    GFSDataStoragePtr currentPage(const GFSDataStoragePtr& source, const TimeZone& timeZone) const;
    // The past page alone: always a history page, empty when the source has no step before today,
    // so that a history reply without past steps shows as loaded with no data instead of showing
    // today's steps as history.
    GFSDataStoragePtr historyPage(const GFSDataStoragePtr& source, const TimeZone& timeZone) const;

    // Midnight of the current day in the zone (the first valid time of the day where the zone skips
    // midnight).
    Date p_startDayInTimezone(const TimeZone& timeZone) const;
    Date p_startDayInTimezone(double timezoneOffset) const;

    struct Pages {
        GFSDataStoragePtr past;     // isHistory set; possibly without steps
        GFSDataStoragePtr current;  // today and later
    };
    // The split at `startOfToday`: a step, tide value or solunar record before it is past, any other
    // current (a step exactly at midnight is current). Sun and moon records go by their rise, or by
    // their set when they have no rise; a record with neither is current. Both pages get the
    // source's altitude, spot information, snow report, forecast date, available models and the
    // update dates of every known model.
    static Pages splitAt(const GFSDataStoragePtr& source, Date startOfToday);

private:
    Date now() const;

    std::shared_ptr<const Clock> clock_;
};

}  // namespace kelvra
