/*
 * Every trigger ends in p_reloadData, which asks the builder for rows made from the stored remote
 * items and the interactor's current user, swaps in the earlier profile model if it still fits,
 * sets the badges, binds the handlers and passes the list to the view. A press comes back through
 * those handlers: the badge is marked in the interactor, the router opens the destination, and a
 * delayed reload shows the result. The view is held weakly, while the interactor and router are
 * owned and may be null.
 */
#include "app/side_menu/klv_menu_presenter.h"

#include "app/analytics/klv_event_logger.h"
#include "app/form/cells/accounts/klv_profile_compact_cell.h"
#include "app/styles/app_theme.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/timer.h"

namespace kelvra {

void KLVMenuPresenter::didTriggerViewReadyEvent() {
    // The rebuild below does not wait for remote items: the built-in rows show at once, and items
    // that arrive later cause their own rebuild.
    if (interactor) interactor->loadRemoteItems();
    p_reloadData();
}

// The argument goes unused because the rebuild reads interactor->user(), so the rows follow the
// user at that moment.
void KLVMenuPresenter::didLoadUser(const std::shared_ptr<const KLVUser>& /*user*/) { p_reloadData(); }

void KLVMenuPresenter::didLoadRemoteItems(const nlohmann::json& items) {
    // Kept so that later rebuilds, such as after a press or a user change, still contain these
    // items.
    remoteItems_ = items;
    p_reloadData();
}

void KLVMenuPresenter::didChangeConfigurations() { p_reloadData(); }

void KLVMenuPresenter::p_reloadData() {
    if (!menuBuiler_) menuBuiler_ = std::make_shared<KLVMenuBuilder>();
    // The profile swap comes first, so that the handlers below are bound to the models the view
    // really receives.
    auto items = p_keepingUnchangedProfile(
        menuBuiler_->viewModelsForRemoteMenuItems(remoteItems_, interactor ? interactor->user() : nullptr));
    p_updateBadges(items);
    p_injectHandlers(items);
    if (auto v = view.lock()) v->setViewModels(items);
}

KLVViewModelArray KLVMenuPresenter::p_keepingUnchangedProfile(const KLVViewModelArray& items) {
    std::vector<KLVBaseViewModelPtr> list(items->begin(), items->end());
    const auto theme = KLVAppTheme::colorTheme();
    for (auto& item : list) {
        auto profile = std::dynamic_pointer_cast<KLVProfileCompactViewModel>(item);
        if (!profile || item->identifierObject() != KLVMenuProfileID()) continue;
        const auto& last = lastProfile_;
        // The same row as before keeps its view model, so that the list leaves the cell alone and
        // its avatar is not asked for again.
        if (last && lastProfileTheme_ == theme && last->fullname == profile->fullname &&
            last->details == profile->details && last->canLogin == profile->canLogin &&
            last->imageURL == profile->imageURL) {
            item = last;
        } else {
            lastProfile_ = profile;
            lastProfileTheme_ = theme;
        }
    }
    return KLVMakeViewModelArray(std::move(list));
}

void KLVMenuPresenter::p_updateBadges(const KLVViewModelArray& items) {
    bool any = false;
    for (const auto& item : *items) {
        auto menu = std::dynamic_pointer_cast<KLVMenuViewModel>(item);
        if (!menu) continue;
        // With forceBadge set and key "promo" unmarked the badge shows; once a press has marked
        // "promo", the next rebuild gives false. An item without a key counts as not presented, so
        // its badge stays after a press.
        menu->showBadge = menu->forceBadge && !(interactor && interactor->didPresentItemWithUniqueKey(menu->displayedUniqueKey));
        any = any || menu->showBadge;
    }
    if (interactor) interactor->sendNotificationWithBadgesCount(any ? 1 : 0);
}

void KLVMenuPresenter::p_injectHandlers(const KLVViewModelArray& items) {
    // Weak, because lastProfile_ keeps a model whose handler would otherwise own this presenter, a
    // cycle that would keep both alive.
    std::weak_ptr<KLVMenuPresenter> weak = weak_from_this();
    for (const auto& item : *items) {
        if (auto menu = std::dynamic_pointer_cast<KLVMenuViewModel>(item)) {
            menu->didPressCallback = [weak](const std::shared_ptr<KLVMenuViewModel>& vm, KLVMenuCell*) {
                if (auto self = weak.lock()) self->p_didPressOnMenuViewModel(vm);
            };
        }
        if (item->identifierObject() == KLVMenuProfileID()) {
            if (auto profile = std::dynamic_pointer_cast<KLVProfileCompactViewModel>(item)) {
                profile->setOnSelect([weak](const KLVBaseViewModelPtr&) {
                    if (auto self = weak.lock()) self->p_didPressOnProfileViewModel();
                });
            }
        }
    }
}

void KLVMenuPresenter::p_didPressOnMenuViewModel(const std::shared_ptr<KLVMenuViewModel>& viewModel) {
    if (!viewModel) return;
    // Marking needs a visible badge, so pressing a plain item writes nothing to the badge memory.
    if (viewModel->showBadge && viewModel->displayedUniqueKey && interactor) {
        interactor->markItemPresented(*viewModel->displayedUniqueKey);
    }
    // A link with an address takes precedence over the identifier; a link without one falls
    // through to the identifier routes.
    if (viewModel->webLink && viewModel->webLink->url) {
        if (auto logger = KLVEventLogger::logger()) {
            logger->logEvent("menu_open_cmi", {{"id", viewModel->displayedUniqueKey.value_or("")}});
        }
        if (router) router->presentWebBrowser(*viewModel->webLink);
    } else if (router) {
        // By the identifier object: a remote key that spells a constant's name is not that item.
        const KLVIdentifier& id = viewModel->identifierObject();
        if (id == KLVMenuProfileID()) router->presentProfile();
        else if (id == KLVMenuLegalInformationID()) router->presentLegalInfo();
        else if (id == KLVMenuSettingsID()) router->presentSettings();
        else if (id == KLVMenuFeedbackID()) router->presentFeedback();
        else if (id == KLVMenuRateUsID()) router->presentRateUs();
        else if (id == KLVMenuTestFeatureID()) router->presentTestFeature();
        else if (id == KLVMenuDebugMenuID()) router->presentDebugMenu();
        else if (id == KLVMenuOfflineMapDemoID()) router->presentOffline();
    }
    // The pending reload does not keep the presenter alive. It is scheduled even when no route
    // matched.
    std::weak_ptr<KLVMenuPresenter> weak = weak_from_this();
    dispatchAfter(kReloadAfterPressDelay, MainQueue::shared(), [weak] {
        if (auto self = weak.lock()) self->p_reloadData();
    });
}

void KLVMenuPresenter::p_didPressOnProfileViewModel() {
    if (router) router->presentProfile();
}

}  // namespace kelvra
