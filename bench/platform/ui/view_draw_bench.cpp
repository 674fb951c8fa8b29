// Drawing a full phone screen (375 x 812 points at scale 2) of 200 cards, each with rounded
// corners, a shadow and a label: the first frame (text drawn into the kept contents), every
// later full frame (contents kept), and the frame after one card moved (dirty region only).

#include <benchmark/benchmark.h>

#include <string>

#include "platform/graphics/engine.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

std::shared_ptr<Window> screenOf200Cards(bool shadowPaths) {
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    window->setBackgroundColor(Color::fromHex(0xEEF2F6));
    const int columns = 5;
    const double w = 375.0 / columns, h = 812.0 / 40;
    for (int i = 0; i < 200; ++i) {
        auto card = View::create(Rect((i % columns) * w + 3, (i / columns) * h + 2, w - 6, h - 5));
        card->setBackgroundColor(Color::whiteColor());
        card->layer().setCornerRadius(6);
        card->layer().setShadowOpacity(0.3);
        card->layer().setShadowRadius(3);
        card->layer().setShadowOffset(Size(0, 1));
        if (shadowPaths) card->layer().setShadowPath(Path::roundedRect(card->bounds(), 6));
        auto label = View::create<Label>();
        label->setFont(Font::systemFont(9, FontWeight::Medium));
        label->setText(std::to_string(10 + i % 30) + " kn NW");
        label->setFrame(card->bounds().insetBy(4, 2));
        card->addSubview(label);
        window->addSubview(card);
    }
    return window;
}

void BM_FirstFrame(benchmark::State& state) {
    graphics::ensureInitialized();
    for (auto _ : state) {
        state.PauseTiming();
        auto window = screenOf200Cards(state.range(0) != 0);
        ImageContext canvas(Size(375, 812), true, 2);
        state.ResumeTiming();
        window->render(canvas.context());
        benchmark::DoNotOptimize(window.get());
    }
}
BENCHMARK(BM_FirstFrame)->Arg(0)->Arg(1)->ArgName("shadowPath")->Unit(benchmark::kMillisecond);

void BM_FullFrame(benchmark::State& state) {
    graphics::ensureInitialized();
    auto window = screenOf200Cards(state.range(0) != 0);
    ImageContext canvas(Size(375, 812), true, 2);
    window->render(canvas.context());
    for (auto _ : state) {
        window->render(canvas.context());
        benchmark::DoNotOptimize(window.get());
    }
}
BENCHMARK(BM_FullFrame)->Arg(0)->Arg(1)->ArgName("shadowPath")->Unit(benchmark::kMillisecond);

void BM_DirtyFrameAfterOneCardMoved(benchmark::State& state) {
    graphics::ensureInitialized();
    auto window = screenOf200Cards(state.range(0) != 0);
    ImageContext canvas(Size(375, 812), true, 2);
    window->render(canvas.context());
    View& card = *window->subviews()[100];
    double dx = 1;
    for (auto _ : state) {
        card.setCenter(card.center() + Point(dx, 0));
        dx = -dx;
        window->renderDirty(canvas.context());
    }
}
BENCHMARK(BM_DirtyFrameAfterOneCardMoved)->Arg(0)->Arg(1)->ArgName("shadowPath")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
