// Any bytes as a forecast reply: both decoding roads and the bare step array (decoded and as
// text) must end without a crash or a sanitizer report, whatever the shape.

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

    if (const auto series = parser.gfsStorageFromJsonText(text)) {
        // Read what the series derived, so that its caches run too.
        (void)series->maxValueForParameterType(kelvra::KLVForecastParameterTypeWindSpeed, kelvra::KLVForecastModelTypeGFS27);
        (void)series->existsAnyValueForModelType(kelvra::KLVForecastModelTypeNAM);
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
