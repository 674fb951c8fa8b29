#pragma once
// The side menu's interactor: the current user, the badge memory and the badge-state event, and
// the events that rebuild the menu ("didLogout", "KLVAppConfigServiceDidUpdateAppConfigNotification",
// "KLVProfileManagerDidUpdateUserNotification" rebuild it; "auth_state_changed" hands the user over
// again). Events may arrive on any thread; each reaches the presenter with one hop to the main
// thread (none when it arrives there).

#include <functional>
#include <memory>

#include "app/accounts/klv_authentication_manager.h"
#include "app/side_menu/klv_menu_module.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

class KLVMenuInteractor : public KLVMenuInteractorInput, public std::enable_shared_from_this<KLVMenuInteractor> {
public:
    // `authManager` gives the current user (may be null); `defaults` keeps the badge memory.
    KLVMenuInteractor(std::shared_ptr<KLVAuthenticationManager> authManager, UserDefaults& defaults);
    ~KLVMenuInteractor() override;

    std::weak_ptr<KLVMenuInteractorOutput> output;

    // Subscribes to the events (call once, after creation).
    void startObserving();

    void loadRemoteItems() override {}
    std::shared_ptr<const KLVUser> user() const override;
    bool didPresentItemWithUniqueKey(const std::optional<std::string>& key) const override;
    void markItemPresented(const std::string& key) override;
    void sendNotificationWithBadgesCount(unsigned long count) override;
    // On the main thread, hands the current user to the presenter.
    void loadUser();

    static std::string badgeDefaultsKey(const std::string& key) { return kMenuBadgeKeyPrefix + key; }

private:
    void reload();
    void p_onMainThread(std::function<void(KLVMenuInteractor&, KLVMenuInteractorOutput&)> body);

    std::shared_ptr<KLVAuthenticationManager> authManager_;
    UserDefaults& defaults_;
};

}  // namespace kelvra
