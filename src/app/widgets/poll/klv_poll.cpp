/*
 * Reads a poll from a getPoll reply, recounts its shares after a vote and sends the load and vote
 * calls. A call passes from KLVPollService to KLVPollAPIService, which has KLVPollRequests build
 * the URL request and hands it to the backend client; a load reply comes back through the parser
 * to the caller's block. The recount is purely local, works on the record alone and does not wait
 * for the backend.
 */
#include "app/widgets/poll/klv_poll.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_request_builder.h"
#include "app/data/klv_api_request_format.h"
#include "app/data/klv_web_request.h"
#include "platform/foundation/locale.h"

namespace kelvra {

namespace {

// Text as the safe conversion reads it; none for a missing key.
std::optional<std::string> pollText(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = klvValueForKey(object, key);
    if (!value) return std::nullopt;
    return stringValueSafe(*value);
}

// None both for a missing key and for a value the safe conversion does not turn into a number; the
// is_number test keeps get<double> from throwing on such a value.
std::optional<double> pollNumber(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = klvValueForKey(object, key);
    if (!value) return std::nullopt;
    const nlohmann::json number = numberValueSafe(*value);
    if (!number.is_number()) return std::nullopt;
    return number.get<double>();
}

}  // namespace

// --- Poll ----------------------------------------------------------------------------------------

void KLVPoll::voteAndRecalculateWithVotePollItemId(const std::optional<std::string>& identifier) {
    if (!identifier || identifier->empty()) return;
    // Recorded before the check for options, so a poll without any still counts as voted.
    votePollItemId = identifier;
    if (!pollItems) return;
    const float n = static_cast<float>(votesCount.value_or(0));
    const float divisor = n + 1.0f;
    // With n = 4 and shares 0.75 and 0.25, a vote for the second option gives (3 + 0) / 5 = 0.6
    // and (1 + 1) / 5 = 0.4. With n = 0 the voted option gets 1 and the others 0. As n is not
    // raised, this must run once per vote.
    for (KLVPollItem& item : *pollItems) {
        const float product = static_cast<float>(item.percent.value_or(0)) * n;
        // The identifier is non-empty here, so an option without one never matches.
        const double vote = item.identifier == identifier ? 1.0 : 0.0;
        item.percent = (static_cast<double>(product) + vote) / static_cast<double>(divisor);
    }
}

// --- Parser --------------------------------------------------------------------------------------

KLVPollPtr KLVPollParser::pollFromBackendObject(const nlohmann::json& object) const {
    const nlohmann::json* pollObject = klvValueForKey(object, "poll");
    if (!pollObject || !pollObject->is_object()) return nullptr;
    auto poll = std::make_shared<KLVPoll>();
    poll->voteActionTitle = pollText(*pollObject, "action_button");
    const nlohmann::json* fields = klvValueForKey(*pollObject, "fields");
    // A poll without "fields" is still a poll: it carries only the vote button's title, and
    // pollItems stays none rather than an empty list.
    if (!fields || !fields->is_object()) return poll;

    poll->pollID = pollText(*fields, "id");
    poll->pollTitle = pollText(*fields, "title");
    poll->pollResultsTitle = pollText(*fields, "results_title");
    // An empty address is left as none because the widget tests only whether helpUrl is present
    // before it adds the help button.
    if (auto help = pollText(*fields, "help_url"); help && !help->empty()) poll->helpUrl = help;
    poll->helpActionTitle = pollText(*fields, "help_button");
    poll->votePollItemId = pollText(*fields, "vote");
    poll->votesCount = pollNumber(*fields, "votes_count");

    std::vector<KLVPollItem> items;
    if (const nlohmann::json* options = klvValueForKey(*fields, "options"); options && options->is_array()) {
        for (const auto& option : *options) {
            if (!option.is_object()) continue;
            KLVPollItem item;
            item.identifier = pollText(option, "id");
            item.title = pollText(option, "title");
            items.push_back(std::move(item));
        }
    }
    // The options fix which rows exist and their order; the results only fill in shares. A result
    // that matches no option is dropped, and an option without a result keeps no share.
    if (const nlohmann::json* results = klvValueForKey(*fields, "results"); results && results->is_array()) {
        for (const auto& result : *results) {
            if (!result.is_object()) continue;
            const nlohmann::json* id = klvValueForKey(result, "id");
            // get<std::string> throws on anything but a JSON string, so a result with a numeric id
            // is skipped.
            if (!id || !id->is_string()) continue;
            for (KLVPollItem& item : items) {
                // The first option with the id takes the share. If two results name the same
                // option, the later one overwrites the earlier.
                if (item.identifier != id->get<std::string>()) continue;
                item.percent = pollNumber(result, "percent");
                break;
            }
        }
    }
    poll->pollItems = std::move(items);
    return poll;
}

// --- Requests ------------------------------------------------------------------------------------

net::URLRequest KLVPollRequests::loadPollForSpotID(const KLVAPIRequestBuilder& builder, const std::string& spotID,
                                                   const std::string& language, const std::string& userID) {
    return net::URLRequest(builder.instanceConfig()->kelvraBaseURL() + "?method=getPoll&spotID=" +
                           KLVEscapedString(spotID) + "&language=" + KLVEscapedString(language) +
                           "&userID=" + KLVEscapedString(userID));
}

net::URLRequest KLVPollRequests::voteInPollWithIdentifier(const KLVAPIRequestBuilder& builder,
                                                          const std::optional<std::string>& pollID,
                                                          const std::string& spotID,
                                                          const std::optional<std::string>& optionID,
                                                          const std::string& userID) {
    net::URLRequest request(builder.instanceConfig()->kelvraBaseURL() + "?method=sendPoll&userID=" +
                            KLVEscapedString(userID) + "&spotID=" + KLVEscapedString(spotID));
    request.httpMethod = "POST";
    nlohmann::ordered_json question;
    question["id"] = pollID.value_or("");
    question["option"] = optionID.value_or("");
    const nlohmann::ordered_json body{{"questions", nlohmann::ordered_json::array({question})}};
    // The replace handler puts a replacement character where a text is not valid UTF-8; the
    // default handler would throw. For poll "7" and option "b" the body is
    // {"questions":[{"id":"7","option":"b"}]}.
    request.setBody(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    return request;
}

std::string KLVPollRequests::currentLanguage() { return Locale::current().languageCode(); }

std::string KLVPollRequests::currentUserID() {
    auto session = YQSession::session();
    return session ? session->userID().value_or("") : std::string();
}

// --- Services ------------------------------------------------------------------------------------

KLVPollAPIService::KLVPollAPIService(std::shared_ptr<KLVAPI> api, std::shared_ptr<KLVAPIRequestBuilder> apiRequestBuilder)
    : api_(api ? std::move(api) : KLVAPI::sharedApi().shared_from_this()),
      apiRequestBuilder_(apiRequestBuilder ? std::move(apiRequestBuilder) : KLVAPIRequestBuilder::sharedInstance()) {}

void KLVPollAPIService::loadPollForSpotID(const std::string& spotID, KLVPollSuccessBlock success,
                                          KLVPollErrorBlock failure) {
    // The request carries its own user id.
    const KLVExtentionURLRequest request(KLVPollRequests::loadPollForSpotID(
        *apiRequestBuilder_, spotID, KLVPollRequests::currentLanguage(), KLVPollRequests::currentUserID()));
    // The block takes a copy of the parser instead of the service, so it does not depend on the
    // service still existing when the reply arrives.
    const KLVPollParser parser = parser_;
    api_->sendRequestWithParsingError(
        request,
        [parser, success](const std::optional<nlohmann::json>& response) {
            // A reply without a response also ends in success, with a null poll, so callers must
            // check the pointer.
            if (success) success(response ? parser.pollFromBackendObject(*response) : nullptr);
        },
        [failure](const Error& error) {
            if (failure) failure(error);
        });
}

void KLVPollAPIService::voteInPollWithIdentifier(const std::optional<std::string>& pollID, const std::string& spotID,
                                                 const std::optional<std::string>& optionID,
                                                 KLVPollVoteFailureBlock failure) {
    const KLVExtentionURLRequest request(KLVPollRequests::voteInPollWithIdentifier(
        *apiRequestBuilder_, pollID, spotID, optionID, KLVPollRequests::currentUserID()));
    // A copy for the failure block, which may run after the caller's pollID is gone.
    const std::string poll = pollID.value_or("");
    api_->sendRequestWithParsingError(
        request, [](const std::optional<nlohmann::json>&) {},
        [poll, failure](const Error& error) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't send answer for poll %@", poll);
            if (failure) failure(error);
        });
}

KLVPollService::KLVPollService(std::shared_ptr<KLVPollAPIServiceInterface> pollAPIService)
    : pollAPIService_(pollAPIService ? std::move(pollAPIService) : std::make_shared<KLVPollAPIService>()) {}

void KLVPollService::loadPollForSpotID(const std::string& spotID, KLVPollSuccessBlock success,
                                       KLVPollErrorBlock failure) {
    // The wrappers are what let a caller leave out a block: calling an empty std::function throws.
    pollAPIService_->loadPollForSpotID(
        spotID,
        [success](const KLVPollPtr& poll) {
            if (success) success(poll);
        },
        [failure](const Error& error) {
            if (failure) failure(error);
        });
}

void KLVPollService::voteInPollWithIdentifier(const std::optional<std::string>& pollID, const std::string& spotID,
                                              const std::optional<std::string>& optionID,
                                              KLVPollVoteFailureBlock failure) {
    // Unlike the load blocks, this one is passed on unwrapped, so the API service has to test it
    // for empty itself, as KLVPollAPIService does.
    pollAPIService_->voteInPollWithIdentifier(pollID, spotID, optionID, std::move(failure));
}

}  // namespace kelvra
