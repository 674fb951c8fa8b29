#include "app/chat/klv_chats_service.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/chat/klv_chat_query.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_api_request_builder.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/numeric.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

namespace {

// The rooms of one array of the reply: of its first kKLVChatMaxListItems elements.
std::vector<KLVChatRoomRef> chatRoomsIn(const nlohmann::json& response, const char* key) {
    std::vector<KLVChatRoomRef> rooms;
    const auto list = response.find(key);
    if (list == response.end() || !list->is_array()) return rooms;
    std::size_t read = 0;
    for (const auto& item : *list) {
        if (read++ == kKLVChatMaxListItems) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "%@ holds more than %@ rooms: %@ dropped", key,
                          static_cast<long>(kKLVChatMaxListItems), static_cast<long>(list->size() - kKLVChatMaxListItems));
            break;
        }
        if (!item.is_object()) continue;
        const auto roomID = item.contains("roomID") ? item.find("roomID") : item.find("chatID");
        const auto title = item.find("title");
        if (roomID == item.end() || title == item.end()) continue;
        KLVChatRoomRef room;
        room.roomID = stringValueSafe(*roomID);
        room.spotID = stringValueSafe(item.contains("spotID") ? &item["spotID"] : nullptr);
        room.title = stringValueSafe(*title);
        room.distance = 0;
        rooms.push_back(std::move(room));
    }
    return rooms;
}

}  // namespace

// --- Backend calls ---------------------------------------------------------------------------------

KLVChatsAPIService::KLVChatsAPIService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder, std::shared_ptr<KLVAPI> api)
    : requestBuilder_(requestBuilder ? std::move(requestBuilder) : KLVAPIRequestBuilder::sharedInstance()),
      api_(std::move(api)) {}

std::string KLVChatsAPIService::requestForChatsForSpotID(const std::string& spotID) const {
    return requestBuilder_->instanceConfig()->kelvraBaseURL() + "?method=getChatroomsForSpot&spotID=" +
           KLVAPI::escapedString(spotID);
}

std::string KLVChatsAPIService::requestForUnrereadedCountForChatID(const std::string& chatID, Date fromDate) const {
    const double seconds = fromDate.timeIntervalSince1970();
    const std::int64_t whole = std::isnan(seconds) ? 0 : saturatingInt64(std::round(seconds));
    return requestBuilder_->instanceConfig()->kelvraBaseURL() + "?method=getUnreadMessageCountForChat&chatID=" +
           KLVAPI::escapedString(chatID) + "&timestamp=" + std::to_string(whole);
}

std::vector<KLVChatRoomRef> KLVChatsAPIService::roomsFromResponse(const std::optional<nlohmann::json>& response) {
    if (!response || !response->is_object()) return {};
    auto rooms = chatRoomsIn(*response, "chatRooms");
    if (rooms.empty()) rooms = chatRoomsIn(*response, "chatRoomsNearby");
    return rooms;
}

std::optional<double> KLVChatsAPIService::unreadCountFromResponse(const std::optional<nlohmann::json>& response) {
    if (!response || !response->is_object()) return std::nullopt;
    const auto count = response->find("unreadMessageCount");
    if (count == response->end()) return std::nullopt;
    if (count->is_number()) return count->get<double>();
    if (count->is_string()) return doubleValueSafe(*count);
    return std::nullopt;
}

Promise<std::vector<KLVChatRoomRef>> KLVChatsAPIService::loadChatsForSpotID(const std::string& spotID) {
    KLVAPI& api = api_ ? *api_ : KLVAPI::sharedApi();
    // The reply's "response" is read from its text by the chat's bounded reader, so a huge list of
    // rooms is cut while it is read; what that road does not take arrives as a tree.
    auto fromText = std::make_shared<std::vector<KLVChatRoomRef>>();
    return api
        .asyncSendRequestReadingResponseText(KLVAPIRequest(net::URLRequest(requestForChatsForSpotID(spotID))), kPriority,
                                             [fromText](std::string_view text) {
                                                 std::size_t dropped = 0;
                                                 auto response = klvChat_readReply(text, &dropped);
                                                 if (!response || !*response) return false;
                                                 if (dropped > 0)
                                                     KLVLogMessage(KlgLogLevel::error, "loadChatsForSpotID", nullptr,
                                                                   "Chat rooms reply lists hold more than %@ items: %@ items dropped",
                                                                   static_cast<long>(kKLVChatMaxListItems), static_cast<long>(dropped));
                                                 *fromText = roomsFromResponse(*response);
                                                 return true;
                                             })
        .then([fromText](const KLVAPIReply& reply) {
            return reply.responseTextRead ? *fromText : roomsFromResponse(reply.object);
        });
}

Promise<std::optional<double>> KLVChatsAPIService::loadUnreadMessagesCountForChatID(const std::string& chatID, Date date) {
    KLVAPI& api = api_ ? *api_ : KLVAPI::sharedApi();
    return api
        .asyncSendRequestWithParsingError(KLVAPIRequest(net::URLRequest(requestForUnrereadedCountForChatID(chatID, date))),
                                          kPriority)
        .then([](const std::optional<nlohmann::json>& response) { return unreadCountFromResponse(response); });
}

// --- Service ---------------------------------------------------------------------------------------

KLVChatsService::KLVChatsService(std::shared_ptr<KLVChatsAPIServiceInterface> apiService, UserDefaults* defaults)
    : apiService_(apiService ? std::move(apiService) : std::make_shared<KLVChatsAPIService>()),
      defaults_(defaults ? defaults : &UserDefaults::standard()),
      cache_(std::make_shared<store::MemoryCache<std::vector<KLVChatRoomRef>>>()) {}

std::shared_ptr<KLVChatsService> KLVChatsService::sharedInstance() {
    static const auto shared = std::make_shared<KLVChatsService>();
    return shared;
}

Promise<std::vector<KLVChatRoomRef>> KLVChatsService::loadChatsForSpotID(const std::string& spotID) {
    if (auto cached = cache_->object(spotID)) {
        Promise<std::vector<KLVChatRoomRef>> promise;
        MainQueue::shared().async([promise, rooms = std::move(*cached)] { promise.fulfill(rooms); });
        return promise;
    }
    std::weak_ptr<store::MemoryCache<std::vector<KLVChatRoomRef>>> cache = cache_;
    return apiService_->loadChatsForSpotID(spotID).then([cache, spotID](const std::vector<KLVChatRoomRef>& rooms) {
        if (auto kept = cache.lock(); kept && !rooms.empty()) kept->setObject(spotID, rooms);
        return rooms;
    });
}

void KLVChatsService::markChatMessagesAsRead(const std::string& roomID) {
    (void)defaults_->setDouble(visitTimestampKey(roomID), Date::now().timeIntervalSince1970());
}

std::optional<double> KLVChatsService::visitTimestamp(const std::string& roomID) const {
    return defaults_->doubleValue(visitTimestampKey(roomID));
}

}  // namespace kelvra
