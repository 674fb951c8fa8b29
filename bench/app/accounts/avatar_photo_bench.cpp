// An avatar on its way to the upload: a 4000 x 3000 photo taken with the phone turned (EXIF
// orientation 6, shown rotated a quarter turn) through the profile manager's compression, against
// its parts: one upright redraw, and one bare JPEG encode of the upright picture.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/accounts/klv_profile_manager.h"
#include "platform/graphics/image.h"

namespace kelvra {
namespace {

// A smooth picture, which fits in 512 KiB at the first quality, as most photos of a face do, turned
// as the camera stores a portrait photo (EXIF orientation 6).
Image turnedPhoto(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = 120;
            p[2] = static_cast<std::uint8_t>(y * 255 / height);
            p[3] = 255;
        }
    }
    return Image::fromRGBA(width, height, rgba, 1);
}

// A new image object each time: an image keeps its upright redraw once made.
Image turned(const Image& stored) { return stored.withOrientation(ImageOrientation::Right); }

void BM_AvatarCompression(benchmark::State& state) {
    const Image stored = turnedPhoto(4000, 3000);
    const auto manager = std::make_shared<KLVProfileManager>();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto data = manager->compressImage(turned(stored));
        bytes = data.size();
        benchmark::DoNotOptimize(data);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AvatarCompression)->Unit(benchmark::kMillisecond);

void BM_UprightRedrawOnly(benchmark::State& state) {
    const Image stored = turnedPhoto(4000, 3000);
    for (auto _ : state) benchmark::DoNotOptimize(turned(stored).withFixedOrientation());
}
BENCHMARK(BM_UprightRedrawOnly)->Unit(benchmark::kMillisecond);

void BM_BareJPEGEncodeOfUprightPhoto(benchmark::State& state) {
    const Image upright = turned(turnedPhoto(4000, 3000)).withFixedOrientation();
    for (auto _ : state) benchmark::DoNotOptimize(upright.jpegData(0.7));
}
BENCHMARK(BM_BareJPEGEncodeOfUprightPhoto)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
