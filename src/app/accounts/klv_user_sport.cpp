/*
 * Turns backend sport objects into KLVUserSport values and chooses the icon each of them shows.
 */
#include "app/accounts/klv_user_sport.h"

#include <nlohmann/json.hpp>

#include "app/categories/foundation_helpers.h"
#include "app/categories/safe_values.h"

namespace kelvra {

KLVActivityIcon KLVUserSport::icon() const {
    // Just one of the two icon fields is filled: the URL when there is one, otherwise the picture
    // name, which is sport_7 for activityID 7.
    if (iconURL_) return KLVActivityIcon{std::nullopt, iconURL_};
    return KLVActivityIcon{"sport_" + std::to_string(activityID_), std::nullopt};
}

std::optional<KLVUserSportList> KLVUserActivityParser::parseActivities(const nlohmann::json& value) {
    if (!value.is_array()) return std::nullopt;
    KLVUserSportList sports;
    for (const auto& element : value) {
        if (auto sport = p_activityFromBackendObject(element)) sports.push_back(std::move(sport));
    }
    if (sports.empty()) return std::nullopt;
    return sports;
}

std::shared_ptr<KLVUserSport> KLVUserActivityParser::p_activityFromBackendObject(const nlohmann::json& object) {
    // Only objects carry sports; anything else reads as an object without a name.
    auto title = stringValueSafe(klvValueForKey(object, "activityName"));
    if (title.empty()) return nullptr;
    // Only the name is required. An object without a usable activityID or iconURL still gives a
    // sport, built from what the safe readers return.
    return KLVUserSport::initWithID(integerValueSafe(klvValueForKey(object, "activityID")), std::move(title),
                                    klv_URLWithString(stringValueSafe(klvValueForKey(object, "iconURL"))));
}

}  // namespace kelvra
