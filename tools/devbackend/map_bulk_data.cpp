// The world forecast pack: "mapBulkData" (form "request" = JSON {"timestamps": [...], "type",
// "parameter": "wind"}) answers a tar archive ("application/x-tar") with one wind frame per asked
// moment, "<seconds>.png" at the top level.
//
//   PUT /_devbackend/map-bulk {"smallNext": N, "unsafeNext": N, "unsizedNext": N}
//     smallNext: the next N archives are cut to 10,240 bytes (under the app's 51,200-byte floor)
//     unsizedNext: the next N archives are sent in chunks, without a "Content-Length"
//     unsafeNext: the next N archives also hold "../x.png", a symbolic link "7.png" -> "/etc/passwd",
//                 "run.sh" and "sub/8.png"
//   The reply lists the timestamps of every archive asked for so far: {"asked": [[...], ...]}.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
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

struct MapBulkState {
    explicit MapBulkState(Backend&) {}
    std::mutex mutex;
    int smallNext = 0;
    int unsafeNext = 0;
    int unsizedNext = 0;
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
        bool small = false, unsafe = false, unsized = false;
        std::vector<long long> times;
        for (const auto& t : request["timestamps"])
            if (t.is_number()) times.push_back(static_cast<long long>(t.get<double>()));
        {
            std::lock_guard lock(state.mutex);
            state.asked.push_back(times);
            if (state.smallNext > 0) small = (--state.smallNext, true);
            if (state.unsafeNext > 0) unsafe = (--state.unsafeNext, true);
            if (state.unsizedNext > 0) unsized = (--state.unsizedNext, true);
        }
        std::string tar;
        const double now = call.backend().now();
        for (long long t : times) {
            MapFrameRequest frame;
            frame.grid = *grid;
            frame.time = static_cast<double>(t);
            frame.generatedAt = std::floor(now / 21600) * 21600;
            appendTarMember(tar, std::to_string(t) + ".png", mapFrame(call.backend().weather(), frame));
        }
        if (unsafe) {
            appendTarMember(tar, "../x.png", "escaped");
            appendTarMember(tar, "7.png", "", "/etc/passwd");
            appendTarMember(tar, "run.sh", "#!/bin/sh\n");
            appendTarMember(tar, "sub/8.png", "nested");
        }
        tar.append(1024, '\0');
        if (small) tar.resize(10240, '\0');
        RpcReply reply = RpcReply::raw(std::move(tar), "application/x-tar");
        reply.chunked = unsized;
        return reply;
    });

    r.put(R"(/_devbackend/map-bulk)", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (!body.is_object()) return sendJson(res, failureEnvelope("Expected a JSON object"), 400);
        auto& state = b.state<MapBulkState>();
        std::lock_guard lock(state.mutex);
        if (auto n = body.find("smallNext"); n != body.end() && n->is_number_integer()) state.smallNext = n->get<int>();
        if (auto n = body.find("unsafeNext"); n != body.end() && n->is_number_integer()) state.unsafeNext = n->get<int>();
        if (auto n = body.find("unsizedNext"); n != body.end() && n->is_number_integer()) state.unsizedNext = n->get<int>();
        sendJson(res, {{"status", "success"}, {"asked", state.asked}});
    });
});

}  // namespace
}  // namespace kelvra::devbackend
