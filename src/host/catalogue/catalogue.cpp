#include "host/catalogue/catalogue.h"

#include <sstream>

#include "app/root/ztm_reveal_view_controller.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"

namespace kelvra::catalogue {

const Page* findPage(std::string_view name) {
    for (const auto& page : pages()) {
        if (page.name == name) return &page;
    }
    return nullptr;
}

std::string listing() {
    std::ostringstream out;
    for (const auto& page : pages()) {
        out << page.name << "  " << page.title;
        if (!page.description.empty()) out << ": " << page.description;
        out << "\n";
        for (const auto& scene : page.scenes) out << "  " << page.name << ":" << scene.name << "  " << scene.description << "\n";
    }
    return out.str();
}

Result<std::shared_ptr<Window>> makeWindow(std::string_view spec, Size size) {
    // Pages show what the app shows with the configuration it ships, never the backend's, and with
    // the program's seams.
    useProgramWiring();
    const auto colon = spec.find(':');
    const std::string_view pageName = spec.substr(0, colon);
    const std::string_view sceneName = colon == std::string_view::npos ? std::string_view() : spec.substr(colon + 1);
    const Page* page = findPage(pageName);
    if (!page) {
        std::string names;
        for (const auto& p : pages()) names += (names.empty() ? "" : ", ") + p.name;
        return Error::make("KelvraCatalogue", 1, "no catalogue page \"" + std::string(pageName) + "\"; pages: " + names);
    }
    const Scene* scene = nullptr;
    if (!sceneName.empty()) {
        for (const auto& s : page->scenes) {
            if (s.name == sceneName) scene = &s;
        }
        if (!scene) {
            std::string names;
            for (const auto& s : page->scenes) names += (names.empty() ? "" : ", ") + s.name;
            return Error::make("KelvraCatalogue", 2,
                               "page \"" + page->name + "\" has no scene \"" + std::string(sceneName) + "\"; scenes: " +
                                   (names.empty() ? "none" : names));
        }
    }
    auto controller = page->make();
    if (controller->title().empty()) controller->setTitle(page->title);
    auto navigation = std::make_shared<NavigationController>(controller);
    // The program's root screen brings its own bars; the catalogue's title would stand above them.
    if (dynamic_cast<ZTMRevealViewController*>(controller.get())) navigation->setNavigationBarHidden(true);
    auto window = View::create<Window>(Rect(Point(), size));
    window->setBackgroundColor(Color::whiteColor());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    if (scene) scene->apply(*controller);
    // A page or scene that presents or pushes with animation is shown once it stands (a slow build,
    // such as a sanitizer's, can take seconds to build the screen it presents).
    RunLoop::runUntil([] { return !ViewController::isTransitionRunning(); }, 30.0);
    window->layoutIfNeeded();
    return window;
}

}  // namespace kelvra::catalogue
