#pragma once
// What the room screen needs to put rows into its table: the cell kind for a row, the off-screen
// sizing cells with the row's height cache, and the delegate through which the screen hears a
// message cell's taps. Main thread only.

#include <memory>
#include <string>

#include "app/chat/room/cells/chat_room_message_cell.h"
#include "app/chat/room/cells/chat_room_user_entrance_state_cell.h"

namespace kelvra {

// The reuse identifier of the cell kind that draws the row: entrance rows get the entrance cell,
// every other row the message cell.
std::string chatRoomCellReuseIdentifierForRow(const ChatViewModel& row);
// A new cell of that kind.
std::shared_ptr<ChatRoomCell> makeChatRoomCellForRow(const ChatViewModel& row);

// One off-screen cell of each kind (marked isForCalculateLayout, so no image is loaded).
class ChatRoomCellSizer {
public:
    ChatRoomCellSizer();
    // The row's height at the table width: the height cached in the row for exactly this width,
    // else the sizing cell's fitting height, stored in the row.
    double heightForRow(const ChatViewModelRef& row, double width);
    // Measures without reading or writing the cache.
    double measureRow(const ChatViewModelRef& row, double width);

private:
    std::shared_ptr<ChatRoomMessageCell> messageCell_;
    std::shared_ptr<ChatRoomUserEntranceStateCell> entranceCell_;
};

// The screen's side of a message cell's taps.
class ChatRoomCellDelegate {
public:
    virtual ~ChatRoomCellDelegate() = default;
    // "chat_report_abuse" chosen in the long-press menu.
    virtual void chatRoomCellDidRequestAbuse(const std::shared_ptr<ChatRoomMessageViewModel>& row) = 0;
    // The author's name or avatar tapped.
    virtual void chatRoomCellDidTapAuthor(const std::shared_ptr<ChatRoomMessageViewModel>& row) = 0;
    // The "show more" link after the start of a long text tapped.
    virtual void chatRoomCellDidTapShowMore(const std::shared_ptr<ChatRoomMessageViewModel>& row) = 0;
};

// Sets the blocks of a message cell to call the delegate (held weakly); other cells: nothing.
void bindChatRoomCellDelegate(ChatRoomCell& cell, const std::weak_ptr<ChatRoomCellDelegate>& delegate);

}  // namespace kelvra
