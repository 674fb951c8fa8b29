#pragma once
// A scripted transport for the chat client: it records every request it is asked to send and
// answers by a responder, or leaves the reply to the test. Plus a recorder of the auth service's
// notices and a memory log over the log areas.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/chat/klv_chat_auth.h"
#include "app/chat/klv_chat_query.h"
#include "pump.h"
#include "recorder.h"
#include "temp_dir.h"

namespace kelvra::chattest {

inline constexpr const char* kBaseURL = "https://chat.test/api/v1";
inline constexpr const char* kSocketURL = "https://chat.test/broadcasting/auth";

struct SentRequest {
    net::URLRequest request;
    float priority = 0;
    Promise<KLVAPIReply> promise;

    std::string path() const { return request.url.substr(std::string(kBaseURL).size() + 1); }
    nlohmann::json body() const { return nlohmann::json::parse(net::stringFromData(request.httpBody), nullptr, false); }
    std::string bearer() const { return request.value("Authorization").value_or(""); }
};

inline KLVAPIReply replyOf(std::optional<nlohmann::json> object) { return KLVAPIReply{std::move(object), {}}; }

class FakeChatAPI final : public KLVChatAPIInterface {
public:
    // Answers at once when it gives a reply; otherwise the request waits for `answer`.
    using Responder = std::function<std::optional<KLVAPIReply>(const net::URLRequest&)>;

    Promise<KLVAPIReply> asyncSendRequest(const net::URLRequest& request, float priority) override {
        Promise<KLVAPIReply> promise;
        sent.add({request, priority, promise});
        if (responder)
            if (auto reply = responder(request)) promise.fulfill(*reply);
        return promise;
    }
    void answer(std::size_t index, std::optional<nlohmann::json> object) {
        sent.values().at(index).promise.fulfill(replyOf(std::move(object)));
    }
    std::vector<SentRequest> requestsTo(const std::string& suffix) const {
        std::vector<SentRequest> found;
        for (const auto& s : sent.values())
            if (s.request.url.ends_with(suffix) || s.request.url.find(suffix + "?") != std::string::npos) found.push_back(s);
        return found;
    }

    Responder responder;
    testing::Recorder<SentRequest> sent;
};

class NoticeRecorder final : public KLVAuthServiceDelegate {
public:
    void authServiceStartedLogin(KLVAuthService&) override { notices.push_back("startedLogin"); }
    void authServiceStartedUpdateToken(KLVAuthService&) override { notices.push_back("startedUpdate"); }
    void authServiceDidUpdateToken(KLVAuthService&) override { notices.push_back("didUpdate"); }
    void authServiceNeedRelogin(KLVAuthService&) override { notices.push_back("needRelogin"); }
    long count(const std::string& notice) const { return std::count(notices.begin(), notices.end(), notice); }
    std::vector<std::string> notices;
};

// A token store in a file of its own, the scripted transport and an auth service over both.
struct ChatAuthParts {
    testing::TempDir dir{"kelvra-chat"};
    SecretStore store{dir / "secrets.json"};
    std::shared_ptr<KLVAuthDBService> db = std::make_shared<KLVAuthDBService>(store);
    std::shared_ptr<FakeChatAPI> api = std::make_shared<FakeChatAPI>();
    std::shared_ptr<KLVAuthService> auth =
        KLVAuthService::create(std::make_shared<KLVAuthAPIService>(api, kBaseURL), db, kSocketURL);
};

// Puts one memory log behind all three log areas for the life of a test.
class ScopedMemoryLog {
public:
    ScopedMemoryLog() {
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
        KlvLog::setNetwork(std::make_shared<KlvLog>(log));
        KlvLog::setUi(std::make_shared<KlvLog>(log));
    }
    ~ScopedMemoryLog() {
        KlvLog::setDefault(nullptr);
        KlvLog::setNetwork(nullptr);
        KlvLog::setUi(nullptr);
    }
    // The records of every level that contain `text`.
    std::vector<KlgMemoryLog::Record> containing(const std::string& text) const {
        std::vector<KlgMemoryLog::Record> found;
        for (const auto& r : log->records())
            if (r.message.find(text) != std::string::npos) found.push_back(r);
        return found;
    }
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
};

// An executor that keeps every query for the test to settle (the blocks then run on the main
// queue: pump()).
class QueryRecorder final : public KLVChatQueryExecutorI {
public:
    void executeQuery(const KLVChatQueryRef& query) override { queries.push_back(query); }
    // The queries of one kind, in the order they were run.
    template <typename Q>
    std::vector<std::shared_ptr<Q>> of() const {
        std::vector<std::shared_ptr<Q>> found;
        for (const auto& q : queries)
            if (auto typed = std::dynamic_pointer_cast<Q>(q)) found.push_back(typed);
        return found;
    }
    // The queries of that kind not yet settled.
    template <typename Q>
    std::vector<std::shared_ptr<Q>> pending() const {
        auto all = of<Q>();
        std::erase_if(all, [](const auto& q) { return q->finished(); });
        return all;
    }
    // A query never answered holds what its blocks hold, the owner of this executor often among
    // them; a test ends by cancelling them so that nothing is left holding itself.
    void cancelPending() {
        for (const auto& q : queries) q->cancel();
    }
    std::vector<KLVChatQueryRef> queries;
};

}  // namespace kelvra::chattest
