// The history screen's rose following one scroll of the month table: the presenter turns the
// visible part of a 744-step month into its time steps and rebuilds the rose from them (with a
// selected column), as on every "forecastTable-scroll" in full statistics mode.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "program_wiring.h"
#include "app/spot_info/history/module/klv_spot_history_module.h"

namespace kelvra {
namespace {

// Loads nothing: the bench hands the presenter its data.
class StillInteractor final : public KLVSpotHistoryInteractorInput {
public:
    void configureWithSpotID(const std::string&) override {}
    void configureWithCoordinate(KLVCoordinate2D) override {}
    void loadGlobalHistory() override {}
    void loadHistoryForYear(std::optional<std::int64_t>, std::int64_t) override {}
    void loadFullStatisticsForYear(std::optional<std::int64_t>, std::optional<std::int64_t>) override {}
    const std::optional<KLVSpotViewModel>& spot() const override { return spot_; }

private:
    std::optional<KLVSpotViewModel> spot_ = KLVSpotViewModel();
};

void BM_HistoryRoseForOneTableScroll(benchmark::State& state) {
    testing::wireAsTheProgram();
    nlohmann::json stat = nlohmann::json::object();
    for (int h = 0; h < 744; ++h) {
        stat[std::to_string(1561939200LL + h * 3600LL)] = {{"WIND_SPEED", 6 + 5 * std::sin(h * 0.13)},
                                                           {"WIND_DIRECTION", std::fmod(h * 7.0, 360.0)}};
    }
    const auto series = std::make_shared<KlvHistDataJson>(stat);
    const auto grades = KLVStat::initWithDict({{"grades", {{{"from", 0}, {"to", 100500}}}}, {"fullStat", {{"0", nlohmann::json::object()}}}});

    auto presenter = std::make_shared<KLVSpotHistoryPresenter>();
    presenter->interactor = std::make_shared<StillInteractor>();
    presenter->didTriggerViewReadyEvent();
    presenter->didLoadGlobalHistory(grades);
    presenter->p_selectYear(2019, 7);
    presenter->p_toggleFullStatMode();
    presenter->didLoadMonthHistory(series, 2019, 7);
    presenter->p_didSelectColumn(200);
    double from = 0;
    for (auto _ : state) {
        from = std::fmod(from + 0.01, 0.75);
        presenter->p_didChangeSelectionFrom(from, from + 0.25);
    }
    benchmark::DoNotOptimize(presenter->viewState()->roseViewModel());
}
BENCHMARK(BM_HistoryRoseForOneTableScroll)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvra
