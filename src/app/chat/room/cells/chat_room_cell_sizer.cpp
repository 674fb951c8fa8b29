/*
 * Picks the cell kind by the row's class and measures rows with two cells that are never put into
 * the table. A height request looks in the row first; only on a miss does it fill a sizing cell,
 * ask for its fitting height and store the answer in the row.
 */
#include "app/chat/room/cells/chat_room_cell_sizer.h"

namespace kelvra {

namespace {

bool chatIsEntranceRow(const ChatViewModel& row) {
    return dynamic_cast<const ChatRoomUserEntranceStatusViewModel*>(&row) != nullptr;
}

}  // namespace

std::string chatRoomCellReuseIdentifierForRow(const ChatViewModel& row) {
    return chatIsEntranceRow(row) ? ChatRoomUserEntranceStateCell::kReuseIdentifier
                                  : ChatRoomMessageCell::kReuseIdentifier;
}

std::shared_ptr<ChatRoomCell> makeChatRoomCellForRow(const ChatViewModel& row) {
    if (chatIsEntranceRow(row)) return View::create<ChatRoomUserEntranceStateCell>();
    return View::create<ChatRoomMessageCell>();
}

ChatRoomCellSizer::ChatRoomCellSizer()
    : messageCell_(View::create<ChatRoomMessageCell>()),
      entranceCell_(View::create<ChatRoomUserEntranceStateCell>()) {
    // Must be on before the first setViewModel, which starts loading pictures while the flag is
    // off.
    messageCell_->setIsForCalculateLayout(true);
    entranceCell_->setIsForCalculateLayout(true);
}

double ChatRoomCellSizer::measureRow(const ChatViewModelRef& row, double width) {
    if (!row) return 0;
    ChatRoomCell& cell = chatIsEntranceRow(*row) ? static_cast<ChatRoomCell&>(*entranceCell_)
                                                 : static_cast<ChatRoomCell&>(*messageCell_);
    cell.setViewModel(row);
    // The cell measures what its subviews hold, so the row has to be set first.
    const double height = cell.sizeThatFits(Size(width, 0)).height;
    // The sizing cell keeps no row alive.
    cell.setViewModel(nullptr);
    return height;
}

double ChatRoomCellSizer::heightForRow(const ChatViewModelRef& row, double width) {
    if (!row) return 0;
    // A height of 0 or less counts as not cached, so a row that measures 0 is measured again on
    // each call.
    if (const double cached = row->cachedHeightForWidth(width); cached > 0) return cached;
    const double height = measureRow(row, width);
    row->setCachedHeightForWidth(width, height);
    return height;
}

void bindChatRoomCellDelegate(ChatRoomCell& cell, const std::weak_ptr<ChatRoomCellDelegate>& delegate) {
    auto* messageCell = dynamic_cast<ChatRoomMessageCell*>(&cell);
    if (!messageCell) return;
    // The delegate is locked at each tap, so a tap after its end does nothing.
    messageCell->setAbuseTapBlock([delegate](const std::shared_ptr<ChatRoomMessageViewModel>& row) {
        if (auto strong = delegate.lock()) strong->chatRoomCellDidRequestAbuse(row);
    });
    messageCell->setOnAuthorTapBlock([delegate](const std::shared_ptr<ChatRoomMessageViewModel>& row) {
        if (auto strong = delegate.lock()) strong->chatRoomCellDidTapAuthor(row);
    });
    messageCell->setShowMoreTapBlock([delegate](const std::shared_ptr<ChatRoomMessageViewModel>& row) {
        if (auto strong = delegate.lock()) strong->chatRoomCellDidTapShowMore(row);
    });
}

}  // namespace kelvra
