/*
 * Turns JSON objects into post, comment and author records. Each field goes through a small typed
 * reader that yields none when the key is absent or holds the wrong type, so one bad field does
 * not cost the whole record. A post is filled as a `KbkMutablePost` and frozen in the last step;
 * it is refused only when it has no usable id.
 */
#include "app/posts/model/kbk_post_parser.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/categories/foundation_helpers.h"

namespace kelvra {
namespace {

// A JSON null comes back as a value, not as nullptr; the typed readers drop it by their type
// checks. The pointer aims into `object`, so it must not outlive it.
const nlohmann::json* kbkMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> kbkText(const nlohmann::json& object, const char* key) {
    const auto* v = kbkMember(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// Integral numbers within 64 bits; 7.0 counts, 7.5 and 2^63 do not.
std::optional<std::int64_t> kbkInteger(const nlohmann::json& object, const char* key) {
    const auto* v = kbkMember(object, key);
    if (!v) return std::nullopt;
    if (v->is_number_integer()) {
        // Without this check, an unsigned value above INT64_MAX would wrap to a negative number in
        // the conversion below.
        if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return v->get<std::int64_t>();
    }
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
        // The upper bound is exclusive because INT64_MAX has no exact double; casting 2^63 would
        // be undefined behaviour.
        if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// Takes booleans and the numbers 1 and 0; 2 or the text "true" gives none.
std::optional<bool> kbkFlag(const nlohmann::json& object, const char* key) {
    const auto* v = kbkMember(object, key);
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) {
        const double d = v->get<double>();
        if (d == 1) return true;
        if (d == 0) return false;
    }
    return std::nullopt;
}

std::optional<double> kbkTime(const nlohmann::json& object, const char* key) {
    const auto* v = kbkMember(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

}  // namespace

// Without a text `user_id` the record is still made, with an empty `userID`; only a non-object
// gives nullptr.
KbkReporterPtr KbkReporterFromJson(const nlohmann::json& json) {
    if (!json.is_object()) return nullptr;
    auto user = std::make_shared<KbkReporter>();
    user->userID = kbkText(json, "user_id").value_or("");
    if (auto name = kbkText(json, "chat_display_name")) user->setChatName(*name);
    if (auto avatar = kbkText(json, "avatar_url"); avatar && !avatar->empty()) {
        user->avatarURL = klv_URLWithString(*avatar);
    }
    user->isPro = kbkFlag(json, "is_pro").value_or(false);
    user->isBusiness = kbkFlag(json, "is_business").value_or(false);
    return user;
}

// A non-object also ends at the id check, since every lookup in it fails. An id of 0 is accepted.
KbkPostPtr KbkPostParser::postFromJson(const nlohmann::json& json) const {
    KbkMutablePost post;
    post.id = kbkInteger(json, "id");
    if (!post.id) return nullptr;
    post.userId = kbkText(json, "user_id");
    // A spot id of 0 is stored as none, so it reads the same as a missing one.
    if (auto spot = kbkInteger(json, "spot_id"); spot && *spot != 0) post.spotId = spot;
    // The sizes are read only along with a non-empty URL text.
    if (auto url = kbkText(json, "image_url"); url && !url->empty()) {
        post.imageUrl = klv_URLWithString(*url);
        post.imageWidth = kbkInteger(json, "image_width");
        post.imageHeight = kbkInteger(json, "image_height");
    }
    post.comment = kbkText(json, "description");
    post.creationTs = kbkTime(json, "created_at");
    if (const auto* reporter = kbkMember(json, "reporter")) post.reporter = KbkReporterFromJson(*reporter);
    post.likesCount = kbkInteger(json, "likes_count");
    post.liked = kbkFlag(json, "user_like");
    post.commentsCount = kbkInteger(json, "comments_count");
    return KbkPost::initWithMutablePost(post);
}

// Never returns nullptr: a non-object gives a comment with every field none.
KbkPostCommentPtr KbkPostCommentParser::commentFromJson(const nlohmann::json& json) const {
    auto comment = std::make_shared<KbkPostComment>();
    comment->postId = kbkInteger(json, "post_id");
    comment->userId = kbkText(json, "user_id");
    comment->comment = kbkText(json, "comment");
    comment->creationTs = kbkTime(json, "created_at");
    if (const auto* reporter = kbkMember(json, "reporter")) comment->author = KbkReporterFromJson(*reporter);
    return comment;
}

}  // namespace kelvra
