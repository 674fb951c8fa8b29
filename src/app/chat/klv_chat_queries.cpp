/*
 * Turns each chat call into an HTTP request and its JSON reply into a typed response. Building a
 * request first encodes the ids into path segments and returns the error if that fails, so no
 * request exists for an id that cannot be encoded. Requests start as a plain GET, which calls that
 * need another method or a body wrap in the matching request type. Replies that carry messages are
 * collected in a batch builder, with unreadable elements skipped instead of failing the whole
 * reply. Sending a photo takes two calls, because the send body names an attachment by the file id
 * that the upload reply supplies.
 */
#include "app/chat/klv_chat_queries.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"

namespace kelvra {

namespace {

constexpr const char* kUploadFieldName = "attach";
constexpr const char* kUploadFileName = "image.jpg";
constexpr const char* kUploadMimeType = "image/jpeg";

const KLVChatPrimitiveParser& replyJson() { return KLVChatPrimitiveParser::parser(); }

// Most replies here wrap their content in "data"; a parser that wants only the content goes
// through this.
const nlohmann::json* replyData(const nlohmann::json& reply) { return KLVChatPrimitiveParser::member(&reply, "data"); }

// A GET of "<base>/<path>"; the path's segments are already encoded.
std::shared_ptr<KLVWebRequest> chatGET(const std::string& baseURL, const std::string& path,
                                       std::optional<KLVWebRequest::Params> params = std::nullopt) {
    // The second argument stays empty, and the parameters are passed on only where a caller has
    // some.
    return std::make_shared<KLVWebRequest>(baseURL + "/" + path, std::nullopt, std::move(params));
}

// A message a list can show: it has a server id or a local id to be filed under.
bool isListable(const std::optional<KLVChatMessage>& message) { return message && (message->id || message->localId); }

// Reads one message element and, when it replies to another, the "reply" beside it; false (and
// nothing added) for an element that is no message a list can show.
bool addMessageElement(KLVChatMessagesBatchBuilder& builder, const nlohmann::json& element) {
    const auto& reader = KLVChatMessageParser::defaultParser();
    auto message = reader.messageFromBackendObject(element);
    if (!isListable(message)) return false;
    builder.addMessage(message);
    // The replied-to message is looked for only when a reply id is present. If it is missing or
    // cannot be listed, the message itself still counts as read.
    if (!message->replyId) return true;
    if (const auto* reply = replyJson().dict(KLVChatPrimitiveParser::member(&element, "reply"))) {
        auto replied = reader.messageFromBackendObject(*reply);
        if (isListable(replied)) builder.addRefMessage(replied);
    }
    return true;
}

// The first kKLVChatMaxListItems users of an object or array; gives how many were left out.
std::size_t addUsers(KLVChatMessagesBatchBuilder& builder, const nlohmann::json* users) {
    // Iterating a JSON object visits its values, so users keyed by id and users in a plain list
    // are read by the same loop.
    if (!users || !(users->is_object() || users->is_array())) return 0;
    std::size_t read = 0;
    for (const auto& user : *users) {
        // The test comes before the reading, so exactly the permitted number is read. With a limit
        // of 3 and 5 users, the fourth pass stops and returns 2. An entry that is no user adds
        // nothing but still uses up one place.
        if (read++ == kKLVChatMaxListItems) return users->size() - kKLVChatMaxListItems;
        builder.addRefUsers(KLVChatUserParser::defaultParser().userFromBackendObject(user));
    }
    return 0;
}

}  // namespace

// --- Cursor ----------------------------------------------------------------------------------------

std::optional<KLVChatAPICursor> KLVChatAPICursor::make(std::optional<std::string> messageId, std::uint64_t direction,
                                                       std::uint64_t limit) {
    // A direction is relative to a message, so one without a message id makes no cursor. The
    // reverse is allowed: an id with no direction makes a cursor whose id is not sent.
    if (direction != kDirectionNone && !messageId) return std::nullopt;
    return KLVChatAPICursor(std::move(messageId), direction, limit);
}

// --- Chat queries ----------------------------------------------------------------------------------

std::string KLVChatAPIChatQuery::description() const { return std::string(callName()) + " chatId=" + chatId_; }

// Joins the encoded chat id with the suffix, so chat "42" and "/messages" give
// "chats/42/messages". The suffix is appended as it is; ids inside it must have been encoded by
// the caller.
Result<std::string> KLVChatAPIChatQuery::chatPath(const std::string& suffix) const {
    auto segment = klvChat_pathSegment(chatId_);
    if (!segment) return segment.error();
    return "chats/" + *segment + suffix;
}

KLVChatAPIGetMessagesQuery::~KLVChatAPIGetMessagesQuery() {
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "dealloc %@", description());
}

