#pragma once
// Helpers shared by the fuzz targets: the input as text, and a scratch folder of the process for
// targets whose parser reads a file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace kelvra::fuzz {

inline std::string_view inputText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// An empty folder of this process below the temporary folder, made anew on every call.
inline std::filesystem::path freshScratchFolder(std::string_view name) {
    std::error_code ec;
    const auto folder = std::filesystem::temp_directory_path(ec) /
                        ("kelvra-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    return folder;
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kelvra::fuzz
