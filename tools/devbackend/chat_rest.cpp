// The chat server's REST side, below "/chat": token sign-in, the chats of the fixture world, their
// messages, uploads and unread counts, in the wire format of the chat client.
//
//   POST   /chat/api/v1/login/anonymous        {"user_id"}               {"token", "refresh_token"}
//   POST   /chat/api/v1/login                  {"email", "password"}     the same ("password" must be "password")
//   POST   /chat/api/v1/refresh                {"refresh_token"}         new tokens; the old pair is void
//   GET    /chat/api/v1/users/me                                         the caller as a chat user
//   GET    /chat/api/v1/chats/ID                                         {"data": chat information}
//   GET    /chat/api/v1/chats/ID/messages      limit, last_message_id | before_message_id
//                                                                        {"data": {"messages", "users"}}
//   POST   /chat/api/v1/chats/ID/messages      {"text", "reply_id", "idempotency_key", "attaches"}
//                                                                        {"data": {"message", "users": [...]}};
//                                              a key sent again answers the message made the first time;
//                                              a body over 64 KiB answers 413, a text over 4096
//                                              characters 422 {"code", "message", "errors": {"text"}}
//   POST   /chat/api/v1/chats/ID/files         multipart "attach"        {"data": attachment}
//   POST   /chat/api/v1/chats/ID/join, DELETE .../leave, PATCH .../mute, PATCH .../messages/MID/abuse
//   GET    /chat/api/v1/chats/ID/messages/unread, GET /chat/api/v1/chats/unread/count   {"data": n}
//   POST   /chat/broadcasting/auth             socket_id, channel_name   {"auth"}
//   GET    /chat/files/FILE.jpg                                          an uploaded file, no token needed
//
// On the main backend's RPC endpoint: "getChatroomsForSpot" ("spotID") {"chatRooms", "chatRoomsNearby"}
// and "getUnreadMessageCountForChat" ("chatID", "timestamp") {"unreadMessageCount"}: the messages dated
// after the timestamp.
//
// Every call but sign-in needs "Authorization: Bearer <token>"; a missing or unknown token answers
// HTTP 401 {"code": 401, "message": "Unauthenticated."}. Errors are {"code", "message"} with the
// same HTTP status; an unknown path below "/chat" also carries the backend's "status" and
// "description". Pages: messages in ascending id order; without a position the newest `limit`
// (default 50); "before_message_id" the `limit` before it, "last_message_id" the `limit` after it.
// Reading the newest page marks the chat read for the caller.
//
// For tests: GET /_devbackend/chat {"users", "sent", "uploads", "unauthorizedNext", "failSendsNext",
// "clockOffset"}; PUT /_devbackend/chat {"unauthorizedNext": N}: the next N calls that need a token
// answer 401 whatever the token; {"failSendsNext": N}: the next N sends answer 500; {"clockOffset":
// seconds}: new messages are dated that much later (a server clock ahead of the device's);
// {"seedMessages": [{"chatID", "authorID", "text"}]}: stores messages as they are, past the limits of a
// send (what another server, or an older one, left in a chat), and announces each as a send; DELETE /_devbackend/chat forgets
// tokens, users, sends, uploads, seeded messages and these settings.

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "devbackend/backend.h"
#include "devbackend/chat_room_fixtures.h"
#include "devbackend/pusher_server.h"

