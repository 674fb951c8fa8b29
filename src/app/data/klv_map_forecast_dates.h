#pragma once
// The map forecast's dates reply: for which dates a forecast model has map frames. The reply of
// the dates query is the envelope's "response" object as received, kept whole so that it can be
// written to the persistent cache and read back (in a later process too); `dates` is worked out
// from its "timePeriod" on first read and kept.
//
// Immutable after creation; may be read from any thread.

#include <memory>
#include <mutex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/data/kqs_query.h"
#include "platform/foundation/date.h"

namespace kelvra {

class KlvMapForecastDates {
public:
    virtual ~KlvMapForecastDates() = default;
    virtual const std::vector<Date>& dates() const = 0;
};

class KlvMapForecastDatesJson final : public KqsObject, public KlvMapForecastDates, public KqsDataEncodable {
public:
    // `json`: the reply's "response" object (a non-object counts as an empty one).
    explicit KlvMapForecastDatesJson(const nlohmann::json& json);
    ~KlvMapForecastDatesJson() override;

    // JSON bytes whose top level is an object; nothing otherwise.
    static std::shared_ptr<const KlvMapForecastDatesJson> initWithData(const net::Data& data);
    // `json` written back as JSON.
    net::Data encode() const override;

    const nlohmann::json& json() const { return *json_; }
    // "timePeriod": texts of seconds since 1970, in their order. Missing, or not a list of texts
    // only, gives none; a text that is not wholly a plain number (no white space, no "nan" or
    // "inf") is skipped.
    const std::vector<Date>& dates() const override;

private:
    std::unique_ptr<const nlohmann::json> json_;
    mutable std::once_flag datesOnce_;
    mutable std::vector<Date> dates_;
};

static_assert(KqsDataDecodable<KlvMapForecastDatesJson>);

}  // namespace kelvra
