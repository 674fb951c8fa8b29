/*
 * Translates between the chat server's JSON and the chat models, one object at a time. Reading a
 * message takes its members through the tolerant primitive parser, turns date texts into dates and
 * passes each element of "attachments" to the attachment parser. The message and user writers use
 * the same keys as their readers, so a key changed on one side must change on the other, or stored
 * messages lose that value. Nothing is remembered between calls; the message parser holds just the
 * formatter with which dates are written.
 */
#include "app/chat/klv_chat_parsers.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/chat/klv_chat_query.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {

const KLVChatPrimitiveParser& chatJson() { return KLVChatPrimitiveParser::parser(); }

std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
    return chatJson().str(KLVChatPrimitiveParser::member(&object, key));
}

// A date of the server's layout "yyyy-MM-dd HH:mm:ss.SSS" (UTC; a fraction of 1 to 9 digits). The
// text comes from anyone who can post into a room, so it is read by a bounded reader and never
// handed to the formatter's parser; a text it cannot read gives no date and the message stays.
std::optional<Date> serverDate(const std::optional<std::string>& text) {
    return text ? parseUTCDateTime(*text) : std::nullopt;
}

// Writes an absent text as an explicit null, so the key is present in the object either way.
nlohmann::ordered_json textOrNull(const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// --- Attachments -----------------------------------------------------------------------------------

const KLVChatMessageAttachmentParser& KLVChatMessageAttachmentParser::defaultParser() {
    // A function-local static is built on the first call, and the language guarantees that this
    // happens once even when several threads arrive together.
    static const KLVChatMessageAttachmentParser shared;
    return shared;
}

std::optional<KLVChatMessageImageAttachment> KLVChatMessageAttachmentParser::attachmentFromBackendObject(
    const nlohmann::json& object) const {
    const auto id = textMember(object, "id");
    const auto preview = textMember(object, "preview");
    const auto url = textMember(object, "url");
    const auto type = textMember(object, "type");
    // The id is not required here: an attachment without one is still read and can be shown from
    // its two addresses. A missing type compares unequal to "image" and so fails the test.
    if (url && preview && type == "image") {
        auto previewRef = KLVImageRefUrl::refWithLink(*preview);
        auto originalRef = KLVImageRefUrl::refWithLink(*url);
        if (previewRef && originalRef) return KLVChatMessageImageAttachment::attachWithId(id, previewRef, originalRef);
    }
    // Reached when a member is missing, when the type is another one, and when either link gives
    // no image reference.
    KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't parse this attachments %@", KLVDescription(object));
    return std::nullopt;
}

// --- Messages --------------------------------------------------------------------------------------

KLVChatMessageParser::KLVChatMessageParser()
    : dateFormatter_("yyyy-MM-dd HH:mm:ss.SSS", Locale::posix(), TimeZone::forSecondsFromGMT(0)) {}

const KLVChatMessageParser& KLVChatMessageParser::defaultParser() {
    static const KLVChatMessageParser shared;
    return shared;
}

std::optional<KLVChatMessage> KLVChatMessageParser::messageFromBackendObject(const nlohmann::json& object) const {
    if (!object.is_object()) return std::nullopt;
    // Any object gives a message, even one with no known member at all. Whether it has an id to be
    // filed under is for the caller to check.
    KLVChatMutableMessage message;
    message.id = textMember(object, "id");
    message.localId = textMember(object, "idempotency_key");
    message.replyId = textMember(object, "reply_id");
    message.text = textMember(object, "text");
    message.createdDate = serverDate(textMember(object, "date"));
    message.updatedDate = serverDate(textMember(object, "updated_at"));
    message.authorId = textMember(object, "author_id");
    if (const auto* list = chatJson().array(KLVChatPrimitiveParser::member(&object, "attachments"))) {
        const auto& reader = KLVChatMessageAttachmentParser::defaultParser();
        // An attachment that cannot be read is left out alone; the message and its other
        // attachments stay.
        for (const auto& element : *list)
            if (auto attachment = reader.attachmentFromBackendObject(element))
                message.attachments.push_back(std::move(*attachment));
    }
    return message;
}

nlohmann::ordered_json KLVChatMessageParser::backendObjectFromMessage(const KLVChatMessage& message) const {
    // The layout has three fraction digits, so a date read with a finer fraction comes back from
    // the written form in whole milliseconds.
    auto dateOrNull = [this](const std::optional<Date>& date) {
        return date ? nlohmann::ordered_json(dateFormatter_.string(*date)) : nlohmann::ordered_json(nullptr);
    };
    // The status and the cache links are not written, so a message read back has status 0 and no
    // links. The local id travels as "idempotency_key", which is how a stored message keeps its
    // identity.
    nlohmann::ordered_json object = {
        {"id", textOrNull(message.id)},
        {"idempotency_key", textOrNull(message.localId)},
        {"reply_id", textOrNull(message.replyId)},
        {"text", textOrNull(message.text)},
        {"date", dateOrNull(message.createdDate)},
        {"updated_at", dateOrNull(message.updatedDate)},
        {"author_id", textOrNull(message.authorId)},
    };
    // Server attachments are written in the reader's shape. An image that exists only on this
    // device has neither server id nor address and cannot be written; it is left out.
    nlohmann::ordered_json attachments = nlohmann::ordered_json::array();
    for (const auto& attachment : message.attachments) {
        // The cast gives null for an in-memory image, which is how images known only to this
        // device are told apart from server ones.
        auto preview = std::dynamic_pointer_cast<KLVImageRefUrl>(attachment.previewImage);
        auto original = std::dynamic_pointer_cast<KLVImageRefUrl>(attachment.originalImage);
        if (!attachment.id || !preview || !original || !preview->imageURL() || !original->imageURL()) continue;
        attachments.push_back(
            {{"id", *attachment.id}, {"preview", *preview->imageURL()}, {"url", *original->imageURL()}, {"type", "image"}});
    }
    // The key appears only when something was written; the reader takes its absence as no
    // attachments.
    if (!attachments.empty()) object["attachments"] = std::move(attachments);
    return object;
}

// --- Users -----------------------------------------------------------------------------------------

const KLVChatUserParser& KLVChatUserParser::defaultParser() {
    static const KLVChatUserParser shared;
    return shared;
}

std::optional<KLVChatUser> KLVChatUserParser::userFromBackendObject(const nlohmann::json& object) const {
    if (!object.is_object()) return std::nullopt;
    auto id = textMember(object, "id");
    // The id is the key under which the users cache files a user, so a user without one is refused
    // while every other member may be absent.
    if (!id) return std::nullopt;
    KLVChatMutableUser user;
    user.id = std::move(*id);
    user.externalId = textMember(object, "external_id");
    user.name = textMember(object, "name");
    user.previewAvatarURL = textMember(object, "avatar_url");
    return user;
}

// The last activity date is neither written here nor set by the reader, so it does not survive a
// round trip.
nlohmann::ordered_json KLVChatUserParser::backendObjectFromUser(const KLVChatUser& user) const {
    return {{"id", user.id},
            {"external_id", textOrNull(user.externalId)},
            {"name", textOrNull(user.name)},
            {"avatar_url", textOrNull(user.previewAvatarURL)}};
}

// --- Chat information ------------------------------------------------------------------------------

const KLVChatChatInfoParser& KLVChatChatInfoParser::defaultParser() {
    static const KLVChatChatInfoParser shared;
    return shared;
}

KLVChatInfo KLVChatChatInfoParser::chatInfoFromBackendObject(const nlohmann::json& reply) const {
    // Starts from the defaults: without "data", or with a member that cannot be read, the record
    // keeps no text, 0 users and not muted.
    KLVChatInfo info;
    const auto* data = chatJson().dict(KLVChatPrimitiveParser::member(&reply, "data"));
    if (!data) return info;
    info.chatId = textMember(*data, "id");
    info.title = textMember(*data, "title");
    info.subtitle = textMember(*data, "subtitle");
    if (auto total = chatJson().num(KLVChatPrimitiveParser::member(data, "total_users")))
        info.totalUsers = saturatingCast<std::uint64_t>(*total);
    // Any number other than 0 counts as muted.
    if (auto muted = chatJson().num(KLVChatPrimitiveParser::member(data, "is_muted"))) info.isMuted = *muted != 0;
    return info;
}

}  // namespace kelvra
