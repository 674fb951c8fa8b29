// The account methods: e-mail sign-in and sign-up, the password reminder, the social-network
// log-in, another user's public data and favourites. Two fixture accounts exist from the start
// (password "secret" for both):
//
//   rider@kelvra.example    userID "1001", Ann Rider, sports [1, 2], favourites spots 3, 1, 999999
//   school@kelvra.example   userID "1002", a business ("Tarifa Kite School", SCHOOL and RENT),
//                           favourites spot 2
//
//   signIn / signUp       form "email", "password"      {"userData": {...}}; a refusal has no
//                                                       "response" and a top-level "errorType":
//                                                       "emailAndOrPasswordIsWrong" (sign-in),
//                                                       "emailAlreadyInUse" (sign-up)
//   remindPassword        "email"                       {} for an address with "@"
//   loginViaFacebook      form "facebookData" (JSON)    {"userData": {...}} for an object with "id"
//                                                       (the same profile names the same account;
//                                                       the caller's own account is linked when it
//                                                       is registered), else "facebookDataIsMalformed"
//   syncUserData          GET "userID" (no "userData")  {"userData": {...}} of that user, public
//                                                       fields only; an unknown user is refused.
//                         POST form "userData" (JSON)   the caller's account merges it and answers
//                                                       {"userData": {...}} (its record without
//                                                       it); a caller without an account gets
//                                                       the data as sent ({} without)
//   getUserFavorites      "requestUserID"               {"favorites": [{"itemID": ...}]}
//
// For tests: PUT /_devbackend/accounts/next {"response": any} makes the next account call (any
// method above but the password reminder and the POST of user data) answer that "response"
// instead (once); {"reset": true} makes every account call reset its connection until
// {"reset": false} (a client may retry a request on a reset, so once would not do);
// GET /_devbackend/accounts lists the accounts.

#include <map>
#include <mutex>
#include <optional>

#include "devbackend/backend.h"
#include "devbackend/faults.h"

namespace kelvra::devbackend {

namespace {

struct Account {
    std::string password;
    nlohmann::json user;  // the user object ("userID", "email", ...)
    nlohmann::json favorites = nlohmann::json::array();
};

class AccountState {
public:
    explicit AccountState(Backend&) {
        add("rider@kelvra.example", "secret",
            {{"userID", "1001"},
             {"firstName", "Ann"},
             {"lastName", "Rider"},
             {"chatDisplayName", "annr"},
             {"registered", true},
             {"fb", false},
             {"isBusiness", false},
             {"showMyFavorites", true},
             {"showMyReports", true},
             {"avatarURL", "/images/cards/7.png"},
             {"activities", {1, 2}}},
            {3, 1, 999999});
        add("school@kelvra.example", "secret",
            {{"userID", "1002"},
             {"firstName", "Tarifa"},
             {"lastName", "School"},
             {"registered", true},
             {"fb", false},
             {"isBusiness", true},
             {"showMyFavorites", true},
             {"showMyReports", false},
             {"activities", {1}},
             {"business_name", "Tarifa Kite School"},
             {"business_phone", "+34 600 000 000"},
             {"business_description", "Lessons and rental on the beach"},
             {"business_lat", 36.0143},
             {"business_lon", -5.6044},
             {"business_sport_kind", {1}},
             {"business_type", {"SCHOOL", "RENT"}},
             {"business_social_networks", {{"Facebook", "/pages/facebook/tarifakiteschool"}}}},
            {2});
    }

    std::mutex mutex;
    std::map<std::string, Account> byEmail;       // guarded by mutex
    std::map<std::string, std::string> facebook;  // profile id -> e-mail key; guarded by mutex
    std::optional<nlohmann::json> nextResponse;   // guarded by mutex
    bool resetting = false;                       // guarded by mutex
    int nextUserID = 2001;                        // guarded by mutex

