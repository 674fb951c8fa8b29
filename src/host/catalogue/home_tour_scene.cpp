// The home page's feature-tour scene: the home screen again, now over the program's own widgets
// (stories, favourites, the tour, nearby and popular spots, answered by the backend at
// KELVRA_BACKEND_URL) with the tour switched on for a new user, whose tour state starts empty.

#include <filesystem>
#include <memory>

#include "app/main_screen/klv_main_assembly.h"
#include "app/onboarding/stories/klv_stories_widget.h"
#include "app/onboarding/tour/klv_meet_kelvra_widget.h"
#include "app/root/ztm_reveal_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/widgets/favorites/klv_favorites_widget_presenter.h"
#include "app/widgets/nearby/klv_nearby_widget_presenter.h"
#include "host/catalogue/catalogue.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra::catalogue {

Scene homeTourScene();

namespace {

// The tour's own store for the scene: a new user who has used no feature yet.
UserDefaults& tourSceneDefaults() {
    static const std::filesystem::path file = [] {
        auto path = std::filesystem::temp_directory_path() / "kelvra-catalogue-tour-defaults.json";
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return path;
    }();
    static UserDefaults defaults(file);
    return defaults;
}

std::shared_ptr<KLVMainWidgetFactory> tourSceneWidgets() {
    auto factory = std::make_shared<KLVApplicationWidgetFactory>();
    factory->setMaker(KLVMainWidgetKind::Nearby, KLVNearbyWidgetAssembly::homeWidgetMaker());
    factory->setMaker(KLVMainWidgetKind::Stories, KlvStoriesWidgetAssembly::homeWidgetMaker());
    factory->setMaker(KLVMainWidgetKind::Favorites, KLVFavoritesWidgetAssembly::favoritesMaker());
    factory->setMaker(KLVMainWidgetKind::PopularInsteadOfFavorites,
                      KLVFavoritesWidgetAssembly::popularInsteadOfFavoritesMaker());
    factory->setMaker(KLVMainWidgetKind::MeetKelvra, [](ViewController* parent) -> std::shared_ptr<KLVMainWidgetInput> {
        KLVMeetKelvraWidgetInteractor::Services services;
        services.numberOfLaunches = [] { return std::int64_t{1}; };
        services.abMainMeetKelvraVisible = [] { return true; };
        services.defaults = &tourSceneDefaults();
        return KLVMeetKelvraWidgetAssembly().meetKelvraWidgetWithParentViewController(parent, std::move(services));
    });
    return factory;
}

}  // namespace

Scene homeTourScene() {
    return Scene{"tour", "the program's widgets with the feature tour switched on (asks KELVRA_BACKEND_URL)",
            [](ViewController& page) {
                auto* reveal = dynamic_cast<ZTMRevealViewController*>(&page);
                auto* nav = reveal ? reveal->yqNavigationController() : nullptr;
                if (!nav) return;
                nav->setViewControllers({KLVMainAssembly::viewMain(makeKLVMainServicesEnvironment(), tourSceneWidgets())},
                                        false);
            },
            true};
}

}  // namespace kelvra::catalogue
