#pragma once
// The chat room module's data side: gets a room from the chat facade, observes it and turns its
// events into the presenter's four reports (always the room's state at the moment of the report,
// never an event's content), and forwards the presenter's commands to the room.
//
// Threads: reports are made on the thread the room's event arrives on (the main queue for query
// results, the channel's delivery thread, or inside the message list's lock for merges); the
// presenter moves to the main thread before touching the screen.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/klv_chat.h"
#include "app/chat/klv_chat_room.h"
#include "app/ui_foundation/viper_bases.h"

namespace kelvra {

class KLVChatRoomInteractorInput {
public:
    virtual ~KLVChatRoomInteractorInput() = default;
    virtual void configureWithChatId(const std::string& chatId) = 0;
    virtual void loadPrevPage() = 0;
    virtual void sendMessage(const KLVChatMessage& message) = 0;
    virtual void leave() = 0;
    virtual void toggleMute() = 0;
    virtual void abuseMessage(const std::string& messageKey) = 0;
    virtual void didStartTyping() = 0;
    virtual void didEndTyping() = 0;
    // Sends again the room's messages whose send failed.
    virtual void resendFailedMessages() {}
    virtual std::optional<KLVChatInfo> chatInfo() const = 0;
    virtual std::vector<KLVChatUser> typingUsers() const = 0;
};

class KLVChatRoomInteractorOutput {
public:
    virtual ~KLVChatRoomInteractorOutput() = default;
    // The room's whole visible list, oldest first (never a difference).
    virtual void didLoadMessages(const std::vector<KLVChatMessagePtr>& messages) = 0;
    virtual void didUpdateChatInfo(const KLVChatInfo& chatInfo) = 0;
    virtual void didUpdateTypingUsers(const std::vector<KLVChatUser>& users) = 0;
    // A history page request failed.
    virtual void didFailLoadingMessagesWithError(const Error& error) = 0;
    // A message did not reach the server; `refused` when the server refused it for good (it has
    // left the list and will not be sent again).
    virtual void didFailSendingMessage(const KLVChatMessage& /*message*/, const Error& /*error*/, bool /*refused*/) {}
};

class KLVChatRoomInteractor final : public Interactor,
                                    public KLVChatRoomEventsObserver,
                                    public KLVChatRoomInteractorInput,
                                    public std::enable_shared_from_this<KLVChatRoomInteractor> {
public:
    KLVChatRoomInteractor() = default;
    ~KLVChatRoomInteractor() override;

    void setChatService(std::shared_ptr<KLVChatI> chatService) { chatService_ = std::move(chatService); }
    const std::shared_ptr<KLVChatI>& chatService() const { return chatService_; }
    void setOutput(std::weak_ptr<KLVChatRoomInteractorOutput> output) { output_ = std::move(output); }
    const std::shared_ptr<KLVChatRoom>& room() const { return room_; }

    // KLVChatRoomInteractorInput
    // A new room from the facade (its unread count becomes 0); observes it and joins the chat.
    void configureWithChatId(const std::string& chatId) override;
    // The room's previous page; a rejected page is reported, success arrives as a message event.
    void loadPrevPage() override;
    void sendMessage(const KLVChatMessage& message) override;
    void leave() override;
    void toggleMute() override;
    void abuseMessage(const std::string& messageKey) override;
    void didStartTyping() override;
    void didEndTyping() override;
    void resendFailedMessages() override;
    std::optional<KLVChatInfo> chatInfo() const override;
    std::vector<KLVChatUser> typingUsers() const override;

    // KLVChatRoomEventsObserver. Message events are reported as one list on the next turn of the
    // main queue, however many came in the meantime (a burst rebuilds the list once).
    void didNewEvent(const KLVChatEventRef& event) override;

private:
    void p_scheduleMessagesReport();

    std::shared_ptr<KLVChatI> chatService_;
    std::weak_ptr<KLVChatRoomInteractorOutput> output_;
    std::shared_ptr<KLVChatRoom> room_;
    bool messagesReportScheduled_ = false;  // main thread
};

}  // namespace kelvra
