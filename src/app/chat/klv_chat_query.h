#pragma once
// The ground of every chat server call: the chat errors, the tolerant readers of JSON values, the
// error-reply reader, the base of every chat query with its promise, the query protocols, and the
// backend client as the chat sees it.
//
// A query's blocks run on the main queue. A query settles once: fulfilled with its response (which
// may be none), rejected with an error, or cancelled (silently: no block runs and every block is
// released).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/data/klv_api.h"
#include "app/data/klv_web_request.h"
#include "platform/foundation/error.h"
#include "platform/foundation/promise.h"

namespace kelvra {

// --- Errors ----------------------------------------------------------------------------------------

inline constexpr const char* kKLVChatErrorDomain = "KLVChatErrorDomain";
inline constexpr long kKLVChatUnauthorizedCode = 401;

// A chat error: the server's code, its message as description (the empty text without one).
Error klvChat_errorWithCode(long code, const std::optional<std::string>& message);
bool klvChat_isChatsError(const Error& error);
bool klvChat_isUnathorized(const Error& error);
// A request the server refuses for good, so that sending it again cannot help: too large (413),
// invalid (422), or refused before it was sent (code -1).
bool klvChat_isRefusedForGood(const Error& error);
// A request that is refused before it is sent (an unsafe path, a missing image): domain
// "KLVChatErrorDomain", code -1.
Error klvChat_invalidRequestError(const std::string& description);

// A page of messages none of which could be read: domain "KLVChatErrorDomain", code 0, shown to
// the user as "cant_parse_server_response" says.
Error klvChat_unreadablePageError();

// --- Tolerant readers ------------------------------------------------------------------------------

class KLVChatPrimitiveParser {
public:
    static const KLVChatPrimitiveParser& parser();

    // Each gives nothing when the value (or `json` itself) does not fit.
    const nlohmann::json* dict(const nlohmann::json* json) const;
    const nlohmann::json* array(const nlohmann::json* json) const;
    // A text as it is; a number as its decimal text.
    std::optional<std::string> str(const nlohmann::json* json) const;
    // A number; a text by its floating-point reading (0 when it is no number).
    std::optional<double> num(const nlohmann::json* json) const;
    std::optional<double> doubleValue(const nlohmann::json* json) const { return num(json); }
    // num() truncated (saturating).
    std::optional<std::int64_t> integer(const nlohmann::json* json) const;
    // The member of an object; nullptr when there is none.
    static const nlohmann::json* member(const nlohmann::json* json, const char* key);
};

// Reads error replies: any reply whose "code" is a number or a text.
class KLVChatWebQueryErrorParser {
public:
    std::optional<Error> parseErrorFromBackendObject(const nlohmann::json& reply) const;
};

// --- Queries ---------------------------------------------------------------------------------------

// What a query answers; each query has its own kind. None stands for the null response.
class KLVChatResponse {
public:
    virtual ~KLVChatResponse() = default;
};
using KLVChatResponseRef = std::shared_ptr<const KLVChatResponse>;

class KLVChatAPIBaseQuery {
public:
    using ThenBlock = std::function<void(const KLVChatResponseRef& response)>;
    using CatchBlock = std::function<void(const Error& error)>;

    virtual ~KLVChatAPIBaseQuery() = default;

    // Blocks run on the main queue; an empty block is ignored.
    void addThenBlock(ThenBlock block);
    void addCatchBlock(CatchBlock block);
    // The first settlement wins; later ones change nothing.
    void fulfill(KLVChatResponseRef response) { promise_.fulfill(std::move(response)); }
    void reject(const Error& error) { promise_.reject(error); }
    void cancel() { promise_.cancel(); }
    bool finished() const { return !promise_.isPending(); }
    const Promise<KLVChatResponseRef>& promise() const { return promise_; }

    // The call and its chat id for logs; never a token, a text or a body.
    virtual std::string description() const = 0;

    // The response as the query's own kind; none for a null response or another kind.
    template <typename T>
    static std::shared_ptr<const T> responseAs(const KLVChatResponseRef& response) {
        return std::dynamic_pointer_cast<const T>(response);
    }

private:
    Promise<KLVChatResponseRef> promise_;
};

using KLVChatQueryRef = std::shared_ptr<KLVChatAPIBaseQuery>;

// A query that is one REST call.
class KLVChatAPIWebQueryI {
public:
    virtual ~KLVChatAPIWebQueryI() = default;
    // The request below the REST base address; an error when it must not be sent.
    virtual Result<KLVWebRequestRef> httpRequestWithBaseURL(const std::string& baseURL) const = 0;
    // The response of a reply object (already known to be no error reply).
    virtual KLVChatResponseRef parseWebResponse(const nlohmann::json& reply) const = 0;
};

class KLVChatQueryExecutorI {
public:
    virtual ~KLVChatQueryExecutorI() = default;
    virtual void executeQuery(const KLVChatQueryRef& query) = 0;
};

// --- Reading replies -------------------------------------------------------------------------------

// The most elements any list of a chat reply is read with (a page of messages holds 50, a page's
// users as many): far above any real reply, low enough that a hostile one cannot fill the memory.
inline constexpr std::size_t kKLVChatMaxListItems = 5000;

// Reads the text of a chat server reply. Every array keeps its first kKLVChatMaxListItems
// elements; the elements after them are skipped while the text is read (no value is built for
// them) and counted in `droppedItems`. The text's length and nesting have the bounds of every
// document read from outside (parseJson). An empty text gives none; a text that is no JSON an
// error of domain "kelvra.json".
Result<std::optional<nlohmann::json>> klvChat_readReply(std::string_view text, std::size_t* droppedItems = nullptr);

// --- Transport -------------------------------------------------------------------------------------

// The backend client as the chat uses it: sends a request with JSON parsing on. The reply's object
// is none for an empty body. The promise settles on any thread; a cancelled transfer cancels it.
class KLVChatAPIInterface {
public:
    virtual ~KLVChatAPIInterface() = default;
    virtual Promise<KLVAPIReply> asyncSendRequest(const net::URLRequest& request, float priority) = 0;
};

// Over a KLVAPI (the shared client when none is given); the body is read by klvChat_readReply,
// and a reply whose lists were cut logs one line with the count.
class KLVChatAPIOverKLVAPI final : public KLVChatAPIInterface {
public:
    explicit KLVChatAPIOverKLVAPI(std::shared_ptr<KLVAPI> api = nullptr) : api_(std::move(api)) {}
    Promise<KLVAPIReply> asyncSendRequest(const net::URLRequest& request, float priority) override;
    // What a body becomes: the reply's object (none for an empty body), or the reading's error.
    static Result<KLVAPIReply> replyFromBody(std::string_view body, const std::string& requestDescription);

private:
    std::shared_ptr<KLVAPI> api_;
};

// One path segment of a chat call: percent-encoded ("/" as %2F); "", "." and ".." are refused.
Result<std::string> klvChat_pathSegment(const std::string& value);

}  // namespace kelvra
