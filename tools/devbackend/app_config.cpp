// The remote application configuration: "appConfigIOS" answers the feature switches and A/B
// variants of this installation in "response".
//
// For tests and people (never called by the application):
//   GET /_devbackend/app-config   {"response": what "appConfigIOS" answers, "failNext": N, "delayMs": N}
//   PUT /_devbackend/app-config   {"response": any JSON value} replaces the answer;
//                                 {"failNext": N} answers the next N calls with status 503 and
//                                 a body that is not JSON (a proxy's error page);
//                                 {"delayMs": N} answers every later call N ms late (0: at once).

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "devbackend/backend.h"

namespace kelvra::devbackend {

namespace {

// The configuration the backend hands out unless a test set another: the application's packaged
// default ("app_config.json" in $KELVRA_RESOURCES or the source tree's resources), as a real
// backend answers a new installation.
nlohmann::json defaultConfiguration() {
    std::filesystem::path resources = KELVRA_SOURCE_RESOURCES_DIR;
    if (const char* dir = std::getenv("KELVRA_RESOURCES"); dir && *dir) resources = dir;
    std::ifstream in(resources / "app_config.json", std::ios::binary);
    if (!in) return nlohmann::json::object();
    auto parsed = nlohmann::json::parse(in, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

class AppConfigState {
public:
    explicit AppConfigState(Backend&) : response_(defaultConfiguration()) {}

    nlohmann::json describe() const {
        std::lock_guard lock(mutex_);
        return {{"response", response_}, {"failNext", failNext_}, {"delayMs", delayMs_}};
    }
    void change(const nlohmann::json& body) {
        std::lock_guard lock(mutex_);
        if (body.contains("response")) response_ = body["response"];
        if (auto n = body.find("failNext"); n != body.end() && n->is_number_integer()) failNext_ = n->get<int>();
        if (auto n = body.find("delayMs"); n != body.end() && n->is_number_integer())
            delayMs_ = std::clamp(n->get<int>(), 0, 60000);
    }
    int delayMs() const {
        std::lock_guard lock(mutex_);
        return delayMs_;
    }
    // The answer of one call; none when this call is to fail.
    std::optional<nlohmann::json> take() {
        std::lock_guard lock(mutex_);
        if (failNext_ > 0) {
            --failNext_;
            return std::nullopt;
        }
        return response_;
    }

private:
    mutable std::mutex mutex_;
    nlohmann::json response_;
    int failNext_ = 0;
    int delayMs_ = 0;
};

const Family kAppConfig("app_config", [](Registry& r) {
    r.method("appConfigIOS", [](const RpcCall& call) {
        auto& state = call.backend().state<AppConfigState>();
        if (const int delay = state.delayMs(); delay > 0) call.backend().waitFor(std::chrono::milliseconds(delay));
        auto answer = state.take();
        if (!answer) return RpcReply::raw("<html><body>Service Unavailable</body></html>", "text/html", 503);
        return RpcReply::success(std::move(*answer));
    });
    r.get("/_devbackend/app-config", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        sendJson(res, b.state<AppConfigState>().describe());
    });
    r.put("/_devbackend/app-config", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (!body.is_object()) return sendJson(res, failureEnvelope("a JSON object is required"), 400);
        b.state<AppConfigState>().change(body);
        sendJson(res, {{"status", "success"}});
    });
});

}  // namespace

}  // namespace kelvra::devbackend
