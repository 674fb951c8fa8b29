// The profile screen itself (the module with its bar, photo button, fades and badge) for three
// fixture records: the own regular profile, the own business profile and a business as other users
// see it. Made in-process: the records are handed to the module, nothing is loaded.

#include "app/accounts/profile/klv_user_profile_assembly.h"
#include "app/accounts/profile/klv_user_profile_interactor.h"
#include "app/accounts/profile/klv_user_profile_presenter.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/profile_fixtures.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra::catalogue {

namespace {

// The module for a fixture record, pushed without animation.
void pushProfileScreen(ViewController& page, bool isBusiness, bool isPublic) {
    auto* navigation = page.navigationController();
    if (!navigation) return;
    auto screen = std::make_shared<KLVUserProfileViewController>();
    KLVUserProfileAssembly::assembleUserProfile(screen, "catalogue", nullptr);
    auto presenter = std::dynamic_pointer_cast<KLVUserProfilePresenter>(screen->output);
    auto interactor = presenter ? std::dynamic_pointer_cast<KLVUserProfileInteractor>(presenter->interactor) : nullptr;
    if (!interactor) return;
    presenter->setIsPublic(isPublic);
    presenter->favoritesWidgetMaker = [](ViewController*, const std::string&) { return nullptr; };
    auto user = profileCatalogueUser(isBusiness);
    // Other users see the message of hidden favourites here, not the spots.
    if (isPublic) user->showFavorites = false;
    interactor->setUser(user);
    navigation->pushViewController(screen, false);
}

}  // namespace

std::vector<Scene> profileScreenScenes() {
    return {
        {"screen-regular", "the profile screen of the signed-in regular user, as its owner edits it",
         [](ViewController& p) { pushProfileScreen(p, false, false); }},
        {"screen-business", "the profile screen of a signed-in business, as its owner edits it",
         [](ViewController& p) { pushProfileScreen(p, true, false); }},
        {"screen-business-public", "a business's profile screen as other users see it, with the badge",
         [](ViewController& p) { pushProfileScreen(p, true, true); }},
    };
}

}  // namespace kelvra::catalogue
