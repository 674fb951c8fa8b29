// The room screen's table taking 200 message rows: every row measured at a width not seen before
// (a rotation, say: each row laid out by the sizing cells), and the same reload at a width the
// rows' height caches already hold (a new message arriving).

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/chat/room/chat_room_view.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

ChatViewModels roomBenchRows(int count) {
    static const char* const texts[] = {
        "Wind picking up at the point, 18 knots",
        "ok",
        ("Anyone at the north beach today? The forecast says a steady breeze after lunch and the tide "
         "turns at three, so the lagoon should be flat until evening."),
    };
    ChatViewModels rows;
    for (int i = 0; i < count; ++i) {
        auto row = std::make_shared<ChatRoomMessageViewModel>();
        row->eventID = "m" + std::to_string(i);
        row->type = i % 3 == 1 ? ChatRoomMessageViewModel::kTypeOutgoing : ChatRoomMessageViewModel::kTypeIncoming;
        row->authorDisplayName = "Rider " + std::to_string(i % 7);
        row->text = texts[i % 3];
        row->date = Date::fromTimeIntervalSince1970(1'700'000'000.0 + i * 60);
        rows.push_back(row);
    }
    return rows;
}

struct LoadedRoom {
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<ChatRoomView> screen = std::make_shared<ChatRoomView>();
    explicit LoadedRoom(int rows) {
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        screen->setViewModels(roomBenchRows(rows));
        screen->tableView()->layoutIfNeeded();
    }
    void reloadAtWidth(double width) {
        auto& table = *screen->tableView();
        Rect frame = table.frame();
        frame.size.width = width;
        table.setFrame(frame);
        table.reloadData();
        table.layoutIfNeeded();
    }
};

void BM_RoomTableRowsAtANewWidth(benchmark::State& state) {
    LoadedRoom room(static_cast<int>(state.range(0)));
    double width = 320;
    for (auto _ : state) {
        width += 0.5;  // never cached
        room.reloadAtWidth(width);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RoomTableRowsAtANewWidth)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_RoomTableRowsFromTheHeightCache(benchmark::State& state) {
    LoadedRoom room(static_cast<int>(state.range(0)));
    room.reloadAtWidth(320);
    for (auto _ : state) room.reloadAtWidth(320);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RoomTableRowsFromTheHeightCache)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvra
