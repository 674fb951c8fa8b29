/*
 * Chooses a content coding for a finished HTTP reply, compresses the body in memory and hands it
 * back as a provider of known length. finishReply drives the rest: compressibleType and the size
 * decide whether coding is considered, preferredCoding reads the client's header, and encode runs
 * zlib or brotli. The header parsers work on views into the caller's text, which must outlive
 * them. A compressor failure leaves as std::runtime_error.
 */
#include "devbackend/compression.h"

#include <brotli/encode.h>
#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace kelvra::devbackend {
namespace {

// Bodies shorter than this go as they are: their headers would outweigh what compression saves.
constexpr std::size_t kSmallestCompressed = 256;
// Brotli's quality for replies made on demand, where a server weighs speed against size.
constexpr int kBrotliQuality = 5;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The text before the next `separator` in `list`; `list` keeps what follows the separator.
std::string_view takeField(std::string_view& list, char separator) {
    // Without a separator the whole text is the field and the list becomes empty, which ends the
    // callers' loops. From "gzip;q=0, br" a comma takes "gzip;q=0" and leaves " br".
    const auto at = list.find(separator);
    const std::string_view field = list.substr(0, at);
    list = at == std::string_view::npos ? std::string_view() : list.substr(at + 1);
    return field;
}

// Whether an Accept-Encoding entry's parameters refuse its coding (a weight of "q=0").
bool refused(std::string_view parameters) {
    while (!parameters.empty()) {
        const std::string_view parameter = trimmed(takeField(parameters, ';'));
        // The character after "q", blanks aside, must be "=", so "q = 0" counts as a weight while
        // "quality=0" is passed over.
        if (parameter.size() < 2 || std::tolower(static_cast<unsigned char>(parameter[0])) != 'q' ||
            trimmed(parameter.substr(1)).substr(0, 1) != "=") {
            continue;
        }
        const std::string_view value = trimmed(trimmed(parameter.substr(1)).substr(1));
        // A weight is zero when it has nothing but zeros and the point: "0.000" refuses, "0.5"
        // does not, and neither does an empty value. The first weight found decides.
        return !value.empty() && value.find_first_not_of("0.") == std::string_view::npos;
    }
    return false;
}

std::string gzipped(std::string_view body) {
    z_stream stream{};
    // Window bits of 15 give the largest window; the added 16 asks zlib for a gzip header and
    // trailer instead of its own format.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zlib could not start");
    }
    // deflateBound gives the worst-case size for this stream's settings, so one deflate call with
    // Z_FINISH can complete without growing the buffer.
    std::string out(deflateBound(&stream, static_cast<uLong>(body.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // Checked only after deflateEnd, so the stream's memory is released before the throw.
    if (result != Z_STREAM_END) throw std::runtime_error("zlib could not compress the reply");
    return out;
}

// For example, a 3000-byte body gets a window of 12 bits, since 2048 is too small and 4096
// suffices.
std::string brotlied(std::string_view body) {
    // A window no larger than the body: the encoder's buffers follow it, and a small reply then
    // costs little more than its bytes.
    int window = BROTLI_MIN_WINDOW_BITS;
    while (window < BROTLI_DEFAULT_WINDOW && (std::size_t{1} << window) < body.size()) ++window;
    std::size_t size = BrotliEncoderMaxCompressedSize(body.size());
    std::string out(size, '\0');
    // `size` goes in as the buffer's capacity and comes back as the bytes written; a bound of 0
    // means the body is too large for brotli to give one.
    if (size == 0 || !BrotliEncoderCompress(kBrotliQuality, window, BROTLI_MODE_TEXT, body.size(),
                                            reinterpret_cast<const uint8_t*>(body.data()), &size,
                                            reinterpret_cast<uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli could not compress the reply");
    }
    out.resize(size);
    return out;
}

}  // namespace

ContentCoding preferredCoding(std::string_view acceptEncoding) {
    // Acceptance and refusal are kept apart so that the order of entries does not matter: "*,
    // br;q=0" and "br;q=0, *" both end in gzip. Nonzero weights are not ranked, so "gzip,
    // br;q=0.1" still gives brotli.
    bool brotli = false, gzip = false, brotliRefused = false, gzipRefused = false;
    while (!acceptEncoding.empty()) {
        std::string_view entry = takeField(acceptEncoding, ',');
        const std::string_view coding = trimmed(takeField(entry, ';'));
        const bool no = refused(entry);
        if (equalsIgnoringCase(coding, "br")) {
            (no ? brotliRefused : brotli) = true;
        } else if (equalsIgnoringCase(coding, "gzip") || equalsIgnoringCase(coding, "x-gzip")) {
            (no ? gzipRefused : gzip) = true;
        } else if (coding == "*" && !no) {
            brotli = gzip = true;
        }
    }
    if (brotli && !brotliRefused) return ContentCoding::Brotli;
    if (gzip && !gzipRefused) return ContentCoding::Gzip;
    return ContentCoding::Identity;
}

bool compressibleType(std::string_view contentType) {
    // Parameters are cut off first, so "application/json; charset=utf-8" compares as
    // "application/json".
    const std::string_view type = trimmed(contentType.substr(0, contentType.find(';')));
    auto is = [&](std::string_view t) { return equalsIgnoringCase(type, t); };
    const bool text = type.size() > 5 && equalsIgnoringCase(type.substr(0, 5), "text/");
    return (text && !is("text/event-stream")) || is("application/json") || is("application/javascript") ||
           is("application/xml") || is("application/xhtml+xml") || is("image/svg+xml");
}

std::string encode(std::string_view body, ContentCoding coding) {
    switch (coding) {
        case ContentCoding::Brotli: return brotlied(body);
        case ContentCoding::Gzip: return gzipped(body);
        case ContentCoding::Identity: break;
    }
    return std::string(body);
}

void finishReply(const httplib::Request& req, httplib::Response& res) {
    if (res.body.empty()) return;  // nothing, or a reply streaming from a provider of its own
    const std::string type = res.get_header_value("Content-Type");
    const bool compressible = compressibleType(type);
    const ContentCoding coding =
        compressible && res.body.size() >= kSmallestCompressed && !res.has_header("Content-Encoding")
            ? preferredCoding(req.get_header_value("Accept-Encoding"))
            : ContentCoding::Identity;
    // The provider runs after this function has returned, so the lambda shares ownership of the
    // bytes. The body is moved only when it goes out unchanged; otherwise encode still reads it.
    auto body = std::make_shared<const std::string>(coding == ContentCoding::Identity ? std::move(res.body)
                                                                                        : encode(res.body, coding));
    res.body.clear();
    if (coding != ContentCoding::Identity) res.set_header("Content-Encoding", coding == ContentCoding::Brotli ? "br" : "gzip");
    // Set even when this reply goes uncompressed, because another client's Accept-Encoding could
    // give a different body for the same address.
    if (compressible) res.set_header("Vary", "Accept-Encoding");
    res.headers.erase("Content-Type");  // set again with the provider
    res.set_content_provider(body->size(), type.empty() ? "text/plain" : type,
                             [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(body->data() + offset, length);
                             });
}

}  // namespace kelvra::devbackend