Result<KLVWebRequestRef> KLVChatAPIGetMessagesQuery::httpRequestWithBaseURL(const std::string& baseURL) const {
    auto path = chatPath("/messages");
    if (!path) return path.error();
    KLVWebRequest::Params params = KLVWebRequest::Params::object();
    // A limit of 0 leaves the parameter out, so the server's own page size applies.
    if (cursor_.limit() != 0) params["limit"] = cursor_.limit();
    // At most one of the two anchors is sent, according to the direction.
    if (cursor_.messageId()) {
        if (cursor_.direction() == KLVChatAPICursor::kDirectionAfter) params["last_message_id"] = *cursor_.messageId();
        if (cursor_.direction() == KLVChatAPICursor::kDirectionBefore) params["before_message_id"] = *cursor_.messageId();
    }
    // When neither a limit nor an anchor was added, the request is built without parameters
    // instead of with an empty set.
    return KLVWebRequestRef(chatGET(baseURL, *path, params.empty() ? std::nullopt : std::optional(params)));
}

KLVChatResponseRef KLVChatAPIGetMessagesQuery::parseWebResponse(const nlohmann::json& reply) const {
    KLVChatMessagesBatchBuilder builder;
    const auto* data = replyJson().dict(replyData(reply));
    // Counts the elements looked at, readable or not, because the decision about a next page
    // depends on how many the server sent.
    std::size_t elements = 0;
    std::size_t unreadable = 0;
    std::size_t dropped = 0;
    if (const auto* messages = replyJson().array(KLVChatPrimitiveParser::member(data, "messages"))) {
        // Only the first elements are read, however many the reply holds.
        for (const auto& element : *messages) {
            // Checked before the count goes up, so a reply with exactly the permitted number drops
            // nothing. With a limit of 3 and 5 elements, the loop stops with elements at 3 and
            // dropped at 2.
            if (elements == kKLVChatMaxListItems) {
                dropped = messages->size() - elements;
                break;
            }
            ++elements;
            if (!addMessageElement(builder, element)) ++unreadable;
        }
    }
    // In a page the users come as an object, while the reply to a sent message has them as an
    // array. Users over the limit join the same dropped count as messages.
    dropped += addUsers(builder, replyJson().dict(KLVChatPrimitiveParser::member(data, "users")));
    // One line per page, whatever the number of elements.
    if (unreadable > 0 || dropped > 0)
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "%@: %@ elements are no messages and were skipped, %@ items over %@ dropped",
                      description(), static_cast<long>(unreadable), static_cast<long>(dropped),
                      static_cast<long>(kKLVChatMaxListItems));
    // A full page says that more may follow, also when some of its elements could not be read.
    const bool next = elements >= cursor_.limit();
    return std::make_shared<KLVChatAPIGetMessagesResponse>(builder.take(), next, unreadable);
}

// Serves the calls that send no body: the concrete query supplies the suffix and the method. The
// suffix is built first, so its error is the one returned when both ids are bad.
Result<KLVWebRequestRef> KLVChatAPINullReplyQuery::httpRequestWithBaseURL(const std::string& baseURL) const {
    auto suffix = pathSuffix();
    if (!suffix) return suffix.error();
    auto path = chatPath(*suffix);
    if (!path) return path.error();
    auto request = chatGET(baseURL, *path);
    // As a string_view the method is compared by its characters, not by address.
    const std::string_view method = method_;
    if (method == "DELETE") return KLVWebRequestRef(std::make_shared<KLVWebRequestDELETE>(request));
    if (method == "PATCH") return KLVWebRequestRef(std::make_shared<KLVWebRequestPATCH>(request));
    // Any method other than the two above is sent as POST.
    return KLVWebRequestRef(std::make_shared<KLVWebRequestPOST>(request));
}

