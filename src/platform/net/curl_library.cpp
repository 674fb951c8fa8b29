/*
 * Loads libcurl once and shares its function table; a failed load still returns a table, with the
 * reason in `failure`.
 */
#include "platform/net/curl_library.h"

#include <mutex>

#include "platform/store/shared_library.h"

namespace kelvra::net {

const CurlLibrary& curlLibrary() {
    static CurlLibrary* curl = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        SharedLibrary library(kCurlLibraryFile);
        // Never destroyed: transfers may still run while the process exits.
        auto* loaded = new CurlLibrary();
#define KELVRA_CURL_BIND(name) library.bind(loaded->name, "curl_" #name);
        KELVRA_CURL_FUNCTIONS(KELVRA_CURL_BIND)
#undef KELVRA_CURL_BIND
        loaded->failure = library.failure();
        // Assigned last: if anything above throws, call_once lets the next call try again.
        curl = loaded;
    });
    return *curl;
}

}  // namespace kelvra::net
