// Writes one wind frame of the development backend's synthetic weather, in the form of "mapDataPng"
// (the PNG followed by its header floats), to a file: the add-report form's background map
// ("map_data_sample.bin") shows it. The frame is fixed (seed, moment and grid), so every build
// makes the same bytes.
//
//     devbackend_map_sample --out FILE [--resolution low|mid|high] [--time SECONDS]

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "devbackend/map_frames.h"

int main(int argc, char** argv) {
    using namespace kelvra::devbackend;
    std::string out;
    std::string resolution = "mid";
    double time = 1'718'010'000;  // a frame moment (a multiple of three hours)
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--out") out = argv[i + 1];
        else if (name == "--resolution") resolution = argv[i + 1];
        else if (name == "--time") time = std::strtod(argv[i + 1], nullptr);
        else {
            std::cerr << "unknown option " << name << "\n";
            return 2;
        }
    }
    const auto grid = mapGridForResolution(resolution);
    if (out.empty() || !grid) {
        std::cerr << "usage: devbackend_map_sample --out FILE [--resolution low|mid|high] [--time SECONDS]\n";
        return 2;
    }
    MapFrameRequest request;
    request.layer = *mapLayerCode("wind");
    request.variant = 1;
    request.grid = *grid;
    request.time = time;
    request.generatedAt = time;
    const std::string frame = mapFrame(WeatherModel(1), request);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(frame.data(), static_cast<std::streamsize>(frame.size()));
    if (!file) {
        std::cerr << "cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
