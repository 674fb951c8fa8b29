// The spot polls:
//
//   getPoll   GET  "spotID", "language", "userID"      {"poll": {"action_button", "fields": {...}}}
//   sendPoll  POST "userID", "spotID"; JSON body {"questions": [{"id", "option"}]}   {"status": "success"}
//
// Fixture polls: spot 1 asks poll "7" (options "21" and "22", 9 votes split 0.5 and 0.5, a help
// page on this server), spot 2 poll "8" which every user has already answered ("vote" "31"), spot
// 3 (the brand spot) poll "9" without a help page. Other spots answer a reply without "poll".
// Answers live in memory while the server runs, one per user and poll: a second answer of one
// user, an unknown poll or option, or a body that is not the expected JSON answers a failure
// envelope. A user's answer shows in the next getPoll as "vote" with the shares recounted.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devbackend/backend.h"
#include "devbackend/registry.h"

namespace kelvra::devbackend {
namespace {

struct FixturePollOption {
    std::string id;
    std::string title;
    double share;
};

struct FixturePoll {
    int spotID;
    std::string id;
    std::string title;
    std::vector<FixturePollOption> options;
    int votes;
    bool helpPage;
    std::string votedByEveryone;  // non-empty: every user has answered this option
};

const std::vector<FixturePoll>& fixturePolls() {
    static const std::vector<FixturePoll> polls = {
        {1, "7", "Which wind works best here?", {{"21", "Side-shore", 0.5}, {"22", "Cross-onshore", 0.5}}, 9, true, ""},
        {2, "8", "Would you come back?", {{"31", "Yes, every season", 0.75}, {"32", "Maybe", 0.25}}, 20, false, "31"},
        {3, "9", "How did the shop help you?", {{"41", "Gear rental", 0.4}, {"42", "Lessons", 0.35},
                                               {"43", "Repairs", 0.25}}, 12, false, ""},
    };
    return polls;
}

const FixturePoll* pollForSpot(long long spotID) {
    for (const auto& poll : fixturePolls())
        if (poll.spotID == spotID) return &poll;
    return nullptr;
}

const FixturePoll* pollWithID(const std::string& id) {
    for (const auto& poll : fixturePolls())
        if (poll.id == id) return &poll;
    return nullptr;
}

// Answers sent while the server runs: (user, poll) -> option.
class PollAnswers {
public:
    bool add(const std::string& user, const std::string& poll, const std::string& option) {
        std::lock_guard lock(mutex_);
        return answers_.emplace(std::make_pair(user, poll), option).second;
    }
    std::optional<std::string> answer(const std::string& user, const std::string& poll) const {
        std::lock_guard lock(mutex_);
        const auto it = answers_.find({user, poll});
        if (it == answers_.end()) return std::nullopt;
        return it->second;
    }
    // Answers per option of one poll, from every user.
    std::map<std::string, int> counts(const std::string& poll) const {
        std::lock_guard lock(mutex_);
        std::map<std::string, int> counts;
        for (const auto& [key, option] : answers_)
            if (key.second == poll) ++counts[option];
        return counts;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> answers_;
};

PollAnswers& pollAnswers() {
    static PollAnswers answers;
    return answers;
}

nlohmann::json pollJson(const FixturePoll& poll, const std::string& user, const std::string& host) {
    const auto counts = pollAnswers().counts(poll.id);
    int extra = 0;
    for (const auto& [option, count] : counts) extra += count;
    const double total = poll.votes + extra;
    nlohmann::json options = nlohmann::json::array();
    nlohmann::json results = nlohmann::json::array();
    for (const auto& option : poll.options) {
        options.push_back({{"id", option.id}, {"title", option.title}});
        const auto it = counts.find(option.id);
        const double votes = option.share * poll.votes + (it == counts.end() ? 0 : it->second);
        results.push_back({{"id", option.id}, {"percent", total > 0 ? votes / total : 0.0}});
    }
    std::string vote = poll.votedByEveryone;
    if (auto answer = pollAnswers().answer(user, poll.id)) vote = *answer;
    nlohmann::json fields = {{"id", poll.id},
                             {"title", poll.title},
                             {"results_title", "Results"},
                             {"vote", vote},
                             {"votes_count", std::to_string(static_cast<int>(total))},
                             {"options", options},
                             {"results", results}};
    if (poll.helpPage) {
        fields["help_url"] = "http://" + host + "/pages/polls/" + poll.id;
        fields["help_button"] = "Learn more";
    }
    return {{"poll", {{"action_button", "Vote"}, {"fields", fields}}}};
}

const Family kSpotPolls("spot_polls", [](Registry& r) {
    r.method("getPoll", [](const RpcCall& call) {
        const FixturePoll* poll = pollForSpot(call.integer("spotID").value_or(0));
        if (!poll) return RpcReply::success(nlohmann::json::object());
        return RpcReply::success(pollJson(*poll, call.userID(), call.request().get_header_value("Host")));
    });
    r.method("sendPoll", [](const RpcCall& call) {
        const nlohmann::json body = nlohmann::json::parse(call.request().body, nullptr, false);
        const nlohmann::json* questions = body.is_object() && body.contains("questions") ? &body["questions"] : nullptr;
        if (!questions || !questions->is_array() || questions->size() != 1 || !(*questions)[0].is_object())
            return RpcReply::failure("Bad answer");
        const nlohmann::json& question = (*questions)[0];
        const auto text = [&question](const char* key) {
            const auto it = question.find(key);
            return it != question.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        const std::string pollID = text("id");
        const std::string option = text("option");
        const FixturePoll* poll = pollWithID(pollID);
        if (!poll) return RpcReply::failure("Poll not found");
        bool known = false;
        for (const auto& o : poll->options) known = known || o.id == option;
        if (!known) return RpcReply::failure("Option not found");
        if (!poll->votedByEveryone.empty() || !pollAnswers().add(call.userID(), pollID, option))
            return RpcReply::failure("Already voted");
        return RpcReply::successWithoutResponse();
    });
});

}  // namespace
}  // namespace kelvra::devbackend
