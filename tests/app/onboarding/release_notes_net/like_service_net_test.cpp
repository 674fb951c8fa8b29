// The likes of the application version: against the development backend, and against a loopback
// server whose replies are no success envelope.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_api_request_builder.h"
#include "app/onboarding/release_notes/klv_like_service.h"
#include "devbackend_fixture.h"
#include "loopback_server.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch.h"
#include "recorder.h"

namespace kelvra {
namespace {

// The count is kept as text, as the service hands it over. The queue has to be noted inside the
// completion, since it cannot be told afterwards.
struct CountReply {
    std::optional<std::string> count;
    std::optional<Error> error;
    bool onMainQueue = false;
};

// The map address and the API script share one base, so every request of the service goes to the
// server under test.
std::shared_ptr<KLVAPIRequestBuilder> builderFor(const std::string& base) {
    return std::make_shared<KLVAPIRequestBuilder>(KLVAPIInstanceConfig::configWithMapURL(base, base + "/apiV9.php"));
}

// The recorder is captured by reference and must outlive the requests still under way.
KLVLikeService::CountCompletion recordInto(testing::Recorder<CountReply>& replies) {
    return [&replies](const std::optional<std::string>& count, const std::optional<Error>& error) {
        replies.add({count, error, MainQueue::shared().isCurrent()});
    };
}

TEST(KLVLikeServiceNet, LikesCountUpForTheVersionOnTheDevelopmentBackend) {
    auto log = std::make_shared<KlgMemoryLog>();
    // The log is shared by the whole process: it is replaced before the service writes to it and
    // taken out again at the end.
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    testing::DevBackendProcess backend;
    auto api = KLVAPI::create();
    KLVLikeService service(builderFor(backend.baseURL()), api);
    EXPECT_EQ(service.likeVersionURL(), backend.baseURL() + "/apiV9.php?method=likeAppVersion");

    testing::Recorder<CountReply> replies;
    service.getVersionLikesCountWithCompletion(recordInto(replies));
    // The first count has to be in before the likes are sent, or they could reach the backend
    // ahead of it and the count would not be 0.
    ASSERT_TRUE(replies.waitForCount(1));
    service.increaseVersionLikesCount();
    service.increaseVersionLikesCount();
    // A like has no completion to wait for, so the queue is drained; the second count then
    // includes both likes: 0 + 2 = 2.
    api->apiQueue().waitUntilAllOperationsAreFinished();
    service.getVersionLikesCountWithCompletion(recordInto(replies));
    ASSERT_TRUE(replies.waitForCount(2));

    const auto values = replies.values();
    EXPECT_EQ(values[0].count, "0");
    EXPECT_EQ(values[1].count, "2");
    EXPECT_FALSE(values[1].error);
    EXPECT_FALSE(values[1].onMainQueue) << "completions arrive on the client's background queue";

    const KlgMemoryLog::Record liked{KlgLogLevel::info,
                                     "Successfully liked app version " + Bundle::main().shortVersion()};
    const auto records = log->records();
    // Other records may be in the log too; only those equal in level and text are counted, one for
    // each like.
    EXPECT_EQ(std::count(records.begin(), records.end(), liked), 2);
    KlvLog::setDefault(nullptr);
}

TEST(KLVLikeServiceNet, OnlyASuccessEnvelopeWithAResponseCallsTheCompletion) {
    testing::LoopbackServer server{4};
    std::string body;
    int status = 200;
    // The handler reads body and status anew for each request. The test changes body only when no
    // request is under way, since the server answers on a thread of its own.
    server.http().Get("/apiV9.php", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "application/json");
    });
    server.start();
    auto api = KLVAPI::create();
    KLVLikeService service(builderFor(server.url("")), api);

    testing::Recorder<CountReply> replies;
    // Four ways to miss: an error status that still carries a count, no response, a response that
    // is no object, and a top level that is no object.
    for (const char* reply : {R"({"status": "error", "response": {"cntLikes": "3"}})", R"({"status": "success"})",
                              R"({"status": "success", "response": [1]})", R"([1, 2])"}) {
        body = reply;
        service.getVersionLikesCountWithCompletion(recordInto(replies));
        // A completion that must not come cannot be waited for, so the request is run to its end
        // before the recorder is checked.
        api->apiQueue().waitUntilAllOperationsAreFinished();
        EXPECT_EQ(replies.size(), 0u) << reply;
    }

    // The number 12 arrives as the text "12". This reply also shows that the silence before it
    // came from the replies and not from a server out of reach.
    body = R"({"status": "success", "response": {"cntLikes": 12}})";
    service.getVersionLikesCountWithCompletion(recordInto(replies));
    ASSERT_TRUE(replies.waitForCount(1));
    EXPECT_EQ(replies.values()[0].count, "12");
}

}  // namespace
}  // namespace kelvra
