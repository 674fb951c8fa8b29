// The community posts:
//
//   kbGetPosts     GET  "spot_id" (optional), "limit", "offset"   {"posts": [post, ...]} newest first
//   kbPostLike     GET  "post_id", "like" (true / false)          {"post_id", "likes_count"}
//   kbAddPost      POST JSON {"user_id", "image_url", "description", "spot_id" (text), "image_width",
//                  "image_height"}                                {"id": "<new id>"}
//   kbToComplain   GET  "post_id"                                 {"post_id"}
//   kbGetComments  GET  "post_id"                                 {"comments": [comment, ...]} oldest first
//   kbAddComment   POST JSON {"user_id", "post_id", "comment"}    {"comment": comment}
//
// The fixture world: the first fixture spot has 120 posts, the second 3, and four posts have no
// spot. Their photos are the seascape cards of this server (/images/cards/N.png, 312 x 208);
// every seventh post has no photo. Six authors, some with avatars (a card too), one pro, one
// business, one both, one without a display name. Posts have a few comments each. Likes, new
// posts and new comments live in memory while the server runs; a like is counted per "userID".
// An unknown post answers an error envelope, as does a new post without "user_id".

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "devbackend/backend.h"
#include "devbackend/fixtures.h"
#include "devbackend/random.h"

