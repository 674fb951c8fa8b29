// The spot screen: opening the forecast screen of the development backend's spot 1 until its first
// frame with the forecast table is drawn (reported, with the list updates it took as a counter), and
// one step of dragging the wind bar's selection (target under 2 ms): the touch becomes the row's
// action, the screen's answer hands the same view model back with the range moved, and the row is
// laid out and drawn (/1; /0 leaves out the drawing).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/data/klv_api.h"
#include "app/form/klv_form_ddm.h"
#include "app/settings/klv_color_profile_manager.h"
#include "program_wiring.h"
#include "app/spot/forecast/cells/klv_wind_bar_cell.h"
#include "app/spot/forecast/klv_spot_forecast_assembly.h"
#include "app/spot/forecast/klv_spot_forecast_identifiers.h"
#include "app/styles/wind_bar_cell_style.h"
#include "devbackend_fixture.h"
#include "temp_dir.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/list_adapter.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

// A data directory of the run's own, the backend, and what the application sets up at start before
// any screen is made.
void startBackendOnce() {
    static testing::TempDir home{"kelvra-bench-home"};
    static const auto backend = [] {
        ::setenv("KELVRA_HOME", home.path().c_str(), 1);
        auto process = std::make_unique<testing::DevBackendProcess>();
        ::setenv("KELVRA_BACKEND_URL", process->baseURL().c_str(), 1);
        (void)KLVAPI::sharedApi();
        testing::wireAsTheProgram();
        KLVColorProfileManager::sharedManager().setColorProfiles(KLVForecastTableProfile::builtInProfiles());
        return process;
    }();
    (void)backend;
}

// Stands between the list adapter and the screen's display manager, counting the adapter's passes
// over the rows: one per list update that reaches the screen.
class CountingDataSource final : public ListAdapterDataSource {
public:
    explicit CountingDataSource(std::shared_ptr<KLVFormDDM> ddm) : ddm_(std::move(ddm)) {}
    int passes = 0;

    std::vector<ListObject> objectsForListAdapter(ListAdapter& adapter) override {
        ++passes;
        return ddm_->objectsForListAdapter(adapter);
    }
    std::shared_ptr<ListSectionController> sectionControllerForObject(ListAdapter& adapter,
                                                                      const ListObject& object) override {
        return ddm_->sectionControllerForObject(adapter, object);
    }
    std::shared_ptr<View> emptyViewForListAdapter(ListAdapter& adapter) override {
        return ddm_->emptyViewForListAdapter(adapter);
    }

private:
    std::shared_ptr<KLVFormDDM> ddm_;
};

bool showsTable(const KLVSpotForecastViewController& screen) {
    const auto state = screen.output->state();
    if (!state || !state->forecast) return false;
    for (const auto& vm : *screen.viewModels())
        if (vm && vm->identifier() == KLVSpotForecastIdentifiersEnum::forecastTable()) return true;
    return false;
}

void BM_OpenSpotScreenToFirstFrame(benchmark::State& state) {
    startBackendOnce();
    double updates = 0;
    for (auto _ : state) {
        auto screen = KLVSpotForecastAssembly().viewSpotForecast();
        screen->moduleInput.lock()->configureWithSpotID("1");
        screen->loadViewIfNeeded();
        auto counter = std::make_shared<CountingDataSource>(screen->ddm());
        screen->ddm()->listAdapter()->setDataSource(counter);
        auto navigation = std::make_shared<NavigationController>(screen);
        auto window = View::create<Window>(Rect(0, 0, 375, 812));
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        if (!RunLoop::runUntil([&] { return showsTable(*screen); }, 30)) {
            const auto loaded = screen->output->state();
            const std::string why = loaded && loaded->loadingError ? loaded->loadingError->description : "no forecast";
            state.SkipWithError(("spot 1 did not load: " + why).c_str());
            break;
        }
        window->layoutIfNeeded();
        auto frame = window->snapshotImage(2);
        benchmark::DoNotOptimize(frame);
        updates += counter->passes;

        state.PauseTiming();
        window->setRootViewController(nullptr);
        window.reset();
        navigation.reset();
        screen.reset();
        RunLoop::runUntil([] { return MainQueue::shared().pendingCount() == 0; }, 2);
        state.ResumeTiming();
    }
    state.counters["list_updates"] = benchmark::Counter(updates, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenSpotScreenToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// Answers the row's "scroll" action as the screen does: the same view model, its range moved.
class ScreenStandIn final : public KLVFormCellActionsDelegate {
public:
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                    const KLVBaseViewModelPtr& viewModel, std::any userData) override {
        auto bar = std::dynamic_pointer_cast<KLVWindBarViewModel>(viewModel);
        const auto* range = std::any_cast<KLVDoubleRangeValue>(&userData);
        if (action != KLVWindBarActions::scrollActionType() || !bar || !range) return;
        bar->selectionRange = range->range();
        if (auto row = std::dynamic_pointer_cast<KLVWindBarCell>(cell)) row->reloadWithViewModel(bar);
    }
};

// Ten days of hourly steps, the past days' page first.
KLVWindSummaryPage hourlyPage(bool history) {
    std::vector<KLVWindSummaryItem> items;
    const Date start = Date(1718000000.0 + (history ? -240 * 3600.0 : 0));
    auto value = [](int i) { return 12 + 8 * std::sin(i / 9.0); };
    for (int i = 0; i < 240; ++i) items.emplace_back(start + i * 3600.0, value(i - 1), value(i), value(i + 1));
    return KLVWindSummaryPage(std::move(items), history);
}

void BM_WindBarDragStep(benchmark::State& state) {
    const bool drawn = state.range(0) != 0;
    auto window = View::create<Window>(Rect(0, 0, 375, 60));
    auto cell = View::create<KLVWindBarCell>();
    cell->setFrame(Rect(0, 0, 375, 60));
    auto standIn = std::make_shared<ScreenStandIn>();
    cell->setActionsDelegate(standIn);
    window->addSubview(cell);
    auto vm = std::make_shared<KLVWindBarViewModel>();
    vm->pages = {hourlyPage(true), hourlyPage(false)};
    vm->selectedPageIndex = 1;
    vm->selectionRange = {0, 0.2};
    vm->style = KLVWindBarCellStyle::forecastStyle(375, false);
    vm->colorSource = [](double speed) { return std::optional<Color>(Color(speed / 30, 0.4, 1 - speed / 30, 1)); };
    cell->setViewModel(vm);
    window->layoutIfNeeded();
    (void)window->snapshotImage(2);

    // Back and forth over the page, a hundredth of it per step, as a finger drag moves the marker.
    double position = 0.1;
    double step = 0.01;
    for (auto _ : state) {
        position += step;
        if (position > 0.9 || position < 0.1) step = -step;
        cell->didScrollToPosition(position);
        window->layoutIfNeeded();
        if (drawn) {
            auto frame = cell->snapshotImage(2);
            benchmark::DoNotOptimize(frame);
        }
    }
    state.SetLabel(drawn ? "with the row drawn" : "the row's work and layout");
    state.counters["page_rebuilds"] =
        benchmark::Counter(cell->windSummaryView()->pageReloadCount(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WindBarDragStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
