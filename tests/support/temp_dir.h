#pragma once
// A temporary directory that is removed with everything in it when the object goes away.

#include <filesystem>
#include <string>

namespace kelvra::testing {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "kelvra-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The repository's root, for tests that read files of the source tree.
std::filesystem::path sourceDir();

}  // namespace kelvra::testing
