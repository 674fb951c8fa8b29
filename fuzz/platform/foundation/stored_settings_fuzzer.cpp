// Any bytes as a file the program keeps settings in: the user defaults store and a URL session's
// task store must open (empty, or with what they can read), keep working and never crash. The
// first byte chooses the store.

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "platform/foundation/diagnostic_log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/net/session_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        kelvra::setDiagnosticLogSink([](kelvra::DiagnosticLevel, const std::string&) {});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const auto folder = kelvra::fuzz::freshScratchFolder("settings");
    const auto bytes = kelvra::fuzz::inputText(data + 1, size - 1);
    if (data[0] & 1) {
        kelvra::fuzz::writeFile(folder / "tasks.json", bytes);
        kelvra::net::SessionStore store(folder);
        store.load();
        (void)store.downloads();
        (void)store.nextIdentifier();
    } else {
        kelvra::fuzz::writeFile(folder / "user_defaults.json", bytes);
        kelvra::UserDefaults defaults(folder / "user_defaults.json");
        const auto all = defaults.dictionaryRepresentation();
        for (const auto& [key, value] : all.items()) {
            (void)defaults.integer(key);
            (void)defaults.floatValue(key);
            (void)defaults.date(key);
            (void)defaults.string(key);
        }
        (void)defaults.setInteger("fuzz", 1);
    }
    return 0;
}
