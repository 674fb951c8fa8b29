// Reading a poll from the getPoll reply, the recount after a vote, and the two requests.
#include "app/widgets/poll/klv_poll.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/data/klv_api_request_builder.h"

namespace kelvra {
namespace {

// Malformed text makes the JSON library throw, so replies given here must be valid JSON. A reply
// without a usable poll gives a null pointer, which callers check before reading.
KLVPollPtr parse(const char* reply) { return KLVPollParser().pollFromBackendObject(nlohmann::json::parse(reply)); }

TEST(PollParserTest, ReadsEveryField) {
    const auto poll = parse(R"({"poll": {"action_button": "Vote", "fields": {
        "id": 7, "title": "Q?", "results_title": "R", "help_url": "http://127.0.0.1:9/help",
        "help_button": "More", "vote": null, "votes_count": "12",
        "options": [{"id": "21", "title": "A"}, "junk", {"id": 22, "title": "B"}],
        "results": [{"id": "21", "percent": 0.25}, {"id": "99", "percent": 0.5}, {"id": 22, "percent": 0.9},
                    {"id": "21", "percent": "0.3"}]}}})");
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->voteActionTitle, "Vote");
    // The reply holds the number 7; numeric identifiers are kept as text.
    EXPECT_EQ(poll->pollID, "7");
    EXPECT_EQ(poll->pollTitle, "Q?");
    EXPECT_EQ(poll->pollResultsTitle, "R");
    EXPECT_EQ(poll->helpUrl, "http://127.0.0.1:9/help");
    EXPECT_EQ(poll->helpActionTitle, "More");
    EXPECT_EQ(poll->votePollItemId, "") << "null reads as the empty text";
    EXPECT_FALSE(poll->isVoted());
    // The count arrives as the text "12" and is still read as a number.
    EXPECT_EQ(poll->votesCount, 12);
    ASSERT_TRUE(poll->pollItems);
    ASSERT_EQ(poll->pollItems->size(), 2u) << "elements that are no objects are skipped";
    // The junk text between the two options is dropped, so the option with the numeric id 22 moves
    // up to index 1 and its id becomes text.
    EXPECT_EQ((*poll->pollItems)[1].identifier, "22");
    // Option 21 first gets 0.25 and then the text "0.3" from the last result. The result for 99
    // fits no option and has no effect.
    EXPECT_EQ((*poll->pollItems)[0].percent, 0.3) << "a later result overwrites";
    // The two lists differ here: an option's numeric id is converted to text, a result's is not,
    // so 22 gets no share.
    EXPECT_FALSE((*poll->pollItems)[1].percent) << "a result whose id is no text matches nothing";
}

