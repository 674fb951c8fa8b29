#pragma once
// Where the backend lives: the RPC endpoint and the map-data server of one backend instance, the
// named instances, and the addresses of the services outside an instance (offers, key-value
// store).
//
// Host names come from resources/config/services.json (see KLVServicesConfig). When
// KELVRA_BACKEND_URL is set (a base such as "http://127.0.0.1:8080"), it replaces every address:
// the RPC endpoint of every instance is that URL + "/apiV9.php", the map-data server the URL itself,
// the key-value store URL + "/kvs/read" and "/kvs/write", offers URL + "/api/offer" and chat
// URL + "/chat", and the maker's web site is that URL itself. Addresses are worked out when first
// asked for and kept until the process ends (the web site's excepted: it is read on every call).
//
// A URL is held as its absolute text; an empty text stands for no URL.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

// $KELVRA_BACKEND_URL without trailing slashes; none when it is unset or empty.
std::optional<std::string> KLVBackendURLOverride();
// Whether `text` is an absolute http or https URL with a host.
bool KLVIsValidBaseURL(std::string_view text);

class KLVAPIInstanceConfig {
public:
    KLVAPIInstanceConfig(std::string mapBaseURL, std::string kelvraBaseURL)
        : mapBaseURL_(std::move(mapBaseURL)), kelvraBaseURL_(std::move(kelvraBaseURL)) {}

    // Base of the map-data server; request paths are appended to it.
    const std::string& mapBaseURL() const { return mapBaseURL_; }
    // Full URL of the RPC script; requests add "?method=..." to it.
    const std::string& kelvraBaseURL() const { return kelvraBaseURL_; }

    static std::shared_ptr<const KLVAPIInstanceConfig> configWithMapURL(std::string mapURL, std::string kelvraURL);
    // As configWithMapURL; an address that is not a valid http(s) URL gives no URL (empty).
    static std::shared_ptr<const KLVAPIInstanceConfig> configWithMapAddress(std::string_view mapAddress,
                                                                           std::string_view kelvraAddress);

    // The production instance; the only one the program uses at run time.
    static std::shared_ptr<const KLVAPIInstanceConfig> defaultConfig();

    // The named instances, each made once (thread-safe) and the same object afterwards.
    static std::shared_ptr<const KLVAPIInstanceConfig> klv_productionConfig();
    static std::shared_ptr<const KLVAPIInstanceConfig> klv_dev1Config();
    static std::shared_ptr<const KLVAPIInstanceConfig> klv_dev2Config();
    static std::shared_ptr<const KLVAPIInstanceConfig> klv_dev3Config();
    static std::shared_ptr<const KLVAPIInstanceConfig> klv_dev4Config();
    static std::shared_ptr<const KLVAPIInstanceConfig> klv_dwhParserConfig();
    static std::shared_ptr<const KLVAPIInstanceConfig> klv_api1Config();

    // How a named instance is made: `scheme`://`host`[:`port`]/apiV9.php for the RPC endpoint and
    // http://`mapHost`:88 for the map-data server (port 0: the scheme's default), unless
    // `override` names one base for everything.
    static std::shared_ptr<const KLVAPIInstanceConfig> makeNamedConfig(std::string_view scheme, std::string_view host,
                                                                      int port, std::string_view mapHost,
                                                                      const std::optional<std::string>& override);

private:
    std::string mapBaseURL_;
    std::string kelvraBaseURL_;
};

// The business-offers service: https://<offers host>/api/offer, or the override + "/api/offer".
std::string KLVOffersBaseURLString();
// The chat server: https://<chat host>, or the override + "/chat". Its REST interface lies below
// "/api/v1" and the real-time channel's authorisation at "/broadcasting/auth".
std::string KLVChatBaseURLString();
// The maker's web site, without a trailing slash: https://<makerSiteHost>, or the override itself
// (the development backend serves the site's pages as well).
std::string KLVMakerSiteBaseURLString();
// The key-value store's two addresses.
std::string KLVKeyValueStoreReadURLString();
std::string KLVKeyValueStoreWriteURLString();

}  // namespace kelvra
