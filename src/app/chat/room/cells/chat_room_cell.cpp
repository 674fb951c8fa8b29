/*
 * Keeps the row last given to the cell and turns off the table's selection look.
 */
#include "app/chat/room/cells/chat_room_cell.h"

namespace kelvra {

ChatRoomCell::ChatRoomCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
    setSelectionStyle(TableViewCellSelectionStyle::None);
}

void ChatRoomCell::setViewModel(ChatViewModelRef viewModel) {
    viewModel_ = std::move(viewModel);
}

}  // namespace kelvra