namespace kelvra::devbackend {

namespace {

constexpr const char* kChatApi = "/chat/api/v1";
constexpr int kChatPageLimit = 50;
// What a send may carry: the web server in front refuses larger bodies, the validation longer texts.
constexpr std::size_t kChatSendBodyLimit = 64 * 1024;
constexpr std::size_t kChatTextLimit = 4096;

struct ChatUserRecord {
    std::string id;
    std::string externalId;
    std::string name;
    std::string avatarUrl;  // relative (resolved per reply), empty for none
    nlohmann::json toJson() const {
        return {{"id", id}, {"external_id", externalId}, {"name", name},
                {"avatar_url", avatarUrl.empty() ? nlohmann::json(nullptr) : nlohmann::json(avatarUrl)}};
    }
};

struct ChatMessageRecord {
    long long id = 0;
    std::string idempotencyKey;
    std::optional<long long> replyId;
    std::string text;
    double date = 0;
    std::string authorId;
    nlohmann::json attachments = nlohmann::json::array();
};

struct ChatRoomRecord {
    std::string id;
    std::string title;
    std::string subtitle;
    std::vector<ChatMessageRecord> messages;  // ascending ids
    std::map<std::string, bool> muted;        // by chat user id
    std::map<std::string, long long> lastRead;
    std::map<std::string, long long> sentKeys;  // idempotency key -> message id
};

std::string chatDateText(double seconds) {
    const auto whole = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&whole, &tm);
    char text[64];
    const int ms = static_cast<int>((seconds - static_cast<double>(whole)) * 1000.0) % 1000;
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return text;
}

class ChatState {
public:
    explicit ChatState(Backend& backend) : backend_(backend), now_(backend.now()) { reset(); }

    std::mutex mutex;

    void reset() {
        tokens.clear();
        refreshTokens.clear();
        usersByExternal.clear();
        users.clear();
        uploads.clear();
        sent = nlohmann::json::array();
        unauthorizedNext = 0;
        failSendsNext = 0;
        clockOffset = 0;
        counter = 0;
        lastSent_ = 0;
        rooms.clear();
        // Fixture people and rooms: "chat-1" holds 120 messages (pages), "chat-2" 3, "chat-3" none.
        const char* names[] = {"Anna Kite", "Ben Foil", "Carla Wing", "Dan Board"};
        for (int i = 0; i < 4; ++i) {
            ChatUserRecord user{"cu-f" + std::to_string(i + 1), "u-200" + std::to_string(i + 1), names[i]};
            users[user.id] = user;
        }
        const struct {
            const char* id;
            const char* title;
            int count;
        } fixtures[] = {{"chat-1", "Tarifa", 120}, {"chat-2", "Dakhla", 3}, {"chat-3", "Cabarete", 0}};
        long long nextId = 1000;
        for (const auto& f : fixtures) {
            ChatRoomRecord room{f.id, f.title, "Spot chat", {}, {}, {}, {}};
            for (int n = 0; n < f.count; ++n) {
                ChatMessageRecord m;
                m.id = nextId++;
                m.text = std::string(f.title) + " message " + std::to_string(n + 1);
                m.date = now_ - 60.0 * (f.count - n) + 0.25;
                m.authorId = "cu-f" + std::to_string(n % 4 + 1);
                if (n % 10 == 9) m.replyId = room.messages.back().id;
                room.messages.push_back(std::move(m));
            }
            rooms[f.id] = std::move(room);
        }
        addSpotRoomFixtures(nextId);
    }

    // The spot rooms of chat_room_fixtures.h, with their people signed up under their application ids.
    void addSpotRoomFixtures(long long nextId) {
        for (const auto& u : chatFixtureUsers()) {
            users[u.id] = ChatUserRecord{u.id, u.externalId, u.name, u.avatarPath};
            usersByExternal[u.externalId] = u.id;
        }
        for (const auto& f : chatFixtureRooms()) {
            ChatRoomRecord room{f.id, f.title, f.subtitle, {}, {}, {}, {}};
            for (const auto& fm : f.messages) {
                ChatMessageRecord m;
                m.id = nextId++;
                m.text = fm.text;
                m.date = now_ - 60.0 * fm.minutesAgo + 0.25;
                m.authorId = fm.authorId;
                if (!fm.photoPath.empty())
                    m.attachments.push_back(chatFixtureImageAttachment("fx-" + std::to_string(m.id), fm.photoPath));
                room.messages.push_back(std::move(m));
            }
            rooms[f.id] = std::move(room);
        }
    }

    // Tokens for the chat user of an application user id (made on first sign-in).
    nlohmann::json signIn(const std::string& externalId) {
        auto it = usersByExternal.find(externalId);
        if (it == usersByExternal.end()) {
            ChatUserRecord user{"cu-" + std::to_string(usersByExternal.size() + 1), externalId,
                                "Rider " + std::to_string(usersByExternal.size() + 1)};
            users[user.id] = user;
            it = usersByExternal.emplace(externalId, user.id).first;
        }
        return issue(it->second);
    }

