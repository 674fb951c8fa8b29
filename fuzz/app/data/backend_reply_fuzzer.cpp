// Any bytes as a reply of the backend: the envelope, then the reply readers of spots, the spot and
// station synchronisation (its body read with the lists bounded, which must accept and refuse
// exactly the texts the whole parser does), station readings and model rates, the remote configuration and the map
// dates must end with a value or an error, never a crash or a sanitizer report. The first byte
// chooses the reader; the envelope is read every time.

#include <cstddef>
#include <cstdint>

#include "app/data/klv_api_errors.h"
#include "app/data/klv_app_config.h"
#include "app/data/klv_map_forecast_dates.h"
#include "app/data/klv_meteostation_data.h"
#include "app/data/klv_spot.h"
#include "app/data/klv_spot_sync_api.h"
#include "app/data/kws_web_service.h"
#include "fuzz_input.h"
#include "platform/foundation/json_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const kelvra::net::Data body(data + 1, data + size);
    const auto text = kelvra::fuzz::inputText(data + 1, size - 1);
    kelvra::KqsKelvraAPIResponseFromData envelope(body);
    (void)envelope.response();
    const auto reply = kelvra::parseJson(text);
    if (reply.ok()) (void)kelvra::extractDefaultKelvraError(*reply);
    switch (data[0] % 6) {
        case 0:
            if (reply.ok()) {
                (void)kelvra::KLVSpot::spotByDict(*reply);
                (void)kelvra::KLVMeteostation::meteostationByDict(*reply);
            }
            break;
        case 1: {
            // The body as the synchronisation reads it, its lists bounded.
            kelvra::KLVSpotSyncParser parser;
            const auto read = kelvra::KLVSpotSyncAPIService::p_readBody(body);
            if (read.ok() != reply.ok() && !body.empty()) __builtin_trap();
            const std::optional<nlohmann::json> parsed = read.ok() ? *read : std::nullopt;
            (void)parser.parseSpotsWebResponse(parsed, kelvra::KLVPagination(0, 100));
            (void)parser.parseMeteostationsWebResponse(parsed);
            break;
        }
        case 2: {
            auto readings = kelvra::KlvMeteostationDataJson::initWithData(body);
            if (readings) (void)kelvra::KlvMeteostationDataJson::meteringsFromRows(readings->backendObject());
            break;
        }
        case 3: (void)kelvra::KlvForecastModelRatesJson::initWithData(body); break;
        case 4:
            if (reply.ok()) (void)kelvra::KLVAppConfig(*reply);
            break;
        case 5: (void)kelvra::KlvMapForecastDatesJson::initWithData(body); break;
    }
    return 0;
}