namespace kelvra::devbackend {
namespace {

struct PostAuthor {
    const char* userId;
    const char* name;
    bool avatar;
    bool pro;
    bool business;
};

constexpr PostAuthor kPostAuthors[] = {
    {"1001", "Ann Rider", true, false, false},  {"1002", "Kite Lee", false, true, false},
    {"1003", "Surf Shop", true, false, true},   {"1004", "Max Pro", true, true, true},
    {"1005", "", false, false, false},          {"1006", "Olga", false, false, false},
};

const char* const kPostTexts[] = {
    "Perfect conditions today, 20 knots and flat water!",
    "Gusty in the morning, steady after lunch.",
    "",
    "Who is coming tomorrow? Forecast looks great.",
    "Big waves at the reef, only for experienced riders.",
    "Nice sunset session with friends",
};

const char* const kCommentTexts[] = {"Great shot!", "See you there", "How strong was it?", "Wow"};

struct StoredComment {
    std::string userId;
    std::string text;
    double createdAt = 0;
};

struct StoredPost {
    long long id = 0;
    std::string userId;
    long long spotId = 0;  // 0: no spot
    int card = -1;         // -1: no photo
    std::string imageUrl;  // a new post's own address
    long long imageWidth = 0, imageHeight = 0;
    std::string description;
    double createdAt = 0;
    int baseLikes = 0;
    std::set<std::string> likedBy;
    std::vector<StoredComment> comments;
};

struct PostStore {
    std::mutex mutex;
    bool made = false;
    std::vector<StoredPost> posts;  // oldest first
    long long nextId = 1;
};

PostStore& postStore() {
    static PostStore store;
    return store;
}

const PostAuthor* authorOf(const std::string& userId) {
    for (const auto& author : kPostAuthors)
        if (userId == author.userId) return &author;
    return nullptr;
}

void makePosts(PostStore& store, const Backend& backend) {
    if (store.made) return;
    store.made = true;
    const auto& spots = backend.fixtures().spots();
    const long long busy = spots.size() > 0 ? spots[0].id : 1;
    const long long quiet = spots.size() > 1 ? spots[1].id : 2;
    const double now = backend.now();
    const int total = 120 + 3 + 4;
    for (int i = 0; i < total; ++i) {
        Random random(hashText("post", 0x706f737473ull + static_cast<std::uint64_t>(i)));  // "posts"
        StoredPost post;
        post.id = store.nextId++;
        const auto& author = kPostAuthors[i % std::size(kPostAuthors)];
        post.userId = author.userId;
        post.spotId = i < 120 ? busy : i < 123 ? quiet : 0;
        if (i % 7 != 3) post.card = random.between(0, 11);
        post.description = kPostTexts[i % std::size(kPostTexts)];
        post.createdAt = now - (total - i) * 5400.0;
        post.baseLikes = random.between(0, 40);
        const int comments = random.between(0, 3);
        for (int c = 0; c < comments; ++c) {
            post.comments.push_back({kPostAuthors[(i + c + 1) % std::size(kPostAuthors)].userId,
                                     kCommentTexts[(i + c) % std::size(kCommentTexts)], post.createdAt + 600.0 * (c + 1)});
        }
        store.posts.push_back(std::move(post));
    }
}

nlohmann::json reporterJson(const std::string& userId, const std::string& host) {
    nlohmann::json reporter = {{"user_id", userId}};
    const auto* author = authorOf(userId);
    if (!author) return reporter;
    if (*author->name) reporter["chat_display_name"] = author->name;
    reporter["avatar_url"] = author->avatar ? "http://" + host + "/images/cards/" + std::string(author->userId).substr(3) + ".png" : "";
    reporter["is_pro"] = author->pro;
    reporter["is_business"] = author->business;
    return reporter;
}

nlohmann::json postJson(const StoredPost& post, const std::string& caller, const std::string& host) {
    nlohmann::json body = {{"id", post.id},
                           {"user_id", post.userId},
                           {"spot_id", post.spotId},
                           {"description", post.description},
                           {"created_at", static_cast<long long>(post.createdAt)},
                           {"reporter", reporterJson(post.userId, host)},
                           {"likes_count", post.baseLikes + static_cast<int>(post.likedBy.size())},
                           {"user_like", post.likedBy.count(caller) > 0},
                           {"comments_count", post.comments.size()}};
    if (post.card >= 0) {
        body["image_url"] = "http://" + host + "/images/cards/" + std::to_string(post.card) + ".png";
        body["image_width"] = 312;
        body["image_height"] = 208;
    } else if (!post.imageUrl.empty()) {
        body["image_url"] = post.imageUrl;
        if (post.imageWidth > 0) body["image_width"] = post.imageWidth;
        if (post.imageHeight > 0) body["image_height"] = post.imageHeight;
    }
    return body;
}

nlohmann::json commentJson(long long postId, const StoredComment& comment, const std::string& host) {
    return {{"post_id", postId},
            {"user_id", comment.userId},
            {"comment", comment.text},
            {"created_at", static_cast<long long>(comment.createdAt)},
            {"reporter", reporterJson(comment.userId, host)}};
}

StoredPost* findPost(PostStore& store, std::optional<long long> id) {
    if (!id) return nullptr;
    for (auto& post : store.posts)
        if (post.id == *id) return &post;
    return nullptr;
}

// The JSON body of a community POST; an empty object when it is none.
nlohmann::json postBody(const RpcCall& call) {
    auto body = nlohmann::json::parse(call.request().body, nullptr, false);
    return body.is_object() ? body : nlohmann::json::object();
}

std::optional<long long> bodyInteger(const nlohmann::json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<long long>();
}

std::string bodyText(const nlohmann::json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string hostOf(const RpcCall& call) { return call.request().get_header_value("Host"); }

const Family kPosts("posts", [](Registry& r) {
    r.method("kbGetPosts", [](const RpcCall& call) {
        auto& store = postStore();
        std::lock_guard lock(store.mutex);
        makePosts(store, call.backend());
        const auto spot = call.has("spot_id") ? call.integer("spot_id") : std::nullopt;
        if (call.has("spot_id") && !spot) return RpcReply::success({{"posts", nlohmann::json::array()}});
        const long long limit = std::clamp<long long>(call.integer("limit").value_or(20), 0, 200);
        const long long offset = std::max<long long>(call.integer("offset").value_or(0), 0);
        nlohmann::json posts = nlohmann::json::array();
        long long skipped = 0;
        for (auto it = store.posts.rbegin(); it != store.posts.rend() && static_cast<long long>(posts.size()) < limit; ++it) {
            if (spot && it->spotId != *spot) continue;
            if (skipped++ < offset) continue;
            posts.push_back(postJson(*it, call.userID(), hostOf(call)));
        }
        return RpcReply::success({{"posts", posts}});
    });
    r.method("kbPostLike", [](const RpcCall& call) {
        auto& store = postStore();
        std::lock_guard lock(store.mutex);
        makePosts(store, call.backend());
        auto* post = findPost(store, call.integer("post_id"));
        if (!post) return RpcReply::failure("Post not found");
        if (call.param("like") == "true") post->likedBy.insert(call.userID());
        else post->likedBy.erase(call.userID());
        return RpcReply::success(
            {{"post_id", post->id}, {"likes_count", post->baseLikes + static_cast<int>(post->likedBy.size())}});
    });
    r.method("kbToComplain", [](const RpcCall& call) {
        auto& store = postStore();
        std::lock_guard lock(store.mutex);
        makePosts(store, call.backend());
        auto* post = findPost(store, call.integer("post_id"));
        if (!post) return RpcReply::failure("Post not found");
        return RpcReply::success({{"post_id", post->id}});
    });
    r.method("kbGetComments", [](const RpcCall& call) {
        auto& store = postStore();
        std::lock_guard lock(store.mutex);
        makePosts(store, call.backend());
        auto* post = findPost(store, call.integer("post_id"));
        if (!post) return RpcReply::failure("Post not found");
        nlohmann::json comments = nlohmann::json::array();
        for (const auto& comment : post->comments) comments.push_back(commentJson(post->id, comment, hostOf(call)));
        return RpcReply::success({{"comments", comments}});
    });
    r.method("kbAddPost", [](const RpcCall& call) {
        auto& store = postStore();
        std::lock_guard lock(store.mutex);
        makePosts(store, call.backend());
        const auto body = postBody(call);
        const std::string userId = bodyText(body, "user_id");
        if (userId.empty()) return RpcReply::failure("No user_id");
        StoredPost post;
        post.id = store.nextId++;
        post.userId = userId;
        const std::string spot = bodyText(body, "spot_id");
        post.spotId = spot.empty() ? 0 : std::atoll(spot.c_str());
        post.imageUrl = bodyText(body, "image_url");
        post.imageWidth = bodyInteger(body, "image_width").value_or(0);
        post.imageHeight = bodyInteger(body, "image_height").value_or(0);
        post.description = bodyText(body, "description");
        post.createdAt = call.backend().now();
        store.posts.push_back(post);
        return RpcReply::success({{"id", std::to_string(post.id)}});
    });
    r.method("kbAddComment", [](const RpcCall& call) {
        auto& store = postStore();
        std::lock_guard lock(store.mutex);
        makePosts(store, call.backend());
        const auto body = postBody(call);
        auto* post = findPost(store, bodyInteger(body, "post_id"));
        if (!post) return RpcReply::failure("Post not found");
        post->comments.push_back({bodyText(body, "user_id"), bodyText(body, "comment"), call.backend().now()});
        return RpcReply::success({{"comment", commentJson(post->id, post->comments.back(), hostOf(call))}});
    });
});

}  // namespace
}  // namespace kelvra::devbackend
