#pragma once
// Reading the community records from the objects of a backend reply. Stateless; any thread.
//
// Values are taken by JSON type, the same rule for every key: a text field takes only a string;
// an integer field a number of integral value within 64 bits; a flag true, false or the numbers
// 1 and 0; a time stamp any number. Anything else (missing, null, another type) is absent.
// An author ("reporter") is read only from an object: "user_id", "chat_display_name",
// "avatar_url" (a usable URL, else none), "is_pro" and "is_business" (false when absent).

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "app/posts/model/kbk_post.h"

namespace kelvra {

class KbkPostParser {
public:
    // None when the object has no integral "id" (nothing else is read then). A post without a
    // non-empty "image_url" text never has a size; "spot_id" 0 means no spot.
    KbkPostPtr postFromJson(const nlohmann::json& json) const;
};

class KbkPostCommentParser {
public:
    // Always a comment, its fields none when their keys are.
    KbkPostCommentPtr commentFromJson(const nlohmann::json& json) const;
};

// The author record of a "reporter" object; none when `json` is no object.
KbkReporterPtr KbkReporterFromJson(const nlohmann::json& json);

}  // namespace kelvra
