#pragma once
// The chat server's REST calls, one query per call, and the page cursor of message requests.
//
// Every id goes into the path as one percent-encoded segment ("/" as %2F); an empty id, "." or ".."
// fails the query without sending anything. Replies are read tolerantly: missing members give
// empty results. Run the queries with KLVChatWebQueryExecutor.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/klv_chat_parsers.h"
#include "app/chat/klv_chat_query.h"
#include "platform/graphics/image.h"

namespace kelvra {

// --- Cursor ----------------------------------------------------------------------------------------

class KLVChatAPICursor {
public:
    static constexpr std::uint64_t kDirectionNone = 0;
    static constexpr std::uint64_t kDirectionAfter = 1;
    static constexpr std::uint64_t kDirectionBefore = 2;
    static constexpr std::uint64_t defaultLimit() { return 50; }

    // Direction 0 needs no message id; the others need one (none without it).
    static std::optional<KLVChatAPICursor> make(std::optional<std::string> messageId, std::uint64_t direction,
                                                std::uint64_t limit);
    static KLVChatAPICursor zeroCursor() { return KLVChatAPICursor(std::nullopt, kDirectionNone, defaultLimit()); }
    static KLVChatAPICursor cursorWithAfterMessageId(std::string messageId, std::uint64_t limit = defaultLimit()) {
        return KLVChatAPICursor(std::move(messageId), kDirectionAfter, limit);
    }
    static KLVChatAPICursor cursorWithBeforeMessageId(std::string messageId, std::uint64_t limit = defaultLimit()) {
        return KLVChatAPICursor(std::move(messageId), kDirectionBefore, limit);
    }

