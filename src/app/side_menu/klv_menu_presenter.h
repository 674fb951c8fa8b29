#pragma once
// The side menu's presenter: rebuilds the list from scratch on every trigger (the view is ready,
// the user or the configuration changed, remote items arrived), marks badges, binds the press
// handlers, and routes a pressed item. 0.3 s after any press the list is rebuilt, which hides a
// badge just marked and posts the new badge state. Main thread only: every entry rebuilds and hands
// the list to the view at once (the interactor brings its events to the main thread). The profile
// row keeps its view model while it shows the same, so a rebuild does not load the avatar again.

#include <memory>

#include <nlohmann/json.hpp>

#include "app/side_menu/klv_menu_builder.h"
#include "app/side_menu/klv_menu_module.h"
#include "app/styles/color_theme.h"

namespace kelvra {

class KLVMenuPresenter : public KLVMenuViewOutput,
                         public KLVMenuInteractorOutput,
                         public std::enable_shared_from_this<KLVMenuPresenter> {
public:
    static constexpr double kReloadAfterPressDelay = 0.3;

    std::weak_ptr<KLVMenuViewInput> view;
    std::shared_ptr<KLVMenuInteractorInput> interactor;
    std::shared_ptr<KLVMenuRouterInput> router;

    const std::shared_ptr<KLVMenuBuilder>& menuBuiler() const { return menuBuiler_; }
    const nlohmann::json& remoteItems() const { return remoteItems_; }

    // --- KLVMenuViewOutput
    void didTriggerViewReadyEvent() override;
    // --- KLVMenuInteractorOutput
    void didLoadUser(const std::shared_ptr<const KLVUser>& user) override;
    void didLoadRemoteItems(const nlohmann::json& items) override;
    void didChangeConfigurations() override;

    void p_reloadData();
    void p_didPressOnMenuViewModel(const std::shared_ptr<KLVMenuViewModel>& viewModel);
    void p_didPressOnProfileViewModel();

private:
    void p_updateBadges(const KLVViewModelArray& items);
    void p_injectHandlers(const KLVViewModelArray& items);
    // `items` with the profile row's view model of the previous list when the row shows the same
    // (name, details, log-in row, avatar address, colour theme).
    KLVViewModelArray p_keepingUnchangedProfile(const KLVViewModelArray& items);

    std::shared_ptr<KLVMenuBuilder> menuBuiler_;
    nlohmann::json remoteItems_;  // null until handed in
    std::shared_ptr<KLVProfileCompactViewModel> lastProfile_;
    std::shared_ptr<const KLVColorTheme> lastProfileTheme_;
};

}  // namespace kelvra
