/*
 * Puts requests into their wire form and describes them for logs. A request first gets its body,
 * as a form or as an image upload, and is then decorated with user id, position and application
 * headers. That order matters, because decoration recognises an image upload by the content type
 * the body step has set and picks the timeout from it. The two description functions share one
 * routine that differs only in what it hides.
 */
#include "app/data/klv_api_request_format.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "app/core/yq_session.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/format.h"
#include "platform/foundation/percent_encoding.h"

namespace kelvra {

namespace {

// The lead byte tells how many continuation bytes must follow: 0xC3 0xA9 passes, since 0xC3 asks
// for one and 0xA9 starts with the bits 10. Empty text passes too. The result only decides whether
// a body is printed as text.
bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        if (c < 0x80) extra = 0;
        else if ((c >> 5) == 0x6) extra = 1;
        else if ((c >> 4) == 0xE) extra = 2;
        else if ((c >> 3) == 0x1E) extra = 3;
        else return false;
        // i + extra is the index of the sequence's last byte, so this check must precede the loop
        // that reads those bytes. A lone 0xC3 at the end fails here.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        i += extra + 1;
    }
    return true;
}

std::string lowerASCII(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// Compares the whole name with case ignored, so "userID" and "userId" both match "userid". New
// entries must be written in lower case, and the array's size raised with them.
bool isSensitiveName(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kNames{
        "userid", "secret", "checksum", "password", "pass", "email", "token", "pushtoken",
        "authorization", "cookie", "set-cookie", "facebookdata"};
    const std::string lower = lowerASCII(name);
    return std::find(kNames.begin(), kNames.end(), lower) != kNames.end();
}

// The URL with the values of sensitive query parameters replaced.
std::string redactedURL(const std::string& url) {
    const auto query = url.find('?');
    if (query == std::string::npos) return url;
    const auto fragment = url.find('#', query);
    std::string out = url.substr(0, query + 1);
    // The fragment is cut off before the parameters are split and put back unchanged at the end,
    // so it never counts as part of the last value.
    const std::string params = url.substr(query + 1, fragment == std::string::npos ? std::string::npos : fragment - query - 1);
    std::size_t start = 0;
    bool first = true;
    // Using <= lets an empty last piece through, which keeps a trailing "&" in the output. For
    // "method=getSpot&token=5" the loop copies the first pair and writes "token=<redacted>" for
    // the second.
    while (start <= params.size()) {
        auto end = params.find('&', start);
        if (end == std::string::npos) end = params.size();
        const std::string pair = params.substr(start, end - start);
        if (!first) out += '&';
        first = false;
        const auto eq = pair.find('=');
        if (eq != std::string::npos && isSensitiveName(pair.substr(0, eq))) out += pair.substr(0, eq + 1) + "<redacted>";
        else out += pair;
        start = end + 1;
        if (end == params.size()) break;
    }
    if (fragment != std::string::npos) out += url.substr(fragment);
    return out;
}

// With redact set, the body shrinks to its byte count, whatever it holds. Otherwise it is printed
// in full when it is valid UTF-8, and as a byte count when it is not.
std::string describe(const net::URLRequest& request, bool redact) {
    std::string text = " " + request.httpMethod + " " + (redact ? redactedURL(request.url) : request.url);
    if (!request.headers.empty()) {
        text += " headers: ";
        bool first = true;
        for (const auto& [name, value] : request.headers.fields()) {
            if (!first) text += "; ";
            first = false;
            text += name + ": " + (redact && isSensitiveName(name) ? std::string("<redacted>") : value);
        }
    }
    if (!request.httpBody.empty()) {
        if (redact) {
            text += " body: <" + std::to_string(request.httpBody.size()) + " bytes>";
        } else {
            const std::string body = net::stringFromData(request.httpBody);
            text += " body: " + (isValidUTF8(body) ? body : "<" + std::to_string(body.size()) + " bytes>");
        }
    }
    return text;
}

}  // namespace

std::string KLVEscapedString(std::string_view text) {
    return percentEncoded(text, PercentEncodingSet::unreservedAndMarks());
}

// Takes a snapshot of session and bundle. Latitude and longitude are filled together or both left
// empty, and the user id stays empty when the session has none.
KLVRequestDecoration KLVRequestDecoration::current() {
    KLVRequestDecoration decoration;
    auto session = YQSession::session();
    decoration.userID = session->userID();
    if (auto location = session->lastLocation()) {
        decoration.latitude = location->coordinate().latitude;
        decoration.longitude = location->coordinate().longitude;
    }
    const auto& bundle = Bundle::main();
    decoration.shortVersion = bundle.shortVersion();
    decoration.build = bundle.build();
    decoration.bundleIdentifier = bundle.identifier();
    return decoration;
}

