/*
 * Computes digests through libcrypto and writes bytes as hexadecimal text, which the hex digests
 * and the random UUIDs share.
 */
#include "platform/foundation/digest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <random>
#include <stdexcept>

namespace kelvra {
namespace {

// `N` must equal the digest size of `md`: the output array has exactly that room, and a different
// reported length throws.
template <std::size_t N>
std::array<std::uint8_t, N> evpDigest(const EVP_MD* md, std::string_view bytes) {
    std::array<std::uint8_t, N> out{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, md, nullptr) != 1 || length != N)
        throw std::runtime_error("digest failed");  // only when libcrypto itself is broken
    return out;
}

}  // namespace

namespace digest {

std::array<std::uint8_t, 16> md5(std::string_view bytes) { return evpDigest<16>(EVP_md5(), bytes); }
std::array<std::uint8_t, 32> sha256(std::string_view bytes) { return evpDigest<32>(EVP_sha256(), bytes); }
std::string md5Hex(std::string_view bytes) { return hexString(md5(bytes)); }
std::string sha256Hex(std::string_view bytes) { return hexString(sha256(bytes)); }

}  // namespace digest

std::string hexString(std::span<const std::uint8_t> bytes, bool uppercase) {
    const char* digits = uppercase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High half first, so 0x0F becomes "0f" and each byte takes two characters.
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

std::string uuidString() {
    std::array<std::uint8_t, 16> b{};
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
        // libcrypto without entropy: fall back to the standard library's source
        std::random_device device;
        for (auto& byte : b) byte = static_cast<std::uint8_t>(device());
    }
    // The masks keep the random low bits: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF in the
    // variant byte below.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    const std::string hex = hexString(b, true);
    // Cuts the 32 digits into 8-4-4-4-12, which puts the hyphens at 8, 13, 18 and 23, where
    // isUUIDString expects them.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

// Checks layout only: either letter case passes, and the version and variant digits are not
// examined.
bool isUUIDString(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace kelvra
