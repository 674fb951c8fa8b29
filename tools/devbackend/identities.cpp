// Backend user identities (analytics user properties), kept per user in memory.
//
//   analyticsSetUserIdentity       "identityName", "identityValue"   {}   sets the value
//   analyticsSetUserIdentityOnce   "identityName", "identityValue"   {}   keeps the first value
//   analyticsSetUserIdentityAdd    "identityName", "identityValue"   {}   adds to the number held
//                                  (an absent identity counts as 0); a value that is not a number
//                                  answers an error envelope
//   analyticsSetArrayUserIdentities  POST, JSON body {name: value}   {}   sets each (a text as it
//                                  stands, anything else as its JSON text); a body that is not a
//                                  JSON object answers an error envelope
// The user is the query's "userID" (empty text when none was sent); a call without
// "identityName" answers an error envelope.
//
// For tests: GET /_devbackend/identities  {"users": {userID: {name: value}}, "calls": [{"userID",
// "method", "name", "value"}]}, every call that changed or kept a value, in arrival order;
// DELETE clears both.

#include <charconv>
#include <cmath>
#include <mutex>

#include "devbackend/backend.h"

namespace kelvra::devbackend {

namespace {

std::string numberText(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::optional<double> parseNumber(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

class IdentityState {
public:
    explicit IdentityState(Backend&) {}

    enum class Kind { set, once, add };

    // False when an addition meets a value that is not a number.
    bool apply(const std::string& method, Kind kind, const std::string& userID, const std::string& name,
               const std::string& value) {
        std::lock_guard lock(mutex_);
        auto& user = users_[userID];
        if (!user.is_object()) user = nlohmann::json::object();
        switch (kind) {
            case Kind::set: user[name] = value; break;
            case Kind::once:
                if (!user.contains(name)) user[name] = value;
                break;
            case Kind::add: {
                const auto added = parseNumber(value);
                const auto held = user.contains(name) ? parseNumber(user[name].get<std::string>()) : 0.0;
                if (!added || !held) return false;
                user[name] = numberText(*held + *added);
                break;
            }
        }
        calls_.push_back({{"userID", userID}, {"method", method}, {"name", name}, {"value", value}});
        return true;
    }
    nlohmann::json snapshot() const {
        std::lock_guard lock(mutex_);
        return {{"users", users_}, {"calls", calls_}};
    }
    void clear() {
        std::lock_guard lock(mutex_);
        users_ = nlohmann::json::object();
        calls_ = nlohmann::json::array();
    }

private:
    mutable std::mutex mutex_;
    nlohmann::json users_ = nlohmann::json::object();
    nlohmann::json calls_ = nlohmann::json::array();
};

RpcHandler single(const char* method, IdentityState::Kind kind) {
    return [method, kind](const RpcCall& call) {
        if (!call.has("identityName")) return RpcReply::failure("No identity name");
        if (!call.backend().state<IdentityState>().apply(method, kind, call.userID(), call.param("identityName"),
                                                         call.param("identityValue"))) {
            return RpcReply::failure("Not a number");
        }
        return RpcReply::success(nlohmann::json::object());
    };
}

const Family kIdentities("identities", [](Registry& r) {
    using Kind = IdentityState::Kind;
    r.method("analyticsSetUserIdentity", single("analyticsSetUserIdentity", Kind::set));
    r.method("analyticsSetUserIdentityOnce", single("analyticsSetUserIdentityOnce", Kind::once));
    r.method("analyticsSetUserIdentityAdd", single("analyticsSetUserIdentityAdd", Kind::add));
    r.method("analyticsSetArrayUserIdentities", [](const RpcCall& call) {
        const auto body = nlohmann::json::parse(call.request().body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) return RpcReply::failure("No identities");
        auto& state = call.backend().state<IdentityState>();
        for (const auto& [name, value] : body.items()) {
            state.apply("analyticsSetArrayUserIdentities", Kind::set, call.userID(), name,
                        value.is_string() ? value.get<std::string>() : value.dump());
        }
        return RpcReply::success(nlohmann::json::object());
    });
    r.get("/_devbackend/identities", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        sendJson(res, b.state<IdentityState>().snapshot());
    });
    r.del("/_devbackend/identities", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        b.state<IdentityState>().clear();
        sendJson(res, nlohmann::json::object());
    });
});

}  // namespace

}  // namespace kelvra::devbackend
