// Reading a page of chat messages, which runs on the main queue when the reply arrives, and a
// hostile page from its body on.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "app/chat/klv_chat_messages_collection.h"
#include "app/chat/klv_chat_queries.h"

namespace kelvra {
namespace {

nlohmann::json pageReply(int count) {
    nlohmann::json messages = nlohmann::json::array(), users = nlohmann::json::object();
    for (int i = 0; i < count; ++i) {
        nlohmann::json m = {{"id", 1000 + i},         {"idempotency_key", "ios-" + std::to_string(i)},
                            {"reply_id", nullptr},    {"text", "Wind picking up at the point, 18 knots"},
                            {"date", "2019-05-01 10:20:30.456"}, {"updated_at", "2019-05-01 10:20:30.456"},
                            {"author_id", "cu-" + std::to_string(i % 7)},
                            {"attachments", nlohmann::json::array()}};
        if (i % 10 == 9) {
            m["reply_id"] = 1000 + i - 1;
            m["reply"] = {{"id", 1000 + i - 1}, {"text", "earlier"}, {"date", "2019-05-01 10:19:30.000"}};
        }
        messages.push_back(m);
        users["cu-" + std::to_string(i % 7)] = {{"id", "cu-" + std::to_string(i % 7)}, {"name", "Rider"}};
    }
    return {{"data", {{"messages", messages}, {"users", users}}}};
}

void BM_ReadMessagePage(benchmark::State& state) {
    const auto reply = pageReply(static_cast<int>(state.range(0)));
    const KLVChatAPIGetMessagesQuery query("chat-1", KLVChatAPICursor::zeroCursor());
    for (auto _ : state) benchmark::DoNotOptimize(query.parseWebResponse(reply));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadMessagePage)->Arg(50);

// A hostile page of a million empty objects (3 MB) from the body on, as a room takes it: the
// transport's bounded reader, the page query, the room's list. Run alone under `/usr/bin/time -v`
// for its peak memory.
void BM_ReadHostileMessagePageIntoARoom(benchmark::State& state) {
    std::string body = R"({"data":{"messages":[)";
    for (std::int64_t i = 0; i < state.range(0); ++i) body += i ? ",{}" : "{}";
    body += "]}}";
    const KLVChatAPIGetMessagesQuery query("chat-1", KLVChatAPICursor::zeroCursor());
    for (auto _ : state) {
        auto reply = KLVChatAPIOverKLVAPI::replyFromBody(body, "bench");
        auto page = KLVChatAPIBaseQuery::responseAs<KLVChatAPIGetMessagesResponse>(query.parseWebResponse(*reply->object));
        KLVChatMessagesCollection list(std::make_shared<KLVChatMessagesCache>(), std::make_shared<KLVChatUsersCache>());
        list.addMessagesBatch(page->messagesBatch);
        benchmark::DoNotOptimize(list.messages());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_ReadHostileMessagePageIntoARoom)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
