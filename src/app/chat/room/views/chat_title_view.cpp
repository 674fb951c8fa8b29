/*
 * Keeps the second title line in step with two inputs, the typing users and a fallback text. Each
 * setter stores its value and calls update, which derives the line again, so the fallback returns
 * once the typing list is empty.
 */
#include "app/chat/room/views/chat_title_view.h"

#include <algorithm>

#include "platform/foundation/format.h"

namespace kelvra {

ChatTitleView::ChatTitleView() {
    setInsets(EdgeInsets(4, 0, 8, 0));
    update();
}

void ChatTitleView::setSecondLineTitle(const std::string& title) {
    secondLineTitle_ = title;
    update();
}

void ChatTitleView::setTypingUsers(std::vector<std::string> users) {
    typingUsers_ = std::move(users);
    update();
}

void ChatTitleView::update() {
    if (typingUsers_.size() == 1) {
        setSecondLineText(stringWithFormat("%@ is typing%@", {typingUsers_.front(), ".."}));
    } else if (typingUsers_.size() > 1) {
        // The cast to long matches the %ld format.
        setSecondLineText(
            stringWithFormat("%ld users are typing%@", {static_cast<long>(typingUsers_.size()), ".."}));
    } else {
        setSecondLineText(secondLineTitle_);
    }
}

Size ChatTitleView::sizeThatFits(Size) const {
    const Size unbounded(1e6, 1e6);
    // The base offers its labels only through non-const accessors; measuring changes nothing.
    auto& self = const_cast<ChatTitleView&>(*this);
    const Size first = self.firstLineLabel().sizeThatFits(unbounded);
    const Size second = self.secondLineLabel().sizeThatFits(unbounded);
    const EdgeInsets in = insets();
    // With line widths 80 and 120, first-line height 20, spacing 2 and the constructor's insets,
    // the result is 120 by 34 (20 + 2 + 4 + 8).
    return Size(std::max(first.width, second.width) + in.left + in.right,
                first.height + interlineSpacing() + in.top + in.bottom);
}

}  // namespace kelvra
