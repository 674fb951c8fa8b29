/*
 * Builds URL requests in layers. KLVWebRequest assembles the address from base URL, path and
 * parameters; each decorator asks the request it wraps for its result, passes an error on
 * unchanged, and otherwise alters headers, method or body. The outer layer acts last, so it
 * decides where two layers set the same field. The helpers above them split and rejoin addresses
 * and write JSON and parameter text.
 */
#include "app/data/klv_web_request.h"

#include <cmath>
#include <ostream>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api_request_format.h"

namespace kelvra {

namespace {

// Integral floating-point numbers become integers; a number that is not finite fails.
template <typename Json>
Result<void> normaliseNumbers(Json& value) {
    if (value.is_number_float()) {
        const double d = value.template get<double>();
        // The JSON library would write such a number as null without complaint, so it is refused
        // here.
        if (!std::isfinite(d)) return KLVJSONWriteError("a number that is not finite");
        // 3.0 becomes 3, while 2.5 stays as it is. The limit lies just under 2^53 (about
        // 9.007e15), up to which a double holds every whole number exactly, and well inside the
        // range of the 64-bit cast.
        if (std::trunc(d) == d && std::fabs(d) < 9.0e15) value = static_cast<std::int64_t>(d);
        return {};
    }
    if (value.is_structured()) {
        for (auto& item : value) {
            // Items are changed in place and the first failure ends the walk, leaving the rest
            // unconverted. That does no harm, as compactJSON works on its own copy.
            if (auto r = normaliseNumbers(item); !r) return r;
        }
    }
    return {};
}

template <typename Json>
Result<std::string> compactJSON(Json value) {
    if (auto r = normaliseNumbers(value); !r) return r.error();
    try {
        // dump throws on a string that is not valid UTF-8; the catch turns that into an ordinary
        // error result.
        return value.dump();
    } catch (const nlohmann::json::exception& e) {
        return KLVJSONWriteError(e.what());
    }
}

// Query and fragment are optional so that an empty one differs from none: "/a?" splits into an
// empty query and is joined with its "?" again.
struct URLParts {
    std::string head;  // scheme and authority
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// For "host/a?x=1#t" the head is "host", the path "/a", the query "x=1" and the fragment "t".
URLParts splitURL(const std::string& url) {
    URLParts parts;
    std::size_t authorityStart = 0;
    // Skips the scheme, whose own slashes would otherwise be taken for the start of the path.
    if (const auto scheme = url.find("://"); scheme != std::string::npos) authorityStart = scheme + 3;
    const auto pathStart = url.find_first_of("/?#", authorityStart);
    parts.head = url.substr(0, pathStart);
    if (pathStart == std::string::npos) return parts;
    std::string rest = url.substr(pathStart);
    // The fragment is cut off before the query is looked for, since a "?" after "#" belongs to the
    // fragment: "/a#t?x" has the fragment "t?x" and no query.
    if (const auto hash = rest.find('#'); hash != std::string::npos) {
        parts.fragment = rest.substr(hash + 1);
        rest.resize(hash);
    }
    if (const auto question = rest.find('?'); question != std::string::npos) {
        parts.query = rest.substr(question + 1);
        rest.resize(question);
    }
    parts.path = std::move(rest);
    return parts;
}

std::string joinURL(const URLParts& parts) {
    std::string url = parts.head + parts.path;
    if (parts.query) url += "?" + *parts.query;
    if (parts.fragment) url += "#" + *parts.fragment;
    return url;
}

// Strings go in without quotes, true is "1", 5.0 is "5" and null is "null". A number that is not
// finite gives empty text.
std::string parameterText(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
    if (value.is_number_float()) {
        auto text = compactJSON(value);
        return text ? *text : std::string();
    }
    // Lists and objects become compact JSON without the number conversion, so [1.0] stays "[1.0]".
    // Invalid UTF-8 is replaced instead of throwing, as there is no error to return from here.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// A quoted-string value of a part header: no line breaks, no closing quote.
std::string partHeaderValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // A line break would end the header line, and the rest of the name would be read as
        // another header.
        if (c == '\r' || c == '\n') continue;
        if (c == '"') {
            out += "%22";
            continue;
        }
        out += c;
    }
    return out;
}

void append(net::Data& data, std::string_view text) { data.insert(data.end(), text.begin(), text.end()); }

}  // namespace

Error KLVJSONWriteError(const std::string& reason) {
    return Error::make("kelvra.json", 2, "The value cannot be written as JSON: " + reason);
}

// The overloads differ in key order: ordered_json keeps the order of insertion, json sorts. With b
// added before a, the first writes b first and the second a.
Result<std::string> KLVCompactJSONString(const nlohmann::ordered_json& value) { return compactJSON(value); }
Result<std::string> KLVCompactJSONString(const nlohmann::json& value) { return compactJSON(value); }

// Each piece between slashes is escaped by itself, so the slashes stay separators. Empty pieces
// survive: "/a//b" keeps all three of its slashes.
std::string KLVEscapedPath(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        out += KLVEscapedString(path.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                                   : slash - start));
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

// --- KLVWebRequest -------------------------------------------------------------------------------

KLVWebRequest::KLVWebRequest(std::string baseURL, std::optional<std::string> path,
                             std::optional<Params> getParameters)
    : baseURL_(std::move(baseURL)), path_(std::move(path)), getParams_(std::move(getParameters)) {}

std::shared_ptr<KLVWebRequest> KLVWebRequest::requestWithURL(std::string baseURL) {
    return std::make_shared<KLVWebRequest>(std::move(baseURL), std::nullopt, std::nullopt);
}

std::shared_ptr<KLVWebRequest> KLVWebRequest::requestWithURL(std::string baseURL, std::string path) {
    return std::make_shared<KLVWebRequest>(std::move(baseURL), std::move(path), std::nullopt);
}

std::shared_ptr<KLVWebRequest> KLVWebRequest::requestWithURL(std::string baseURL, std::string path, Params params) {
    return std::make_shared<KLVWebRequest>(std::move(baseURL), std::move(path), std::move(params));
}

Result<net::URLRequest> KLVWebRequest::urlRequest() const {
    URLParts parts = splitURL(baseURL_);
    // The joining slash is added here, so "/v1" and "spots" give "/v1/spots"; the base should not
    // end in one nor the path begin with one.
    if (path_ && !path_->empty()) parts.path = parts.path + "/" + KLVEscapedPath(*path_);
    // Parameters replace the query of the base URL and are not merged with it. Without parameters
    // that query is left alone.
    if (getParams_) {
        std::string query;
        if (getParams_->is_object()) {
            for (const auto& [key, value] : getParams_->items()) {
                if (!query.empty()) query += '&';
                // Key and value are escaped separately before "=" is put between them, so the
                // separators themselves are not escaped.
                query += KLVEscapedString(key) + "=" + KLVEscapedString(parameterText(value));
            }
        }
        parts.query = std::move(query);
    }
    return net::URLRequest(joinURL(parts));
}

// --- Decorators ----------------------------------------------------------------------------------

Result<net::URLRequest> KLVWebRequestSetHeaders::urlRequest() const {
    auto request = origin_->urlRequest();
    if (!request) return request;
    for (const auto& [name, value] : headers_) request->setValue(value, name);
    return request;
}

Result<net::URLRequest> KLVWebRequestMethodDecorator::urlRequest() const {
    auto request = originRequest_->urlRequest();
    if (!request) return request;
    // Changes the method alone. Wrapped around a POST decorator with "PUT", it sends the same body
    // and headers as a PUT; the other way round, "POST" would win.
    request->httpMethod = method_;
    return request;
}

Result<net::URLRequest> KLVWebRequestPOSTJson::urlRequest() const {
    auto request = originRequest_->urlRequest();
    if (!request) return request;
    // Serialised before the request is altered, so a failure returns an error and never a request
    // without its body.
    auto body = p_body();
    if (!body) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't serialize JSON Body from object %@", body.error().description);
        return body.error();
    }
    request->httpMethod = "POST";
    request->setBody(*body);
    request->setValue("application/json", "Content-Type");
    return request;
}

