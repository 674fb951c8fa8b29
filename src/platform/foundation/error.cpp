/*
 * Implements the optional JSON details of an error and its text form for streams. The details stay
 * a null pointer until something is written: const reads then fall back on shared static values,
 * while mutable access allocates an object first.
 */
#include "platform/foundation/error.h"

#include <ostream>

#include <nlohmann/json.hpp>

namespace kelvra {

ErrorUserInfo::ErrorUserInfo() noexcept = default;
ErrorUserInfo::ErrorUserInfo(const ErrorUserInfo& other)
    : value_(other.value_ ? std::make_unique<nlohmann::json>(*other.value_) : nullptr) {}
ErrorUserInfo::ErrorUserInfo(ErrorUserInfo&& other) noexcept = default;
ErrorUserInfo& ErrorUserInfo::operator=(const ErrorUserInfo& other) {
    // Without the self check, assigning to itself would needlessly reallocate and invalidate
    // references handed out by json().
    if (this != &other) value_ = other.value_ ? std::make_unique<nlohmann::json>(*other.value_) : nullptr;
    return *this;
}
ErrorUserInfo& ErrorUserInfo::operator=(ErrorUserInfo&& other) noexcept = default;
ErrorUserInfo& ErrorUserInfo::operator=(nlohmann::json value) {
    // Stores whatever JSON it is given, not only objects.
    value_ = std::make_unique<nlohmann::json>(std::move(value));
    return *this;
}
ErrorUserInfo::~ErrorUserInfo() = default;

const nlohmann::json& ErrorUserInfo::json() const {
    static const nlohmann::json empty = nlohmann::json::object();
    return value_ ? *value_ : empty;
}

nlohmann::json& ErrorUserInfo::json() {
    if (!value_) value_ = std::make_unique<nlohmann::json>(nlohmann::json::object());
    return *value_;
}

// Throws nlohmann's type_error if the stored value is neither an object nor null.
nlohmann::json& ErrorUserInfo::operator[](std::string_view key) { return json()[std::string(key)]; }
const nlohmann::json& ErrorUserInfo::operator[](std::string_view key) const {
    static const nlohmann::json missing;
    const auto& object = json();
    // find returns end() for a value that is not an object, so that case also reads as null.
    const auto it = object.find(std::string(key));
    return it == object.end() ? missing : *it;
}

// userInfo is left out of the text.
std::ostream& operator<<(std::ostream& os, const Error& error) {
    return os << "Error{" << error.domain << ", " << error.code << ", \"" << error.description << "\"}";
}

}  // namespace kelvra
