#pragma once
// The chat rooms of the spots, which the main backend knows (not the chat server): the rooms of a
// spot, else those near it, kept in memory per spot; and the time the user last visited a room.
//
// Threads: promises settle on the main queue; the cache guards itself.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/core/klv_chat_room_ref.h"
#include "platform/foundation/date.h"
#include "platform/foundation/promise.h"
#include "platform/store/memory_cache.h"

namespace kelvra {

class KLVAPI;
class KLVAPIRequestBuilder;
class UserDefaults;

class KLVChatsServiceInterface {
public:
    virtual ~KLVChatsServiceInterface() = default;
    // The spot's chat rooms; the promise settles on the main queue.
    virtual Promise<std::vector<KLVChatRoomRef>> loadChatsForSpotID(const std::string& spotID) = 0;
    // Records now as the room's visit time.
    virtual void markChatMessagesAsRead(const std::string& roomID) = 0;
};

class KLVChatsAPIServiceInterface {
public:
    virtual ~KLVChatsAPIServiceInterface() = default;
    virtual Promise<std::vector<KLVChatRoomRef>> loadChatsForSpotID(const std::string& spotID) = 0;
    // The messages of the chat since `date`; none when the reply holds no count.
    virtual Promise<std::optional<double>> loadUnreadMessagesCountForChatID(const std::string& chatID, Date date) = 0;
};

// The backend's RPC calls "getChatroomsForSpot" and "getUnreadMessageCountForChat" at priority 0.5.
class KLVChatsAPIService final : public KLVChatsAPIServiceInterface {
public:
    static constexpr float kPriority = 0.5f;

    // The shared builder and client when none.
    KLVChatsAPIService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder = nullptr, std::shared_ptr<KLVAPI> api = nullptr);

    Promise<std::vector<KLVChatRoomRef>> loadChatsForSpotID(const std::string& spotID) override;
    Promise<std::optional<double>> loadUnreadMessagesCountForChatID(const std::string& chatID, Date date) override;

    // "<RPC>?method=getChatroomsForSpot&spotID=%@" and
    // "<RPC>?method=getUnreadMessageCountForChat&chatID=%@&timestamp=%.0lf", ids percent-encoded.
    std::string requestForChatsForSpotID(const std::string& spotID) const;
    std::string requestForUnrereadedCountForChatID(const std::string& chatID, Date fromDate) const;

    // The rooms of a reply's "response": "chatRooms", or "chatRoomsNearby" when that gives none. A
    // room needs an id ("roomID", else "chatID") and a "title" (null counts, as the empty text).
    // Only the first kKLVChatMaxListItems elements of a list are read (one line gives the rest).
    static std::vector<KLVChatRoomRef> roomsFromResponse(const std::optional<nlohmann::json>& response);
    // "unreadMessageCount": a number, or a text read as one.
    static std::optional<double> unreadCountFromResponse(const std::optional<nlohmann::json>& response);

private:
    std::shared_ptr<KLVAPIRequestBuilder> requestBuilder_;
    std::shared_ptr<KLVAPI> api_;
};

class KLVChatsService final : public KLVChatsServiceInterface {
public:
    static constexpr const char* kVisitTimestampKeyFormat = "chatVisitTimestamp_%@";

    // The shared API service and the standard user defaults when none.
    explicit KLVChatsService(std::shared_ptr<KLVChatsAPIServiceInterface> apiService = nullptr,
                             UserDefaults* defaults = nullptr);
    static std::shared_ptr<KLVChatsService> sharedInstance();

    // The cached rooms (delivered later on the main queue), else the backend's; only an answer
    // with rooms is kept.
    Promise<std::vector<KLVChatRoomRef>> loadChatsForSpotID(const std::string& spotID) override;
    void markChatMessagesAsRead(const std::string& roomID) override;

    static std::string visitTimestampKey(const std::string& roomID) { return "chatVisitTimestamp_" + roomID; }
    std::optional<double> visitTimestamp(const std::string& roomID) const;
    store::MemoryCache<std::vector<KLVChatRoomRef>>& cache() { return *cache_; }

private:
    std::shared_ptr<KLVChatsAPIServiceInterface> apiService_;
    UserDefaults* defaults_;
    std::shared_ptr<store::MemoryCache<std::vector<KLVChatRoomRef>>> cache_;
};

}  // namespace kelvra
