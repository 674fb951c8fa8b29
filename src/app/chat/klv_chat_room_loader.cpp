/*
 * Fetches message pages in two directions and puts them into the shared collection. `loadPrevPage`
 * walks back from `prevCursor_`, which is recomputed from the list after each page it accepts, and
 * `loadHole` walks forward from the newest message with an id. Each direction has its own flag
 * against overlapping requests, so the two may run side by side. The query blocks hold the loader
 * strongly, so it lives until they are released.
 */
#include "app/chat/klv_chat_room_loader.h"

#include "app/analytics/klv_log.h"

namespace kelvra {

namespace {

// The page of a reply; none for a reply of another kind.
std::shared_ptr<const KLVChatAPIGetMessagesResponse> loaderPageOf(const KLVChatResponseRef& response) {
    return KLVChatAPIBaseQuery::responseAs<KLVChatAPIGetMessagesResponse>(response);
}

}  // namespace

KLVChatRoomLoader::KLVChatRoomLoader(std::string chatId, std::shared_ptr<KLVChatQueryExecutorI> apiService,
                                     std::shared_ptr<KLVChatMessagesCollection> collection)
    : chatId_(std::move(chatId)), apiService_(std::move(apiService)), collection_(std::move(collection)) {}

KLVChatRoomLoader::~KLVChatRoomLoader() { KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "dealloc %@", "KLVChatRoomLoader " + chatId_); }

std::optional<Promise<void>> KLVChatRoomLoader::loadPrevPage() {
    if (!prevCursor_ || loadingPrevPage_ || !apiService_) return std::nullopt;
    loadingPrevPage_ = true;
    Promise<void> promise;
    // Kept by value to compare with the next cursor once the reply is in.
    const KLVChatAPICursor asked = *prevCursor_;
    auto query = std::make_shared<KLVChatAPIGetMessagesQuery>(chatId_, asked);
    auto self = shared_from_this();
    query->addThenBlock([self, promise, asked](const KLVChatResponseRef& response) {
        const auto page = loaderPageOf(response);
        // The page must be in the list before the cursor is taken, since the cursor comes from the
        // list's first message with an id.
        if (page) self->collection_->addMessagesBatch(page->messagesBatch);
        self->loadingPrevPage_ = false;
        // A page none of whose elements could be read leaves an empty room nothing to show: it
        // fails, so that the room shows why, and the same page may be asked for again.
        const bool nothingRead = !page || !page->messagesBatch.messages || page->messagesBatch.messages->empty();
        if (page && page->unreadableCount > 0 && nothingRead && self->collection_->isEmpty()) {
            promise.reject(klvChat_unreadablePageError());
            return;
        }
        // No cursor means history is over; it is set again only if the server reports a further
        // page.
        self->prevCursor_.reset();
        if (page && page->existsNextPage) {
            for (const auto& message : self->collection_->messages()) {
                if (!message->id) continue;
                self->prevCursor_ = KLVChatAPICursor::cursorWithBeforeMessageId(*message->id);
                break;
            }
        }
        // A page that brought nothing older leads nowhere further: history ends there.
        if (self->prevCursor_ == asked) self->prevCursor_.reset();
        promise.fulfill();
    });
    query->addCatchBlock([self, promise](const Error& error) {
        self->loadingPrevPage_ = false;
        promise.reject(error);
    });
    apiService_->executeQuery(query);
    return promise;
}

void KLVChatRoomLoader::loadHole() {
    if (loadingHole_ || !apiService_) return;
    const auto messages = collection_->messages();
    std::optional<std::string> newest;
    // Walks from the end of the list and skips messages without an id, stopping at the first one
    // found.
    for (auto it = messages.rbegin(); it != messages.rend() && !newest; ++it) newest = (*it)->id;
    if (!newest) return;
    loadingHole_ = true;
    auto query = std::make_shared<KLVChatAPIGetMessagesQuery>(chatId_, KLVChatAPICursor::cursorWithAfterMessageId(*newest));
    auto self = shared_from_this();
    query->addThenBlock([self](const KLVChatResponseRef& response) {
        const auto page = loaderPageOf(response);
        if (page) self->collection_->addMessagesBatch(page->messagesBatch);
        // Cleared before the recursive call, which would otherwise return at its own guard. That
        // call reads the newest id afresh, now including this page.
        self->loadingHole_ = false;
        if (page && page->existsNextPage) self->loadHole();
    });
    query->addCatchBlock([self](const Error&) { self->loadingHole_ = false; });
    apiService_->executeQuery(query);
}

}  // namespace kelvra
