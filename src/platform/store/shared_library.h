#pragma once
// A shared library opened while the program runs, for the large libraries that only some paths
// need (HTTP transfers, archives): a program that never takes those paths does not load them, nor
// the dozens of libraries they depend on, and the one that does pays for them when it first needs
// them and on the thread that needs them.
//
// A user of such a library keeps a table of the functions it calls and fills it once with `bind`
// (under std::call_once); `failure()` then says whether the table is whole. The library stays
// loaded until the process ends.

#include <string>

namespace kelvra {

class SharedLibrary {
public:
    // Opens `fileName`, a versioned file name ("libcurl.so.4") looked up as the dynamic linker
    // looks up a program's libraries.
    explicit SharedLibrary(const std::string& fileName);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Resolves `symbol` into `function`; one that is missing leaves it null and is named by
    // `failure()`. Does nothing when the library could not be opened.
    template <typename Function>
    void bind(Function*& function, const char* symbol) {
        function = reinterpret_cast<Function*>(address(symbol));
    }

    // Empty when the library was opened and every bound symbol found; else what went wrong, naming
    // the library ("libcurl.so.4 cannot be loaded: ...").
    const std::string& failure() const { return failure_; }

    // Tests: opening `fileName` opens `replacement` instead (a file that does not exist shows how
    // the program behaves on a system without the library). Takes effect for a library not yet
    // opened, so a test sets it in a fresh process before the library's first use.
    static void substituteForTesting(const std::string& fileName, const std::string& replacement);

private:
    void* address(const char* symbol);

    std::string fileName_;
    void* handle_ = nullptr;
    std::string failure_;
};

}  // namespace kelvra
