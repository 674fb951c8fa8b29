#pragma once
// Tile layers for the map tests: one that keeps every request for the test to answer, one that
// answers at once with a plain tile, and a loop that steps the virtual clock frame by frame.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/image.h"
#include "platform/map/map_core.h"
#include "platform/map/tile_layer.h"
#include "virtual_clock.h"

namespace kelvra::map::testing {

// Keeps each request's receiver; the test answers them.
class RecordingLayer : public AsyncTileLayer {
public:
    std::vector<TileID> requested;
    std::map<TileID, std::shared_ptr<TileReceiver>> receivers;

    void answer(const TileID& tile, TileResult result) {
        auto it = receivers.find(tile);
        ASSERT_TRUE(it != receivers.end()) << tile;
        it->second->receiveTile(tile.x, tile.y, tile.z, std::move(result));
        RunLoop::runPending();
    }

protected:
    void requestTile(unsigned x, unsigned y, unsigned zoom, std::shared_ptr<TileReceiver> receiver) override {
        const TileID t{static_cast<int>(zoom), static_cast<int>(x), static_cast<int>(y)};
        requested.push_back(t);
        receivers[t] = std::move(receiver);
    }
};

// Answers every request at once with a tile image of one colour chosen by the tile.
class ColorLayer : public AsyncTileLayer {
public:
    explicit ColorLayer(std::function<Color(const TileID&)> color) : color_(std::move(color)) {}
    int requests = 0;

protected:
    void requestTile(unsigned x, unsigned y, unsigned zoom, std::shared_ptr<TileReceiver> receiver) override {
        ++requests;
        const TileID t{static_cast<int>(zoom), static_cast<int>(x), static_cast<int>(y)};
        receiver->receiveTile(x, y, zoom, TileResult::withImage(Image::withColor(color_(t), Size(256, 256), 1)));
    }

private:
    std::function<Color(const TileID&)> color_;
};

// Steps the clock in frames of 1/60 s, running what falls due on the main queue.
inline void runFrames(kelvra::testing::ScopedVirtualClock& clock, double seconds) {
    const int frames = static_cast<int>(std::ceil(seconds * 60));
    for (int i = 0; i < frames; ++i) {
        clock.advance(1.0 / 60);
        RunLoop::runPending();
    }
    RunLoop::runPending();
}

}  // namespace kelvra::map::testing
