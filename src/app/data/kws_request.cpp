/*
 * Builds URL requests from nested objects: the innermost joins base and path, and each decorator
 * asks its origin first, then changes the result, so an error from inside passes out unchanged.
 * The composite classes only assemble such decorators in their constructors. The source of the
 * user id is a process-wide function behind a mutex, read when the injecting decorator is
 * constructed.
 */
#include "app/data/kws_request.h"

#include <mutex>

#include "app/analytics/klv_log.h"
#include "app/data/klv_web_request.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/percent_encoding.h"

namespace kelvra {

namespace {

// The text of a query value; none for values that have no textual form.
std::optional<std::string> queryText(const KwsParams& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return std::string(value.get<bool>() ? "1" : "0");
    // The JSON writer drops the fraction of integral values, so 50.0 gives 50. A number that is
    // not finite fails there and falls through to none.
    if (value.is_number()) {
        auto text = KLVCompactJSONString(value);
        if (text) return std::move(*text);
    }
    return std::nullopt;
}

std::mutex& providerMutex() {
    static std::mutex m;
    return m;
}

std::function<std::string()>& provider() {
    static std::function<std::string()> p = [] { return std::string(); };
    return p;
}

}  // namespace

std::string KwsEscapeQueryComponent(std::string_view text) {
    return percentEncoded(text, PercentEncodingSet::queryComponentAllowed());
}

Result<net::URLRequest> KwsRequestURL::urlRequest() const {
    std::string url = baseUrl_;
    if (!path_.empty()) {
        // A base of api or api/ with the path rooms gives api/rooms. An empty path leaves the base
        // untouched.
        if (url.empty() || url.back() != '/') url += '/';
        url += KLVEscapedPath(path_);
    }
    net::URLRequest request(std::move(url));
    request.timeoutInterval = 60;
    return request;
}

// Anything but an object becomes an empty one, because iterating a list would use its indices as
// keys: [5] would be sent as 0=5.
KwsRequestQueryParams::KwsRequestQueryParams(KwsRequestRef origin, KwsParams queryParams)
    : origin_(std::move(origin)),
      queryParams_(queryParams.is_object() ? std::move(queryParams) : KwsParams::object()) {}

Result<net::URLRequest> KwsRequestQueryParams::urlRequest() const {
    auto request = origin_->urlRequest();
    if (!request || request->url.empty()) return request;
    std::string query;
    for (const auto& [key, value] : queryParams_.items()) {
        const auto text = queryText(value);
        // A value without a text form is left out together with its key: a=1, b=null, c=true gives
        // a=1&c=1.
        if (!text) continue;
        if (!query.empty()) query += '&';
        query += KwsEscapeQueryComponent(key) + "=" + KwsEscapeQueryComponent(*text);
    }
    std::string& url = request->url;
    // A question mark already present means a query exists, which lets these decorators be
    // stacked: method=x from an inner one, then userID=7 from an outer one, gives
    // ?method=x&userID=7.
    url += url.find('?') != std::string::npos ? "&" : "?";
    url += query;
    return request;
}

Result<net::URLRequest> KwsRequestMethod::urlRequest() const {
    auto request = origin_->urlRequest();
    if (request) request->httpMethod = method_;
    return request;
}

Result<net::URLRequest> KwsRequestHeader::urlRequest() const {
    auto request = origin_->urlRequest();
    if (!request) return request;
    for (const auto& [name, value] : headers_) request->setValue(value, name);
    return request;
}

Result<net::Data> KwsBodyJsonParameters::body() const {
    auto text = KLVCompactJSONString(params_);
    if (!text) return text.error();
    return net::Data(text->begin(), text->end());
}

Result<net::Data> KwsBodyUrlEncodeAndJson::body() const {
    std::string out;
    if (params_.is_object()) {
        for (const auto& [key, value] : params_.items()) {
            std::string text;
            if (value.is_string()) {
                text = value.get<std::string>();
            } else if (value.is_array() || value.is_object()) {
                // Lists and dictionaries become JSON text here, while the URL query leaves them
                // out. One that cannot be written fails the whole body.
                auto json = KLVCompactJSONString(value);
                if (!json) return json.error();
                text = std::move(*json);
            } else if (auto plain = queryText(value)) {
                text = std::move(*plain);
            } else {
                // Null and numbers that are not finite are dropped with their key, without failing
                // the body.
                continue;
            }
            if (!out.empty()) out += '&';
            out += KwsEscapeQueryComponent(key) + "=" + KwsEscapeQueryComponent(text);
        }
    }
    return net::Data(out.begin(), out.end());
}

Result<net::URLRequest> KwsRequestBody::urlRequest() const {
    auto request = origin_->urlRequest();
    if (!request) return request;
    auto bytes = body_->body();
    if (!bytes) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't insert body for object %@", bytes.error().description);
        return bytes.error();
    }
    request->httpBody = std::move(*bytes);
    return request;
}

