#pragma once
// Errors that cross threads and subsystems travel as values.

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace kelvra {

// What an error carries beside its words: a JSON object, empty until something is put in. It
// keeps the value behind a pointer so that this header does without the JSON header; a unit that
// reads or writes the details includes <nlohmann/json.hpp> itself. Copies are deep.
class ErrorUserInfo {
public:
    ErrorUserInfo() noexcept;
    ErrorUserInfo(const ErrorUserInfo& other);
    ErrorUserInfo(ErrorUserInfo&& other) noexcept;
    ErrorUserInfo& operator=(const ErrorUserInfo& other);
    ErrorUserInfo& operator=(ErrorUserInfo&& other) noexcept;
    ErrorUserInfo& operator=(nlohmann::json value);
    ~ErrorUserInfo();

    const nlohmann::json& json() const;
    nlohmann::json& json();
    operator const nlohmann::json&() const { return json(); }
    const nlohmann::json* operator->() const { return &json(); }
    nlohmann::json* operator->() { return &json(); }
    const nlohmann::json& operator*() const { return json(); }
    nlohmann::json& operator*() { return json(); }
    // The member `key`: the mutable one adds a missing member (null), the const one reads it as null.
    nlohmann::json& operator[](std::string_view key);
    const nlohmann::json& operator[](std::string_view key) const;

private:
    std::unique_ptr<nlohmann::json> value_;  // null while empty
};

struct Error {
    std::string domain;
    long code = 0;
    std::string description;
    ErrorUserInfo userInfo;

    // The URL-loading domain and its cancellation code: a cancelled request ends with it, and it
    // never reaches a caller's completion.
    static constexpr const char* kURLDomain = "NSURLErrorDomain";
    static constexpr long kCancelledCode = -999;

    static Error make(std::string domain, long code, std::string description) {
        return Error{std::move(domain), code, std::move(description), {}};
    }
    static Error cancelled() { return make(kURLDomain, kCancelledCode, "cancelled"); }

    bool isCancelled() const { return code == kCancelledCode && domain == kURLDomain; }

    friend bool operator==(const Error& a, const Error& b) {
        return a.domain == b.domain && a.code == b.code && a.description == b.description;
    }
};

std::ostream& operator<<(std::ostream& os, const Error& error);

// A value or an error.
template <typename T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

// A success without a value, or an error.
template <>
class Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }

private:
    Error error_;
    bool failed_ = false;
};

}  // namespace kelvra
