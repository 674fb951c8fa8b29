#pragma once
// The application bundle: its version, build and identifier, and where its built-in resources
// lie.
//
// The resources directory is $KELVRA_RESOURCES when set; else "resources" next to the program, or
// "../share/kelvrapro/resources" from it (an installed program); else "resources" of the source
// tree it was built from.

#include <filesystem>
#include <string>
#include <vector>

namespace kelvra {

class Bundle {
public:
    // The program's bundle, worked out on first use.
    static const Bundle& main();

    Bundle(std::string shortVersion, std::string build, std::string identifier,
           std::filesystem::path resourcesDirectory);

    const std::string& shortVersion() const { return shortVersion_; }  // "CFBundleShortVersionString"
    const std::string& build() const { return build_; }                // "CFBundleVersion"
    const std::string& identifier() const { return identifier_; }
    const std::filesystem::path& resourcesDirectory() const { return resourcesDirectory_; }
    // `resourcesDirectory()/relative`, or an empty path when no such file exists. Paths that
    // leave the resources directory ("..", absolute) are refused.
    std::filesystem::path pathForResource(const std::filesystem::path& relative) const;

    // The rule behind resourcesDirectory(): the first of the override (when set) and the
    // candidates that is a directory; the last candidate when none is.
    static std::filesystem::path resolveResourcesDirectory(const char* overrideDir,
                                                           const std::vector<std::filesystem::path>& candidates);

private:
    std::string shortVersion_;
    std::string build_;
    std::string identifier_;
    std::filesystem::path resourcesDirectory_;
};

}  // namespace kelvra
