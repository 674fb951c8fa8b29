#pragma once
// The round buttons of the spot screen's head cards (lite and snow) and the chat button's markers.
//
// klvHeadWidgetButton: a rounded KLVNewButton with a touch area 4 points taller and 10 wider on
// each side, 6 points of content inset, its image drawn as a template for the normal state, a
// 1-point border and the head cards' badge offset (3, 5); `action` runs on touch-up-inside.
//
// KlvHeadWidgetChatMarkers keeps the last red dot and unread count given to a chat button and
// touches the button only when one of them changes: the red dot (which moves the badge offset
// back to the button's own default, so the offset is set again) and the badge, the count in the
// session's short form ("1K") above 0, else none. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ui_foundation/new_button.h"

namespace kelvra {

inline constexpr Size kKLVHeadWidgetBadgeOffset{3, 5};

std::shared_ptr<KLVNewButton> klvHeadWidgetButton(const std::string& imageName, std::function<void()> action);

class KlvHeadWidgetChatMarkers {
public:
    void apply(KLVNewButton& chatButton, bool redDot, std::optional<std::int64_t> unreadCount);

    // The last values given (none before the first).
    const std::optional<bool>& redDot() const { return redDot_; }
    const std::optional<std::int64_t>& unreadCount() const { return unreadCount_; }

private:
    std::optional<bool> redDot_;
    std::optional<std::int64_t> unreadCount_;
};

}  // namespace kelvra
