#pragma once
// The client of the backend's remote key-value store: values written under a key (and an optional
// per-user secret), read back later. Every request carries a checksum: the SHA-256 digest of the
// request's key, value and secret between two fixed texts of the program's own
// ("kvsChecksumPrefix" and "kvsChecksumSuffix" of resources/config/services.json). Requests are form
// POSTs on the older request operation (user id, position and application headers added), five at
// a time at most.
//
// Callbacks: success on the main queue; a reply without "response" (or not JSON) calls the error
// block on the operation's own queue, with the JSON reader's error or with none; a failed transfer
// (or an HTTP status of 400 and more) calls it on the main queue. Cancelled requests call nothing.
// A missing block is not called. Keys, secrets, values and checksums are never logged.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"
#include "platform/foundation/operation_queue.h"
#include "platform/net/url_session.h"

namespace kelvra {

class YQPilot {
public:
    static constexpr int kMaxConcurrentOperations = 5;

    using ReadSuccessBlock = std::function<void(const nlohmann::json& value)>;
    using WriteSuccessBlock = std::function<void()>;
    using ErrorBlock = std::function<void(const std::optional<Error>& error)>;

    // The shared client over the store's configured addresses, made on first call.
    static YQPilot& sharedInstance();

    // A client of the store at `readURL` and `writeURL`; `session` null: the shared URL session.
    YQPilot(std::string readURL, std::string writeURL, std::shared_ptr<net::URLSession> session = nullptr);
    YQPilot(const YQPilot&) = delete;
    YQPilot& operator=(const YQPilot&) = delete;

    OperationQueue& apiQueue() { return apiQueue_; }

    // 64 lower-case hexadecimal digits: SHA-256 of prefix + `text` (its UTF-8 bytes) + suffix.
    static std::string checksumForString(std::string_view text);

    // Reads the value under `key` (and `secret`): success gets the reply's "response".
    void readValue(const std::string& key, const std::optional<std::string>& secret, ReadSuccessBlock success,
                   ErrorBlock error);
    // Writes `value` (a text as it stands, anything else as compact JSON text) under `key`. A value
    // that cannot be written as JSON calls the error block at once, on the calling thread, and
    // sends nothing.
    void writeKey(const std::string& key, const nlohmann::json& value, const std::optional<std::string>& secret,
                  WriteSuccessBlock success, ErrorBlock error);

private:
    template <typename Success>
    void p_run(const std::string& url, const nlohmann::ordered_json& fields, Success success, ErrorBlock error);

    const std::string readURL_;
    const std::string writeURL_;
    std::shared_ptr<net::URLSession> session_;
    OperationQueue apiQueue_;
};

}  // namespace kelvra
