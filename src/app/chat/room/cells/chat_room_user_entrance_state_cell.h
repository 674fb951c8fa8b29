#pragma once
// The centred one-line notice that a user joined or left the room ("%@ joined chat.",
// "%@ left chat.") in a small bold grey face. Main thread only.

#include <memory>

#include "app/chat/room/cells/chat_room_cell.h"
#include "platform/ui/label.h"

namespace kelvra {

class ChatRoomUserEntranceStateCell : public ChatRoomCell {
public:
    static constexpr const char* kReuseIdentifier = "ChatRoomUserEntranceStateCell";

    ChatRoomUserEntranceStateCell();

    const std::shared_ptr<Label>& label() const { return label_; }

    // An entrance row sets the notice; other rows are only stored.
    void setViewModel(ChatViewModelRef viewModel) override;
    // The given width; the label's fitting height for that size plus 16.
    Size sizeThatFits(Size size) const override;
    // The label fills the bounds.
    void layoutSubviews() override;
    std::string debugName() const override { return "ChatRoomUserEntranceStateCell"; }

private:
    std::shared_ptr<Label> label_;
};

}  // namespace kelvra
