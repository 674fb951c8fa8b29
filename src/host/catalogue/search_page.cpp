// The search screen as the program builds it, over the spots the development backend serves:
// empty (history, popular and nearby places) and with a typed text.

#include "app/search/klv_search_assembly.h"
#include "app/search/screen/klv_search_module.h"
#include "host/catalogue/catalogue.h"

namespace kelvra::catalogue {

Page searchPage() {
    Page page;
    page.name = "search";
    page.title = "Search";
    page.description = "the search screen: history, popular and nearby places, or the results of a text";
    page.make = []() -> std::shared_ptr<ViewController> {
        auto screen = std::make_shared<KLVSearchViewController>();
        KLVSearchModuleAssembly::buildModule(screen);
        return screen;
    };
    page.scenes.push_back({"kite", "the text \"kite\" typed", [](ViewController& controller) {
                               if (auto* screen = dynamic_cast<KLVSearchViewController*>(&controller)) {
                                   screen->searchBarTextDidChange("kite");
                               }
                           }});
    page.scenes.push_back({"coordinates", "a coordinate pair typed: the coordinates row first",
                           [](ViewController& controller) {
                               if (auto* screen = dynamic_cast<KLVSearchViewController*>(&controller)) {
                                   screen->searchBarTextDidChange("46.5, 6.6");
                               }
                           }});
    page.usesBackend = true;
    return page;
}

}  // namespace kelvra::catalogue
