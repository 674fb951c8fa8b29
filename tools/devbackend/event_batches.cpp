// Backend event batches.
//
//   analyticsLogEvents    POST, JSON body {"events": [...]}   {} ; a body that is not JSON or has
//                                                             no "events" list answers an error
//
// For tests: GET /_devbackend/event-batches  {"batches": [{"userID", "body"}]}, every accepted
// batch in arrival order; DELETE clears them. PUT /_devbackend/event-batches {"failNext": N}: the
// next N batches answer an error envelope (and are not recorded).

#include <mutex>

#include "devbackend/backend.h"

namespace kelvra::devbackend {

namespace {

class EventBatchState {
public:
    explicit EventBatchState(Backend&) {}

    // Whether the batch is accepted (false while failures are asked for).
    bool record(const std::string& userID, nlohmann::json body) {
        std::lock_guard lock(mutex_);
        if (failNext_ > 0) {
            --failNext_;
            return false;
        }
        batches_.push_back({{"userID", userID}, {"body", std::move(body)}});
        return true;
    }
    nlohmann::json batches() const {
        std::lock_guard lock(mutex_);
        return {{"batches", batches_}};
    }
    void clear() {
        std::lock_guard lock(mutex_);
        batches_ = nlohmann::json::array();
    }
    void setFailNext(int count) {
        std::lock_guard lock(mutex_);
        failNext_ = count;
    }

private:
    mutable std::mutex mutex_;
    nlohmann::json batches_ = nlohmann::json::array();
    int failNext_ = 0;
};

const Family kEventBatches("event-batches", [](Registry& r) {
    r.method("analyticsLogEvents", [](const RpcCall& call) {
        auto body = nlohmann::json::parse(call.request().body, nullptr, false);
        if (body.is_discarded() || !body.is_object() || !body.contains("events") || !body["events"].is_array()) {
            return RpcReply::failure("No events");
        }
        if (!call.backend().state<EventBatchState>().record(call.userID(), std::move(body))) {
            return RpcReply::failure("Events not stored");
        }
        return RpcReply::success(nlohmann::json::object());
    });
    r.get("/_devbackend/event-batches", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        sendJson(res, b.state<EventBatchState>().batches());
    });
    r.del("/_devbackend/event-batches", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        b.state<EventBatchState>().clear();
        sendJson(res, nlohmann::json::object());
    });
    r.put("/_devbackend/event-batches", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (body.is_object() && body.contains("failNext") && body["failNext"].is_number_integer()) {
            b.state<EventBatchState>().setFailNext(body["failNext"].get<int>());
        }
        sendJson(res, nlohmann::json::object());
    });
});

}  // namespace

}  // namespace kelvra::devbackend