    nlohmann::json issue(const std::string& chatUserId) {
        ++counter;
        const std::string token = "chat-access-" + std::to_string(counter) + "-" + chatUserId;
        const std::string refresh = "chat-refresh-" + std::to_string(counter) + "-" + chatUserId;
        tokens[token] = chatUserId;
        refreshTokens[refresh] = chatUserId;
        return {{"token", token}, {"refresh_token", refresh}};
    }

    nlohmann::json messageJson(const ChatRoomRecord& room, const ChatMessageRecord& m, bool withReply) const {
        nlohmann::json j = {{"id", m.id},
                            {"idempotency_key", m.idempotencyKey.empty() ? nlohmann::json(nullptr) : nlohmann::json(m.idempotencyKey)},
                            {"reply_id", m.replyId ? nlohmann::json(*m.replyId) : nlohmann::json(nullptr)},
                            {"text", m.text},
                            {"date", chatDateText(m.date)},
                            {"updated_at", chatDateText(m.date)},
                            {"author_id", m.authorId},
                            {"attachments", m.attachments}};
        if (withReply && m.replyId)
            for (const auto& other : room.messages)
                if (other.id == *m.replyId) j["reply"] = messageJson(room, other, false);
        return j;
    }

    std::map<std::string, std::string> tokens, refreshTokens;  // token -> chat user id
    std::map<std::string, std::string> usersByExternal;        // application user id -> chat user id
    std::map<std::string, ChatUserRecord> users;
    std::map<std::string, ChatRoomRecord> rooms;
    std::map<std::string, std::string> uploads;  // file id -> bytes
    nlohmann::json sent = nlohmann::json::array();
    int unauthorizedNext = 0;
    int failSendsNext = 0;    // the next N sends answer 500
    double clockOffset = 0;   // seconds added to the dates of new messages (a server clock ahead)
    long long counter = 0;
    const Backend& backend_;
    double now_;

    double lastSent_ = 0;

