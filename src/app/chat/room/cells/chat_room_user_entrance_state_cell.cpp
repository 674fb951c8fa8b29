/*
 * A table cell that turns an entrance row into a single centred line of text, and sizes itself
 * from that line's fitting height plus a fixed margin.
 */
#include "app/chat/room/cells/chat_room_user_entrance_state_cell.h"

#include "app/styles/fonts.h"
#include "platform/foundation/format.h"

namespace kelvra {

ChatRoomUserEntranceStateCell::ChatRoomUserEntranceStateCell()
    : ChatRoomCell(kReuseIdentifier), label_(View::create<Label>()) {
    setBackgroundColor(Color::clearColor());
    if (auto font = ztmBoldFontOfSize(10)) label_->setFont(*font);
    label_->setTextColor(Color::fromHex(0x444444, 0.9));
    label_->setTextAlignment(TextAlignment::Center);
    contentView().addSubview(label_);
}

void ChatRoomUserEntranceStateCell::setViewModel(ChatViewModelRef viewModel) {
    ChatRoomCell::setViewModel(std::move(viewModel));
    // A row of another kind fails this cast and leaves the label with the text it had before.
    auto row = std::dynamic_pointer_cast<ChatRoomUserEntranceStatusViewModel>(viewModel_);
    if (!row) return;
    label_->setText(stringWithFormat(row->isJoined ? "%@ joined chat." : "%@ left chat.", {row->userDisplayName}));
    setNeedsLayout();
}

Size ChatRoomUserEntranceStateCell::sizeThatFits(Size size) const {
    // The width is passed through; a label 12 high gives a row of 28.
    return Size(size.width, label_->sizeThatFits(size).height + 16);
}

void ChatRoomUserEntranceStateCell::layoutSubviews() {
    ChatRoomCell::layoutSubviews();
    label_->setFrame(contentView().bounds());
}

}  // namespace kelvra
