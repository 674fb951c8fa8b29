#pragma once
// The rows of the chat room's table: a common base that keeps the row it shows, the cell that
// draws a message as a speech bubble (chat_room_message_cell.h) and the cell that draws a centred
// join/leave notice (chat_room_user_entrance_state_cell.h). Each measures its own height for a
// table width (sizeThatFits); the screen measures through ChatRoomCellSizer
// (chat_room_cell_sizer.h), which caches the height in the row. Main thread only.

#include <memory>
#include <string>

#include "app/chat/room/chat_room_view_models.h"
#include "platform/ui/table_view_cell.h"

namespace kelvra {

class ChatRoomCell : public TableViewCell {
public:
    // Selecting or highlighting changes nothing in the look (selection style None).
    explicit ChatRoomCell(std::string reuseIdentifier);

    const ChatViewModelRef& viewModel() const { return viewModel_; }
    // Stores the row (strongly); subclasses show it.
    virtual void setViewModel(ChatViewModelRef viewModel);

    // YES on the screen's off-screen sizing cells, which never load images.
    bool isForCalculateLayout() const { return isForCalculateLayout_; }
    void setIsForCalculateLayout(bool value) { isForCalculateLayout_ = value; }

    std::string debugName() const override { return "ChatRoomCell"; }

protected:
    ChatViewModelRef viewModel_;

private:
    bool isForCalculateLayout_ = false;
};

}  // namespace kelvra
