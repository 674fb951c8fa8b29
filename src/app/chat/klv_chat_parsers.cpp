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

// The server's layout "yyyy-MM-dd HH:mm:ss.SSS" (UTC) read without the formatter, which is slow
// enough to matter for a page of messages read on the main queue. None when the text is not
// exactly that layout with valid fields; the caller then asks the formatter.
std::optional<Date> serverDate(std::string_view text) {
    static constexpr std::string_view kLayout = "dddd-dd-dd dd:dd:dd.ddd";
    if (text.size() != kLayout.size()) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kLayout[i] == 'd' ? !digit : text[i] != kLayout[i]) return std::nullopt;
    }
    auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2), millis = number(20, 3);
    static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59 || day < 1) return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
    // Days since 1970-01-01 of a proleptic Gregorian date.
    const int y = month <= 2 ? year - 1 : year;
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    return Date(static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second + millis / 1000.0);
}

nlohmann::ordered_json textOrNull(const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// --- Attachments -----------------------------------------------------------------------------------

const KLVChatMessageAttachmentParser& KLVChatMessageAttachmentParser::defaultParser() {
    static const KLVChatMessageAttachmentParser shared;
    return shared;
}

std::optional<KLVChatMessageImageAttachment> KLVChatMessageAttachmentParser::attachmentFromBackendObject(
    const nlohmann::json& object) const {
    const auto id = textMember(object, "id");
    const auto preview = textMember(object, "preview");
    const auto url = textMember(object, "url");
    const auto type = textMember(object, "type");
    if (url && preview && type == "image") {
        auto previewRef = KLVImageRefUrl::refWithLink(*preview);
        auto originalRef = KLVImageRefUrl::refWithLink(*url);
        if (previewRef && originalRef) return KLVChatMessageImageAttachment::attachWithId(id, previewRef, originalRef);
    }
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
    KLVChatMutableMessage message;
    message.id = textMember(object, "id");
    message.localId = textMember(object, "idempotency_key");
    message.replyId = textMember(object, "reply_id");
    message.text = textMember(object, "text");
    auto readDate = [this](const std::optional<std::string>& text) -> std::optional<Date> {
        if (!text) return std::nullopt;
        if (auto date = serverDate(*text)) return date;
        return dateFormatter_.date(*text);
    };
    message.createdDate = readDate(textMember(object, "date"));
    message.updatedDate = readDate(textMember(object, "updated_at"));
    message.authorId = textMember(object, "author_id");
    if (const auto* list = chatJson().array(KLVChatPrimitiveParser::member(&object, "attachments"))) {
        const auto& reader = KLVChatMessageAttachmentParser::defaultParser();
        for (const auto& element : *list)
            if (auto attachment = reader.attachmentFromBackendObject(element))
                message.attachments.push_back(std::move(*attachment));
    }
    return message;
}

nlohmann::ordered_json KLVChatMessageParser::backendObjectFromMessage(const KLVChatMessage& message) const {
    auto dateOrNull = [this](const std::optional<Date>& date) {
        return date ? nlohmann::ordered_json(dateFormatter_.string(*date)) : nlohmann::ordered_json(nullptr);
    };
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
        auto preview = std::dynamic_pointer_cast<KLVImageRefUrl>(attachment.previewImage);
        auto original = std::dynamic_pointer_cast<KLVImageRefUrl>(attachment.originalImage);
        if (!attachment.id || !preview || !original || !preview->imageURL() || !original->imageURL()) continue;
        attachments.push_back(
            {{"id", *attachment.id}, {"preview", *preview->imageURL()}, {"url", *original->imageURL()}, {"type", "image"}});
    }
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
    if (!id) return std::nullopt;
    KLVChatMutableUser user;
    user.id = std::move(*id);
    user.externalId = textMember(object, "external_id");
    user.name = textMember(object, "name");
    user.previewAvatarURL = textMember(object, "avatar_url");
    return user;
}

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
    KLVChatInfo info;
    const auto* data = chatJson().dict(KLVChatPrimitiveParser::member(&reply, "data"));
    if (!data) return info;
    info.chatId = textMember(*data, "id");
    info.title = textMember(*data, "title");
    info.subtitle = textMember(*data, "subtitle");
    if (auto total = chatJson().num(KLVChatPrimitiveParser::member(data, "total_users")))
        info.totalUsers = saturatingCast<std::uint64_t>(*total);
    if (auto muted = chatJson().num(KLVChatPrimitiveParser::member(data, "is_muted"))) info.isMuted = *muted != 0;
    return info;
}

}  // namespace kelvra
