// One rebuild of the own business profile's list on screen: the business builder's rows, the
// display manager's diff against the rows shown, the row bindings and the layout pass after it.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/accounts/profile/klv_user_profile_assembly.h"
#include "app/accounts/profile/klv_user_profile_interactor.h"
#include "app/accounts/profile/klv_user_profile_presenter.h"
#include "host/catalogue/profile_fixtures.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/engine.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

// One pass can queue more main-queue work, so this repeats until a pass reports that nothing ran.
void pumpMain() {
    while (RunLoop::runPending() > 0) {
    }
}

// Each timed round hands the presenter the same user again and lays the window out; work left on
// the main queue runs in the untimed settle.
void BM_BusinessProfileRebuild(benchmark::State& state) {
    graphics::ensureInitialized();
    // Time on this clock moves only when settle advances it, so the waits in settle cost no real
    // waiting.
    auto clock = std::make_shared<VirtualClock>(1'700'000'000.0);
    Clock::install(clock);
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    auto screen = std::make_shared<KLVUserProfileViewController>();
    KLVUserProfileAssembly::assembleUserProfile(screen, "school", nullptr);
    auto presenter = std::dynamic_pointer_cast<KLVUserProfilePresenter>(screen->output);
    auto interactor = std::dynamic_pointer_cast<KLVUserProfileInteractor>(presenter->interactor);
    presenter->setIsPublic(false);
    presenter->logEvent = [](const std::string&) {};
    interactor->setUser(catalogue::profileCatalogueUser(true));
    window->setRootViewController(std::make_shared<NavigationController>(screen));
    window->makeKeyAndVisible();
    // Steps 40 frames of 1/60 s, about 0.67 s of virtual time, draining the queue after each so
    // that work due at one frame runs before the next.
    auto settle = [&] {
        pumpMain();
        for (int i = 0; i < 40; ++i) {
            clock->advance(1.0 / 60);
            pumpMain();
        }
        window->layoutIfNeeded();
    };
    // Finishes the first appearance here, so the first timed round doesn't pay for it.
    settle();
    const auto user = interactor->user();
    for (auto _ : state) {
        presenter->didFinishUpdatingUserData(user);
        window->layoutIfNeeded();
        // Without this untimed drain, one round's leftovers would run into the next.
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
    // The installed clock outlives this function unless it is replaced, and would reach whatever
    // runs next in the process.
    Clock::install(nullptr);
}
BENCHMARK(BM_BusinessProfileRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
