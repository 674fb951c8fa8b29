// Replays inputs through a fuzz target without libFuzzer: the first argument names the target,
// then every file named on the command line, and every file of every folder named there (a folder
// that does not exist is skipped), in name order. Fails when no input was found at all, so that a
// wrong path cannot pass unnoticed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "replay_registry.h"

namespace kelvra::fuzz {
namespace {

std::map<std::string, ReplayTarget>& targets() {
    static std::map<std::string, ReplayTarget> all;
    return all;
}

}  // namespace

bool registerReplayTarget(const char* name, ReplayTarget target) {
    targets().emplace(name, target);
    return true;
}

}  // namespace kelvra::fuzz

int main(int argc, char** argv) {
    const auto& targets = kelvra::fuzz::targets();
    const auto found = argc > 1 ? targets.find(argv[1]) : targets.end();
    if (found == targets.end()) {
        std::fprintf(stderr, "usage: %s TARGET [FILE|FOLDER]...; targets:", argv[0]);
        for (const auto& [name, target] : targets) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) {
            inputs.push_back(path);
        } else if (std::filesystem::is_directory(path, ec)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec)) {
                if (entry.is_regular_file()) inputs.push_back(entry.path());
            }
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs found\n");
        return 1;
    }
    for (const auto& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "%s (%zu bytes)\n", input.c_str(), bytes.size());
        found->second(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
    return 0;
}