    Account* byUserID(const std::string& userID) {
        for (auto& [email, account] : byEmail) {
            if (account.user.value("userID", "") == userID) return &account;
        }
        return nullptr;
    }

private:
    void add(const std::string& email, const std::string& password, nlohmann::json user, std::vector<int> spots) {
        user["email"] = email;
        Account account{password, std::move(user)};
        for (const int id : spots) account.favorites.push_back({{"itemID", id}});
        byEmail.emplace(email, std::move(account));
    }
};

RpcReply refusal(const std::string& description, const std::string& errorType) {
    auto reply = RpcReply::failure(description);
    reply.envelope["errorType"] = errorType;
    return reply;
}

// The user record with the addresses it keeps as paths ("/images/...") made into this backend's own.
RpcReply userReply(const RpcCall& call, nlohmann::json user) {
    const std::string origin = "http://" + call.request().get_header_value("Host");
    const auto own = [&origin](nlohmann::json& value) {
        if (value.is_string() && value.get<std::string>().starts_with("/")) value = origin + value.get<std::string>();
    };
    if (auto avatar = user.find("avatarURL"); avatar != user.end()) own(*avatar);
    if (auto networks = user.find("business_social_networks"); networks != user.end() && networks->is_object()) {
        for (auto& page : *networks) own(page);
    }
    return RpcReply::success({{"userData", std::move(user)}});
}

// The scripted answer of the next account call, when a test set one (caller holds the mutex).
std::optional<RpcReply> takeScripted(AccountState& state, const RpcCall& call) {
    if (state.resetting) {
        resetConnection(call.request());
        return RpcReply::failure("Connection reset");
    }
    if (state.nextResponse) {
        auto reply = RpcReply::success(*state.nextResponse);
        state.nextResponse.reset();
        return reply;
    }
    return std::nullopt;
}

const Family kAccountMethods("account_methods", [](Registry& r) {
    r.method("signIn", [](const RpcCall& call) {
        auto& state = call.backend().state<AccountState>();
        std::lock_guard lock(state.mutex);
        if (auto scripted = takeScripted(state, call)) return *scripted;
        const auto it = state.byEmail.find(call.param("email"));
        if (it == state.byEmail.end() || it->second.password != call.param("password")) {
            return refusal("Wrong e-mail or password", "emailAndOrPasswordIsWrong");
        }
        return userReply(call, it->second.user);
    });
    r.method("signUp", [](const RpcCall& call) {
        auto& state = call.backend().state<AccountState>();
        std::lock_guard lock(state.mutex);
        if (auto scripted = takeScripted(state, call)) return *scripted;
        const auto email = call.param("email");
        if (email.find('@') == std::string::npos || call.param("password").empty()) {
            return refusal("No e-mail or password", "wrongData");
        }
        if (state.byEmail.count(email)) return refusal("E-mail already in use", "emailAlreadyInUse");
        nlohmann::json user = {{"userID", std::to_string(state.nextUserID++)}, {"email", email},
                               {"registered", true},  {"fb", false},
                               {"isBusiness", false}, {"activities", nlohmann::json::array()}};
        state.byEmail.emplace(email, Account{call.param("password"), user});
        return userReply(call, user);
    });
    r.method("remindPassword", [](const RpcCall& call) {
        if (call.param("email").find('@') == std::string::npos) return refusal("Invalid e-mail", "wrongEmail");
        return RpcReply::success(nlohmann::json::object());
    });
    r.method("loginViaFacebook", [](const RpcCall& call) {
        auto& state = call.backend().state<AccountState>();
        std::lock_guard lock(state.mutex);
        if (auto scripted = takeScripted(state, call)) return *scripted;
        const auto data = nlohmann::json::parse(call.param("facebookData"), nullptr, false);
        if (!data.is_object() || !data.contains("id")) return refusal("Malformed social data", "facebookDataIsMalformed");
        const std::string profile = data["id"].is_string() ? data["id"].get<std::string>() : data["id"].dump();
        if (const auto known = state.facebook.find(profile); known != state.facebook.end()) {
            return userReply(call, state.byEmail.at(known->second).user);
        }
        // A registered caller links the profile to its own account.
        if (auto* own = state.byUserID(call.userID()); own && own->user.value("registered", false)) {
            own->user["fb"] = true;
            state.facebook[profile] = own->user.value("email", "");
            return userReply(call, own->user);
        }
        const std::string key = "facebook:" + profile;
        nlohmann::json user = {{"userID", std::to_string(state.nextUserID++)},
                               {"email", data.value("email", "")},
                               {"firstName", data.value("first_name", "")},
                               {"lastName", data.value("last_name", "")},
                               {"registered", true},
                               {"fb", true},
                               {"isBusiness", false},
                               {"activities", nlohmann::json::array()}};
        state.byEmail.emplace(key, Account{"", user});
        state.facebook[profile] = key;
        return userReply(call, user);
    });
    r.method("syncUserData", [](const RpcCall& call) {
        if (call.request().method == "POST" || call.has("userData")) {
            const auto data = nlohmann::json::parse(call.param("userData"), nullptr, false);
            const auto sent = data.is_discarded() || !call.has("userData") ? nlohmann::json::object() : data;
            auto& state = call.backend().state<AccountState>();
            std::lock_guard lock(state.mutex);
            auto* account = state.byUserID(call.userID());
            // A device without an account gets its data back as sent.
            if (!account) return RpcReply::success(sent);
            // An account merges what was sent (never its identity or address) and answers its record.
            if (sent.is_object()) {
                for (const auto& [key, value] : sent.items()) {
                    if (key != "userID" && key != "email") account->user[key] = value;
                }
            }
            return userReply(call, account->user);
        }
        auto& state = call.backend().state<AccountState>();
        std::lock_guard lock(state.mutex);
        if (auto scripted = takeScripted(state, call)) return *scripted;
        const auto* account = state.byUserID(call.userID());
        if (!account) return refusal("No such user", "userNotFound");
        auto user = account->user;
        user.erase("email");  // not public
        return userReply(call, user);
    });
    r.method("getUserFavorites", [](const RpcCall& call) {
        auto& state = call.backend().state<AccountState>();
        std::lock_guard lock(state.mutex);
        if (auto scripted = takeScripted(state, call)) return *scripted;
        const auto* account = state.byUserID(call.param("requestUserID"));
        return RpcReply::success({{"favorites", account ? account->favorites : nlohmann::json::array()}});
    });
    r.put("/_devbackend/accounts/next", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (!body.is_object()) return sendJson(res, failureEnvelope("No object"), 400);
        auto& state = b.state<AccountState>();
        std::lock_guard lock(state.mutex);
        if (body.contains("response")) state.nextResponse = body["response"];
        if (body.contains("reset")) state.resetting = body.value("reset", false);
        sendJson(res, {{"status", "success"}});
    });
    r.get("/_devbackend/accounts", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        auto& state = b.state<AccountState>();
        std::lock_guard lock(state.mutex);
        nlohmann::json users = nlohmann::json::array();
        for (const auto& [email, account] : state.byEmail) users.push_back(account.user);
        sendJson(res, {{"accounts", users}});
    });
});

}  // namespace

}  // namespace kelvra::devbackend
