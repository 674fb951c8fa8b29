#pragma once
// The business offer record and its JSON form, the paging record of a search reply, the code
// tables of sports and business types, and the option value through which the offer forms list
// those codes. Plain values: none starts work or holds a lock.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/forms/form_descriptor.h"

namespace kelvra {

class KLVSpecialOffer {
public:
    // Every string unset, every number 0, every flag false, the collections empty.
    KLVSpecialOffer() = default;
    // Read tolerantly from the offer's JSON object; never fails, whatever is missing stays empty.
    static KLVSpecialOffer fromDict(const nlohmann::json& dict);
    // The JSON object of the offer (addresses and text are written as held, not prepared again).
    nlohmann::json dictionaryRepresentation() const;
    // "SpecOffer: <offerID>, <businessID>, <offerDetails>" for logs.
    std::string description() const;

    std::optional<std::string> offerID;
    std::optional<std::string> businessID;
    double businessLat = 0;
    double businessLon = 0;
    std::optional<std::string> name;
    std::optional<std::string> publicEmail;
    std::optional<std::string> workEmail;
    std::optional<std::string> phone;
    std::optional<std::string> url;
    std::optional<std::string> offerDetails;
    double discount = 0;
    double discount_pro = 0;
    std::optional<std::string> contactName;
    std::optional<std::string> spotID;
    double spotLat = 0;
    double spotLon = 0;
    std::optional<std::string> spotName;
    std::optional<std::string> userID;
    bool isActive = false;
    bool isVerified = false;
    bool isPartner = false;

    const std::set<std::string>& types() const { return types_; }
    void setTypes(std::set<std::string> types) { types_ = std::move(types); }
    void addType(std::string type) { types_.insert(std::move(type)); }
    const std::set<std::string>& sports() const { return sports_; }
    void setSports(std::set<std::string> sports) { sports_ = std::move(sports); }
    void addSport(std::string sport) { sports_.insert(std::move(sport)); }
    const std::vector<std::string>& imageUrls() const { return imageUrls_; }
    void addImageURL(std::string imageURL) { imageUrls_.push_back(std::move(imageURL)); }

    friend bool operator==(const KLVSpecialOffer&, const KLVSpecialOffer&) = default;

private:
    std::set<std::string> types_;
    std::set<std::string> sports_;
    std::vector<std::string> imageUrls_;
};

// Trimmed, then percent-encoded outside the characters allowed in a URL query (a space gives %20, a
// percent sign %25, brackets %5B and %5D); "[]" (an empty list sent as text) gives none. None stays
// none.
std::optional<std::string> KLVSpecialOfferPreparedAddress(const std::optional<std::string>& address);

// The paging record of a search reply, read from the reply's top level.
struct KLVSpecialOfferResponse {
    std::uint64_t offersCount = 0;       // "numberOfElements"
    std::uint64_t totalOffersCount = 0;  // "totalElements"
    std::uint64_t currentPage = 0;       // "number", from 0
    std::uint64_t totalPagesCount = 0;   // "totalPages"
    bool isFirstPage = false;            // "first"
    bool isLastPage = false;             // "last"

    static KLVSpecialOfferResponse fromDict(const nlohmann::json& dict);
    friend bool operator==(const KLVSpecialOfferResponse&, const KLVSpecialOfferResponse&) = default;
};

// The code tables: code (as it travels in "businessSport", "businessType" and the search) to its
// display title, the code with only its first letter in upper case. Built once, then shared.
class KLVSpecialOfferHelper {
public:
    static const std::map<std::string, std::string>& sportByTypes();
    static const std::map<std::string, std::string>& serviceByTypes();
};

// One choice of an option list of the offer forms: the code and the text shown.
class KLVFormSelectableOption : public FormObject {
public:
    KLVFormSelectableOption(std::string identifier, std::string title)
        : identifier_(std::move(identifier)), title_(std::move(title)) {}
    const std::string& identifier() const { return identifier_; }
    const std::string& title() const { return title_; }
    std::string formDisplayText() const override { return title_; }
    std::string formValue() const override { return identifier_; }

private:
    std::string identifier_;
    std::string title_;
};

}  // namespace kelvra