KwsRequest::KwsRequest(std::string baseUrl, std::string path, KwsParams queryParams)
    : KwsRequestWrap(std::make_shared<KwsRequestQueryParams>(
          std::make_shared<KwsRequestURL>(std::move(baseUrl), std::move(path)), std::move(queryParams))) {}

// The method stays as the origin set it, so a caller who wants POST must add KwsRequestMethod. The
// content type is set after the origin's own headers.
KwsRequestJsonBody::KwsRequestJsonBody(KwsRequestRef origin, KwsParams parameters)
    : KwsRequestWrap(std::make_shared<KwsRequestHeader>(
          std::make_shared<KwsRequestBody>(std::move(origin),
                                           std::make_shared<KwsBodyJsonParameters>(std::move(parameters))),
          std::map<std::string, std::string>{{"Content-Type", "application/json"}})) {}

KwsRequestUrlEncodingAndJsonBody::KwsRequestUrlEncodingAndJsonBody(KwsRequestRef origin, KwsParams parameters)
    : KwsRequestWrap(std::make_shared<KwsRequestHeader>(
          std::make_shared<KwsRequestBody>(std::move(origin),
                                           std::make_shared<KwsBodyUrlEncodeAndJson>(std::move(parameters))),
          std::map<std::string, std::string>{{"Content-Type", "application/x-www-form-urlencoded"}})) {}

namespace {
KwsParams withMethod(KwsParams params, const std::string& method) {
    // Writing a named key into a list would throw. A method entry already in params is
    // overwritten; otherwise it goes last, so a=1 becomes a=1&method=x.
    if (!params.is_object()) params = KwsParams::object();
    params["method"] = method;
    return params;
}
}  // namespace

KwsKelvraAPIRequest::KwsKelvraAPIRequest(std::string baseUrl, std::string method, KwsParams queryParams)
    : request_(std::move(baseUrl), "", withMethod(std::move(queryParams), method)) {}

std::function<std::string()> KwsRequestInjectKelvraParams::sharedGetUserId() {
    // The function is copied under the lock and called after its release, so a provider may itself
    // call setSharedGetUserId without deadlock.
    std::lock_guard lock(providerMutex());
    return provider();
}

void KwsRequestInjectKelvraParams::setSharedGetUserId(std::function<std::string()> p) {
    std::lock_guard lock(providerMutex());
    // A null function is replaced, so the stored one can be called unchecked.
    provider() = p ? std::move(p) : [] { return std::string(); };
}

KwsRequestInjectKelvraParams::KwsRequestInjectKelvraParams(KwsRequestRef origin) {
    // Read once, so a request object kept across a change of user still sends the old id. An empty
    // id is sent too, as userID= with nothing after it.
    const std::string userId = sharedGetUserId()();
    const Bundle& bundle = Bundle::main();
    auto params = std::make_shared<KwsRequestQueryParams>(std::move(origin), KwsParams{{"userID", userId}});
    origin_ = std::make_shared<KwsRequestHeader>(
        std::move(params), std::map<std::string, std::string>{
                               {"App-Version", bundle.shortVersion() + " (" + bundle.build() + ")"},
                               {"App-Platform", "ios"},
                               {"App-Identifier", bundle.identifier()}});
}

}  // namespace kelvra
