#pragma once
// Turns the backend's attribute groups into a KLVSpotAttributesStorage, and a storage into the
// compact form the spot-info cache keeps ({"fields": {<full key>: <value>, …}}, or {} when empty).
//
// Stateless: make one wherever one is needed; any thread.

#include <nlohmann/json_fwd.hpp>

#include <vector>

#include "app/spot_info/model/klv_spot_attributes_storage.h"

namespace kelvra {

class KLVSpotInfoParser {
public:
    // All attributes of the groups that are objects, in array order. Always a storage (possibly
    // empty); a value that is no array gives an empty one.
    KLVSpotAttributesStoragePtr spotInfoFromBackedArray(const nlohmann::json& groups) const;
    // The attributes of one group (also the compact stored form).
    KLVSpotAttributesStoragePtr spotInfoFromDictionary(const nlohmann::json& group) const;
    // The compact stored form: texts and arrays as they are, numbers as their decimal text.
    nlohmann::json dictionaryFromSpotInfo(const KLVSpotAttributesStorage* spotInfo) const;

    // A snow report: a flat object of field to value, kept under the bare field names; none when
    // no value of a kept kind is left.
    KLVSpotAttributesStoragePtr snowReportFromBackendWithDictionary(const nlohmann::json& report) const;

    // One group: its "fields" that are numbers (booleans included), texts or arrays, keyed
    // "<type>-<field>" when "type" is a non-empty text, else by the bare field name. A group
    // whose "fields" is no object has none; a "type" that is no text counts as none.
    std::vector<KLVEntityAttribute> p_attributesFromBackendDictionary(const nlohmann::json& group) const;
};

}  // namespace kelvra
