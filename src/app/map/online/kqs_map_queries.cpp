/*
 * Checks a map query, turns it into a backend request and a cache key, and decodes the reply. A
 * query that fails validate gets no request, so the two must stay in step. Times are cut to whole
 * hours or seconds by the same helpers for the key and the request, so the key names the time
 * actually asked for. Frame bytes go through one decoder whether they come from the network or the
 * cache.
 */
#include "app/map/online/kqs_map_queries.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "app/data/klv_api_errors.h"
#include "app/data/kws_request.h"
#include "app/data/kws_web_service.h"
#include "app/map/online/klv_online_map_forecast_constants.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {

constexpr const char* kInvalidQueryDomain = "KqsMapQuery";

// A range test: it relies on wind and gust being the lowest and highest layer values, so a layer
// added outside them is refused until a bound moves.
bool isKnownLayer(KLVMapForecastLayer layer) {
    return layer >= KLVMapForecastLayerWind && layer <= KLVMapForecastLayerGust;
}

bool isKnownResolution(GFSMapDataResolution resolution) {
    return resolution >= GFSMapDataResolutionLow && resolution <= GFSMapDataResolutionHigh;
}

std::optional<Error> modelError(KLVForecastModelType model) {
    if (KLVForecastModelBackendString(model)) return std::nullopt;
    return KqsMapQueryInvalidError("The forecast model " + std::to_string(static_cast<std::uint64_t>(model)) +
                                   " has no backend name");
}

// The date's whole seconds since 1970, the fraction cut off (0 for a date before 1970).
std::uint64_t wholeSeconds(Date date) { return saturatingCast<std::uint64_t>(std::trunc(date.seconds)); }

// Cuts toward zero, so 3.9 hours become 3, both in the key and in the request; a value too large
// for int is held at the int limit instead of overflowing.
int wholeHours(double period) { return saturatingCast<int>(std::trunc(period)); }

// Both queries build their request here, so neither can miss the wrapper that injects parameters.
KwsRequestRef kelvraRequest(const char* method, KwsParams params) {
    auto request =
        std::make_shared<KwsKelvraAPIRequest>(KlvOnlineMapForecastConstants::kelvraUrl(), method, std::move(params));
    return std::make_shared<KwsRequestInjectKelvraParams>(std::move(request));
}

}  // namespace

Error KqsMapQueryInvalidError(std::string description) {
    return Error::make(kInvalidQueryDomain, 1, std::move(description));
}

// --- frames

Result<std::shared_ptr<const KlvMapForecastFrame>> KlvMapForecastFrame::decode(const net::Data& data,
                                                                               std::size_t minSize) {
    // The limit itself is too few: with the default of 500, a body of 500 bytes fails and one of
    // 501 goes on to the decoder.
    if (data.size() <= minSize) {
        return Error::make(kKLVAPIErrorDomain, kKLVAPIErrorCode,
                           "The map frame holds " + std::to_string(data.size()) + " bytes, too few for a frame");
    }
    auto frame = GFSMapData::initWithPNGData(data);
    if (!frame) return frame.error();
    // Bytes can be accepted above and still give an image without pixels, so a zero side is an
    // error of its own.
    if ((*frame)->width() == 0 || (*frame)->height() == 0) {
        return Error::make("GFSMapData", 2, "The map frame's image cannot be decoded");
    }
    return std::make_shared<const KlvMapForecastFrame>(std::move(*frame));
}

std::shared_ptr<const KlvMapForecastFrame> KlvMapForecastFrame::initWithData(const net::Data& data) {
    auto frame = decode(data);
    return frame ? *frame : nullptr;
}

// --- dates

std::optional<Error> KqsMapDatesQuery::validate() const { return modelError(model); }

// The key holds the model's number, so renumbering the enum would make a stored reply answer for
// another model.
std::string KqsMapDatesQuery::cacheKey() const {
    return "mapDates-model:" + std::to_string(static_cast<int>(model));
}

