/*
 * Builds the feed module and ties its parts together: the presenter is given the interactor, the
 * router and the view, and the references back to it are set once it exists.
 */
#include "app/posts/kbk_posts_assemblies.h"

#include "app/posts/service/kbk_posts_service.h"

namespace kelvra {

std::shared_ptr<KbkPostsFeedViewController> KbkPostsFeedAssembly::moduleWithConfig(const KbkPostsFeedModuleConfig& config) {
    auto interactor = std::make_shared<KbkPostsFeedInteractor>(KbkPostsService::shared());
    auto screen = std::make_shared<KbkPostsFeedViewController>();
    auto router = std::make_shared<KbkPostsFeedRouter>();
    router->viewController = screen;
    auto presenter = std::make_shared<KbkPostsFeedPresenter>(interactor, router, screen, config);
    screen->output = presenter;
    // `output` is weak, so this reference keeps the presenter alive.
    screen->moduleInput = presenter;
    interactor->output = presenter;
    return screen;
}


}  // namespace kelvra
