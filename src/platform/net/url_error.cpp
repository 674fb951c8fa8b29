/*
 * Builds errors of the URL-loading domain from a numeric code and sorts out those that point to
 * the network. urlError takes its message from a fixed table, and isConnectivityError looks only
 * at domain and code, so changing a text does not affect the classification.
 */
#include "platform/net/url_error.h"

#include <nlohmann/json.hpp>

namespace kelvra::net {

namespace {
// Returns string literals, so the pointer stays valid for the whole run. Codes without a case,
// kURLErrorUnknown among them, get the default text.
const char* describe(long code) {
    switch (code) {
        case kURLErrorCancelled: return "cancelled";
        case kURLErrorBadURL: return "unsupported URL";
        case kURLErrorTimedOut: return "The request timed out.";
        case kURLErrorUnsupportedURL: return "unsupported URL";
        case kURLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
        case kURLErrorCannotConnectToHost: return "Could not connect to the server.";
        case kURLErrorNetworkConnectionLost: return "The network connection was lost.";
        case kURLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
        case kURLErrorNotConnectedToInternet: return "The Internet connection appears to be offline.";
        case kURLErrorBadServerResponse: return "The server returned an invalid response.";
        case kURLErrorCannotDecodeContentData: return "The data couldn't be decoded.";
        case kURLErrorCannotParseResponse: return "The server's response couldn't be parsed.";
        case kURLErrorDataLengthExceedsMaximum: return "resource exceeds maximum size";
        case kURLErrorSecureConnectionFailed: return "An SSL error has occurred and a secure connection to the server cannot be made.";
        case kURLErrorServerCertificateUntrusted: return "The certificate for this server is invalid.";
        case kURLErrorCannotCreateFile: return "The file couldn't be created.";
        case kURLErrorCannotWriteToFile: return "The file couldn't be written.";
        default: return "An unknown error occurred.";
    }
}
}  // namespace

// Empty arguments add no userInfo key, so a reader must expect either key to be absent.
Error urlError(long code, const std::string& failingURL, const std::string& detail) {
    Error error = Error::make(Error::kURLDomain, code, describe(code));
    if (!failingURL.empty()) error.userInfo["NSErrorFailingURLStringKey"] = failingURL;
    if (!detail.empty()) error.userInfo["detail"] = detail;
    return error;
}

bool isConnectivityError(const Error& error) {
    // Codes are only meaningful within their domain: the same number from another domain must not
    // match.
    if (error.domain != Error::kURLDomain) return false;
    switch (error.code) {
        case kURLErrorTimedOut:
        case kURLErrorCannotFindHost:
        case kURLErrorCannotConnectToHost:
        case kURLErrorNetworkConnectionLost:
        case kURLErrorNotConnectedToInternet:
            return true;
        // Everything else is no connectivity error: -1004 (cannot connect) gives true, but -1200
        // (secure connection failed) and -999 (cancelled) give false.
        default:
            return false;
    }
}

}  // namespace kelvra::net