KwsRequestRef KqsMapDatesQuery::request() const {
    const auto name = KLVForecastModelBackendString(model);
    if (!name) return nullptr;
    return kelvraRequest("getTimePeriod", KwsParams{{"model", *name}});
}

Result<KqsObjectRef> KqsMapDatesQuery::parseResponse(const net::Data& data) const {
    auto response = KqsKelvraAPIResponseFromData(data).result();
    if (!response) return response.error();
    return KqsObjectRef(std::make_shared<const KlvMapForecastDatesJson>(*response));
}

std::string KqsMapDatesQuery::description() const {
    return "KqsMapDatesQuery(model: " + KLVForecastModelBackendString(model).value_or("?") + ")";
}

// --- one frame

std::optional<Error> KqsMapForecastPngForDateQuery::validate() const {
    if (auto error = modelError(model)) return error;
    if (!isKnownLayer(layer)) {
        return KqsMapQueryInvalidError("The map layer " + std::to_string(static_cast<std::int64_t>(layer)) +
                                       " is unknown");
    }
    if (!isKnownResolution(resolution)) {
        return KqsMapQueryInvalidError("The map resolution " + std::to_string(static_cast<std::int64_t>(resolution)) +
                                       " is unknown");
    }
    // A period wins over a date here, in cacheKey and in request: when both are set, the date is
    // not even checked.
    if (period) {
        if (!std::isfinite(*period)) return KqsMapQueryInvalidError("The map period is not a number of hours");
    } else if (!date || !std::isfinite(date->seconds)) {
        return KqsMapQueryInvalidError("A map frame needs a date or a period");
    }
    return std::nullopt;
}

std::string KqsMapForecastPngForDateQuery::cacheKey() const {
    std::string key = "mapPng-layer:" + std::to_string(static_cast<int>(layer)) +
                      "-model:" + std::to_string(static_cast<int>(model)) +
                      "-resolution:" + std::to_string(static_cast<int>(resolution));
    if (period) return key + "-period:" + std::to_string(wholeHours(*period));
    if (date) return key + "-period:" + std::to_string(wholeSeconds(*date));
    return key;
}

KwsRequestRef KqsMapForecastPngForDateQuery::request() const {
    // Passing validate is what makes the dereferences below valid: the model has a name, and
    // without a period there is a date.
    if (validate()) return nullptr;
    KwsParams params{{"model", *KLVForecastModelBackendString(model)},
                     {"parameter", KLVMapForecastLayerBackendString(layer)},
                     {"type", GFSMapDataResoulutionBackendString(resolution)}};
    if (period) {
        params["period"] = std::to_string(wholeHours(*period));
    } else {
        params["ts"] = std::to_string(wholeSeconds(*date));
    }
    return kelvraRequest("mapDataPng", std::move(params));
}

Result<KqsObjectRef> KqsMapForecastPngForDateQuery::parseResponse(const net::Data& data) const {
    // Any JSON (an error envelope) instead of the picture: the map server's own message when it
    // gives one.
    const auto reply = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    // PNG data starts with a byte that no JSON text can start with, so a real picture is discarded
    // by the parser, which is told not to throw.
    if (!reply.is_discarded()) {
        // find gives end for JSON that is not an object, so a bare number or an array becomes the
        // unknown error, as does an empty or non-string description.
        const auto description = reply.find("description");
        const bool told = description != reply.end() && description->is_string() &&
                          !description->get_ref<const std::string&>().empty();
        return told ? klvAPIErrorWithDescription(description->get<std::string>()) : klvAPIUnknownError();
    }
    // Tested ahead of decode, so that a short body gives the general API error and not decode's
    // message about its size.
    if (data.size() <= minPngDataSize) return klvAPIUnknownError();
    auto frame = KlvMapForecastFrame::decode(data, minPngDataSize);
    if (!frame) return frame.error();
    return KqsObjectRef(std::move(*frame));
}

std::string KqsMapForecastPngForDateQuery::description() const {
    return "KqsMapForecastPngForDateQuery(" + cacheKey() + ")";
}

}  // namespace kelvra