    // The date of a message sent now, plus the configured offset: the backend's clock, kept after
    // every earlier send; with a fixed clock each send is a second after the previous one.
    double newMessageDate() {
        ++counter;
        const double clock = backend_.options().now ? now_ + static_cast<double>(counter) : backend_.now();
        lastSent_ = std::max(clock, lastSent_ + 0.001);
        return lastSent_ + clockOffset;
    }
};

void chatError(httplib::Response& res, int code, const std::string& message) {
    sendJson(res, {{"code", code}, {"message", message}}, code);
}

nlohmann::json jsonBody(const httplib::Request& req) {
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    return body.is_object() ? body : nlohmann::json::object();
}

std::string textField(const nlohmann::json& body, const char* key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The caller's chat user id; answers 401 and gives none without a valid token. Caller holds the lock.
std::optional<std::string> authorised(ChatState& s, const httplib::Request& req, httplib::Response& res) {
    if (s.unauthorizedNext > 0) {
        --s.unauthorizedNext;
        chatError(res, 401, "Unauthenticated.");
        return std::nullopt;
    }
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    const auto it = header.rfind(prefix, 0) == 0 ? s.tokens.find(header.substr(prefix.size())) : s.tokens.end();
    if (it == s.tokens.end()) {
        chatError(res, 401, "Unauthenticated.");
        return std::nullopt;
    }
    return it->second;
}

using ChatHandler = std::function<void(ChatState&, const std::string& user, ChatRoomRecord& room,
                                       const httplib::Request&, httplib::Response&)>;

// A route on one chat: authorised, the chat found (404 otherwise), the state locked.
RouteHandler onChat(ChatHandler handler) {
    return [handler = std::move(handler)](Backend& b, const httplib::Request& req, httplib::Response& res) {
        auto& s = b.state<ChatState>();
        std::lock_guard lock(s.mutex);
        const auto user = authorised(s, req, res);
        if (!user) return;
        const auto room = s.rooms.find(req.matches[1].str());
        if (room == s.rooms.end()) return chatError(res, 404, "Chat not found");
        handler(s, *user, room->second, req, res);
    };
}

void page(ChatState& s, const std::string& user, ChatRoomRecord& room, const httplib::Request& req,
          httplib::Response& res) {
    long long limit = kChatPageLimit;
    if (req.has_param("limit")) limit = std::max(1LL, std::atoll(req.get_param_value("limit").c_str()));
    const auto& all = room.messages;
    std::size_t from = 0, to = all.size();
    auto indexOf = [&](const std::string& id) {
        const long long wanted = std::atoll(id.c_str());
        std::size_t i = 0;
        while (i < all.size() && all[i].id < wanted) ++i;
        return i;
    };
    if (req.has_param("last_message_id")) {
        from = indexOf(req.get_param_value("last_message_id"));
        if (from < all.size() && all[from].id == std::atoll(req.get_param_value("last_message_id").c_str())) ++from;
        to = std::min(all.size(), from + static_cast<std::size_t>(limit));
    } else {
        if (req.has_param("before_message_id")) to = indexOf(req.get_param_value("before_message_id"));
        else if (!all.empty()) room.lastRead[user] = all.back().id;
        from = to > static_cast<std::size_t>(limit) ? to - static_cast<std::size_t>(limit) : 0;
    }
    nlohmann::json messages = nlohmann::json::array(), users = nlohmann::json::object();
    for (std::size_t i = from; i < to; ++i) {
        messages.push_back(s.messageJson(room, all[i], true));
        if (const auto u = s.users.find(all[i].authorId); u != s.users.end()) users[u->first] = u->second.toJson();
    }
    nlohmann::json reply = {{"data", {{"messages", messages}, {"users", users}}}};
    resolveChatFixtureAddresses(reply, req.get_header_value("Host"));
    sendJson(res, reply);
}

// Characters (code points) of a UTF-8 text.
std::size_t characterCount(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void send(ChatState& s, const std::string& user, ChatRoomRecord& room, const httplib::Request& req,
          httplib::Response& res) {
    if (req.body.size() > kChatSendBodyLimit) return chatError(res, 413, "Request Entity Too Large");
    const auto body = jsonBody(req);
    if (characterCount(textField(body, "text")) > kChatTextLimit) {
        const std::string message = "The text may not be greater than " + std::to_string(kChatTextLimit) + " characters.";
        return sendJson(res, {{"code", 422}, {"message", message}, {"errors", {{"text", {message}}}}}, 422);
    }
    if (s.failSendsNext > 0) {
        --s.failSendsNext;
        return chatError(res, 500, "Server Error");
    }
    const std::string key = textField(body, "idempotency_key");
    const ChatMessageRecord* message = nullptr;
    if (!key.empty())
        if (const auto known = room.sentKeys.find(key); known != room.sentKeys.end())
            for (const auto& m : room.messages)
                if (m.id == known->second) message = &m;
    if (!message) {
        ChatMessageRecord m;
        m.id = room.messages.empty() ? 5000 : room.messages.back().id + 1;
        m.idempotencyKey = key;
        m.text = textField(body, "text");
        if (const auto r = body.find("reply_id"); r != body.end() && (r->is_string() || r->is_number()))
            m.replyId = r->is_number() ? r->get<long long>() : std::atoll(r->get<std::string>().c_str());
        m.date = s.newMessageDate();
        m.authorId = user;
        if (const auto a = body.find("attaches"); a != body.end() && a->is_array())
            for (const auto& attach : *a) {
                const std::string id = attach.is_object() ? textField(attach, "id") : std::string();
                if (!s.uploads.count(id)) continue;
                const std::string url = "http://" + req.get_header_value("Host") + "/chat/files/" + id + ".jpg";
                m.attachments.push_back({{"id", id}, {"preview", url}, {"url", url}, {"type", "image"}});
            }
        s.sent.push_back(body);
        room.messages.push_back(std::move(m));
        if (!key.empty()) room.sentKeys[key] = room.messages.back().id;
        message = &room.messages.back();
        // Every device in the chat hears of an accepted send, the sender's too.
        if (auto* pusher = PusherServer::current()) {
            nlohmann::json data = {{"message", s.messageJson(room, *message, true)},
                                   {"additional", {s.users[user].toJson()}}};
            if (message->replyId)
                for (const auto& other : room.messages)
                    if (other.id == *message->replyId) data["reply"] = s.messageJson(room, other, true);
            pusher->broadcast("presence-chat." + room.id, "new_message", {{"data", data}});
        }
    }
    sendJson(res, {{"data", {{"message", s.messageJson(room, *message, true)}, {"users", {s.users[user].toJson()}}}}});
}

void upload(ChatState& s, const std::string&, ChatRoomRecord&, const httplib::Request& req, httplib::Response& res) {
    if (!req.has_file("attach")) return chatError(res, 422, "The attach field is required.");
    const auto file = req.get_file_value("attach");
    const std::string id = "f-" + std::to_string(s.uploads.size() + 1);
    s.uploads[id] = file.content;
    const std::string url = "http://" + req.get_header_value("Host") + "/chat/files/" + id + ".jpg";
    sendJson(res, {{"data", {{"id", id}, {"preview", url}, {"url", url}, {"type", "image"}}}});
}

long long unreadFor(const ChatRoomRecord& room, const std::string& user) {
    const auto read = room.lastRead.find(user);
    // A chat never read counts its last three messages as new.
    const long long seen = read != room.lastRead.end() ? read->second
                           : room.messages.size() > 3 ? room.messages[room.messages.size() - 4].id
                                                      : 0;
    long long count = 0;
    for (const auto& m : room.messages)
        if (m.id > seen && m.authorId != user) ++count;
    return count;
}

// The rooms of a spot on the main backend: spots whose id is a multiple of 3 have "chat-1" (and
// "chat-2" nearby), those one above a multiple of 3 only "chat-2" nearby (in the "chatID" form),
// the others none.
RpcReply chatRoomsForSpot(const RpcCall& call) {
    const std::string spotID = call.param("spotID");
    const auto id = call.integer("spotID");
    const auto* spot = id && *id > 0 && *id < 1'000'000'000 ? call.backend().fixtures().spot(static_cast<int>(*id)) : nullptr;
    nlohmann::json own = nlohmann::json::array(), nearby = nlohmann::json::array();
    if (spot && spot->id % 3 == 0) own.push_back({{"roomID", "chat-1"}, {"spotID", spotID}, {"title", spot->name + " riders"}});
    for (const auto& room : chatFixtureRooms())
        if (room.spotID == spotID) own.push_back({{"roomID", room.id}, {"spotID", spotID}, {"title", room.title}});
    if (spot && spot->id % 3 != 2) nearby.push_back({{"chatID", "chat-2"}, {"spotID", "0"}, {"title", "Dakhla"}});
    return RpcReply::success({{"chatRooms", own}, {"chatRoomsNearby", nearby}});
}

const Family kChat("chat_rest", [](Registry& r) {
    r.method("getChatroomsForSpot", chatRoomsForSpot);
    r.method("getUnreadMessageCountForChat", [](const RpcCall& call) {
        auto& s = call.backend().state<ChatState>();
        std::lock_guard lock(s.mutex);
        const auto room = s.rooms.find(call.param("chatID"));
        const double since = call.number("timestamp").value_or(0);
        long long count = 0;
        if (room != s.rooms.end())
            for (const auto& m : room->second.messages)
                if (m.date > since) ++count;
        return RpcReply::success({{"unreadMessageCount", count}});
    });
    const std::string api = kChatApi;
    const std::string chat = api + "/chats/([^/]+)";

    auto signIn = [](Backend& b, const httplib::Request& req, httplib::Response& res, bool withPassword) {
        auto& s = b.state<ChatState>();
        std::lock_guard lock(s.mutex);
        const auto body = jsonBody(req);
        if (withPassword) {
            const std::string email = textField(body, "email");
            if (email.empty() || textField(body, "password") != "password")
                return chatError(res, 401, "Invalid credentials.");
            return sendJson(res, s.signIn("email:" + email));
        }
        const std::string userId = textField(body, "user_id");
        if (userId.empty()) return chatError(res, 422, "The user id field is required.");
        sendJson(res, s.signIn(userId));
    };
    r.post(api + "/login/anonymous", [signIn](Backend& b, const httplib::Request& req, httplib::Response& res) {
        signIn(b, req, res, false);
    });
    r.post(api + "/login", [signIn](Backend& b, const httplib::Request& req, httplib::Response& res) {
        signIn(b, req, res, true);
    });
    r.post(api + "/refresh", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        auto& s = b.state<ChatState>();
        std::lock_guard lock(s.mutex);
        const auto it = s.refreshTokens.find(textField(jsonBody(req), "refresh_token"));
        if (it == s.refreshTokens.end()) return chatError(res, 401, "The refresh token is invalid.");
        const std::string user = it->second;
        s.refreshTokens.erase(it);
        for (auto t = s.tokens.begin(); t != s.tokens.end();) t = t->second == user ? s.tokens.erase(t) : std::next(t);
        sendJson(res, s.issue(user));
    });
    r.get(api + "/users/me", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        auto& s = b.state<ChatState>();
        std::lock_guard lock(s.mutex);
        if (const auto user = authorised(s, req, res)) sendJson(res, s.users[*user].toJson());
    });
    r.get(api + "/chats/unread/count", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        auto& s = b.state<ChatState>();
        std::lock_guard lock(s.mutex);
        const auto user = authorised(s, req, res);
        if (!user) return;
        long long total = 0;
        for (const auto& [id, room] : s.rooms) total += unreadFor(room, *user);
        sendJson(res, {{"data", total}});
    });
    r.get(chat, onChat([](ChatState&, const std::string& user, ChatRoomRecord& room, const httplib::Request&,
                          httplib::Response& res) {
              std::set<std::string> members;
              for (const auto& m : room.messages) members.insert(m.authorId);
              sendJson(res, {{"data",
                              {{"id", room.id},
                               {"title", room.title},
                               {"subtitle", room.subtitle},
                               {"total_users", members.size()},
                               {"is_muted", room.muted[user] ? 1 : 0}}}});
          }));
    r.get(chat + "/messages", onChat(page));
    r.post(chat + "/messages", onChat(send));
    r.post(chat + "/files", onChat(upload));
    r.get(chat + "/messages/unread", onChat([](ChatState&, const std::string& user, ChatRoomRecord& room,
                                               const httplib::Request&, httplib::Response& res) {
              sendJson(res, {{"data", unreadFor(room, user)}});
          }));
    const auto empty = [](ChatState&, const std::string&, ChatRoomRecord&, const httplib::Request&,
                          httplib::Response& res) { sendJson(res, nlohmann::json::object()); };
    r.post(chat + "/join", onChat(empty));
    r.del(chat + "/leave", onChat(empty));
    r.patch(chat + "/mute", onChat([](ChatState&, const std::string& user, ChatRoomRecord& room,
                                      const httplib::Request&, httplib::Response& res) {
                room.muted[user] = !room.muted[user];
                sendJson(res, nlohmann::json::object());
            }));
    r.patch(chat + "/messages/([^/]+)/abuse", onChat(empty));
    r.post("/chat/broadcasting/auth", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        auto& s = b.state<ChatState>();
        std::lock_guard lock(s.mutex);
        const auto user = authorised(s, req, res);
        if (!user) return;
        if (!req.has_param("socket_id") || !req.has_param("channel_name"))
            return chatError(res, 422, "socket_id and channel_name are required.");
        const std::string socketId = req.get_param_value("socket_id");
        const std::string channel = req.get_param_value("channel_name");
        auto* pusher = PusherServer::current();
        if (!pusher) {
            sendJson(res, {{"auth", "devbackend:" + socketId + ":" + channel}});
            return;
        }
        // A presence member is the caller's chat user.
        std::string channelData;
        if (channel.starts_with("presence-")) channelData = nlohmann::json{{"user_id", *user}, {"user_info", s.users[*user].toJson()}}.dump();
        nlohmann::json reply = {{"auth", pusher->sign(socketId, channel, channelData)}};
        if (!channelData.empty()) reply["channel_data"] = channelData;
        sendJson(res, reply);
    });
    r.get(R"(/chat/files/([^/]+)\.jpg)", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        auto& s = b.state<ChatState>();
        std::lock_guard lock(s.mutex);
        const auto it = s.uploads.find(req.matches[1].str());
        if (it == s.uploads.end()) return chatError(res, 404, "File not found");
        res.set_content(it->second, "image/jpeg");
    });

    // Test controls.
    r.get("/_devbackend/chat", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        auto& s = b.state<ChatState>();
        std::lock_guard lock(s.mutex);
        nlohmann::json users = nlohmann::json::object(), uploads = nlohmann::json::object();
        for (const auto& [external, id] : s.usersByExternal) users[external] = id;
        for (const auto& [id, bytes] : s.uploads) uploads[id] = bytes.size();
        sendJson(res, {{"users", users}, {"sent", s.sent}, {"uploads", uploads}, {"unauthorizedNext", s.unauthorizedNext},
                       {"failSendsNext", s.failSendsNext}, {"clockOffset", s.clockOffset}});
    });
    r.put("/_devbackend/chat", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        auto& s = b.state<ChatState>();
        std::lock_guard lock(s.mutex);
        const auto body = jsonBody(req);
        if (const auto n = body.find("unauthorizedNext"); n != body.end() && n->is_number_integer())
            s.unauthorizedNext = std::max(0, n->get<int>());
        if (const auto n = body.find("failSendsNext"); n != body.end() && n->is_number_integer())
            s.failSendsNext = std::max(0, n->get<int>());
        if (const auto offset = body.find("clockOffset"); offset != body.end() && offset->is_number())
            s.clockOffset = offset->get<double>();
        if (const auto seeds = body.find("seedMessages"); seeds != body.end() && seeds->is_array())
            for (const auto& seed : *seeds) {
                const auto room = seed.is_object() ? s.rooms.find(textField(seed, "chatID")) : s.rooms.end();
                if (room == s.rooms.end()) continue;
                ChatMessageRecord m;
                m.id = room->second.messages.empty() ? 5000 : room->second.messages.back().id + 1;
                m.text = textField(seed, "text");
                m.authorId = textField(seed, "authorID");
                m.date = s.newMessageDate();
                room->second.messages.push_back(std::move(m));
                // Announced as an accepted send is, so that a device in the chat hears of it.
                if (auto* pusher = PusherServer::current()) {
                    nlohmann::json data = {{"message", s.messageJson(room->second, room->second.messages.back(), true)}};
                    if (const auto author = s.users.find(room->second.messages.back().authorId); author != s.users.end())
                        data["additional"] = {author->second.toJson()};
                    pusher->broadcast("presence-chat." + room->second.id, "new_message", {{"data", data}});
                }
            }
        sendJson(res, {{"unauthorizedNext", s.unauthorizedNext}, {"failSendsNext", s.failSendsNext},
                       {"clockOffset", s.clockOffset}});
    });
    r.del("/_devbackend/chat", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        auto& s = b.state<ChatState>();
        std::lock_guard lock(s.mutex);
        s.reset();
        sendJson(res, {{"status", "success"}});
    });

    // Anything else below the chat server: a 404 that both the chat client ("code") and the
    // backend's other clients ("status") read as an error.
    const RouteHandler notFound = [](Backend&, const httplib::Request& req, httplib::Response& res) {
        auto body = failureEnvelope("Not found: " + req.path);
        body["code"] = 404;
        body["message"] = body["description"];
        sendJson(res, body, 404);
    };
    for (auto add : {&Registry::get, &Registry::post, &Registry::put, &Registry::patch, &Registry::del})
        (r.*add)("/chat/.*", notFound);
});

}  // namespace

}  // namespace kelvra::devbackend
