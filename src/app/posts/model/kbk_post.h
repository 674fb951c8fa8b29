#pragma once
// The community records: a photo post with its author and counters, and a comment of a post.
//
// Every field is optional: none is a state of its own, distinct from 0, false or the empty text.
// `KbkPost` is immutable once made, and is made only from a `KbkMutablePost`; `KbkMutablePost`
// composes a new post (the add-post screen) or derives a changed copy of one (after a like).
// The URL, the image and the author are shared between copies, never deep-copied.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/accounts/klv_user.h"
#include "platform/graphics/image.h"

namespace kelvra {

// The author of a post or a comment: the user record, with the pro badge that only the community
// replies carry.
class KbkReporter : public KLVUser {
public:
    bool isPro = false;
};
using KbkReporterPtr = std::shared_ptr<const KbkReporter>;

class KbkPost;

struct KbkPostFields {
    std::optional<std::int64_t> id;
    std::optional<std::string> userId;
    std::optional<std::int64_t> spotId;
    // An absolute URL text.
    std::optional<std::string> imageUrl;
    // The picked photo while composing; never read from the backend.
    std::shared_ptr<const Image> image;
    std::optional<std::int64_t> imageWidth;
    std::optional<std::int64_t> imageHeight;
    std::optional<std::string> comment;
    // Seconds since 1970.
    std::optional<double> creationTs;
    KbkReporterPtr reporter;
    std::optional<std::int64_t> likesCount;
    // Three states: none, false, true.
    std::optional<bool> liked;
    std::optional<std::int64_t> commentsCount;

    // Field by field; the image and the author compare by identity.
    bool operator==(const KbkPostFields&) const = default;
};

class KbkMutablePost : public KbkPostFields {
public:
    KbkMutablePost() = default;
    explicit KbkMutablePost(const KbkPost& post);
    static KbkMutablePost initWithPost(const KbkPost& post) { return KbkMutablePost(post); }
};

class KbkPost {
public:
    explicit KbkPost(const KbkMutablePost& post) : fields_(post) {}
    static std::shared_ptr<const KbkPost> initWithMutablePost(const KbkMutablePost& post) {
        return std::make_shared<const KbkPost>(post);
    }

    const std::optional<std::int64_t>& id() const { return fields_.id; }
    const std::optional<std::string>& userId() const { return fields_.userId; }
    const std::optional<std::int64_t>& spotId() const { return fields_.spotId; }
    const std::optional<std::string>& imageUrl() const { return fields_.imageUrl; }
    const std::shared_ptr<const Image>& image() const { return fields_.image; }
    const std::optional<std::int64_t>& imageWidth() const { return fields_.imageWidth; }
    const std::optional<std::int64_t>& imageHeight() const { return fields_.imageHeight; }
    const std::optional<std::string>& comment() const { return fields_.comment; }
    const std::optional<double>& creationTs() const { return fields_.creationTs; }
    const KbkReporterPtr& reporter() const { return fields_.reporter; }
    const std::optional<std::int64_t>& likesCount() const { return fields_.likesCount; }
    const std::optional<bool>& liked() const { return fields_.liked; }
    const std::optional<std::int64_t>& commentsCount() const { return fields_.commentsCount; }

    const KbkPostFields& fields() const { return fields_; }
    friend bool operator==(const KbkPost& a, const KbkPost& b) { return a.fields_ == b.fields_; }

private:
    const KbkPostFields fields_;
};
using KbkPostPtr = std::shared_ptr<const KbkPost>;

struct KbkPostComment {
    std::optional<std::int64_t> postId;
    std::optional<std::string> userId;
    std::optional<std::string> comment;
    std::optional<double> creationTs;
    std::shared_ptr<const KLVUser> author;

    bool operator==(const KbkPostComment&) const = default;
};
using KbkPostCommentPtr = std::shared_ptr<const KbkPostComment>;

}  // namespace kelvra
