/*
 * Feeds the side menu's presenter with events and keeps the record of which badges were already
 * presented. Notifications come in through observers set up by startObserving and lead to a remote
 * load, a configuration change or a user update. The last two reach the output through one hop to
 * the main thread, where both the interactor and the output must still exist. Badge records live
 * in the user defaults, so they outlast the object.
 */
#include "app/side_menu/klv_menu_interactor.h"

#include "app/core/klv_run_on_main_thread.h"
#include "platform/foundation/first_frame_hold.h"
#include "platform/foundation/notification_center.h"

namespace kelvra {

// The defaults are held by reference and must outlive the interactor.
KLVMenuInteractor::KLVMenuInteractor(std::shared_ptr<KLVAuthenticationManager> authManager, UserDefaults& defaults)
    : authManager_(std::move(authManager)), defaults_(defaults) {}

KLVMenuInteractor::~KLVMenuInteractor() { NotificationCenter::defaultCenter().removeObserver(this); }

// Must be called once a shared pointer owns the object: in the constructor weak_from_this would be
// empty and each handler would do nothing. The handlers hold weak pointers so that the
// notification center does not keep the interactor alive.
void KLVMenuInteractor::startObserving() {
    auto& center = NotificationCenter::defaultCenter();
    std::weak_ptr<KLVMenuInteractor> weak = weak_from_this();
    center.addObserver(this, "kEventLocationManagerDidUpdateLocation", [weak](const Notification&) {
        if (auto self = weak.lock()) self->loadRemoteItems();
    });
    for (const char* name : {"didLogout", "KLVAppConfigServiceDidUpdateAppConfigNotification",
                             "KLVProfileManagerDidUpdateUserNotification"}) {
        center.addObserver(this, name, [weak](const Notification&) {
            if (auto self = weak.lock()) self->reload();
        });
    }
    center.addObserver(this, "auth_state_changed", [weak](const Notification&) {
        if (auto self = weak.lock()) self->loadUser();
    });
    loadRemoteItems();
}

std::shared_ptr<const KLVUser> KLVMenuInteractor::user() const { return authManager_ ? authManager_->user() : nullptr; }

bool KLVMenuInteractor::didPresentItemWithUniqueKey(const std::optional<std::string>& key) const {
    if (!key) return false;
    // The presence of the entry is what counts, not its value; the 1 written by markItemPresented
    // is only a filler.
    return defaults_.contains(badgeDefaultsKey(*key));
}

void KLVMenuInteractor::markItemPresented(const std::string& key) {
    // The store writes through on every set.
    (void)defaults_.setInteger(badgeDefaultsKey(key), 1);
}

void KLVMenuInteractor::sendNotificationWithBadgesCount(unsigned long count) {
    Notification n;
    n.name = kMenuBadgesDidChange;
    // Observers learn only whether there are badges at all: a count of 3 is posted as 1.
    n.object = count != 0 ? 1 : 0;
    NotificationCenter::defaultCenter().post(std::move(n));
}

void KLVMenuInteractor::reload() {
    // The menu is no part of the window's first frame: a configuration that comes before it is
    // applied after it.
    std::weak_ptr<KLVMenuInteractor> weak = weak_from_this();
    runAfterFirstFrame([weak] {
        if (auto self = weak.lock())
            self->p_onMainThread([](KLVMenuInteractor&, KLVMenuInteractorOutput& out) { out.didChangeConfigurations(); });
    });
}

void KLVMenuInteractor::loadUser() {
    // The user is read when the body runs on the main thread, so the output gets the user current
    // then, not the one at the time of the event.
    p_onMainThread([](KLVMenuInteractor& self, KLVMenuInteractorOutput& out) { out.didLoadUser(self.user()); });
}

// The one hop of an event: the presenter rebuilds the list right there, on the main thread.
void KLVMenuInteractor::p_onMainThread(std::function<void(KLVMenuInteractor&, KLVMenuInteractorOutput&)> body) {
    std::weak_ptr<KLVMenuInteractor> weak = weak_from_this();
    KLVRunOnMainThread([weak, body = std::move(body)] {
        // Both objects are checked on arrival, and the event is dropped if either is gone. The
        // locks keep them alive until the body returns.
        if (auto self = weak.lock())
            if (auto out = self->output.lock()) body(*self, *out);
    });
}

}  // namespace kelvra
