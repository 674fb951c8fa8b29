#pragma once
// Request objects of the query layer: an object that makes a fresh URL request each time it is
// asked. The innermost makes the URL; each decorator asks its origin and changes one aspect
// (query parameters, method, header fields, body).
//
// Keys and values put into a query or a form body are percent-encoded with the URL-query set
// less "&", "=", "+" and "#", so no value can add a parameter of its own and "+" is not read back
// as a blank; ordinary ids stay byte-identical. A body that cannot be produced makes
// `urlRequest` fail: a request is never sent without its body.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"
#include "platform/net/url_request.h"

namespace kelvra {

using KwsParams = nlohmann::ordered_json;  // an object: parameters in their own order

class KwsRequestI {
public:
    virtual ~KwsRequestI() = default;
    virtual Result<net::URLRequest> urlRequest() const = 0;
};
using KwsRequestRef = std::shared_ptr<const KwsRequestI>;

// Percent-encodes a query or form key or value (see above).
std::string KwsEscapeQueryComponent(std::string_view text);

class KwsRequestURL final : public KwsRequestI {
public:
    KwsRequestURL(std::string baseUrl, std::string path) : baseUrl_(std::move(baseUrl)), path_(std::move(path)) {}
    const std::string& baseUrl() const { return baseUrl_; }
    const std::string& path() const { return path_; }
    Result<net::URLRequest> urlRequest() const override;

private:
    const std::string baseUrl_;
    const std::string path_;
};

class KwsRequestQueryParams final : public KwsRequestI {
public:
    KwsRequestQueryParams(KwsRequestRef origin, KwsParams queryParams);
    const KwsRequestRef& origin() const { return origin_; }
    const KwsParams& queryParams() const { return queryParams_; }
    Result<net::URLRequest> urlRequest() const override;

private:
    const KwsRequestRef origin_;
    const KwsParams queryParams_;
};

class KwsRequestMethod final : public KwsRequestI {
public:
    KwsRequestMethod(KwsRequestRef origin, std::string method) : origin_(std::move(origin)), method_(std::move(method)) {}
    const std::string& method() const { return method_; }
    Result<net::URLRequest> urlRequest() const override;

private:
    const KwsRequestRef origin_;
    const std::string method_;
};

class KwsRequestHeader final : public KwsRequestI {
public:
    KwsRequestHeader(KwsRequestRef origin, std::map<std::string, std::string> headers)
        : origin_(std::move(origin)), headers_(std::move(headers)) {}
    const std::map<std::string, std::string>& headers() const { return headers_; }
    Result<net::URLRequest> urlRequest() const override;

private:
    const KwsRequestRef origin_;
    const std::map<std::string, std::string> headers_;
};

class KwsBody {
public:
    virtual ~KwsBody() = default;
    virtual Result<net::Data> body() const = 0;
};
using KwsBodyRef = std::shared_ptr<const KwsBody>;

class KwsBodyWithData final : public KwsBody {
public:
    explicit KwsBodyWithData(net::Data data) : data_(std::move(data)) {}
    Result<net::Data> body() const override { return data_; }

private:
    const net::Data data_;
};

// Compact JSON; a value that cannot be written (invalid UTF-8, a number that is not finite) fails.
class KwsBodyJsonParameters final : public KwsBody {
public:
    explicit KwsBodyJsonParameters(KwsParams params) : params_(std::move(params)) {}
    const KwsParams& params() const { return params_; }
    Result<net::Data> body() const override;

private:
    const KwsParams params_;
};

// "key=value" pairs joined by "&"; a text value as it stands, a list or dictionary as compact
// JSON, a number in decimal and a flag as "1"/"0".
class KwsBodyUrlEncodeAndJson final : public KwsBody {
public:
    explicit KwsBodyUrlEncodeAndJson(KwsParams params) : params_(std::move(params)) {}
    const KwsParams& params() const { return params_; }
    Result<net::Data> body() const override;

private:
    const KwsParams params_;
};

// Sets the body; a body that fails fails the request (logged at error level as
// "Can't insert body for object %@").
class KwsRequestBody final : public KwsRequestI {
public:
    KwsRequestBody(KwsRequestRef origin, KwsBodyRef body) : origin_(std::move(origin)), body_(std::move(body)) {}
    Result<net::URLRequest> urlRequest() const override;

private:
    const KwsRequestRef origin_;
    const KwsBodyRef body_;
};

class KwsRequestWrap : public KwsRequestI {
public:
    explicit KwsRequestWrap(KwsRequestRef origin) : origin_(std::move(origin)) {}
    const KwsRequestRef& origin() const { return origin_; }
    Result<net::URLRequest> urlRequest() const override { return origin_->urlRequest(); }

private:
    const KwsRequestRef origin_;
};

class KwsRequest final : public KwsRequestWrap {
public:
    KwsRequest(std::string baseUrl, std::string path, KwsParams queryParams);
};

class KwsRequestJsonBody final : public KwsRequestWrap {
public:
    KwsRequestJsonBody(KwsRequestRef origin, KwsParams parameters);
};

class KwsRequestUrlEncodingAndJsonBody final : public KwsRequestWrap {
public:
    KwsRequestUrlEncodingAndJsonBody(KwsRequestRef origin, KwsParams parameters);
};

// The backend's RPC endpoint: `baseUrl` with "method" and the parameters in the query.
class KwsKelvraAPIRequest final : public KwsRequestI {
public:
    KwsKelvraAPIRequest(std::string baseUrl, std::string method, KwsParams queryParams);
    Result<net::URLRequest> urlRequest() const override { return request_.urlRequest(); }

private:
    const KwsRequest request_;
};

// Adds "userID" and the app's header fields, taken when the decorator is made.
class KwsRequestInjectKelvraParams final : public KwsRequestI {
public:
    explicit KwsRequestInjectKelvraParams(KwsRequestRef origin);
    Result<net::URLRequest> urlRequest() const override { return origin_->urlRequest(); }

    // Returns the user id; until replaced, empty text. Thread-safe.
    static std::function<std::string()> sharedGetUserId();
    static void setSharedGetUserId(std::function<std::string()> provider);

private:
    KwsRequestRef origin_;
};

}  // namespace kelvra