TEST(PollParserTest, ShapesOfTheReply) {
    // poll tells whether the parser returns an object at all, hasItems whether its item list is
    // set, even if empty.
    struct Case {
        const char* reply;
        bool poll;
        bool hasItems;
        std::optional<double> votesCount;
    };
    // An object under "poll" is enough for a result. Without "fields" the item list stays unset;
    // with "fields" but no options it is set and empty. A null count stays missing instead of
    // turning into 0.
    const Case cases[] = {
        {R"([])", false, false, std::nullopt},
        {R"({})", false, false, std::nullopt},
        {R"({"poll": "x"})", false, false, std::nullopt},
        {R"({"poll": {"action_button": "Vote"}})", true, false, std::nullopt},
        {R"({"poll": {"fields": {"votes_count": null}}})", true, true, std::nullopt},
        {R"({"poll": {"fields": {"votes_count": 12}}})", true, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const auto poll = parse(c.reply);
        ASSERT_EQ(static_cast<bool>(poll), c.poll);
        if (!poll) continue;
        EXPECT_EQ(poll->pollItems.has_value(), c.hasItems);
        if (poll->pollItems) { EXPECT_TRUE(poll->pollItems->empty()); }
        EXPECT_EQ(poll->votesCount, c.votesCount);
    }
}

// Both options start at one half, so any difference after a vote comes from the recount.
KLVPoll twoOptions(std::optional<double> votes) {
    KLVPoll poll;
    poll.votesCount = votes;
    poll.pollItems = std::vector<KLVPollItem>{{"a", "A", 0.5, false}, {"b", "B", 0.5, false}};
    return poll;
}

TEST(PollRecountTest, VoteRecountsTheShares) {
    KLVPoll poll = twoOptions(9);
    poll.voteAndRecalculateWithVotePollItemId("a");
    EXPECT_EQ(poll.votePollItemId, "a");
    // Nine votes at 0.5 are 4.5 each. The new vote makes it 5.5 of 10 for a, and b keeps 4.5 of
    // 10.
    EXPECT_DOUBLE_EQ(*(*poll.pollItems)[0].percent, 0.55);
    EXPECT_DOUBLE_EQ(*(*poll.pollItems)[1].percent, 0.45);
    EXPECT_EQ(poll.votesCount, 9) << "the count stays";


    // A missing count works as zero earlier votes: the old shares weigh nothing and the new vote
    // is 1 of 1.
    KLVPoll fresh = twoOptions(std::nullopt);
    fresh.voteAndRecalculateWithVotePollItemId("b");
    EXPECT_EQ((*fresh.pollItems)[0].percent, 0.0);
    EXPECT_EQ((*fresh.pollItems)[1].percent, 1.0);
}

TEST(PollRecountTest, EmptyIdentifierChangesNothing) {
    for (const std::optional<std::string>& id : {std::optional<std::string>(), std::optional<std::string>("")}) {
        KLVPoll poll = twoOptions(9);
        poll.voteAndRecalculateWithVotePollItemId(id);
        // The field has to stay unset, not become an empty text.
        EXPECT_FALSE(poll.votePollItemId);
        EXPECT_EQ((*poll.pollItems)[0].percent, 0.5);
    }
}

class PollRequestsTest : public ::testing::Test {
protected:
    // The map and service addresses differ, so the expected URLs also show which one the poll
    // requests use. The tests only inspect the built requests.
    KLVAPIRequestBuilder builder{KLVAPIInstanceConfig::configWithMapURL("http://127.0.0.1:9/map", "http://127.0.0.1:9/api")};
};

TEST_F(PollRequestsTest, FetchEncodesItsValues) {
    const auto request = KLVPollRequests::loadPollForSpotID(builder, "42", "en", "u 1");
    // The space in the user id has to become %20 in the query.
    EXPECT_EQ(request.url, "http://127.0.0.1:9/api?method=getPoll&spotID=42&language=en&userID=u%201");
    EXPECT_EQ(request.httpMethod, "GET");
    // An ampersand inside a value has to be encoded, or the rest of the spot id would read as a
    // second method parameter.
    const auto hostile = KLVPollRequests::loadPollForSpotID(builder, "1&method=sendPoll", "en", "u");
    EXPECT_EQ(hostile.url.find("&method=sendPoll"), std::string::npos);
}

TEST_F(PollRequestsTest, AnswerBodyIsCompactWithEmptyTextForMissingValues) {
    const auto request = KLVPollRequests::voteInPollWithIdentifier(builder, "7", "42", "21", "u1");
    // User and spot travel in the query, while the poll and the chosen option go into the body.
    EXPECT_EQ(request.url, "http://127.0.0.1:9/api?method=sendPoll&userID=u1&spotID=42");
    EXPECT_EQ(request.httpMethod, "POST");
    EXPECT_EQ(std::string(request.httpBody.begin(), request.httpBody.end()), R"({"questions":[{"id":"7","option":"21"}]})");
    EXPECT_TRUE(request.headers.empty());

    // A missing option keeps its key and carries an empty text, so the body has the same shape
    // either way.
    const auto missing = KLVPollRequests::voteInPollWithIdentifier(builder, "7", "42", std::nullopt, "u1");
    EXPECT_EQ(std::string(missing.httpBody.begin(), missing.httpBody.end()), R"({"questions":[{"id":"7","option":""}]})");
}

}  // namespace
}  // namespace kelvra
