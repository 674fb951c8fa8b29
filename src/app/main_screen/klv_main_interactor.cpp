/*
 * Turns application-wide notifications into calls on its output, which is held weakly and skipped
 * when gone.
 */
#include "app/main_screen/klv_main_interactor.h"

#include "platform/foundation/notification_center.h"

namespace kelvra {

KLVMainInteractor::KLVMainInteractor() {
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, "kMenuBadgesDidChange", [this](const Notification& n) {
        // The payload may be a shared boolean, a plain boolean or an integer (nonzero is true);
        // with anything else the badge is cleared.
        bool hasNew = false;
        if (auto b = n.objectAs<bool>()) hasNew = *b;
        else if (auto* plain = std::any_cast<bool>(&n.object)) hasNew = *plain;
        else if (auto* number = std::any_cast<int>(&n.object)) hasNew = *number != 0;
        if (auto out = output.lock()) out->didUpdateMenuWithNewItems(hasNew);
    });
    for (const char* name : {"didLogout", "auth_state_changed"}) {
        center.addObserver(this, name, [this](const Notification&) {
            if (auto out = output.lock()) out->didChangeAccountState();
        });
    }
}

// The observers capture a raw this, so they must be removed before the object goes.
KLVMainInteractor::~KLVMainInteractor() { NotificationCenter::defaultCenter().removeObserver(this); }

}  // namespace kelvra
