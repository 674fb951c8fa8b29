#pragma once
// Message digests (OpenSSL), hexadecimal text of bytes, and random UUIDs.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvra {

namespace digest {

// Digests of the bytes given, all of them (a zero byte is data like any other).
std::array<std::uint8_t, 16> md5(std::string_view bytes);
std::array<std::uint8_t, 32> sha256(std::string_view bytes);
// The same as lower-case hexadecimal text ("d41d8cd98f00b204e9800998ecf8427e" for no bytes).
std::string md5Hex(std::string_view bytes);
std::string sha256Hex(std::string_view bytes);

}  // namespace digest

// Two hexadecimal digits per byte, in order, without separators.
std::string hexString(std::span<const std::uint8_t> bytes, bool uppercase = false);
inline std::string hexString(std::string_view bytes, bool uppercase = false) {
    return hexString(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                     uppercase);
}

// A new random (version 4) UUID as 36 upper-case characters, 8-4-4-4-12:
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
std::string uuidString();
// True for text of that shape (either case).
bool isUUIDString(std::string_view text);

}  // namespace kelvra