net::URLRequest KLVDecoratedRequest(const net::URLRequest& request, bool injectUserID,
                                    const KLVRequestDecoration& decoration) {
    net::URLRequest decorated = request;
    // Position counts only when both halves are present; otherwise both become -1000, which lies
    // outside the range of real coordinates. The ulat and ulon parameters are therefore sent even
    // without a location.
    const double latitude = decoration.latitude && decoration.longitude ? *decoration.latitude : -1000.0;
    const double longitude = decoration.latitude && decoration.longitude ? *decoration.longitude : -1000.0;
    std::string url = request.url;
    if (injectUserID) {
        // The first parameter of a URL needs "?" and later ones "&". A missing user id is still
        // sent, as an empty value.
        url += url.find('?') == std::string::npos ? "?userID=" : "&userID=";
        url += KLVEscapedString(decoration.userID.value_or(std::string()));
    }
    decorated.setValue(stringWithFormat("%@ (%@)", {decoration.shortVersion, decoration.build}), "App-Version");
    decorated.setValue("ios", "App-Platform");
    decorated.setValue(decoration.bundleIdentifier, "App-Identifier");
    url += stringWithFormat("&ulat=%f", {latitude});
    url += stringWithFormat("&ulon=%f", {longitude});
    decorated.url = std::move(url);
    // Replaces whatever timeout the request carried, so a caller's own value does not survive
    // decoration.
    decorated.timeoutInterval = KLVIsImageUploadRequest(request) ? kKLVImageUploadTimeout : kKLVRequestTimeout;
    return decorated;
}

// Texts go in without JSON quotes, other values as compact JSON: {"a":"x","n":5,"b":true} gives
// "a=x&n=5&b=true". Anything but an object gives an empty body. The replace handler keeps dump
// from throwing on invalid UTF-8 inside nested values.
std::string KLVFormBody(const nlohmann::ordered_json& fields) {
    std::string body;
    if (!fields.is_object()) return body;
    bool first = true;
    for (const auto& [key, value] : fields.items()) {
        const std::string text =
            value.is_string() ? value.get<std::string>()
                              : value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        if (!first) body += '&';
        first = false;
        body += KLVEscapedString(key) + "=" + KLVEscapedString(text);
    }
    return body;
}

// A JSON null leaves the request untouched, method included, while an empty object still turns it
// into a POST with an empty body.
void KLVSetPostData(net::URLRequest& request, const nlohmann::ordered_json& fields) {
    if (fields.is_null()) return;
    request.httpMethod = "POST";
    request.setBody(KLVFormBody(fields));
    request.setValue("application/x-www-form-urlencoded", "content-type");
}

// Without image data the body holds just the closing delimiter and is still sent as a multipart
// POST.
void KLVAddImagePostDataToRequest(net::URLRequest& request, const std::optional<net::Data>& imageData) {
    request.cachePolicy = net::URLRequestCachePolicy::ReloadIgnoringLocalCacheData;
    request.httpShouldHandleCookies = false;
    request.timeoutInterval = kKLVImageUploadTimeout;
    request.httpMethod = "POST";
    const std::string boundary = kKLVMultipartBoundary;
    request.setValue("multipart/form-data; boundary=" + boundary, "Content-Type");
    net::Data body;
    auto append = [&body](std::string_view text) { body.insert(body.end(), text.begin(), text.end()); };
    if (imageData) {
        append("--" + boundary + "\r\n");
        // Name and file name are fixed texts, quoted as the multipart format asks.
        append("Content-Disposition: form-data; name=\"imageFormKey\"; filename=\"imageName.jpg\"\r\n");
        append("Content-Type: image/jpeg\r\n\r\n");
        body.insert(body.end(), imageData->begin(), imageData->end());
        // This line break belongs to the delimiter that follows, not to the image; without it the
        // closing boundary would run into the JPEG bytes.
        append("\r\n");
    }
    append("--" + boundary + "--\r\n");
    // The length is taken once the closing delimiter is in, and before the body is moved away on
    // the next line.
    request.setValue(stringWithFormat("%lu", {static_cast<std::uint64_t>(body.size())}), "Content-Length");
    request.httpBody = std::move(body);
}

// Compares the full header value including the boundary, so multipart requests with another
// boundary do not count as image uploads and get the ordinary timeout.
bool KLVIsImageUploadRequest(const net::URLRequest& request) {
    const auto type = request.value("Content-Type");
    return type && *type == std::string("multipart/form-data; boundary=") + kKLVMultipartBoundary;
}

std::string klv_debugDescription(const net::URLRequest& request) { return describe(request, false); }

std::string klv_redactedDescription(const net::URLRequest& request) { return describe(request, true); }

}  // namespace kelvra
