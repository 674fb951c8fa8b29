#pragma once
// The spot poll: one question with a few answer options that the users of a spot answer once.
// This file holds the poll record, its reading from the backend's getPoll reply, the local recount
// after the user's vote, the two backend requests and the services that send them.
//
// KLVPoll and KLVPollItem are not safe for use from two threads at once; the poll widget owns and
// changes them. The services keep no changing state; their blocks run on the backend client's
// completion thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/error.h"
#include "platform/net/url_request.h"

namespace kelvra {

class KLVAPI;
class KLVAPIRequestBuilder;

class KLVPollItem {
public:
    std::optional<std::string> identifier;
    std::optional<std::string> title;
    // The option's share of the votes as a fraction of 1; none when the reply gave no result.
    std::optional<double> percent;
    // Never set: the widget keeps the selection on the poll.
    bool selected = false;
};

class KLVPoll {
public:
    std::optional<std::string> pollID;
    std::optional<std::string> pollTitle;
    std::optional<std::string> pollResultsTitle;
    std::optional<std::string> voteActionTitle;
    std::optional<std::string> helpActionTitle;
    // None when the reply had no "fields" object.
    std::optional<std::vector<KLVPollItem>> pollItems;
    // Tapped but not yet sent (local only).
    std::optional<std::string> selectedPollItemIdentifier;
    // Non-empty: the user has voted.
    std::optional<std::string> votePollItemId;
    // Total number of votes before the user's vote.
    std::optional<double> votesCount;
    std::optional<std::string> helpUrl;

    bool isVoted() const { return votePollItemId && !votePollItemId->empty(); }

    // Records the vote and recounts every share as (p × n + v) / (n + 1), v being 1 for the voted
    // option; p × n and n + 1 in single precision, the rest in double. A missing share or count
    // counts as 0; `votesCount` stays. An empty or missing identifier changes nothing.
    void voteAndRecalculateWithVotePollItemId(const std::optional<std::string>& identifier);
};

using KLVPollPtr = std::shared_ptr<KLVPoll>;

class KLVPollParser {
public:
    // The decoded "response" of a getPoll reply; none when it or its "poll" is not an object.
    KLVPollPtr pollFromBackendObject(const nlohmann::json& object) const;
};

// The two requests of the poll, to the RPC endpoint of the builder's instance. Every value is
// percent-encoded once (ordinary ids stay as they are).
struct KLVPollRequests {
    // GET "?method=getPoll&spotID=%@&language=%@&userID=%@".
    static net::URLRequest loadPollForSpotID(const KLVAPIRequestBuilder& builder, const std::string& spotID,
                                             const std::string& language, const std::string& userID);
    // POST "?method=sendPoll&userID=%@&spotID=%@" with {"questions":[{"id":poll,"option":option}]},
    // compact, a missing value as the empty text; no content type of its own.
    static net::URLRequest voteInPollWithIdentifier(const KLVAPIRequestBuilder& builder,
                                                    const std::optional<std::string>& pollID,
                                                    const std::string& spotID,
                                                    const std::optional<std::string>& optionID,
                                                    const std::string& userID);
    // The current locale's language code and the session's user id (empty without one).
    static std::string currentLanguage();
    static std::string currentUserID();
};

using KLVPollSuccessBlock = std::function<void(const KLVPollPtr& poll)>;
using KLVPollErrorBlock = std::function<void(const Error& error)>;
// Called once an answer failed: the call itself failed, or the backend's status was not
// "success". Not called after a counted answer.
using KLVPollVoteFailureBlock = std::function<void(const Error& error)>;

class KLVPollAPIServiceInterface {
public:
    virtual ~KLVPollAPIServiceInterface() = default;
    virtual void loadPollForSpotID(const std::string& spotID, KLVPollSuccessBlock success,
                                   KLVPollErrorBlock failure) = 0;
    virtual void voteInPollWithIdentifier(const std::optional<std::string>& pollID, const std::string& spotID,
                                          const std::optional<std::string>& optionID,
                                          KLVPollVoteFailureBlock failure = {}) = 0;
};

class KLVPollServiceInterface : public KLVPollAPIServiceInterface {};

class KLVPollAPIService final : public KLVPollAPIServiceInterface {
public:
    // Null arguments: the shared backend client and request builder.
    explicit KLVPollAPIService(std::shared_ptr<KLVAPI> api = nullptr,
                               std::shared_ptr<KLVAPIRequestBuilder> apiRequestBuilder = nullptr);

    // Through the envelope check; the parser's result (possibly none) to `success`.
    void loadPollForSpotID(const std::string& spotID, KLVPollSuccessBlock success, KLVPollErrorBlock failure) override;
    // Through the envelope check too: a rejected answer is logged as "Can't send answer for poll
    // %@" like a failed call, and `failure` is told.
    void voteInPollWithIdentifier(const std::optional<std::string>& pollID, const std::string& spotID,
                                  const std::optional<std::string>& optionID,
                                  KLVPollVoteFailureBlock failure = {}) override;

    const std::shared_ptr<KLVAPI>& api() const { return api_; }
    const std::shared_ptr<KLVAPIRequestBuilder>& apiRequestBuilder() const { return apiRequestBuilder_; }

private:
    std::shared_ptr<KLVAPI> api_;
    std::shared_ptr<KLVAPIRequestBuilder> apiRequestBuilder_;
    KLVPollParser parser_;
};

// Forwards to its API service, calling each block only when the caller gave one.
class KLVPollService final : public KLVPollServiceInterface {
public:
    explicit KLVPollService(std::shared_ptr<KLVPollAPIServiceInterface> pollAPIService = nullptr);

    void loadPollForSpotID(const std::string& spotID, KLVPollSuccessBlock success, KLVPollErrorBlock failure) override;
    void voteInPollWithIdentifier(const std::optional<std::string>& pollID, const std::string& spotID,
                                  const std::optional<std::string>& optionID,
                                  KLVPollVoteFailureBlock failure = {}) override;

    const std::shared_ptr<KLVPollAPIServiceInterface>& pollAPIService() const { return pollAPIService_; }

private:
    std::shared_ptr<KLVPollAPIServiceInterface> pollAPIService_;
};

}  // namespace kelvra
