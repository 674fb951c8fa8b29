#pragma once
// How a request to the backend is written: escaping, the decoration every request operation
// applies (user id, position, application headers, time-out), form and multipart image bodies,
// and the descriptions of a request that the logs carry.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/net/url_request.h"

namespace kelvra {

// A URL request that says whether the request operation may add the session's user id to it
// (a request that carries another user's id in its own "userID" says no).
struct KLVExtentionURLRequest : net::URLRequest {
    KLVExtentionURLRequest() = default;
    explicit KLVExtentionURLRequest(net::URLRequest request, bool canInject = false)
        : net::URLRequest(std::move(request)), canInjectUserID(canInject) {}
    bool canInjectUserID = false;
};

// The session values a request is decorated with.
struct KLVRequestDecoration {
    std::optional<std::string> userID;
    std::optional<double> latitude;  // with longitude, the last known position
    std::optional<double> longitude;
    std::string shortVersion;
    std::string build;
    std::string bundleIdentifier;

    // The shared session's user id and last position, and the main bundle's version and
    // identifier.
    static KLVRequestDecoration current();
};

// A request as the backend client takes it: any URL request (the user id is added), or a
// KLVExtentionURLRequest (its flag decides).
struct KLVAPIRequest {
    KLVAPIRequest(net::URLRequest r) : request(std::move(r)) {}
    KLVAPIRequest(const KLVExtentionURLRequest& r)
        : request(static_cast<const net::URLRequest&>(r)), canInjectUserID(r.canInjectUserID) {}
    net::URLRequest request;
    bool canInjectUserID = true;
    // The session values it goes out with, when they were taken where it was made (a request sent
    // from a background queue); else they are read when its operation is made.
    std::optional<KLVRequestDecoration> decoration;
};

// Percent-escapes every byte but letters, digits and - . _ ~ ! * ' ( ) as "%XX" (upper-case
// hexadecimal of the UTF-8 bytes): "a b&c=d/é" gives "a%20b%26c%3Dd%2F%C3%A9". Escape a value once.
std::string KLVEscapedString(std::string_view text);

// The time-outs of decorated requests: 15 s, or 60 s for a multipart image upload.
inline constexpr double kKLVRequestTimeout = 15.0;
inline constexpr double kKLVImageUploadTimeout = 60.0;
// The boundary of the multipart image body.
inline constexpr const char* kKLVMultipartBoundary = "unique-consistent-string";

// A decorated copy of `request`: "userID" (escaped; the empty text without a user) when
// `injectUserID`, the headers "App-Version", "App-Platform" and "App-Identifier", "ulat" and
// "ulon" (-1000 without a position, six decimals), and the time-out.
net::URLRequest KLVDecoratedRequest(const net::URLRequest& request, bool injectUserID,
                                    const KLVRequestDecoration& decoration = KLVRequestDecoration::current());

// The form body of `fields`, in their order: escaped key "=" escaped value, joined with "&"; a
// text value is itself, an object or array its compact JSON text. Other values are not part of the
// contract and give their compact JSON text too.
std::string KLVFormBody(const nlohmann::ordered_json& fields);
// Makes `request` a form POST of `fields` ("content-type" "application/x-www-form-urlencoded").
// Null `fields` leave it unchanged.
void KLVSetPostData(net::URLRequest& request, const nlohmann::ordered_json& fields);

// Makes `request` a multipart POST that uploads `imageData` as "imageFormKey" (a JPEG part named
// "imageName.jpg"); without data the body is the closing line alone. Sets "Content-Length", the
// 60 s time-out, no cookies, no cache.
void KLVAddImagePostDataToRequest(net::URLRequest& request, const std::optional<net::Data>& imageData);
// Whether a request carries a multipart image body (it keeps its 60 s time-out).
bool KLVIsImageUploadRequest(const net::URLRequest& request);

// " <method> <URL>", then " headers: name: value; ..." and " body: <text>" when present: for debug
// logs only, since it shows everything.
std::string klv_debugDescription(const net::URLRequest& request);
// The same for logs at info level and above: the values of the query parameters that carry the
// user's identity or secrets ("userID", "secret", "checksum", "password", "email", tokens) and of
// credential headers read "<redacted>", and the body is given only as its length.
std::string klv_redactedDescription(const net::URLRequest& request);

}  // namespace kelvra
