#pragma once
// The room screen's two-line title: the chat name above; below, who is typing ("Ann is typing..",
// "3 users are typing..") or, while nobody types, the second-line text (the users in the room).
// Main thread only.

#include <string>
#include <vector>

#include "app/ui_foundation/title_views.h"

namespace kelvra {

class ChatTitleView : public YQTitleView {
public:
    // Second line " ", insets 4 top, 0 left, 8 bottom, 0 right.
    ChatTitleView();

    const std::string& secondLineTitle() const { return secondLineTitle_; }
    void setSecondLineTitle(const std::string& title);
    const std::vector<std::string>& typingUsers() const { return typingUsers_; }
    void setTypingUsers(std::vector<std::string> users);

    // Puts the typing line, or the second-line text, on the second line.
    void update();

    // The wider line plus the side insets; the first line's height, the spacing and the top and
    // bottom insets (the second line hangs below and is not counted).
    Size sizeThatFits(Size size) const override;
    std::string debugName() const override { return "ChatTitleView"; }

private:
    std::string secondLineTitle_ = " ";
    std::vector<std::string> typingUsers_;
};

}  // namespace kelvra
