/*
 * Converts between backend JSON and the attribute storage, in both directions. Reading runs
 * through p_attributesFromBackendDictionary, which turns one group's fields into keyed attributes;
 * the entry points differ in how they feed it and in what they return when nothing is left.
 * Writing flattens a storage into one group without a type whose field names are already full
 * keys, so the same reader restores those keys.
 */
#include "app/spot_info/model/klv_spot_info_parser.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/format.h"

namespace kelvra {

namespace {

// The information-centre phone keeps only "+" and the digits, in their order.
std::string spotInfoNormalizedPhone(const std::string& phone) {
    std::string kept;
    for (char c : phone) {
        if (c == '+' || (c >= '0' && c <= '9')) kept.push_back(c);
    }
    return kept;
}

// A field value of a kept kind; none for objects and null.
std::optional<KLVEntityAttribute::Value> spotInfoValue(const nlohmann::json& value) {
    if (value.is_boolean()) return KLVEntityAttribute::Value(value.get<bool>() ? 1.0 : 0.0);
    if (value.is_number()) return KLVEntityAttribute::Value(value.get<double>());
    if (value.is_string()) return KLVEntityAttribute::Value(value.get<std::string>());
    if (value.is_array()) {
        std::vector<std::string> texts;
        // Elements of other kinds are skipped, so ["a", 5] becomes ["a"]; an array without texts
        // still yields a value, an empty list.
        for (const auto& element : value) {
            if (element.is_string()) texts.push_back(element.get<std::string>());
        }
        return KLVEntityAttribute::Value(std::move(texts));
    }
    return std::nullopt;
}

// "%@" of a number: whole numbers without a fraction, others in their shortest form.
std::string spotInfoNumberText(double number) {
    if (number == static_cast<double>(static_cast<long long>(number)) && number > -9.2e18 && number < 9.2e18) {
        return formatNumber("%lld", static_cast<std::int64_t>(number));
    }
    return shortestDoubleText(number);
}

}  // namespace

std::vector<KLVEntityAttribute> KLVSpotInfoParser::p_attributesFromBackendDictionary(const nlohmann::json& group) const {
    std::vector<KLVEntityAttribute> attributes;
    if (!group.is_object()) return attributes;
    const auto fields = group.find("fields");
    if (fields == group.end() || !fields->is_object()) return attributes;
    const auto type = group.find("type");
    // An empty typeName makes fullKey return the bare name. That is how the compact form, which
    // has no "type", gets its full keys back unchanged.
    const std::string typeName = type != group.end() && type->is_string() ? type->get<std::string>() : std::string();

    for (const auto& [name, raw] : fields->items()) {
        auto value = spotInfoValue(raw);
        if (!value) continue;
        // The bare name is compared, before the type is prefixed, so the group's type does not
        // matter. For instance "+1 (23) 45" is kept as "+12345"; a value that is no text stays as
        // it is.
        if (name == "info_center_tel") {
            if (const auto* phone = std::get_if<std::string>(&*value)) *value = spotInfoNormalizedPhone(*phone);
        }
        attributes.emplace_back(KLVSpotAttributesStorage::fullKey(name, typeName), std::move(*value));
    }
    return attributes;
}

KLVSpotAttributesStoragePtr KLVSpotInfoParser::spotInfoFromBackedArray(const nlohmann::json& groups) const {
    std::vector<KLVEntityAttribute> attributes;
    if (groups.is_array()) {
        for (const auto& group : groups) {
            if (!group.is_object()) continue;
            auto more = p_attributesFromBackendDictionary(group);
            attributes.insert(attributes.end(), std::make_move_iterator(more.begin()),
                              std::make_move_iterator(more.end()));
        }
    }
    return std::make_shared<const KLVSpotAttributesStorage>(std::move(attributes));
}

KLVSpotAttributesStoragePtr KLVSpotInfoParser::spotInfoFromDictionary(const nlohmann::json& group) const {
    return std::make_shared<const KLVSpotAttributesStorage>(p_attributesFromBackendDictionary(group));
}

nlohmann::json KLVSpotInfoParser::dictionaryFromSpotInfo(const KLVSpotAttributesStorage* spotInfo) const {
    nlohmann::json fields = nlohmann::json::object();
    if (spotInfo) {
        // A repeated key overwrites the earlier entry, which matches the storage's lookup, where
        // the later attribute answers.
        for (const auto& attribute : spotInfo->attributes()) {
            if (const double* number = attribute.number()) {
                // Read back, this is a JSON string, so the attribute returns as a text and no
                // longer as a number.
                fields[attribute.key()] = spotInfoNumberText(*number);
            } else if (const std::string* text = attribute.string()) {
                fields[attribute.key()] = *text;
            } else if (const auto* array = attribute.array()) {
                fields[attribute.key()] = *array;
            }
        }
    }
    if (fields.empty()) return nlohmann::json::object();
    return nlohmann::json{{"fields", std::move(fields)}};
}

KLVSpotAttributesStoragePtr KLVSpotInfoParser::snowReportFromBackendWithDictionary(const nlohmann::json& report) const {
    // Wrapping the report as the fields of a group without a type gives the bare keys; a report
    // that is no object yields no attributes and so null.
    auto attributes = p_attributesFromBackendDictionary(nlohmann::json{{"fields", report}});
    if (attributes.empty()) return nullptr;
    return std::make_shared<const KLVSpotAttributesStorage>(std::move(attributes));
}

}  // namespace kelvra
