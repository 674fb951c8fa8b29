#pragma once
// Request objects: one HTTP request described as an object that produces a URL request on demand.
// A base request holds a base URL, a path and query parameters; decorators wrap another request
// and change the method, set headers, or add a JSON or multipart body. Every object is immutable
// and may produce its URL request any number of times, from any thread.
//
//   auto request = std::make_shared<KLVWebRequestPOSTJson>(
//       KLVWebRequest::requestWithURL(base, "rooms", {{"limit", 50}}), nlohmann::ordered_json{{"a", 1}});
//   auto urlRequest = request->urlRequest();   // Result<net::URLRequest>
//
// Every key, value and path put into the URL is percent-encoded exactly once (letters, digits
// and - . _ ~ ! * ' ( ) stay as they are; the path also keeps its slashes), so ordinary ids are
// byte-identical on the wire and no value can add a parameter of its own.
// A JSON body that cannot be written (invalid UTF-8, a number that is not finite) makes
// `urlRequest` fail: such a request is never sent without its body.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"
#include "platform/net/url_request.h"

namespace kelvra {

// The error of a JSON body that cannot be written: domain "kelvra.json", code 2.
Error KLVJSONWriteError(const std::string& reason);
// `value` as compact JSON text; fails for texts that are not UTF-8 and for numbers that are not
// finite. Integral floating-point numbers are written without a fraction (1700000000.0 gives
// "1700000000").
Result<std::string> KLVCompactJSONString(const nlohmann::ordered_json& value);
Result<std::string> KLVCompactJSONString(const nlohmann::json& value);

// Percent-encodes a URL path: every byte but letters, digits, - . _ ~ ! * ' ( ) and "/" as
// "%XX".
std::string KLVEscapedPath(std::string_view path);

class KLVWebRequestI {
public:
    virtual ~KLVWebRequestI() = default;
    // A new URL request each time.
    virtual Result<net::URLRequest> urlRequest() const = 0;
};

using KLVWebRequestRef = std::shared_ptr<const KLVWebRequestI>;

class KLVWebRequest final : public KLVWebRequestI {
public:
    // Parameters in the order given; a text value is written as it stands, a number in decimal
    // ("50"), a flag as "1" or "0", anything else as its compact JSON text.
    using Params = nlohmann::ordered_json;

    KLVWebRequest(std::string baseURL, std::optional<std::string> path, std::optional<Params> getParameters);

    static std::shared_ptr<KLVWebRequest> requestWithURL(std::string baseURL);
    static std::shared_ptr<KLVWebRequest> requestWithURL(std::string baseURL, std::string path);
    static std::shared_ptr<KLVWebRequest> requestWithURL(std::string baseURL, std::string path, Params params);

    const std::string& baseURL() const { return baseURL_; }
    const std::optional<std::string>& path() const { return path_; }
    const std::optional<Params>& getParams() const { return getParams_; }

