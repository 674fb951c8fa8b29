#pragma once
// The attributes of a spot as the backend describes it: loose fields grouped into typed
// collections ("ski-resort", "brand-spot"), kept under their full key "<collection>-<field>" (the
// bare field name when the group has no type). One storage type serves the spot-info reply, the
// forecast's "attributes" and its snow report (whose keys are bare).
//
// Immutable after creation; may be read from any thread.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelvra {

// One field. Its value is a number (JSON booleans count as numbers), a text or an array (only the
// text elements of an array are kept: the backend sends arrays of addresses).
class KLVEntityAttribute {
public:
    using Value = std::variant<double, std::string, std::vector<std::string>>;

    KLVEntityAttribute(std::string key, Value value) : key_(std::move(key)), value_(std::move(value)) {}

    const std::string& key() const { return key_; }
    const Value& value() const { return value_; }
    bool isNumber() const { return std::holds_alternative<double>(value_); }
    bool isString() const { return std::holds_alternative<std::string>(value_); }
    bool isStringArray() const { return std::holds_alternative<std::vector<std::string>>(value_); }

    const double* number() const { return std::get_if<double>(&value_); }
    const std::string* string() const { return std::get_if<std::string>(&value_); }
    const std::vector<std::string>* array() const { return std::get_if<std::vector<std::string>>(&value_); }

private:
    std::string key_;
    Value value_;
};

class KLVSpotAttributesStorage {
public:
    // "ski-resort", "brand-spot".
    static const std::string& skiResortCollectionName();
    static const std::string& brandSpotCollectionName();
    // "<collection>-<field>", or the bare field name for an empty collection.
    static std::string fullKey(const std::string& key, const std::string& collection);

    // Builds the key lookup at once; on a repeated key the later attribute answers.
    explicit KLVSpotAttributesStorage(std::vector<KLVEntityAttribute> attributes = {});

    // In wire order: groups in array order, fields in the order of their group's object.
    const std::vector<KLVEntityAttribute>& attributes() const { return attributes_; }
    bool empty() const { return attributes_.empty(); }

    const KLVEntityAttribute* attributeForKey(const std::string& key) const;
    const KLVEntityAttribute* attributeForKey(const std::string& key, const std::string& collection) const;
    // The value when the attribute exists and holds that kind; otherwise none.
    std::optional<double> numberAttributeForKey(const std::string& key, const std::string& collection = {}) const;
    std::optional<std::string> stringAttributeForKey(const std::string& key, const std::string& collection = {}) const;
    std::optional<std::vector<std::string>> arrayAttributeForKey(const std::string& key,
                                                                 const std::string& collection = {}) const;

    // --- Ski resort (quantities arrive as texts) ---------------------------------------------
    std::optional<std::string> skiResortName() const;
    std::optional<std::string> skiRegionName() const;
    std::optional<std::vector<std::string>> skiPhotos() const;
    // None when the text is missing or no valid URL.
    std::optional<std::string> skiTrailMapURL() const;
    std::optional<std::string> skiLiftOpen() const;
    std::optional<std::string> skiLiftClose() const;
    // Metres, from the decimal value of the text (0 for a text without a number); none when absent.
    std::optional<double> liftTop() const;
    std::optional<double> liftBottom() const;
    // liftTop − liftBottom in single precision, an absent side counting as 0.
    float liftDiff() const;
    std::optional<std::string> skipassCurrency() const;
    // 0 when absent.
    double skipassPriceAdults() const;
    double skipassPriceChildren() const;
    // 0 when absent.
    long skiSeasonStartMonth() const;
    long skiSeasonEndMonth() const;
    // The text read as a boolean: after white space, a sign and leading zeros it begins with Y, y,
    // T, t or a digit 1 to 9. False when absent.
    bool skiSeasonAroundYear() const;
    std::optional<std::string> skiInfoCenterPhone() const;
    std::optional<std::string> skiInfoCenterEmail() const;
    std::optional<std::string> skiInfoCenterWebURL() const;

    // --- Brand spot --------------------------------------------------------------------------
    std::optional<std::string> brandSponsoredText() const;
    // "line_text_<language in lower case>".
    std::optional<std::string> brandSponsoredTextForLanguage(const std::string& language) const;
    // The line of the current locale's language; the default line when that is empty or absent.
    std::optional<std::string> brandSponsoredTextForCurrentLocale() const;
    std::optional<std::string> brandURL() const;

    // --- Snow report (bare keys, numbers) ----------------------------------------------------
    std::optional<double> snowDepthOnBottom() const;
    std::optional<double> lastSnowfall() const;

private:
    void p_generateDictionary();

    std::vector<KLVEntityAttribute> attributes_;
    std::map<std::string, std::size_t> attributesDictionary_;  // key -> index into attributes_
};

using KLVSpotAttributesStoragePtr = std::shared_ptr<const KLVSpotAttributesStorage>;

}  // namespace kelvra