// With the boundary "B", each field opens with "--B" and the body ends with "--B--". No fields
// leave just that closing line.
net::Data KLVWebRequestPOSTFormData::p_bodyForFields(const std::vector<KLVWebRequestPOSTFormDataField>& fields,
                                                    const std::string& boundary) {
    net::Data body;
    for (const auto& field : fields) {
        append(body, "--" + boundary + "\r\n");
        append(body, "Content-Disposition: form-data; name=\"" + partHeaderValue(field.parameterName) +
                         "\"; filename=\"" + partHeaderValue(field.filename.value_or("")) + "\"\r\n");
        if (field.mimeType) {
            std::string mime;
            for (const char c : *field.mimeType)
                if (c != '\r' && c != '\n') mime += c;
            // The second line break makes the blank line that parts the headers from the data.
            // Without a type, the disposition line has already ended itself, so one break is
            // enough below.
            append(body, "Content-Type: " + mime + "\r\n\r\n");
        } else {
            append(body, "\r\n");
        }
        body.insert(body.end(), field.data.begin(), field.data.end());
        append(body, "\r\n");
    }
    append(body, "--" + boundary + "--\r\n");
    return body;
}

Result<net::URLRequest> KLVWebRequestPOSTFormData::urlRequest() const {
    auto request = originRequest_->urlRequest();
    if (!request) return request;
    request->httpBody = p_bodyForFields(fields_, kBoundary);
    // Read from the finished body, so the body has to be set first.
    request->setValue(std::to_string(request->httpBody.size()), "Content-Length");
    // Must name the boundary used in the body, or the receiver cannot split the parts.
    request->setValue(std::string("multipart/form-data; boundary=") + kBoundary, "Content-Type");
    request->httpMethod = "POST";
    return request;
}

std::ostream& operator<<(std::ostream& os, const KLVPagination& pagination) {
    return os << "KLVPagination{offset " << pagination.offset << ", limit " << pagination.limit << "}";
}

}  // namespace kelvra
