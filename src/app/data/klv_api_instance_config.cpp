/*
 * Turns configured host names, or one environment override, into the texts of the backend's
 * addresses. Instance configs go through named() and makeNamedConfig(), while most service
 * addresses go through serviceURL(); both paths ask KLVBackendURLOverride() first and fall back to
 * KLVServicesConfig. Except for the maker's site, results are held in function-local statics, so
 * the environment must be set before an address is first asked for.
 */
#include "app/data/klv_api_instance_config.h"

#include <cstdlib>

#include "app/data/klv_services_config.h"

namespace kelvra {

namespace {

constexpr const char* kRpcPath = "/apiV9.php";
constexpr int kMapServerPort = 88;

std::string hostURL(std::string_view scheme, std::string_view host, int port) {
    std::string url(scheme);
    url += "://";
    url += host;
    if (port > 0) url += ":" + std::to_string(port);
    return url;
}

// The override, else https://<host of `hostKey`>, followed by `path`.
std::string serviceURL(const char* hostKey, std::string_view path) {
    // The override has no trailing slash, so a path that starts with one joins on without doubling
    // it.
    if (auto base = KLVBackendURLOverride()) return *base + std::string(path);
    return hostURL("https", KLVServicesConfig::value(hostKey), 0) + std::string(path);
}

std::shared_ptr<const KLVAPIInstanceConfig> named(std::string_view scheme, const char* hostKey, int port) {
    return KLVAPIInstanceConfig::makeNamedConfig(scheme, KLVServicesConfig::value(hostKey), port,
                                                 KLVServicesConfig::value("backendMapHost"), KLVBackendURLOverride());
}

}  // namespace

std::optional<std::string> KLVBackendURLOverride() {
    const char* env = std::getenv("KELVRA_BACKEND_URL");
    if (!env || !*env) return std::nullopt;
    // Copied at once, because a later change to the environment may invalidate the pointer from
    // getenv.
    std::string url(env);
    while (!url.empty() && url.back() == '/') url.pop_back();
    // A value made only of slashes is stripped to nothing and counts as unset.
    if (url.empty()) return std::nullopt;
    return url;
}

bool KLVIsValidBaseURL(std::string_view text) {
    std::string_view rest;
    if (text.starts_with("http://")) rest = text.substr(7);
    else if (text.starts_with("https://")) rest = text.substr(8);
    else return false;
    // With no delimiter this is npos, and substr then takes the whole rest as the authority.
    const auto hostEnd = rest.find_first_of("/?#");
    const auto authority = rest.substr(0, hostEnd);
    if (authority.empty() || authority.front() == ':') return false;
    // Scans the whole text, path and query included. The bytes are read as unsigned so that
    // non-ASCII ones compare as 0x80 and above, not as negative numbers.
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}')
            return false;
    return true;
}

std::shared_ptr<const KLVAPIInstanceConfig> KLVAPIInstanceConfig::configWithMapURL(std::string mapURL,
                                                                                   std::string kelvraURL) {
    return std::make_shared<const KLVAPIInstanceConfig>(std::move(mapURL), std::move(kelvraURL));
}

std::shared_ptr<const KLVAPIInstanceConfig> KLVAPIInstanceConfig::configWithMapAddress(std::string_view mapAddress,
                                                                                       std::string_view kelvraAddress) {
    auto checked = [](std::string_view address) {
        // Each address is judged on its own, so a bad one becomes empty without discarding the
        // other.
        return KLVIsValidBaseURL(address) ? std::string(address) : std::string();
    };
    return configWithMapURL(checked(mapAddress), checked(kelvraAddress));
}

std::shared_ptr<const KLVAPIInstanceConfig> KLVAPIInstanceConfig::makeNamedConfig(
    std::string_view scheme, std::string_view host, int port, std::string_view mapHost,
    const std::optional<std::string>& override) {
    if (override) return configWithMapURL(*override, *override + kRpcPath);
    // The map server is reached over plain http on its own port even when `scheme` is https.
    return configWithMapURL(hostURL("http", mapHost, kMapServerPort), hostURL(scheme, host, port) + kRpcPath);
}

std::shared_ptr<const KLVAPIInstanceConfig> KLVAPIInstanceConfig::defaultConfig() { return klv_productionConfig(); }

// Function-local statics are made once, thread-safely.
std::shared_ptr<const KLVAPIInstanceConfig> KLVAPIInstanceConfig::klv_productionConfig() {
    static const auto config = named("https", "backendMainHost", 0);
    return config;
}
std::shared_ptr<const KLVAPIInstanceConfig> KLVAPIInstanceConfig::klv_dev1Config() {
    // The port applies to the RPC endpoint alone; map data still comes from the shared
    // "backendMapHost".
    static const auto config = named("http", "backendDev1Host", 82);
    return config;
}
std::shared_ptr<const KLVAPIInstanceConfig> KLVAPIInstanceConfig::klv_dev2Config() {
    static const auto config = named("https", "backendDev2Host", 0);
    return config;
}
std::shared_ptr<const KLVAPIInstanceConfig> KLVAPIInstanceConfig::klv_dev3Config() {
    static const auto config = named("https", "backendDev3Host", 0);
    return config;
}
std::shared_ptr<const KLVAPIInstanceConfig> KLVAPIInstanceConfig::klv_dev4Config() {
    static const auto config = named("https", "backendDev4Host", 0);
    return config;
}
std::shared_ptr<const KLVAPIInstanceConfig> KLVAPIInstanceConfig::klv_dwhParserConfig() {
    static const auto config = named("http", "backendDwhParserHost", 82);
    return config;
}
std::shared_ptr<const KLVAPIInstanceConfig> KLVAPIInstanceConfig::klv_api1Config() {
    static const auto config = named("http", "backendApi1Host", 8081);
    return config;
}

std::string KLVOffersBaseURLString() {
    static const std::string url = serviceURL("offersHost", "/api/offer");
    return url;
}

std::string KLVChatBaseURLString() {
    // The "/chat" suffix is added only under the override, where one base serves everything; a
    // configured chat host is used bare.
    static const std::string url = serviceURL("chatHost", "") + (KLVBackendURLOverride() ? "/chat" : "");
    return url;
}

std::string KLVMakerSiteBaseURLString() { return serviceURL("makerSiteHost", ""); }

std::string KLVKeyValueStoreReadURLString() {
    static const std::string url = serviceURL("kvsHost", "/kvs/read");
    return url;
}

std::string KLVKeyValueStoreWriteURLString() {
    static const std::string url = serviceURL("kvsHost", "/kvs/write");
    return url;
}

}  // namespace kelvra
