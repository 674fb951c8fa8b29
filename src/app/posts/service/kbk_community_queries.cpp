/*
 * Turns community operations into backend requests and reply bytes into typed objects. A query's
 * request() goes through one of two helpers: kbkDecoratedGet puts the parameters in the query and
 * adds the common decoration, while kbkJsonPost puts them in a JSON body. parseResponse() first
 * unwraps the envelope and returns its error unchanged; after that, missing or mistyped content
 * gives an emptier reply, not an error. The queries store no results, so the two steps share only
 * the query's own fields and the current user id.
 */
#include "app/posts/service/kbk_community_queries.h"

#include <nlohmann/json.hpp>

#include "app/accounts/klv_authentication_manager.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/kws_web_service.h"
#include "app/posts/model/kbk_post_parser.h"
#include "platform/foundation/clock.h"

namespace kelvra {
namespace {

std::string kbkRpcBaseURL() { return KLVAPIInstanceConfig::defaultConfig()->kelvraBaseURL(); }

// GET with the query parameters and the common decoration.
KwsRequestRef kbkDecoratedGet(const char* method, KwsParams params) {
    auto rpc = std::make_shared<KwsKelvraAPIRequest>(kbkRpcBaseURL(), method, std::move(params));
    return std::make_shared<KwsRequestInjectKelvraParams>(std::move(rpc));
}

// POST with "method" alone in the query and the parameters as a JSON body; no decoration.
KwsRequestRef kbkJsonPost(const char* method, KwsParams body) {
    auto rpc = std::make_shared<KwsKelvraAPIRequest>(kbkRpcBaseURL(), method, KwsParams::object());
    // The wrappers nest in this order: the RPC request with an empty parameter object, then the
    // POST method, then the body. Given to the RPC request instead, the body would end up in the
    // query.
    auto post = std::make_shared<KwsRequestMethod>(std::move(rpc), "POST");
    return std::make_shared<KwsRequestJsonBody>(std::move(post), std::move(body));
}

// The shared provider hands out a function and the second call runs it, so the id is read anew at
// each use and not kept here.
std::string kbkCurrentUserId() { return KwsRequestInjectKelvraParams::sharedGetUserId()(); }

// The objects of the list under `key` of the envelope's response; none when it is no list.
template <typename F>
void kbkEachObjectOf(const nlohmann::json& response, const char* key, F&& f) {
    // A response that is no object also gives end() here, so is_array is asked only of a real
    // element. The callback runs inside this call, which lets callers capture their locals by
    // reference.
    auto it = response.find(key);
    if (it == response.end() || !it->is_array()) return;
    for (const auto& item : *it) {
        if (item.is_object()) f(item);
    }
}

// The envelope alone decides between success and error. What the response holds is dropped, and a
// success is a new empty object.
Result<KqsObjectRef> kbkEmptyReply(const net::Data& data) {
    auto response = KqsKelvraAPIResponseFromData(data).result();
    if (!response) return response.error();
    return KqsObjectRef(std::make_shared<const KbkEmptyQueryResponse>());
}

}  // namespace

KwsRequestRef KbkGetPostsQuery::request() const {
    KwsParams params = KwsParams::object();
    // An empty user id is left out, but the tests below ask only whether a value is present: an
    // empty spot id, a limit of 0 or an offset of 0 is still sent.
    if (userId && !userId->empty()) params["user_id"] = *userId;
    if (spotId) params["spot_id"] = *spotId;
    if (limit) params["limit"] = *limit;
    if (offset) params["offset"] = *offset;
    return kbkDecoratedGet("kbGetPosts", std::move(params));
}

Result<KqsObjectRef> KbkGetPostsQuery::parseResponse(const net::Data& data) const {
    auto response = KqsKelvraAPIResponseFromData(data).result();
    if (!response) return response.error();
    auto reply = std::make_shared<KbkGetPostsQueryResponse>();
    const KbkPostParser parser;
    kbkEachObjectOf(*response, "posts", [&](const nlohmann::json& object) {
        // The parser gives null for an object without an integral "id". Dropping it here means
        // users of the reply need no null check, and a page can hold fewer posts than the backend
        // listed.
        if (auto post = parser.postFromJson(object)) reply->posts.push_back(std::move(post));
    });
    return KqsObjectRef(std::move(reply));
}

// Spot "42" with limit 20 and no offset reads "KbkGetPostsQuery(spot 42, limit 20, offset none)".
// The user id is not part of the text.
std::string KbkGetPostsQuery::description() const {
    return "KbkGetPostsQuery(spot " + spotId.value_or("none") + ", limit " +
           (limit ? std::to_string(*limit) : "none") + ", offset " + (offset ? std::to_string(*offset) : "none") + ")";
}

KwsRequestRef KbkLikePostQuery::request() const {
    // As text: the query writer would give a flag as 1 or 0, and the backend reads "true" and "false".
    return kbkDecoratedGet("kbPostLike", KwsParams{{"post_id", postId}, {"like", like ? "true" : "false"}});
}

Result<KqsObjectRef> KbkLikePostQuery::parseResponse(const net::Data& data) const { return kbkEmptyReply(data); }

std::string KbkLikePostQuery::description() const {
    return "KbkLikePostQuery(" + std::to_string(postId) + (like ? ", like)" : ", unlike)");
}

KwsParams KbkSendPostQuery::bodyParameters() const {
    KwsParams body = KwsParams::object();
    body["user_id"] = kbkCurrentUserId();
    if (imageUrl && !imageUrl->empty()) body["image_url"] = *imageUrl;
    if (comment && !comment->empty()) body["description"] = *comment;
    if (spotId && !spotId->empty()) body["spot_id"] = *spotId;
    // The two sides are tested separately: a width of 640 with a height of 0 sends "image_width"
    // alone.
    if (imageWidth && *imageWidth > 0) body["image_width"] = *imageWidth;
    if (imageHeight && *imageHeight > 0) body["image_height"] = *imageHeight;
    return body;
}

KwsRequestRef KbkSendPostQuery::request() const { return kbkJsonPost("kbAddPost", bodyParameters()); }

Result<KqsObjectRef> KbkSendPostQuery::parseResponse(const net::Data& data) const {
    auto response = KqsKelvraAPIResponseFromData(data).result();
    if (!response) return response.error();
    auto reply = std::make_shared<KbkSendPostQueryResponse>();
    // A missing or non-text "id" leaves postId empty and the reply still counts as a success,
    // because the envelope was accepted.
    if (auto it = response->find("id"); it != response->end() && it->is_string()) reply->postId = it->get<std::string>();
    return KqsObjectRef(std::move(reply));
}

KwsRequestRef KbkSendComplaintQuery::request() const {
    return kbkDecoratedGet("kbToComplain", KwsParams{{"post_id", postId}});
}

Result<KqsObjectRef> KbkSendComplaintQuery::parseResponse(const net::Data& data) const { return kbkEmptyReply(data); }

std::string KbkSendComplaintQuery::description() const { return "KbkSendComplaintQuery(" + std::to_string(postId) + ")"; }

KwsRequestRef KbkViewPostSendCommentQuery::request() const {
    return kbkJsonPost("kbAddComment",
                       KwsParams{{"user_id", kbkCurrentUserId()}, {"post_id", postId}, {"comment", comment}});
}

Result<KqsObjectRef> KbkViewPostSendCommentQuery::parseResponse(const net::Data& data) const {
    auto response = KqsKelvraAPIResponseFromData(data).result();
    if (!response) return response.error();
    auto made = std::make_shared<KbkPostComment>();
    made->postId = postId;
    // The id is read again when the reply is parsed; it is not carried over from the request.
    made->userId = kbkCurrentUserId();
    made->comment = comment;
    // This is the local clock's time, as no time is taken from the reply.
    made->creationTs = Clock::current().now();
    // Without a session or an account manager the author stays null, and the comment is still
    // delivered with its user id.
    if (auto session = YQSession::session()) {
        if (auto manager = session->authManager()) made->author = manager->user();
    }
    auto reply = std::make_shared<KbkViewPostSendCommentQueryResponse>();
    reply->comment = std::move(made);
    return KqsObjectRef(std::move(reply));
}

std::string KbkViewPostSendCommentQuery::description() const {
    return "KbkViewPostSendCommentQuery(" + std::to_string(postId) + ")";
}

KwsRequestRef KbkGetPostCommentsQuery::request() const {
    return kbkDecoratedGet("kbGetComments", KwsParams{{"post_id", postId}});
}

Result<KqsObjectRef> KbkGetPostCommentsQuery::parseResponse(const net::Data& data) const {
    auto response = KqsKelvraAPIResponseFromData(data).result();
    if (!response) return response.error();
    auto reply = std::make_shared<KbkGetPostCommentsQueryResponse>();
    const KbkPostCommentParser parser;
    // No null check is needed, unlike for posts: commentFromJson gives a comment for any object,
    // even one with no known keys.
    kbkEachObjectOf(*response, "comments",
                    [&](const nlohmann::json& object) { reply->comments.push_back(parser.commentFromJson(object)); });
    return KqsObjectRef(std::move(reply));
}

std::string KbkGetPostCommentsQuery::description() const {
    return "KbkGetPostCommentsQuery(" + std::to_string(postId) + ")";
}

}  // namespace kelvra
