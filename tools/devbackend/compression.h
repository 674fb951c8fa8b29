// Reply compression, done here as a production server does it (brotli at a quick quality, gzip for
// clients without brotli) rather than by the HTTP library, whose brotli encoder runs at its slowest
// quality: some 10 ms for a 2 KB reply, and seconds for a large one.

#pragma once

#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace kelvra::devbackend {

enum class ContentCoding { Identity, Gzip, Brotli };

// The coding of a reply to a request whose Accept-Encoding is `acceptEncoding`: brotli where the
// client takes it, else gzip, else none. A coding given "q=0" is refused; "*" stands for both.
ContentCoding preferredCoding(std::string_view acceptEncoding);

// Whether a body of `contentType` is text that compression shrinks (JSON, HTML, SVG, ...).
bool compressibleType(std::string_view contentType);

// `body` in `coding`; the body itself for Identity.
std::string encode(std::string_view body, ContentCoding coding);

// Hands the reply in `res` to the HTTP library as it is to be sent: its body compressed for `req`
// when that pays, and given as a body of known length, which the library sends untouched.
// A reply that already streams from a content provider is left as it is.
void finishReply(const httplib::Request& req, httplib::Response& res);

}  // namespace kelvra::devbackend
