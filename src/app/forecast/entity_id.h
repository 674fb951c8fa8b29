#pragma once
// Ids of entries in lists that mix several kinds of things: a kind prefix in the manner of a URL
// scheme ("model://", "profile://") followed by the id.

#include "app/forecast/forecast_model.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

class KLVEntityIdStringBased {
public:
    KLVEntityIdStringBased(std::string id, std::string prefix)
        : id_(std::move(id)), prefix_(std::move(prefix)) {}

    // The rest of `string` after `prefix`; none when `string` does not begin with it.
    static std::optional<KLVEntityIdStringBased> initWithString(std::string_view string,
                                                                std::string_view prefix);

    // The prefix followed by the id.
    std::string string() const { return prefix_ + id_; }
    const std::string& id() const { return id_; }

    friend bool operator==(const KLVEntityIdStringBased&, const KLVEntityIdStringBased&) = default;

protected:
    std::string id_;
    std::string prefix_;
};

std::ostream& operator<<(std::ostream& os, const KLVEntityIdStringBased& entityId);

// The id of a forecast model: "model://" followed by the model number.
class KLVForecastModelIdRef : public KLVEntityIdStringBased {
public:
    static constexpr std::string_view kPrefix = "model://";

    explicit KLVForecastModelIdRef(std::string id) : KLVEntityIdStringBased(std::move(id), std::string(kPrefix)) {}
    explicit KLVForecastModelIdRef(KLVForecastModelType model);

    static std::optional<KLVForecastModelIdRef> initWithString(std::string_view string);

    // The id read as an integer: leading digits after optional blanks and sign, 0 when there are
    // none, saturated when out of range.
    KLVForecastModelType model() const;
};

}  // namespace kelvra
