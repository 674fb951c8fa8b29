#pragma once
// Errors of URL loading: the URL-loading domain (Error::kURLDomain) with its codes.

#include <string>

#include "platform/foundation/error.h"

namespace kelvra::net {

enum URLErrorCode : long {
    kURLErrorUnknown = -1,
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorHTTPTooManyRedirects = -1007,
    kURLErrorNotConnectedToInternet = -1009,
    kURLErrorBadServerResponse = -1011,
    kURLErrorCannotDecodeContentData = -1016,
    kURLErrorCannotParseResponse = -1017,
    kURLErrorDataLengthExceedsMaximum = -1103,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateUntrusted = -1202,
    kURLErrorCannotCreateFile = -3000,
    kURLErrorCannotWriteToFile = -3003,
};

// An error of the URL-loading domain with the standard text of its code; `detail` (the
// transport's own words) goes into userInfo["detail"] when given, and the failing URL into
// userInfo["NSErrorFailingURLStringKey"].
Error urlError(long code, const std::string& failingURL = {}, const std::string& detail = {});

// Whether the error says the network (rather than the server or the request) failed: no
// connection, host not found, connection refused or lost, timed out.
bool isConnectivityError(const Error& error);

}  // namespace kelvra::net
