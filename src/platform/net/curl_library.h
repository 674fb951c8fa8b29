#pragma once
// libcurl, loaded when the first transfer starts (on the transfer thread) rather than with the
// program: the functions the URL session calls, resolved once. Only the URL session's units
// include this header; the program is built against curl's headers for its types and constants
// and does not link the library.

#include <string>

#include <curl/curl.h>

namespace kelvra::net {

// Each function as libcurl names it without its "curl_" prefix.
#define KELVRA_CURL_FUNCTIONS(X)                                                                        \
    X(global_init) X(free) X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo) X(easy_strerror) \
    X(multi_init) X(multi_setopt) X(multi_add_handle) X(multi_remove_handle) X(multi_perform)           \
    X(multi_poll) X(multi_wakeup) X(multi_info_read) X(share_init) X(share_setopt) X(share_cleanup)     \
    X(slist_append) X(slist_free_all) X(url) X(url_set) X(url_get) X(url_cleanup) X(url_strerror)

struct CurlLibrary {
#define KELVRA_CURL_SLOT(name) decltype(&::curl_##name) name = nullptr;
    KELVRA_CURL_FUNCTIONS(KELVRA_CURL_SLOT)
#undef KELVRA_CURL_SLOT
    // Empty when every function above was found; else why libcurl cannot serve (it is missing, or
    // too old), naming the library.
    std::string failure;
};

// The library's functions, loaded by the first call (on its thread; later and concurrent calls
// wait for it and share the result). Check `failure` before calling any of them.
const CurlLibrary& curlLibrary();

// The file that holds libcurl: the soname of its current ABI.
inline constexpr const char* kCurlLibraryFile = "libcurl.so.4";

}  // namespace kelvra::net
