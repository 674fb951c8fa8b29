// The world forecast pack: "mapBulkData" (form "request" = JSON {"timestamps": [...], "type",
// "parameter": "wind"}) answers a tar archive ("application/x-tar") with one wind frame per asked
// moment, "<seconds>.png" at the top level, streamed frame by frame without a "Content-Length".
//
//   PUT /_devbackend/map-bulk {"smallNext": N, "unsafeNext": N, "unsizedNext": N}
//     smallNext: the next N archives are cut to 10,240 bytes (under the app's 51,200-byte floor)
//     unsizedNext: accepted and ignored: every archive is sent in chunks, without a "Content-Length",
//                  each frame drawn as the client reads (the first bytes leave at once)
//     unsafeNext: the next N archives also hold "../x.png", a symbolic link "7.png" -> "/etc/passwd",
//                 "run.sh" and "sub/8.png"
//   The reply lists the timestamps of every archive asked for so far: {"asked": [[...], ...]}.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devbackend/backend.h"
#include "devbackend/map_frames.h"

namespace kelvra::devbackend {
namespace {

// One ustar member: a regular file, or a symbolic link when `link` is given.
void appendTarMember(std::string& tar, const std::string& name, const std::string& content,
                     const std::string& link = {}) {
    char header[512] = {};
    std::snprintf(header, 100, "%s", name.c_str());
    std::snprintf(header + 100, 8, "%07o", 0644u);
    std::snprintf(header + 108, 8, "%07o", 0u);
    std::snprintf(header + 116, 8, "%07o", 0u);
    std::snprintf(header + 124, 12, "%011llo", static_cast<unsigned long long>(link.empty() ? content.size() : 0));
    std::snprintf(header + 136, 12, "%011llo", 1546300800ull);
    std::memset(header + 148, ' ', 8);
    header[156] = link.empty() ? '0' : '2';
    std::snprintf(header + 157, 100, "%s", link.c_str());
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    std::snprintf(header + 148, 8, "%06o", sum);
    tar.append(header, sizeof header);
    if (!link.empty()) return;
    tar += content;
    tar.append((512 - content.size() % 512) % 512, '\0');
}

// One archive as it is sent: a frame member a call, then the extra members of an unsafe archive,
// then the two closing blocks; a small archive stops (or is padded with zeros) at its limit.
struct PackStream {
    Backend* backend = nullptr;
    MapGrid grid;
    std::vector<long long> times;
    bool unsafe = false;
    std::optional<std::size_t> limit;
    double generatedAt = 0;
    std::size_t nextFrame = 0;
    std::size_t sent = 0;
    bool closed = false;

    // Appends the next piece; false once the archive is complete.
    bool next(std::string& piece) {
        if (nextFrame < times.size()) {
            MapFrameRequest frame;
            frame.grid = grid;
            frame.time = static_cast<double>(times[nextFrame]);
            frame.generatedAt = generatedAt;
            appendTarMember(piece, std::to_string(times[nextFrame]) + ".png", mapFrame(backend->weather(), frame));
            ++nextFrame;
        } else if (!closed) {
            if (unsafe) {
                appendTarMember(piece, "../x.png", "escaped");
                appendTarMember(piece, "7.png", "", "/etc/passwd");
                appendTarMember(piece, "run.sh", "#!/bin/sh\n");
                appendTarMember(piece, "sub/8.png", "nested");
            }
            piece.append(1024, '\0');
            closed = true;
        }
        if (limit) {
            if (sent + piece.size() >= *limit) {
                piece.resize(*limit - sent);
                sent = *limit;
                return false;
            }
            if (closed) piece.append(*limit - sent - piece.size(), '\0');
        }
        sent += piece.size();
        return !closed;
    }
};

struct MapBulkState {
    explicit MapBulkState(Backend&) {}
    std::mutex mutex;
    int smallNext = 0;
    int unsafeNext = 0;
    nlohmann::json asked = nlohmann::json::array();
};

const Family kMapBulk("map_bulk", [](Registry& r) {
    r.method("mapBulkData", [](const RpcCall& call) {
        const auto request = nlohmann::json::parse(call.param("request"), nullptr, false);
        if (!request.is_object() || !request.contains("timestamps") || !request["timestamps"].is_array())
            return RpcReply::failure("Invalid request");
        const auto grid = mapGridForResolution(request.value("type", std::string("mid")));
        if (!grid) return RpcReply::failure("Unknown type");
        auto& state = call.backend().state<MapBulkState>();
        bool small = false, unsafe = false;
        std::vector<long long> times;
        for (const auto& t : request["timestamps"])
            if (t.is_number()) times.push_back(static_cast<long long>(t.get<double>()));
        {
            std::lock_guard lock(state.mutex);
            state.asked.push_back(times);
            if (state.smallNext > 0) small = (--state.smallNext, true);
            if (state.unsafeNext > 0) unsafe = (--state.unsafeNext, true);
        }
        // The frames take the better part of a minute to draw: each is drawn as the client reads,
        // so that the first bytes leave at once and the archive goes out without a length.
        auto pack = std::make_shared<PackStream>();
        pack->backend = &call.backend();
        pack->grid = *grid;
        pack->times = std::move(times);
        pack->unsafe = unsafe;
        pack->limit = small ? std::optional<std::size_t>(10240) : std::nullopt;
        pack->generatedAt = std::floor(call.backend().now() / 21600) * 21600;
        RpcReply reply;
        reply.contentType = "application/x-tar";
        reply.stream = [pack](std::string& piece) { return pack->next(piece); };
        return reply;
    });

    r.put(R"(/_devbackend/map-bulk)", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (!body.is_object()) return sendJson(res, failureEnvelope("Expected a JSON object"), 400);
        auto& state = b.state<MapBulkState>();
        std::lock_guard lock(state.mutex);
        if (auto n = body.find("smallNext"); n != body.end() && n->is_number_integer()) state.smallNext = n->get<int>();
        if (auto n = body.find("unsafeNext"); n != body.end() && n->is_number_integer()) state.unsafeNext = n->get<int>();
        sendJson(res, {{"status", "success"}, {"asked", state.asked}});
    });
});

}  // namespace
}  // namespace kelvra::devbackend
