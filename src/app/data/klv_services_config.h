#pragma once
// The built-in addresses, keys and secrets of the services the program talks to, from
// resources/config/services.json. Every entry can be replaced by an environment variable named
// "KELVRA_" followed by the entry's name in upper-case snake form ("kvsChecksumPrefix" is
// KELVRA_KVS_CHECKSUM_PREFIX); an empty variable counts as unset.
//
// These values are secrets or say where secrets go: never write them to a log.
// Thread-safe; the file is read once, on first use.

#include <string>
#include <string_view>

namespace kelvra {

class KLVServicesConfig {
public:
    KLVServicesConfig() = delete;

    // The entry's value: the environment variable, else the file's text, else the empty text.
    static std::string value(std::string_view name);
    // "KELVRA_" and the name in upper-case snake form.
    static std::string environmentVariableForName(std::string_view name);
};

}  // namespace kelvra
