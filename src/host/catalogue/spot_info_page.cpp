// The catalogue page of the spot information screen: the real module, wired as the program wires
// it, for the development backend's ski resort, spot 2 (start the backend and point
// KELVRA_BACKEND_URL at it). The scene "empty" loads spot 1, of which the backend knows nothing.

#include <memory>

#include "app/spot_info/klv_spot_info_assemblies.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/foundation/run_loop.h"

namespace kelvra::catalogue {
namespace {

constexpr double kSpotInfoWait = 10;

// Until the loader has gone (content, the no-information page or the error banner).
void waitForSpotInfo(KLVSpotInfoViewController& screen) {
    RunLoop::runUntil(
        [&] {
            const auto rows = screen.viewModels();
            return rows && !rows->empty() && rows->front()->identifier() != KLVSpotInfoIdentifiers::kThrobber;
        },
        kSpotInfoWait);
    RunLoop::runUntil([] { return false; }, 0.5);  // the photos
}

}  // namespace

Page spotInfoPage() {
    Page page;
    page.name = "spot-info";
    page.usesBackend = true;
    page.title = "Spot info";
    page.description = "the spot information screen of the ski resort, spot 2 (needs the development backend at "
                       "KELVRA_BACKEND_URL)";
    page.make = []() -> std::shared_ptr<ViewController> {
        usePackagedAppConfiguration();
        KLVSpotInfoAssembly assembly;
        auto screen = assembly.viewSpotInfo();
        assembly.moduleInput()->configureWithSpotID("2", {});
        return screen;
    };
    page.scenes.push_back({"resort", "the resort's information once loaded", [](ViewController& controller) {
                               waitForSpotInfo(dynamic_cast<KLVSpotInfoViewController&>(controller));
                           }});
    page.scenes.push_back({"empty", "spot 1, of which nothing is known: the no-information page",
                           [](ViewController& controller) {
                               auto& screen = dynamic_cast<KLVSpotInfoViewController&>(controller);
                               waitForSpotInfo(screen);
                               if (auto* input = screen.moduleInput()) input->configureWithSpotID("1", {});
                               if (const auto& output = screen.output()) output->didTriggerViewReadyEvent();
                               waitForSpotInfo(screen);
                           }});
    return page;
}

}  // namespace kelvra::catalogue
