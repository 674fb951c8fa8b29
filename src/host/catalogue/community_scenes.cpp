// The home page's community scenes, against the development backend: the feed of all spots opened
// as the home's community button opens it, a post of that feed opened as a tap on its comment
// button opens it, and the add-post form pushed on the feed.
#include "app/form/klv_form_action.h"
#include "app/main_screen/klv_main_presenter.h"
#include "app/main_screen/klv_main_view_controller.h"
#include "app/posts/components/kbk_community_cells.h"
#include "app/posts/kbk_posts_assemblies.h"
#include "app/root/ztm_reveal_view_controller.h"
#include "host/catalogue/catalogue.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra::catalogue {

Scene homeCommunityScene();
Scene homeCommunityPostScene();
Scene homeCommunityAddPostScene();

namespace {

// Presses the home's community button (the route it takes) and waits for the feed's first page.
std::shared_ptr<KbkPostsFeedViewController> communitySceneOpenFeed(ViewController& page) {
    auto* reveal = dynamic_cast<ZTMRevealViewController*>(&page);
    auto* nav = reveal ? reveal->yqNavigationController() : nullptr;
    if (!nav || nav->viewControllers().empty()) return nullptr;
    auto home = std::dynamic_pointer_cast<KLVMainViewController>(nav->viewControllers().front());
    auto presenter = home ? std::dynamic_pointer_cast<KLVMainPresenter>(home->output) : nullptr;
    if (!presenter || !presenter->router) return nullptr;
    // The welcome pop-up belongs to the first opening only; the scene shows the list.
    (void)UserDefaults::standard().setBool(KbkPostsFeedPresenter::kWelcomeShownKey, true);
    presenter->router->presentKelvraCommunity();
    auto feed = std::dynamic_pointer_cast<KbkPostsFeedViewController>(nav->topViewController());
    if (!feed) return nullptr;
    // Until the first page, the no-posts banner or the error banner (no backend) stands.
    RunLoop::runUntil(
        [&] {
            const auto rows = feed->isViewLoaded() ? feed->viewModels() : nullptr;
            if (!rows || rows->empty()) return false;
            const auto& last = rows->back()->identifier();
            return rows->size() > 1 || last == KbkPostsFeedViewModelID::noPosts || last == KbkPostsFeedViewModelID::error;
        },
        20);
    return feed;
}

}  // namespace

Scene homeCommunityScene() {
    return {"community", "the community button pressed: the feed of all spots", [](ViewController& page) {
                communitySceneOpenFeed(page);
            },
            true};
}

Scene homeCommunityPostScene() {
    return {"community-post", "the feed's first post opened with its comments", [](ViewController& page) {
                auto feed = communitySceneOpenFeed(page);
                if (!feed) return;
                for (const auto& row : *feed->viewModels()) {
                    if (!std::dynamic_pointer_cast<KlvKbkLikeCommentViewModel>(row) || !row->actions()) continue;
                    for (const auto& action : *row->actions()) {
                        if (action->actionType() == KlvKbkLikeCommentActionsEnum::pressOnComment())
                            action->handler()->invokeWithOptions(std::make_shared<KLVFormActionOptions>(row, nullptr, std::any()));
                    }
                    break;
                }
                auto* nav = feed->navigationController();
                // Without a post to open (no backend) the feed stays.
                if (!RunLoop::runUntil([&] { return nav && nav->topViewController() != feed; }, 2)) return;
                RunLoop::runUntil([] { return false; }, 3);  // the comments arrive
            },
            true};
}

Scene homeCommunityAddPostScene() {
    return {"community-add", "the add-post form pushed on the feed", [](ViewController& page) {
                auto feed = communitySceneOpenFeed(page);
                auto* nav = feed ? feed->navigationController() : nullptr;
                if (!nav) return;
                nav->pushViewController(KbkAddPostAssembly().moduleWithConfig(KbkAddPostModuleConfig::initWithSpotId("1")), false);
                RunLoop::runUntil([] { return false; }, 1);
            },
            true};
}

}  // namespace kelvra::catalogue