// The message id is encoded here because chatPath encodes only the chat id. Message "17" gives
// "/messages/17/abuse".
Result<std::string> KLVChatAPIAbuseMessageQuery::pathSuffix() const {
    auto message = klvChat_pathSegment(messageId_);
    if (!message) return message.error();
    return "/messages/" + *message + "/abuse";
}

// The local id goes out as the idempotency key, and it must stay the same when a message is sent
// again, or the server cannot tell the repeat from a new message. Absent text and an absent local
// id are sent as empty strings, an absent reply id as null.
nlohmann::ordered_json KLVChatAPISendMessageQuery::body() const {
    nlohmann::ordered_json body = {
        {"text", message_.text.value_or("")},
        {"reply_id", message_.replyId ? nlohmann::ordered_json(*message_.replyId) : nlohmann::ordered_json(nullptr)},
        {"idempotency_key", message_.localId.value_or("")},
    };
    // Only the file id and type are sent, never the image itself, so the upload has to finish and
    // its id be put into the message before this runs. The request's key is "attaches", while
    // messages read from the server use "attachments".
    if (!message_.attachments.empty()) {
        nlohmann::ordered_json attaches = nlohmann::ordered_json::array();
        for (const auto& attachment : message_.attachments)
            attaches.push_back({{"id", attachment.id ? nlohmann::ordered_json(*attachment.id) : nlohmann::ordered_json(nullptr)},
                                {"type", "image"}});
        body["attaches"] = std::move(attaches);
    }
    return body;
}

Result<KLVWebRequestRef> KLVChatAPISendMessageQuery::httpRequestWithBaseURL(const std::string& baseURL) const {
    auto path = chatPath("/messages");
    if (!path) return path.error();
    return KLVWebRequestRef(std::make_shared<KLVWebRequestPOSTJson>(chatGET(baseURL, *path), body()));
}

// A reply without a readable message still gives a response, with no messages in its batch; the
// caller has to check for that. The results of both helpers are ignored, so nothing is logged
// about skipped items here.
KLVChatResponseRef KLVChatAPISendMessageQuery::parseWebResponse(const nlohmann::json& reply) const {
    KLVChatMessagesBatchBuilder builder;
    const auto* data = replyJson().dict(replyData(reply));
    if (const auto* message = replyJson().dict(KLVChatPrimitiveParser::member(data, "message")))
        (void)addMessageElement(builder, *message);
    (void)addUsers(builder, replyJson().array(KLVChatPrimitiveParser::member(data, "users")));
    return std::make_shared<KHDChatAPISendMessageResponse>(builder.build());
}

KLVChatAPIUploadFileQuery::KLVChatAPIUploadFileQuery(std::string chatId, KLVChatMessageImageAttachment attachment,
                                                     KLVChatJPEGEncoder encoder)
    : KLVChatAPIChatQuery(std::move(chatId)), attachment_(std::move(attachment)), encoder_(std::move(encoder)) {
    // Calling an empty std::function throws, so a missing encoder is replaced by the platform's
    // own JPEG encoding at construction.
    if (!encoder_) encoder_ = [](const Image& image, double quality) { return image.jpegData(quality); };
}

// Looks for the highest quality that fits the upload size, going down in steps of 0.1. If quality
// 1.0 is too large and 0.9 fits, the encoder runs twice and the second result is returned. The
// size is a goal and not a guarantee: when even the last try is too large, that data is returned
// all the same.
net::Data KLVChatAPIUploadFileQuery::compressedJPEG(const Image& image, const KLVChatJPEGEncoder& encoder) {
    const Image upright = image.withFixedOrientation();
    double quality = 1.0;
    net::Data data = encoder(upright, quality);
    while (data.size() > kMaxUploadBytes && quality > 0.1) {
        quality -= 0.1;
        // Each try encodes the upright image again and not the previous JPEG, so losses do not add
        // up.
        data = encoder(upright, quality);
    }
    return data;
}

