#pragma once
// Loads a room's history page by page backwards, and after a reconnection fills the hole between
// the newest message with a server id and now.
//
// The before-cursor of the next page is taken at the oldest listed message that has a server id
// (pending messages have none), so history goes on past the device's own unsent messages.
// Threads: main thread (query results arrive on the main queue).

#include <memory>
#include <optional>
#include <string>

#include "app/chat/klv_chat_messages_collection.h"
#include "app/chat/klv_chat_queries.h"

namespace kelvra {

class KLVChatRoomLoader : public std::enable_shared_from_this<KLVChatRoomLoader> {
public:
    // Starts with the zero cursor (the newest page of 50).
    KLVChatRoomLoader(std::string chatId, std::shared_ptr<KLVChatQueryExecutorI> apiService,
                      std::shared_ptr<KLVChatMessagesCollection> collection);
    ~KLVChatRoomLoader();

    // The next older page: a promise fulfilled once the page is in the list, or rejected with the
    // request's error (the cursor stays, so the page can be asked for again). None when history
    // is over or a page is loading.
    std::optional<Promise<void>> loadPrevPage();
    // Fetches what is newer than the newest message with a server id, page after page.
    void loadHole();

    const std::string& chatId() const { return chatId_; }
    const std::shared_ptr<KLVChatMessagesCollection>& messagesCollection() const { return collection_; }
    const std::optional<KLVChatAPICursor>& prevCursor() const { return prevCursor_; }
    bool loadingPrevPage() const { return loadingPrevPage_; }
    bool loadingHole() const { return loadingHole_; }

private:
    std::string chatId_;
    std::shared_ptr<KLVChatQueryExecutorI> apiService_;
    std::shared_ptr<KLVChatMessagesCollection> collection_;
    std::optional<KLVChatAPICursor> prevCursor_ = KLVChatAPICursor::zeroCursor();
    bool loadingPrevPage_ = false;
    bool loadingHole_ = false;
};

}  // namespace kelvra
