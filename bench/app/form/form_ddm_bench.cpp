// The display manager taking a new list: 500 rows of the catalogue's demo cards of which a tenth
// changed (20 new instances of old rows with a longer text, 10 removed, 10 inserted, 10 moved),
// through the animated diff, until the list has laid itself out again (changed rows measured
// anew). The animations run to their end outside the timing.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "host/catalogue/form_page.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/engine.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

using catalogue::FormDemoRowViewModel;

std::shared_ptr<FormDemoRowViewModel> card(int i, const std::string& detail) {
    return std::make_shared<FormDemoRowViewModel>("Spot " + std::to_string(i), detail, i % 30);
}

void pump() {
    while (RunLoop::runPending() > 0) {
    }
}

void BM_SetViewModels500Rows10PercentChanged(benchmark::State& state) {
    graphics::ensureInitialized();
    auto clock = std::make_shared<VirtualClock>(1'700'000'000.0);
    Clock::install(clock);
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    auto screen = std::make_shared<catalogue::FormDemoViewController>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    auto settle = [&] {
        pump();
        for (int i = 0; i < 40; ++i) {
            clock->advance(1.0 / 60);
            pump();
        }
        window->layoutIfNeeded();
    };

    // Two lists that differ in 50 of 500 rows; the benchmark alternates between them.
    std::vector<std::shared_ptr<FormDemoRowViewModel>> base;
    for (int i = 0; i < 500; ++i) base.push_back(card(i, "Wind " + std::to_string(i % 30) + " kn"));
    std::vector<KLVBaseViewModelPtr> a(base.begin(), base.end());
    std::vector<KLVBaseViewModelPtr> b;
    for (int i = 0; i < 500; ++i) {
        if (i % 50 == 7) continue;                       // 10 removed
        if (i % 25 == 3) {                               // 20 re-measured in place
            auto longer = card(i, "Wind " + std::to_string(i % 30) + " kn, with a longer note that wraps onto a second line");
            longer->setIdentifier(base[static_cast<std::size_t>(i)]->identifierObject());
            b.push_back(longer);
        } else if (i % 50 != 11) {
            b.push_back(base[static_cast<std::size_t>(i)]);
        }
        if (i % 50 == 20) b.push_back(card(1000 + i, "New"));  // 10 inserted
    }
    for (int i = 0; i < 10; ++i) b.insert(b.begin() + i * 3, base[static_cast<std::size_t>(i * 50 + 11)]);  // 10 moved up
    const KLVViewModelArray lists[2] = {KLVMakeViewModelArray(a), KLVMakeViewModelArray(b)};

    screen->ddm()->setViewModels(lists[0]);
    settle();
    int next = 1;
    for (auto _ : state) {
        screen->ddm()->setViewModels(KLVMakeViewModelArray(*lists[next]));
        pump();
        window->layoutIfNeeded();
        state.PauseTiming();
        settle();
        next = 1 - next;
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(screen->collectionView()->numberOfSections());
    Clock::install(nullptr);
}
BENCHMARK(BM_SetViewModels500Rows10PercentChanged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
