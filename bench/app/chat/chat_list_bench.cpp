// Merging a page of history into a room's message list and building the visible list, which runs
// on the main queue when the page arrives.

#include <benchmark/benchmark.h>

#include "app/chat/klv_chat_messages_collection.h"

namespace kelvra {
namespace {

KLVChatMessage benchMessage(int id) {
    KLVChatMessage m;
    m.id = std::to_string(100000 + id);
    m.localId = "ios-" + std::to_string(id);
    m.createdDate = Date(1'700'000'000.0 + 30.0 * id);
    m.updatedDate = m.createdDate;
    m.text = "Wind picking up at the point, 18 knots";
    m.authorId = "cu-" + std::to_string(id % 7);
    return m;
}

void BM_MergePageIntoLongList(benchmark::State& state) {
    const int listed = static_cast<int>(state.range(0));
    std::vector<KLVChatMessage> history, page;
    for (int i = 0; i < listed; ++i) history.push_back(benchMessage(i + 50));
    for (int i = 0; i < 50; ++i) page.push_back(benchMessage(i));  // the next older page
    const KLVChatMessagesBatch batch{page, std::nullopt, std::nullopt};
    auto users = std::make_shared<KLVChatUsersCache>();
    std::unique_ptr<KLVChatMessagesCollection> list;
    for (auto _ : state) {
        // The list of this round is made, and the last one freed, outside the timing.
        state.PauseTiming();
        list = std::make_unique<KLVChatMessagesCollection>(std::make_shared<KLVChatMessagesCache>(), users);
        list->addMessages(history);
        (void)list->messages();
        state.ResumeTiming();
        list->addMessagesBatch(batch);
        benchmark::DoNotOptimize(list->messages());
    }
}
BENCHMARK(BM_MergePageIntoLongList)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvra
