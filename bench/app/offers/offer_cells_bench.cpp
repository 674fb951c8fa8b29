// Sizing a page of 20 compact offer cells, each with six tags, at a phone's width: what the list's
// section controllers do for every rebuilt page.

#include <benchmark/benchmark.h>

#include <limits>

#include "app/offers/klv_special_offer_compact_cell.h"

namespace kelvra {
namespace {

void BM_SizeTwentyCompactOfferCells(benchmark::State& state) {
    std::vector<std::shared_ptr<KLVSpecialOfferCompactViewModel>> rows;
    for (int i = 0; i < 20; ++i) {
        auto row = std::make_shared<KLVSpecialOfferCompactViewModel>();
        row->setIdentifier("offer-" + std::to_string(i));
        row->title = "Levante Kite School " + std::to_string(i);
        row->offerDescription = "Beginner courses with certified instructors, radio helmets and all the gear you need.";
        row->address = "Calle Batalla del Salado 12, Tarifa";
        row->tags = {"Verified", "-15%", "SCHOOL", "RENT", "KITE", "WING"};
        row->isVerifiedTag = true;
        row->style = KLVSpecialOfferCompactCellStyle::defaultStyle();
        rows.push_back(row);
    }
    auto prototype = View::create<KLVSpecialOfferCompactCell>();
    const double unbounded = std::numeric_limits<double>::max();
    for (auto _ : state) {
        double total = 0;
        for (const auto& row : rows) {
            prototype->setViewModel(row);
            total += prototype->sizeThatFits(Size(375, unbounded)).height;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_SizeTwentyCompactOfferCells)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
