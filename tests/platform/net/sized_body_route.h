#pragma once
// A route of the loopback server that answers with a body of a given size and framing, and tells
// how much of it the server got out before the client went away.
//
//     GET /body?size=N&framing=length|chunked|close
//
// `length` announces the size ("Content-Length"), `chunked` sends it in chunks, `close` sends it
// without a length and closes the connection after it. The body is N bytes of 'x'.

#include <httplib.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "recorder.h"

namespace kelvra::testing {

struct ServedBody {
    bool whole = false;    // the server wrote the whole body
    std::size_t sent = 0;  // bytes the server wrote before it stopped
};

inline void addSizedBodyRoute(httplib::Server& http, Recorder<ServedBody>& served) {
    http.Get("/body", [&served](const httplib::Request& req, httplib::Response& res) {
        const std::size_t size = std::stoull(req.get_param_value("size"));
        const std::string framing = req.get_param_value("framing");
        auto sent = std::make_shared<std::size_t>(0);
        // Writes the next piece; false (the connection is gone) ends the reply.
        auto writeSome = [size, sent](httplib::DataSink& sink) {
            static const std::string piece(64 << 10, 'x');
            const std::size_t n = std::min(piece.size(), size - *sent);
            if (!sink.write(piece.data(), n)) return false;
            *sent += n;
            return true;
        };
        auto release = [&served, sent, size](bool) { served.add({*sent == size, *sent}); };
        if (framing == "length") {
            res.set_content_provider(
                size, "application/octet-stream",
                [writeSome](std::size_t, std::size_t, httplib::DataSink& sink) { return writeSome(sink); }, release);
            return;
        }
        auto provider = [writeSome, size, sent](std::size_t, httplib::DataSink& sink) {
            if (*sent == size) {
                sink.done();
                return true;
            }
            return writeSome(sink);
        };
        if (framing == "chunked") res.set_chunked_content_provider("application/octet-stream", provider, release);
        else res.set_content_provider("application/octet-stream", provider, release);
    });
}

}  // namespace kelvra::testing
