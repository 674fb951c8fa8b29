#include "app/widgets/lite/klv_head_widget_buttons.h"

#include "app/core/yq_session.h"

namespace kelvra {

std::shared_ptr<KLVNewButton> klvHeadWidgetButton(const std::string& imageName, std::function<void()> action) {
    auto button = View::create<KLVNewButton>();
    button->setRounded(true);
    button->setHitSlop(EdgeInsets{4, 10, 4, 10});
    button->setContentEdgeInsets(EdgeInsets{6, 6, 6, 6});
    button->setImage(Image::named(imageName), ControlState::Normal);
    button->imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    button->layer().setBorderWidth(1);
    button->setCustomBadgeOffset(kKLVHeadWidgetBadgeOffset);
    button->addAction([action = std::move(action)](Control&, unsigned) { action(); }, ControlEvent::TouchUpInside);
    return button;
}

void KlvHeadWidgetChatMarkers::apply(KLVNewButton& chatButton, bool redDot, std::optional<std::int64_t> unreadCount) {
    if (redDot != redDot_) {
        redDot_ = redDot;
        chatButton.setIsRedDot(redDot);
        chatButton.setCustomBadgeOffset(kKLVHeadWidgetBadgeOffset);
    }
    if (unreadCount != unreadCount_) {
        unreadCount_ = unreadCount;
        chatButton.setBadge(unreadCount && *unreadCount > 0 ? std::optional(YQSession::formatedInteger(*unreadCount))
                                                            : std::nullopt);
    }
}

}  // namespace kelvra
