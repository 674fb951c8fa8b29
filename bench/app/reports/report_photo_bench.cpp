// A report photo on its way to the upload: scaling a 4000 x 3000 photo to 2048 x 1536 plus its
// first JPEG encode, against a bare JPEG encode of the already scaled picture.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/data/klv_api.h"
#include "app/reports/model/klv_weather_report_api_service.h"
#include "app/styles/images.h"

namespace kelvra {
namespace {

// A smooth picture, which fits in 512 KiB at the first quality, as most photos of the sky do.
Image gradientPhoto(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = 180;
            p[3] = 255;
        }
    }
    return Image::fromRGBA(width, height, rgba, 1);
}

void BM_ReportPhotoScaleAndFirstEncode(benchmark::State& state) {
    const Image photo = gradientPhoto(4000, 3000);
    KLVWeatherReportAPIService service(nullptr, KLVAPI::create());
    for (auto _ : state) benchmark::DoNotOptimize(service.p_compressImage(photo));
}
BENCHMARK(BM_ReportPhotoScaleAndFirstEncode)->Unit(benchmark::kMillisecond);

void BM_ReportPhotoScaleOnly(benchmark::State& state) {
    const Image photo = gradientPhoto(4000, 3000);
    for (auto _ : state) benchmark::DoNotOptimize(cropWithMaxDimension(photo, 2048));
}
BENCHMARK(BM_ReportPhotoScaleOnly)->Unit(benchmark::kMillisecond);

void BM_BareJPEGEncodeOfScaledPhoto(benchmark::State& state) {
    const Image scaled = cropWithMaxDimension(gradientPhoto(4000, 3000), 2048);
    for (auto _ : state) benchmark::DoNotOptimize(scaled.jpegData(0.9));
}
BENCHMARK(BM_BareJPEGEncodeOfScaledPhoto)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
