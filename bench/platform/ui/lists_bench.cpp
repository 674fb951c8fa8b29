// Lists: diffing 5,000 rows of which a tenth changed (deleted, inserted, moved or updated), and
// one scroll frame of the catalogue's 1,000-row list (offset moved, cells tiled, the window drawn
// at scale 2 into a kept image).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "host/catalogue/lists_page.h"
#include "platform/graphics/engine.h"
#include "platform/ui/list_diff.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

struct Item : ListDiffable {
    Item(std::string id_, int value_) : id(std::move(id_)), value(value_) {}
    std::string diffIdentifier() const override { return id; }
    bool isEqualToDiffableObject(const ListDiffable& other) const override {
        auto* o = dynamic_cast<const Item*>(&other);
        return o && o->value == value;
    }
    std::string id;
    int value;
};

void BM_Diff5000With10PercentChanges(benchmark::State& state) {
    std::vector<ListObject> from;
    for (int i = 0; i < 5000; ++i) from.push_back(std::make_shared<Item>("spot-" + std::to_string(i), 0));
    // 500 changes: 125 deleted, 125 inserted, 125 updated, 125 moved.
    std::vector<ListObject> to;
    for (int i = 0; i < 5000; ++i) {
        const auto& item = static_cast<const Item&>(*from[static_cast<std::size_t>(i)]);
        if (i % 40 == 0) continue;
        if (i % 40 == 1) {
            to.push_back(std::make_shared<Item>(item.id, 1));
        } else {
            to.push_back(from[static_cast<std::size_t>(i)]);
        }
        if (i % 40 == 2) to.push_back(std::make_shared<Item>("new-" + std::to_string(i), 0));
    }
    for (int k = 0; k < 125; ++k) {
        const std::size_t a = static_cast<std::size_t>(k * 37 + 5);
        auto moved = to[a];
        to.erase(to.begin() + static_cast<std::ptrdiff_t>(a));
        to.insert(to.begin() + static_cast<std::ptrdiff_t>((a * 7) % to.size()), moved);
    }
    for (auto _ : state) {
        auto result = ListDiff(from, to);
        benchmark::DoNotOptimize(result.moves.data());
    }
    const auto result = ListDiff(from, to);
    state.counters["changes"] = static_cast<double>(result.changeCount());
}
BENCHMARK(BM_Diff5000With10PercentChanges)->Unit(benchmark::kMicrosecond);

void BM_ScrollFrameOf1000RowList(benchmark::State& state) {
    graphics::ensureInitialized();
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    auto page = std::static_pointer_cast<ListsCataloguePage>(makeListsCataloguePage(Size(375, 812)));
    window->addSubview(page);
    ImageContext canvas(Size(375, 812), true, 2);
    window->render(canvas.context());
    auto& list = *page->collectionView();
    const double end = list.maximumContentOffset().y;
    double y = 0;
    for (auto _ : state) {
        // 12 points a frame: a brisk scroll through the list, wrapping at its end.
        y += 12;
        if (y > end) y = 0;
        list.setContentOffset(Point(0, y));
        window->render(canvas.context());
        benchmark::DoNotOptimize(window.get());
    }
}
BENCHMARK(BM_ScrollFrameOf1000RowList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
