// Any bytes as a forecast reply: both decoding roads (the text road as the forecast query takes
// it) and the bare step array (decoded and as text) must end without a crash or a sanitizer
// report, whatever the shape.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/categories/safe_values.h"
#include "app/forecast/gfs_data_storage_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        kelvra::setSafeValueLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    static kelvra::GFSDataStorageParser parser;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // As the forecast query reads a reply's text: a padded copy, read in place.
    if (const auto series = parser.gfsStorageFromPaddedJsonText(kelvra::GFSDataStorageParser::paddedJsonText(text))) {
        // Read what the series derived, so that its caches run too, and every step, whose first
        // read works out its directions.
        (void)series->maxValueForParameterType(kelvra::KLVForecastParameterTypeWindSpeed, kelvra::KLVForecastModelTypeGFS27);
        (void)series->existsAnyValueForModelType(kelvra::KLVForecastModelTypeNAM);
        for (const auto& step : series->gfsDataItems()) (void)step->parameters();
    }
    (void)parser.gfsStorageFromForecastArrayText(text);
    const nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    if (!reply.is_discarded()) {
        (void)parser.gfsStorageFromDictionary(reply);
        if (const auto* forecast = kelvra::klvValueForKey(reply, "forecast")) (void)parser.gfsStorageFromForecastArray(*forecast);
        (void)parser.gfsStorageFromForecastArray(reply);
    }
    return 0;
}
