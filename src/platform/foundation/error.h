#pragma once
// Errors that cross threads and subsystems travel as values.

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <string>
#include <utility>
#include <variant>

namespace kelvra {

struct Error {
    std::string domain;
    long code = 0;
    std::string description;
    nlohmann::json userInfo = nlohmann::json::object();

    // The URL-loading domain and its cancellation code: a cancelled request ends with it, and it
    // never reaches a caller's completion.
    static constexpr const char* kURLDomain = "NSURLErrorDomain";
    static constexpr long kCancelledCode = -999;

    static Error make(std::string domain, long code, std::string description) {
        return Error{std::move(domain), code, std::move(description), nlohmann::json::object()};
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