    const std::optional<std::string>& messageId() const { return messageId_; }
    std::uint64_t direction() const { return direction_; }
    std::uint64_t limit() const { return limit_; }
    friend bool operator==(const KLVChatAPICursor&, const KLVChatAPICursor&) = default;

private:
    KLVChatAPICursor(std::optional<std::string> messageId, std::uint64_t direction, std::uint64_t limit)
        : messageId_(std::move(messageId)), direction_(direction), limit_(limit) {}
    std::optional<std::string> messageId_;
    std::uint64_t direction_;
    std::uint64_t limit_;
};

// --- Responses -------------------------------------------------------------------------------------

// A page of messages: at most kKLVChatMaxListItems elements of the reply are read; elements that
// are no message a list can show (neither a server id nor a local id) are left out and counted.
struct KLVChatAPIGetMessagesResponse final : KLVChatResponse {
    KLVChatAPIGetMessagesResponse(KLVChatMessagesBatch batch, bool next, std::size_t unreadable = 0)
        : messagesBatch(std::move(batch)), existsNextPage(next), unreadableCount(unreadable) {}
    KLVChatMessagesBatch messagesBatch;
    bool existsNextPage;
    std::size_t unreadableCount;
};
struct KHDChatAPISendMessageResponse final : KLVChatResponse {
    explicit KHDChatAPISendMessageResponse(KLVChatMessagesBatch batch) : messagesBatch(std::move(batch)) {}
    KLVChatMessagesBatch messagesBatch;
};
struct KLVChatAPIUploadFileResponse final : KLVChatResponse {
    explicit KLVChatAPIUploadFileResponse(std::optional<KLVChatMessageImageAttachment> a) : attachment(std::move(a)) {}
    std::optional<KLVChatMessageImageAttachment> attachment;
};
struct KLVChatAPIMeResponse final : KLVChatResponse {
    explicit KLVChatAPIMeResponse(std::optional<KLVChatUser> u) : user(std::move(u)) {}
    std::optional<KLVChatUser> user;
};
struct KLVChatUnreadCountResponse final : KLVChatResponse {
    explicit KLVChatUnreadCountResponse(std::int64_t c) : count(c) {}
    std::int64_t count;
};
struct KLVChatAPIChatInfoResponse final : KLVChatResponse {
    explicit KLVChatAPIChatInfoResponse(KLVChatInfo info) : chatInfo(std::move(info)) {}
    KLVChatInfo chatInfo;
};

// --- Queries ---------------------------------------------------------------------------------------

// The base of the calls on one chat.
class KLVChatAPIChatQuery : public KLVChatAPIBaseQuery, public KLVChatAPIWebQueryI {
public:
    explicit KLVChatAPIChatQuery(std::string chatId) : chatId_(std::move(chatId)) {}
    const std::string& chatId() const { return chatId_; }
    std::string description() const override;

protected:
    virtual const char* callName() const = 0;
    // "chats/<chat id>" followed by `suffix`; an error for an unusable id.
    Result<std::string> chatPath(const std::string& suffix = {}) const;

private:
    std::string chatId_;
};

class KLVChatAPIGetMessagesQuery final : public KLVChatAPIChatQuery {
public:
    KLVChatAPIGetMessagesQuery(std::string chatId, KLVChatAPICursor cursor)
        : KLVChatAPIChatQuery(std::move(chatId)), cursor_(std::move(cursor)) {}
    ~KLVChatAPIGetMessagesQuery() override;
    const KLVChatAPICursor& cursor() const { return cursor_; }
    Result<KLVWebRequestRef> httpRequestWithBaseURL(const std::string& baseURL) const override;
    KLVChatResponseRef parseWebResponse(const nlohmann::json& reply) const override;

protected:
    const char* callName() const override { return "KLVChatAPIGetMessagesQuery"; }

private:
    KLVChatAPICursor cursor_;
};

// A call without content whose reply carries nothing: the response is null.
class KLVChatAPINullReplyQuery : public KLVChatAPIChatQuery {
public:
    Result<KLVWebRequestRef> httpRequestWithBaseURL(const std::string& baseURL) const override;
    KLVChatResponseRef parseWebResponse(const nlohmann::json&) const override { return nullptr; }

protected:
    // `method`: "POST", "DELETE" or "PATCH"; `suffix` follows "chats/<chat id>".
    KLVChatAPINullReplyQuery(std::string chatId, const char* method, std::string suffix, const char* name)
        : KLVChatAPIChatQuery(std::move(chatId)), method_(method), suffix_(std::move(suffix)), name_(name) {}
    const char* callName() const override { return name_; }
    virtual Result<std::string> pathSuffix() const { return suffix_; }

private:
    const char* method_;
    std::string suffix_;
    const char* name_;
};

// POST "join", DELETE "leave", PATCH "mute".
class KLVChatAPIJoinQuery final : public KLVChatAPINullReplyQuery {
public:
    explicit KLVChatAPIJoinQuery(std::string chatId)
        : KLVChatAPINullReplyQuery(std::move(chatId), "POST", "/join", "KLVChatAPIJoinQuery") {}
};

class KLVChatAPILeaveQuery final : public KLVChatAPINullReplyQuery {
public:
    explicit KLVChatAPILeaveQuery(std::string chatId)
        : KLVChatAPINullReplyQuery(std::move(chatId), "DELETE", "/leave", "KLVChatAPILeaveQuery") {}
};

class KLVChatAPIToggleMuteQuery final : public KLVChatAPINullReplyQuery {
public:
    explicit KLVChatAPIToggleMuteQuery(std::string chatId)
        : KLVChatAPINullReplyQuery(std::move(chatId), "PATCH", "/mute", "KLVChatAPIToggleMuteQuery") {}
};

// PATCH "chats/<chat id>/messages/<message id>/abuse".
class KLVChatAPIAbuseMessageQuery final : public KLVChatAPINullReplyQuery {
public:
    KLVChatAPIAbuseMessageQuery(std::string chatId, std::string messageId)
        : KLVChatAPINullReplyQuery(std::move(chatId), "PATCH", {}, "KLVChatAPIAbuseMessageQuery"),
          messageId_(std::move(messageId)) {}
    const std::string& messageId() const { return messageId_; }

protected:
    Result<std::string> pathSuffix() const override;

private:
    std::string messageId_;
};

// POST of {"text", "reply_id", "idempotency_key"[, "attaches"]}.
class KLVChatAPISendMessageQuery final : public KLVChatAPIChatQuery {
public:
    KLVChatAPISendMessageQuery(std::string chatId, KLVChatMessage message)
        : KLVChatAPIChatQuery(std::move(chatId)), message_(std::move(message)) {}
    const KLVChatMessage& message() const { return message_; }
    nlohmann::ordered_json body() const;
    Result<KLVWebRequestRef> httpRequestWithBaseURL(const std::string& baseURL) const override;
    KLVChatResponseRef parseWebResponse(const nlohmann::json& reply) const override;

protected:
    const char* callName() const override { return "KLVChatAPISendMessageQuery"; }

private:
    KLVChatMessage message_;
};

// Encodes an image as JPEG at a quality from 0 to 1.
using KLVChatJPEGEncoder = std::function<net::Data(const Image& image, double quality)>;

// A form upload of the attachment's local image as "attach" / "image.jpg", image/jpeg, at most
// 2 MiB when the encoder can get there (qualities 1.0, 0.9, ... down to about 0).
class KLVChatAPIUploadFileQuery final : public KLVChatAPIChatQuery {
public:
    static constexpr std::size_t kMaxUploadBytes = 2'097'152;

