// The home screen's way into the search screen: the catalogue's home (sample widget rows) with the
// program's search module installed; the scene presses the home's search row (or, in the
// search-icon variant, its search button), which pushes the search screen from it.

#include "app/main_screen/klv_main_view_controller.h"
#include "app/root/ztm_reveal_view_controller.h"
#include "app/search/klv_search_cell.h"
#include "app/search/screen/klv_search_module.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/new_button.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/home_page.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/control.h"
#include "platform/ui/window.h"

namespace kelvra::catalogue {

namespace {

KLVMainViewController* homeOf(ViewController& page) {
    auto* reveal = dynamic_cast<ZTMRevealViewController*>(&page);
    auto* nav = reveal ? reveal->yqNavigationController() : nullptr;
    if (!nav || nav->viewControllers().empty()) return nullptr;
    return dynamic_cast<KLVMainViewController*>(nav->viewControllers().front().get());
}

// A tap on the home's search row as the window delivers it, or a press of the search button.
void pressSearch(ViewController& page) {
    auto* home = homeOf(page);
    if (!home) return;
    if (const auto& button = home->searchButton(); button && button->window()) {
        button->sendActionsForControlEvents(ControlEvent::TouchUpInside);
        return;
    }
    Window* window = home->view()->window();
    if (!window) return;
    window->layoutIfNeeded();
    for (const auto& cell : home->collectionView()->visibleCells()) {
        if (!std::dynamic_pointer_cast<KLVSearchCell>(cell)) continue;
        const Point centre = cell->convertRectToView(cell->bounds(), nullptr).center();
        window->handlePointer(PointerPhase::Down, centre);
        window->handlePointer(PointerPhase::Up, centre);
        return;
    }
}

}  // namespace

Page homeSearchPage() {
    Page page;
    page.name = "home-search";
    page.title = "Home: search";
    page.description = "the home screen (sample widget rows) that opens the search screen";
    page.make = []() -> std::shared_ptr<ViewController> {
        return makeHomeDemo();
    };
    page.scenes.push_back({"press", "the home's search row (or search button) pressed: the search screen pushed",
                           [](ViewController& controller) { pressSearch(controller); }});
    page.usesBackend = true;
    return page;
}

}  // namespace kelvra::catalogue
