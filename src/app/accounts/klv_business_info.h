#pragma once
// The business part of a user record: name, phone, description, position, the sports it serves,
// the kinds of business it is and its social-network pages. It travels inside the user JSON as
// flat keys beginning with "business_".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kelvra {

// A picture of an activity cell: a built-in image by name, or an image at a URL.
struct KLVActivityIcon {
    std::optional<std::string> imageName;
    std::optional<std::string> url;
    friend bool operator==(const KLVActivityIcon&, const KLVActivityIcon&) = default;
};

// What an activity cell shows: sports and kinds of business alike.
class KLVActivityCellModelProtocol {
public:
    virtual ~KLVActivityCellModelProtocol() = default;
    virtual std::int64_t activityID() const = 0;
    virtual std::string title() const = 0;
    virtual KLVActivityIcon icon() const = 0;
};

// One social-network page: 1 Facebook, 2 Twitter, 3 Instagram.
class KLVContactRef {
public:
    // Nothing for a type outside 1 to 3.
    static std::shared_ptr<KLVContactRef> initWithType(std::uint64_t type, std::optional<std::string> url);
    // "Facebook", "Twitter" or "Instagram"; nothing for any other type.
    static std::optional<std::string> keyFromType(std::uint64_t type);

    std::uint64_t type = 0;
    std::optional<std::string> url;
};

// One of the ten kinds of business (1 "ACCOMMODATION" to 10 "TRIP").
class KLVBusinessSupply final : public KLVActivityCellModelProtocol {
public:
    // Nothing for a number outside 1 to 10.
    static std::shared_ptr<KLVBusinessSupply> initWithType(std::int64_t type);
    // The supply of a key such as "BAR" (case-sensitive); nothing for a key not in the table.
    static std::shared_ptr<KLVBusinessSupply> supplyForKey(const std::string& key);
    static std::optional<std::string> keyForType(std::int64_t type);
    // One supply per kind, by number.
    static std::vector<std::shared_ptr<KLVBusinessSupply>> allSupplies();

    std::int64_t type() const { return type_; }
    std::int64_t activityID() const override { return type_; }
    // The localised title ("business_type_bar" ...).
    std::string title() const override;
    // The built-in image ("business_bar" ...).
    KLVActivityIcon icon() const override;

    explicit KLVBusinessSupply(std::int64_t type) : type_(type) {}

private:
    std::int64_t type_;
};

struct KLVBusinessCoordinate {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const KLVBusinessCoordinate&, const KLVBusinessCoordinate&) = default;
};

class KLVBusinessInfo {
public:
    KLVBusinessInfo() = default;
    // Reads the business_* keys of `attributes` (any other value reads as an empty part).
    static std::shared_ptr<KLVBusinessInfo> initWithBusinessAttributes(const nlohmann::json& attributes);

    // All eight business_* keys.
    nlohmann::json dictionaryRepresentation() const;
    // New lists holding the same elements.
    std::shared_ptr<KLVBusinessInfo> copy() const { return std::make_shared<KLVBusinessInfo>(*this); }

    std::optional<std::string> name;
    // Never read from or written to JSON.
    std::optional<std::string> address;
    std::optional<std::string> phone;
    std::optional<std::string> details;
    std::vector<std::int64_t> supplyIDs;
    std::vector<std::int64_t> sportIDs;
    std::vector<std::shared_ptr<KLVContactRef>> socials;
    KLVBusinessCoordinate coordinate;
};

}  // namespace kelvra