    // No encoder: the image's own JPEG encoding.
    KLVChatAPIUploadFileQuery(std::string chatId, KLVChatMessageImageAttachment attachment,
                              KLVChatJPEGEncoder encoder = {});
    const KLVChatMessageImageAttachment& attachment() const { return attachment_; }
    Result<KLVWebRequestRef> httpRequestWithBaseURL(const std::string& baseURL) const override;
    KLVChatResponseRef parseWebResponse(const nlohmann::json& reply) const override;

    // The image upright, encoded at falling quality until it fits (the last encoding whatever its size).
    static net::Data compressedJPEG(const Image& image, const KLVChatJPEGEncoder& encoder);

protected:
    const char* callName() const override { return "KLVChatAPIUploadFileQuery"; }

private:
    KLVChatMessageImageAttachment attachment_;
    KLVChatJPEGEncoder encoder_;
};

class KLVChatAPIChatInfoQuery final : public KLVChatAPIChatQuery {
public:
    using KLVChatAPIChatQuery::KLVChatAPIChatQuery;
    Result<KLVWebRequestRef> httpRequestWithBaseURL(const std::string& baseURL) const override;
    KLVChatResponseRef parseWebResponse(const nlohmann::json& reply) const override;

protected:
    const char* callName() const override { return "KLVChatAPIChatInfoQuery"; }
};

class KLVChatAPIMeQuery final : public KLVChatAPIBaseQuery, public KLVChatAPIWebQueryI {
public:
    Result<KLVWebRequestRef> httpRequestWithBaseURL(const std::string& baseURL) const override;
    KLVChatResponseRef parseWebResponse(const nlohmann::json& reply) const override;
    std::string description() const override { return "KLVChatAPIMeQuery"; }
};

// "chats/<id>/messages/unread", or "chats/unread/count" for all chats.
class KLVChatUnreadCountQuery final : public KLVChatAPIBaseQuery, public KLVChatAPIWebQueryI {
public:
    explicit KLVChatUnreadCountQuery(std::string chatId) : chatId_(std::move(chatId)) {}
    static std::shared_ptr<KLVChatUnreadCountQuery> initForAllChats() {
        return std::shared_ptr<KLVChatUnreadCountQuery>(new KLVChatUnreadCountQuery());
    }
    const std::optional<std::string>& chatId() const { return chatId_; }
    Result<KLVWebRequestRef> httpRequestWithBaseURL(const std::string& baseURL) const override;
    // None when "data" is absent or neither a number nor a text.
    KLVChatResponseRef parseWebResponse(const nlohmann::json& reply) const override;
    std::string description() const override;

private:
    KLVChatUnreadCountQuery() = default;
    std::optional<std::string> chatId_;
};

}  // namespace kelvra
