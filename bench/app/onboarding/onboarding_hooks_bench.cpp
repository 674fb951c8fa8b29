// The two onboarding checks that run on hot paths: the backend logger's hook, told of every logged
// event, for an event without a note; and a tip schedule that is refused, which the spot options
// row makes on every layout pass.

#include <filesystem>

#include <benchmark/benchmark.h>

#include "app/data/klv_persistent_cache.h"
#include "app/data/kws_web_service.h"
#include "app/onboarding/klv_popup_notes.h"
#include "app/onboarding/klv_tips_queue.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {
namespace {

class IdleWebService final : public KwsWebService {
public:
    Promise<KwsWebResponse> execute(const KwsRequestRef&, ProgressBlock, double) override {
        return Promise<KwsWebResponse>::rejected(Error{"bench", 1, "no network", {}});
    }
};

class NoCache final : public KLVPersistentCacheInterface {
public:
    std::optional<store::Blob> dataForKey(const std::string&) override { return std::nullopt; }
    void saveData(const store::Blob&, const std::string&, std::uint64_t) override {}
};

void BM_PopupNotesHookWithoutNote(benchmark::State& state) {
    KlvPopupNotesService::Environment env;
    env.abPopupNotes = [] { return true; };
    env.setIdentity = [](const std::string&, const std::string&) {};
    env.openWeb = [](const std::string&, const std::string&) {};
    auto service = std::make_shared<KlvPopupNotesService>(std::make_shared<IdleWebService>(),
                                                          std::make_shared<NoCache>(), std::move(env));
    KLVEventLoggerNew logger;
    const std::string event = "spot_forecast_options_compare_pressed";
    for (auto _ : state) service->eventLoggerDidLoggedEvent(logger, event);
}
BENCHMARK(BM_PopupNotesHookWithoutNote);

void BM_RefusedScheduleTip(benchmark::State& state) {
    // A store of its own in the temporary folder: the user's own is not touched.
    const auto file = std::filesystem::temp_directory_path() / "onboarding_hooks_bench_defaults.json";
    std::filesystem::remove(file);
    UserDefaults defaults(file);
    KLVTipsQueueEnvironment env = KLVTipsQueueEnvironment::withSharedServices();
    env.numberOfLaunches = [] { return std::int64_t{3}; };
    env.defaults = &defaults;
    auto queue = std::make_shared<KLVTipsQueue>(std::move(env));
    auto tip = std::make_shared<KLVTip>("spot_compare_button", "Compare");
    (void)defaults.setBool(KLVTipsQueue::displayedKey(tip->tipId()), true);
    for (auto _ : state) benchmark::DoNotOptimize(queue->scheduleTip(tip, nullptr, nullptr));
    std::filesystem::remove(file);
}
BENCHMARK(BM_RefusedScheduleTip);

}  // namespace
}  // namespace kelvra