Result<KLVWebRequestRef> KLVChatAPIUploadFileQuery::httpRequestWithBaseURL(const std::string& baseURL) const {
    auto path = chatPath("/files");
    if (!path) return path.error();
    // Only an image held in memory can be uploaded; anything else fails rather than sending a
    // request that would read as success.
    auto local = std::dynamic_pointer_cast<KLVImageRefImage>(attachment_.originalImage);
    if (!local) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Unsupported imageRef %@", description());
        return klvChat_invalidRequestError("Unsupported imageRef");
    }
    // The reference may hold the image itself or just a name; the name is tried only when no image
    // is held.
    std::optional<Image> image = local->image();
    if (!image && !local->imageName().empty()) image = Image::named(local->imageName());
    if (!image || image->isNull()) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Image for upload is nil %@", description());
        return klvChat_invalidRequestError("Image for upload is nil");
    }
    std::vector<KLVWebRequestPOSTFormDataField> fields;
    // The compression runs right here and may encode the image several times, so building this
    // request can take noticeably long on the calling thread.
    fields.emplace_back(compressedJPEG(*image, encoder_), kUploadFieldName, kUploadFileName, kUploadMimeType);
    return KLVWebRequestRef(std::make_shared<KLVWebRequestPOSTFormData>(chatGET(baseURL, *path), std::move(fields)));
}

// The uploaded file is described by "data" itself, in the shape of a message attachment. If it
// cannot be read, the response exists but carries no attachment, so a response alone does not
// prove that there is a file id to send.
KLVChatResponseRef KLVChatAPIUploadFileQuery::parseWebResponse(const nlohmann::json& reply) const {
    std::optional<KLVChatMessageImageAttachment> attachment;
    if (const auto* data = replyJson().dict(replyData(reply)))
        attachment = KLVChatMessageAttachmentParser::defaultParser().attachmentFromBackendObject(*data);
    return std::make_shared<KLVChatAPIUploadFileResponse>(std::move(attachment));
}

Result<KLVWebRequestRef> KLVChatAPIChatInfoQuery::httpRequestWithBaseURL(const std::string& baseURL) const {
    auto path = chatPath();
    if (!path) return path.error();
    return KLVWebRequestRef(chatGET(baseURL, *path));
}

KLVChatResponseRef KLVChatAPIChatInfoQuery::parseWebResponse(const nlohmann::json& reply) const {
    // Takes the whole reply, because the chat information parser unwraps "data" itself.
    return std::make_shared<KLVChatAPIChatInfoResponse>(KLVChatChatInfoParser::defaultParser().chatInfoFromBackendObject(reply));
}

// --- Calls without a chat --------------------------------------------------------------------------

Result<KLVWebRequestRef> KLVChatAPIMeQuery::httpRequestWithBaseURL(const std::string& baseURL) const {
    return KLVWebRequestRef(chatGET(baseURL, "users/me"));
}

KLVChatResponseRef KLVChatAPIMeQuery::parseWebResponse(const nlohmann::json& reply) const {
    // The user's members are read from the top level of the reply, without unwrapping "data". If
    // no user can be read, the response is still made and holds none.
    return std::make_shared<KLVChatAPIMeResponse>(KLVChatUserParser::defaultParser().userFromBackendObject(reply));
}

Result<KLVWebRequestRef> KLVChatUnreadCountQuery::httpRequestWithBaseURL(const std::string& baseURL) const {
    // Without a chat id the count covers all chats and has its own path; with one, the id is
    // encoded into the path of that chat.
    if (!chatId_) return KLVWebRequestRef(chatGET(baseURL, "chats/unread/count"));
    auto segment = klvChat_pathSegment(*chatId_);
    if (!segment) return segment.error();
    return KLVWebRequestRef(chatGET(baseURL, "chats/" + *segment + "/messages/unread"));
}

KLVChatResponseRef KLVChatUnreadCountQuery::parseWebResponse(const nlohmann::json& reply) const {
    // Here "data" is the number itself and not an object.
    const auto count = replyJson().integer(replyData(reply));
    // Gives no response at all when the count is unreadable, so that a failure is not mistaken for
    // a count of 0.
    if (!count) return nullptr;
    return std::make_shared<KLVChatUnreadCountResponse>(*count);
}

std::string KLVChatUnreadCountQuery::description() const {
    return std::string("KLVChatUnreadCountQuery chatId=") + (chatId_ ? *chatId_ : std::string("(all)"));
}

}  // namespace kelvra
