#pragma once
// Where the online map-forecast queries send their requests: a replaceable provider, read anew
// for every request. Until start-up replaces it, it answers a placeholder address. Thread-safe.

#include <functional>
#include <string>

namespace kelvra {

class KlvOnlineMapForecastConstants {
public:
    KlvOnlineMapForecastConstants() = delete;

    static constexpr const char* kPlaceholderURL = "https://placeholder.invalid/";

    static std::function<std::string()> sharedKelvraUrl();
    static void setSharedKelvraUrl(std::function<std::string()> provider);
    // The provider's answer now.
    static std::string kelvraUrl();
};

}  // namespace kelvra
