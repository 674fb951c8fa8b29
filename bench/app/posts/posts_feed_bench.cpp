// Appending a page of 50 posts to a feed that already shows 1,000: the builder's rows for the new
// page over its cache, and the feed screen's setViewModels with the list laid out.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/posts/kbk_posts_feed.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

// Times the arrival of one more page of 50 posts on top of 1,000, once through the feed screen and
// once in the builder alone. Made-up posts with consecutive ids fill a builder's cache in 20 pages
// while the clock is paused. The timed part then gives that builder posts 1001 to 1050. In the
// screen's benchmark the new rows also go through setViewModels and a layout, so its figure
// includes the building that the second one measures by itself.
std::vector<KbkPostPtr> benchPosts(std::int64_t first, int count) {
    std::vector<KbkPostPtr> posts;
    for (int i = 0; i < count; ++i) {
        KbkMutablePost post;
        post.id = first + i;
        post.comment = "Perfect conditions today, 20 knots and flat water! Post " + std::to_string(first + i);
        post.creationTs = 1700000000.0 + i;
        post.likesCount = i % 7;
        post.commentsCount = i % 3;
        post.imageUrl = "http://127.0.0.1:1/photo" + std::to_string(first + i) + ".jpg";
        post.imageWidth = 1200;
        post.imageHeight = 800;
        auto reporter = std::make_shared<KbkReporter>();
        reporter->userID = "u" + std::to_string(i);
        post.reporter = reporter;
        posts.push_back(KbkPost::initWithMutablePost(post));
    }
    return posts;
}

// The builder after the 20 pages of `cached` (1,000 posts) arrived.
void fillTwentyPages(KbkPostsFeedViewModelsBuilder& builder, const std::vector<KbkPostPtr>& cached) {
    builder.postBuilder.spotNameLookup = [](std::int64_t) { return std::nullopt; };
    // Full pages only: for 1,000 posts p runs from 0 to 950 in 20 calls, and a remainder of fewer
    // than 50 posts would be left out.
    for (std::size_t p = 0; p + 50 <= cached.size(); p += 50)
        builder.viewModels(std::vector<KbkPostPtr>(cached.begin() + static_cast<std::ptrdiff_t>(p),
                                                   cached.begin() + static_cast<std::ptrdiff_t>(p + 50)));
}

void runPendingWork() {
    // Work that runs may queue more, so this repeats until a pass reports that nothing ran.
    while (RunLoop::runPending() > 0) {
    }
}

void BM_AppendPageToThousandPosts(benchmark::State& state) {
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    auto screen = std::make_shared<KbkPostsFeedViewController>();
    auto nav = std::make_shared<NavigationController>(screen);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    (void)screen->view();
    runPendingWork();
    const auto cached = benchPosts(1, 1000);
    const auto page = benchPosts(1001, 50);
    for (auto _ : state) {
        state.PauseTiming();
        KbkPostsFeedViewModelsBuilder builder;
        fillTwentyPages(builder, cached);
        // Back to the 1,000 rows, already laid out, before the clock resumes; otherwise each round
        // would start from the rows the last one appended.
        screen->setViewModels(KLVMakeViewModelArray(*builder.cachedViewModels));
        window->layoutIfNeeded();
        state.ResumeTiming();

        screen->setViewModels(KLVMakeViewModelArray(builder.viewModels(page)));
        window->layoutIfNeeded();
    }
    state.counters["rows"] = static_cast<double>(screen->viewModels()->size());
}

// The count is fixed because the paused refill costs real time that the library would not see when
// choosing a count from measured time.
BENCHMARK(BM_AppendPageToThousandPosts)->Unit(benchmark::kMillisecond)->Iterations(20);

// The builder alone: the rows of a page of 50 over a cache of 1,000 posts.
void BM_BuildPageOverThousandPosts(benchmark::State& state) {
    const auto cached = benchPosts(1, 1000);
    const auto page = benchPosts(1001, 50);
    for (auto _ : state) {
        state.PauseTiming();
        KbkPostsFeedViewModelsBuilder builder;
        fillTwentyPages(builder, cached);
        state.ResumeTiming();
        benchmark::DoNotOptimize(builder.viewModels(page));
    }
}

BENCHMARK(BM_BuildPageOverThousandPosts)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace kelvra
