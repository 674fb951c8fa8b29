/*
 * Opens a library with dlopen, hands out the addresses of its symbols and keeps the first error as
 * text. A process-wide table under its own mutex, consulted at each open, can put another file in
 * place of the one named.
 */
#include "platform/store/shared_library.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace kelvra {

namespace {

struct Substitutes {
    std::mutex mutex;
    std::map<std::string, std::string> files;
    static Substitutes& shared() {
        // Made once and never deleted, so the mutex and the map stay usable while other static
        // objects are destroyed at exit.
        static auto* substitutes = new Substitutes();
        return *substitutes;
    }
};

std::string fileToOpen(const std::string& fileName) {
    auto& substitutes = Substitutes::shared();
    std::lock_guard lock(substitutes.mutex);
    const auto it = substitutes.files.find(fileName);
    return it == substitutes.files.end() ? fileName : it->second;
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& fileName) : fileName_(fileName) {
    // Local: the library's symbols stay out of the program's namespace, so nothing else binds to
    // them by chance.
    handle_ = ::dlopen(fileToOpen(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // Reading dlerror also clears it, so the text is fetched once and then tested for null.
        const char* why = ::dlerror();
        failure_ = fileName_ + " cannot be loaded: " + (why ? why : "unknown error");
    }
}

void* SharedLibrary::address(const char* symbol) {
    if (!handle_) return nullptr;
    ::dlerror();
    void* found = ::dlsym(handle_, symbol);
    // Only the first missing symbol is recorded; later ones leave the message as it is.
    if (!found && failure_.empty()) failure_ = fileName_ + " has no function " + symbol;
    return found;
}

void SharedLibrary::substituteForTesting(const std::string& fileName, const std::string& replacement) {
    auto& substitutes = Substitutes::shared();
    std::lock_guard lock(substitutes.mutex);
    substitutes.files[fileName] = replacement;
}

}  // namespace kelvra
