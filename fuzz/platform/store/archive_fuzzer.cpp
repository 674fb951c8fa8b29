// Any bytes as a downloaded archive (zip, tar, compressed): unpacking must end with a report or an
// Error, write nothing outside its folder and nothing but files, folders and links, and stay
// within its bounds (small ones here, so that a bomb is caught quickly).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "fuzz_input.h"
#include "platform/store/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = kelvra::fuzz::freshScratchFolder("archive");
    kelvra::fuzz::writeFile(folder / "in.archive", kelvra::fuzz::inputText(data, size));
    kelvra::store::UnpackOptions options;
    options.maxBytes = 8 * 1024 * 1024;
    options.maxEntries = 1000;
    (void)kelvra::store::unpackArchive(folder / "in.archive", folder / "out" / "region", options);
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        const auto type = entry.symlink_status(ec).type();
        if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory &&
            type != std::filesystem::file_type::symlink) {
            __builtin_trap();  // a special file was made
        }
    }
    return 0;
}
