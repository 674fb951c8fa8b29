#pragma once
// A URL request and the head of an HTTP reply, as the URL session sends and reports them.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvra::net {

// Bytes of a body.
using Data = std::vector<std::uint8_t>;

inline Data dataFromString(std::string_view text) { return Data(text.begin(), text.end()); }
inline std::string stringFromData(const Data& data) { return std::string(data.begin(), data.end()); }

// Header fields in the order they were set. Names compare case-insensitively.
class HTTPHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    // Sets a field, replacing every field of the same name. A value (or name) holding CR or LF is
    // cut at the first of them, so that a value can never start a header line of its own.
    void setValue(std::string_view value, std::string_view name);
    // Adds a field after the others of its name, joined to them with ", " when it is sent.
    void addValue(std::string_view value, std::string_view name);
    void remove(std::string_view name);
    // The value of the first field of that name.
    std::optional<std::string> value(std::string_view name) const;

    const std::vector<Field>& fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }

    friend bool operator==(const HTTPHeaders&, const HTTPHeaders&) = default;

private:
    std::vector<Field> fields_;
};

enum class URLRequestCachePolicy {
    UseProtocolCachePolicy,
    ReloadIgnoringLocalCacheData,
};

struct URLRequest {
    static constexpr double kDefaultTimeoutInterval = 60.0;

    URLRequest() = default;
    explicit URLRequest(std::string urlString) : url(std::move(urlString)) {}

    std::string url;            // absolute http or https URL
    std::string httpMethod = "GET";  // GET, POST, PUT, PATCH, DELETE, HEAD, or another token
    HTTPHeaders headers;
    Data httpBody;
    // Seconds a transfer may stay idle (nothing sent or received) before it fails with the
    // time-out error (-1001). 0 or less: no time-out.
    double timeoutInterval = kDefaultTimeoutInterval;
    // Seconds the whole transfer may take, from its start to its last byte, however steadily the
    // bytes come; past it the task fails with the time-out error (-1001). 0: the session's
    // default for the task's kind (URLSessionConfiguration::timeoutIntervalForResource for data
    // tasks, none for download tasks); less than 0: no deadline.
    double timeoutIntervalForResource = 0;
    // The most body bytes the task takes: the decoded body of a data task, the file of a download
    // task. A reply whose "Content-Length" is larger fails at its head; one without a length fails
    // as soon as a byte beyond the bound arrives. Either way the transfer stops (the connection is
    // closed) and the task fails with kURLErrorDataLengthExceedsMaximum (-1103). 0 or less: no
    // bound.
    std::int64_t maximumBodyBytes = 0;
    // The session keeps no HTTP cache, so every policy loads from the network; kept for callers
    // that state it.
    URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy;
    // Cookies are stored and sent only when the session keeps cookies and this is true.
    bool httpShouldHandleCookies = true;

    void setValue(std::string_view value, std::string_view field) { headers.setValue(value, field); }
    std::optional<std::string> value(std::string_view field) const { return headers.value(field); }
    void setBody(std::string_view text) { httpBody = dataFromString(text); }

    friend bool operator==(const URLRequest&, const URLRequest&) = default;
};

// The head of the reply that ended a transfer (after redirects).
struct HTTPURLResponse {
    std::string url;       // the URL that answered
    long statusCode = 0;
    HTTPHeaders headers;
    // The "Content-Length" of the reply; -1 when the server gave none.
    std::int64_t expectedContentLength = -1;

    std::optional<std::string> value(std::string_view field) const { return headers.value(field); }
};

// Case-insensitive comparison of ASCII header names.
bool headerNameEquals(std::string_view a, std::string_view b);

std::ostream& operator<<(std::ostream& os, const URLRequest& request);
std::ostream& operator<<(std::ostream& os, const HTTPURLResponse& response);

}  // namespace kelvra::net
