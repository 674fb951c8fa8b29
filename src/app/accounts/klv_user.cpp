/*
 * Converts user records from and to the backend's JSON and compares them. initWithDict and
 * updateWithDict share p_readDict, which unwraps the user object, fills the fields and rebuilds
 * the business part; only updateWithDict announces the change. dictionaryRepresentation writes the
 * flat form back, merging the business keys in. Reading does not call mistypedKeys, so a caller
 * that wants to reject malformed input has to ask first.
 */
#include "app/accounts/klv_user.h"

#include <functional>

#include <nlohmann/json.hpp>

#include "app/accounts/klv_account_json.h"
#include "app/categories/foundation_helpers.h"
#include "app/categories/safe_values.h"
#include "platform/foundation/notification_center.h"

namespace kelvra {

namespace {

// The user object of a reply: the value under "userData" when there is one, else the object.
const nlohmann::json& userObjectOf(const nlohmann::json& dict) {
    // A null "userData" counts as absent, so the outer object is read. The result refers into dict
    // and is valid only as long as dict is.
    const auto* wrapped = klvValueForKey(dict, "userData");
    return wrapped && !wrapped->is_null() ? *wrapped : dict;
}

bool flagOf(const nlohmann::json& object, std::string_view key) { return boolValueSafe(klvValueForKey(object, key)); }

template <typename T>
std::size_t hashOf(const std::optional<T>& value) {
    // An absent value adds 0 to the sum in hash.
    return value ? std::hash<T>{}(*value) : 0;
}

}  // namespace

std::shared_ptr<KLVUser> KLVUser::initWithDict(const nlohmann::json& dict) {
    auto user = std::make_shared<KLVUser>();
    user->p_readDict(dict);
    return user;
}

void KLVUser::updateWithDict(const nlohmann::json& dict) {
    p_readDict(dict);
    // The lock fails for a record that no shared_ptr owns; the notification then goes out without
    // an object.
    if (auto self = weak_from_this().lock()) {
        NotificationCenter::defaultCenter().post("userUpdated", self);
    } else {
        NotificationCenter::defaultCenter().post("userUpdated");
    }
}

std::vector<std::string> KLVUser::mistypedKeys(const nlohmann::json& dict) {
    const auto* wrapped = klvValueForKey(dict, "userData");
    // Returns early because the single fields cannot be checked when the user itself is not an
    // object.
    if (!dict.is_object() || (wrapped && !wrapped->is_null() && !wrapped->is_object())) return {"userData"};
    const auto& user = userObjectOf(dict);
    std::vector<std::string> keys;
    static constexpr std::string_view kScalarKeys[] = {"userID",     "firstName", "lastName",       "chatDisplayName",
                                                       "email",      "avatarURL", "fb",             "registered",
                                                       "isBusiness", "showMyFavorites", "showMyReports"};
    for (const auto key : kScalarKeys) {
        const auto* value = klvValueForKey(user, key);
        // Only objects and arrays are reported: "userID": 42 or a null passes, "userID": [42] does
        // not.
        if (value && value->is_structured()) keys.emplace_back(key);
    }
    if (const auto* sports = klvValueForKey(user, "activities"); sports && !sports->is_null() && !sports->is_array()) {
        keys.emplace_back("activities");
    }
    return keys;
}

void KLVUser::p_readDict(const nlohmann::json& dict) {
    const auto& user = userObjectOf(dict);
    // Assigned only when a text was read, so a partial reply keeps the known id, while the
    // optional fields below are overwritten even with nothing.
    if (auto id = KLVOptionalText(user, "userID")) userID = std::move(*id);
    firstName = KLVOptionalText(user, "firstName");
    lastName = KLVOptionalText(user, "lastName");
    chatName_ = KLVOptionalText(user, "chatDisplayName");
    email = KLVOptionalText(user, "email");
    linkedToFB = flagOf(user, "fb");
    isRegistered = flagOf(user, "registered");
    isBusiness = flagOf(user, "isBusiness");
    parseBusinessAttributesFromUserData(user);
    showFavorites = flagOf(user, "showMyFavorites");
    showReports = flagOf(user, "showMyReports");
    const auto avatar = KLVOptionalText(user, "avatarURL");
    // An empty address means no picture, which matches the empty string that
    // dictionaryRepresentation writes for a missing one.
    avatarURL = avatar && !avatar->empty() ? klv_URLWithString(*avatar) : std::nullopt;
    // A missing or non-list value keeps the current sports; an empty list goes through the
    // conversion and replaces them.
    if (const auto* sports = klvValueForKey(user, "activities"); sports && sports->is_array()) {
        activities_ = KLVIdentifierList(*sports);
    }
}

void KLVUser::parseBusinessAttributesFromUserData(const nlohmann::json& userData) {
    nlohmann::json attributes = nlohmann::json::object();
    if (userData.is_object()) {
        for (const auto& [key, value] : userData.items()) {
            // The match is case-sensitive and may be anywhere in the key: "business_name" is
            // taken, "isBusiness" is not because of its capital B.
            if (key.find("business") == std::string::npos) continue;
            // Nulls and booleans are dropped before the business part sees them.
            if (value.is_number() || value.is_string() || value.is_array() || value.is_object()) attributes[key] = value;
        }
    }
    // Runs on every read, so the previous part is replaced even when the JSON holds no business
    // keys.
    businessInfo = KLVBusinessInfo::initWithBusinessAttributes(attributes);
}

std::optional<nlohmann::json> KLVUser::businessAttributes() const {
    return businessInfo ? std::optional<nlohmann::json>(businessInfo->dictionaryRepresentation()) : std::nullopt;
}

nlohmann::json KLVUser::dictionaryRepresentation() const {
    // Missing texts are written as empty strings, so these keys are present in every form. The
    // chat name is the resolved one: Ann Lee without a stored chat name is sent as "Ann Lee".
    nlohmann::json dict = {
        {"userID", userID},
        {"firstName", firstName.value_or("")},
        {"lastName", lastName.value_or("")},
        {"chatDisplayName", chatName()},
        {"email", email.value_or("")},
        {"fb", linkedToFB},
        {"registered", isRegistered},
        {"showMyFavorites", showFavorites},
        {"showMyReports", showReports},
        {"avatarURL", avatarURL.value_or("")},
        {"activities", activities_},
        {"isBusiness", isBusiness},
    };
    // Merged last, so a business key with the same name as one above would win.
    if (auto business = businessAttributes()) dict.update(*business);
    return dict;
}

std::string KLVUser::fullname() const { return klv_fullName(firstName, lastName); }

std::string KLVUser::chatName() const { return chatName_ && !chatName_->empty() ? *chatName_ : fullname(); }

void KLVUser::setChatName(std::string name) { chatName_ = std::move(name); }

std::shared_ptr<KLVUser> KLVUser::copy() const {
    auto user = std::make_shared<KLVUser>();
    user->userID = userID;
    user->firstName = firstName;
    user->lastName = lastName;
    user->email = email;
    user->avatarURL = avatarURL;
    // Stores the resolved name, so a later change of the copy's first or last name does not alter
    // its chat name if that was not empty.
    user->chatName_ = chatName();
    user->linkedToFB = linkedToFB;
    user->isRegistered = isRegistered;
    user->isBusiness = isBusiness;
    user->showFavorites = showFavorites;
    user->showReports = showReports;
    user->activities_ = activities_;
    // The part is copied too, so the two records do not share one business object.
    user->businessInfo = businessInfo ? businessInfo->copy() : nullptr;
    return user;
}

// Chat names are compared as resolved, so a stored "Ann Lee" equals a record that merely falls
// back to it. Business parts are compared by their dictionaries, not by pointer.
bool KLVUser::isEqual(const KLVUser& other) const {
    return userID == other.userID && firstName == other.firstName && lastName == other.lastName &&
           chatName() == other.chatName() && email == other.email && avatarURL == other.avatarURL &&
           activities_ == other.activities_ && isBusiness == other.isBusiness &&
           showFavorites == other.showFavorites && showReports == other.showReports &&
           businessAttributes() == other.businessAttributes();
}

// Uses only fields that isEqual compares, so equal records hash alike. A field added here must
// also be compared there; those left out, such as email, only cause collisions.
std::size_t KLVUser::hash() const {
    std::size_t sports = 0;
    // Depends on order, as the list comparison in isEqual does: where std::hash returns the
    // integer itself, ids 1, 2 give 33 and 2, 1 give 63.
    for (const auto id : activities_) sports = sports * 31 + std::hash<std::int64_t>{}(id);
    return std::hash<std::string>{}(userID) + hashOf(firstName) + hashOf(lastName) +
           std::hash<std::string>{}(chatName()) + hashOf(avatarURL) + sports;
}

}  // namespace kelvra
