// The catalogue page of the spot history screen: the real module, wired as the program wires it,
// for the development backend's spot 42 (start the backend and point KELVRA_BACKEND_URL at it).
// The scenes pick the last year and July, and then open full statistics mode.

#include <memory>

#include "app/spot_info/history/module/klv_spot_history_module.h"
#include "app/spot_info/klv_spot_info_assemblies.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/foundation/run_loop.h"

namespace kelvra::catalogue {
namespace {

constexpr double kHistoryWait = 10;

std::shared_ptr<KLVSpotHistoryPresenter> historyPresenter(ViewController& controller) {
    auto& screen = dynamic_cast<KLVSpotHistoryViewController&>(controller);
    return std::dynamic_pointer_cast<KLVSpotHistoryPresenter>(screen.output);
}

// Waits for a load to answer: with what `arrived` looks for, or with a failure (no backend).
template <typename Arrived>
void waitForLoad(KLVSpotHistoryPresenter& presenter, Arrived arrived) {
    RunLoop::runUntil([&] { return arrived(*presenter.state()) || presenter.state()->failure().has_value(); },
                      kHistoryWait);
}

// Waits for the statistics, then picks the last year of record and July; false when there are none
// (no backend), and so nothing more will load.
bool pickLastYearAndJuly(KLVSpotHistoryPresenter& presenter) {
    waitForLoad(presenter, [](const KLVSpotHistoryState& state) { return state.history() != nullptr; });
    const auto& history = presenter.state()->history();
    if (!history || history->years().empty()) return false;
    presenter.p_didSelectYear(history->years().back());
    presenter.p_selectYear(presenter.state()->selectedYear(), 7);
    return true;
}

}  // namespace

Page spotHistoryPage() {
    Page page;
    page.name = "spot-history";
    page.usesBackend = true;
    page.title = "Spot history";
    page.description = "the spot history screen of spot 42 (needs the development backend at KELVRA_BACKEND_URL)";
    page.make = []() -> std::shared_ptr<ViewController> {
        useProgramWiring();
        auto screen = KLVSpotHistoryAssembly().viewSpotHistory();
        screen->configureWithSpotID("42");
        return screen;
    };
    page.scenes.push_back({"month", "the last year and July picked: the month's statistics over all years",
                           [](ViewController& controller) {
                               auto presenter = historyPresenter(controller);
                               if (!presenter) return;
                               if (!pickLastYearAndJuly(*presenter)) return;
                               waitForLoad(*presenter, [](const KLVSpotHistoryState& state) {
                                   return state.aggregatedMonthStat() != nullptr;
                               });
                               RunLoop::runUntil([] { return false; }, 0.7);  // the graph's morph
                           }});
    page.scenes.push_back({"full", "full statistics of July of the last year: calendar, table and its rose",
                           [](ViewController& controller) {
                               auto presenter = historyPresenter(controller);
                               if (!presenter) return;
                               const bool picked = pickLastYearAndJuly(*presenter);
                               presenter->p_toggleFullStatMode();
                               if (!picked) return;
                               waitForLoad(*presenter, [](const KLVSpotHistoryState& state) {
                                   return state.selectedMonthHistory() != nullptr;
                               });
                               presenter->p_didChangeSelectionFrom(0, 0.25);
                               RunLoop::runUntil([] { return false; }, 0.3);
                           }});
    return page;
}

}  // namespace kelvra::catalogue
