// The poll's backend calls against the development backend: spot 1 asks poll "7", spot 2's poll
// is answered already, spot 5 has none; a second answer of one user is refused.
#include "app/widgets/poll/klv_poll.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/data/klv_api.h"
#include "app/data/klv_api_request_builder.h"
#include "devbackend_fixture.h"
#include "platform/foundation/locale.h"
#include "recorder.h"

namespace kelvra {
namespace {

// Drives a KLVPollAPIService against the development backend and turns its callbacks into values a
// test can compare. load() and vote() each start one request, collect the outcome in a recorder
// and wait for it, so a test reads as a straight sequence. Votes are kept by the backend and not
// by the fixture, which is why a later load() can show an answer given by vote().
[[maybe_unused]] auto* const kPollApiServiceNetBackend = testing::programDevBackend();

class PollAPIServiceNetTest : public ::testing::Test {
protected:
    struct Answer {
        KLVPollPtr poll;
        std::optional<std::string> error;
    };
    // Either callback counts as the one awaited answer. A failure fills only the error and a found
    // poll only the poll, so both empty means the backend replied that the spot has none; a
    // timeout also gives that value, but marks the test failed first.
    Answer load(const std::string& spotID) {
        testing::Recorder<Answer> answers;
        service->loadPollForSpotID(
            spotID, [&](const KLVPollPtr& poll) { answers.add({poll, std::nullopt}); },
            [&](const Error& error) { answers.add({nullptr, error.description}); });
        EXPECT_TRUE(answers.waitForCount(1));
        return answers.values().empty() ? Answer{} : answers.values().front();
    }
    // The failure of one answer, or none when it was counted.
    std::optional<std::string> vote(const std::string& pollID, const std::string& option) {
        testing::Recorder<std::string> failures;
        service->voteInPollWithIdentifier(pollID, "1", option, [&](const Error& e) { failures.add(e.description); });
        // Only failures are recorded, so an accepted vote is seen as two seconds without one. The
        // result of the wait is therefore not checked.
        failures.waitForCount(1, 2.0);
        return failures.values().empty() ? std::nullopt : std::optional(failures.values().front());
    }

    std::shared_ptr<KLVPollAPIService> service =
        std::make_shared<KLVPollAPIService>(KLVAPI::create(), KLVAPIRequestBuilder::sharedInstance());
};

TEST_F(PollAPIServiceNetTest, FetchSendsSpotAndLanguageAndReadsThePoll) {
    Locale::installCurrent(Locale("en_GB"));
    const Answer answer = load("1");
    // Takes the override away before the first ASSERT can leave the test, so that later tests do
    // not run under en_GB.
    Locale::installCurrent(std::nullopt);
    // The backend lists the parameters of the getPoll requests it received; the last entry belongs
    // to the load() above.
    const auto params = testing::DevBackendEnvironment::backend().receivedParams("getPoll");
    ASSERT_FALSE(params.empty());
    EXPECT_EQ(params.back()["spotID"], "1");
    // Only the language part of en_GB is sent.
    EXPECT_EQ(params.back()["language"], "en");
    ASSERT_TRUE(answer.poll);
    EXPECT_EQ(answer.poll->pollID, "7");
    EXPECT_EQ(answer.poll->votesCount, 9);
    ASSERT_EQ(answer.poll->pollItems->size(), 2u);
    EXPECT_EQ((*answer.poll->pollItems)[0].percent, 0.5);
    EXPECT_FALSE(answer.poll->isVoted());
}

TEST_F(PollAPIServiceNetTest, AnsweredPollAndSpotWithoutPoll) {
    EXPECT_EQ(load("2").poll->votePollItemId, "31");
    const Answer none = load("5");
    EXPECT_FALSE(none.poll);
    EXPECT_FALSE(none.error);
}

TEST_F(PollAPIServiceNetTest, SecondAnswerIsRefused) {
    EXPECT_FALSE(vote("7", "21"));
    EXPECT_TRUE(vote("7", "21")) << "the backend refuses a second answer";
    // The refused second vote leaves the first choice in place.
    EXPECT_EQ(load("1").poll->votePollItemId, "21");
}

}  // namespace
}  // namespace kelvra