    // The base URL; a non-empty path is added after the base URL's own path and a slash; with
    // parameters the query becomes their pairs "key=value" joined by "&". Method GET, no headers,
    // no body.
    Result<net::URLRequest> urlRequest() const override;

private:
    const std::string baseURL_;
    const std::optional<std::string> path_;
    const std::optional<Params> getParams_;
};

// Sets each header (replacing a field of the same name).
class KLVWebRequestSetHeaders final : public KLVWebRequestI {
public:
    KLVWebRequestSetHeaders(KLVWebRequestRef origin, std::map<std::string, std::string> headers)
        : origin_(std::move(origin)), headers_(std::move(headers)) {}
    const KLVWebRequestRef& origin() const { return origin_; }
    const std::map<std::string, std::string>& headers() const { return headers_; }
    Result<net::URLRequest> urlRequest() const override;

private:
    const KLVWebRequestRef origin_;
    const std::map<std::string, std::string> headers_;
};

// Sets the method.
class KLVWebRequestMethodDecorator : public KLVWebRequestI {
public:
    const KLVWebRequestRef& originRequest() const { return originRequest_; }
    Result<net::URLRequest> urlRequest() const override;

protected:
    KLVWebRequestMethodDecorator(KLVWebRequestRef origin, const char* method)
        : originRequest_(std::move(origin)), method_(method) {}

private:
    const KLVWebRequestRef originRequest_;
    const char* const method_;
};

class KLVWebRequestPOST final : public KLVWebRequestMethodDecorator {
public:
    explicit KLVWebRequestPOST(KLVWebRequestRef request) : KLVWebRequestMethodDecorator(std::move(request), "POST") {}
};

class KLVWebRequestDELETE final : public KLVWebRequestMethodDecorator {
public:
    explicit KLVWebRequestDELETE(KLVWebRequestRef request)
        : KLVWebRequestMethodDecorator(std::move(request), "DELETE") {}
};

class KLVWebRequestPATCH final : public KLVWebRequestMethodDecorator {
public:
    explicit KLVWebRequestPATCH(KLVWebRequestRef request)
        : KLVWebRequestMethodDecorator(std::move(request), "PATCH") {}
};

// POST with `params` as a compact JSON body and "Content-Type" "application/json". A body that
// cannot be written fails the request (logged at error level as "Can't serialize JSON Body from
// object %@", without the body's content).
class KLVWebRequestPOSTJson final : public KLVWebRequestI {
public:
    KLVWebRequestPOSTJson(KLVWebRequestRef request, nlohmann::ordered_json params)
        : originRequest_(std::move(request)), params_(std::move(params)) {}
    const KLVWebRequestRef& originRequest() const { return originRequest_; }
    const nlohmann::ordered_json& params() const { return params_; }
    Result<net::URLRequest> urlRequest() const override;
    // The body's bytes.
    Result<std::string> p_body() const { return KLVCompactJSONString(params_); }

private:
    const KLVWebRequestRef originRequest_;
    const nlohmann::ordered_json params_;
};

struct KLVWebRequestPOSTFormDataField {
    KLVWebRequestPOSTFormDataField(net::Data content, std::string name, std::optional<std::string> fileName = std::nullopt,
                                   std::optional<std::string> contentType = std::nullopt)
        : data(std::move(content)),
          parameterName(std::move(name)),
          filename(std::move(fileName)),
          mimeType(std::move(contentType)) {}

    net::Data data;
    std::string parameterName;
    std::optional<std::string> filename;
    std::optional<std::string> mimeType;
};

// A multipart POST of the fields, with the fixed boundary "unique-consistent-string". Each part:
//   --unique-consistent-string\r\n
//   Content-Disposition: form-data; name="<name>"; filename="<file name or empty>"\r\n
//   Content-Type: <mime type>\r\n\r\n        (or "\r\n" alone without a mime type)
//   <data>\r\n
// then "--unique-consistent-string--\r\n". Names and file names are quoted, with CR and LF removed
// and '"' written as "%22"; a mime type loses its CR and LF. "Content-Length" is the body's size.
class KLVWebRequestPOSTFormData final : public KLVWebRequestI {
public:
    static constexpr const char* kBoundary = "unique-consistent-string";

    KLVWebRequestPOSTFormData(KLVWebRequestRef request, std::vector<KLVWebRequestPOSTFormDataField> fields)
        : originRequest_(std::move(request)), fields_(std::move(fields)) {}
    const KLVWebRequestRef& originRequest() const { return originRequest_; }
    const std::vector<KLVWebRequestPOSTFormDataField>& fields() const { return fields_; }
    Result<net::URLRequest> urlRequest() const override;

    static net::Data p_bodyForFields(const std::vector<KLVWebRequestPOSTFormDataField>& fields,
                                     const std::string& boundary);

private:
    const KLVWebRequestRef originRequest_;
    const std::vector<KLVWebRequestPOSTFormDataField> fields_;
};

// Carries a page to the request builders of paged lists.
struct KLVPagination {
    KLVPagination(std::uint64_t pageOffset, std::uint64_t pageLimit) : offset(pageOffset), limit(pageLimit) {}
    std::uint64_t offset;
    std::uint64_t limit;
    friend bool operator==(const KLVPagination&, const KLVPagination&) = default;
};

std::ostream& operator<<(std::ostream& os, const KLVPagination& pagination);

}  // namespace kelvra
