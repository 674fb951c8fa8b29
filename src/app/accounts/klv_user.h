#pragma once
// The user record: the device's own user, another person's public profile or the author of a
// post. Read from and written to the backend's user JSON; the business part travels in the same
// object as flat "business_*" keys.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/accounts/klv_business_info.h"

namespace kelvra {

class KLVUser : public std::enable_shared_from_this<KLVUser> {
public:
    // The business part. Kept as an alias of the record's own name for it.
    using BusinessInfo = KLVBusinessInfo;

    KLVUser() = default;
    // A new record read from user JSON: {"userData": {...}} and the bare user object read alike.
    static std::shared_ptr<KLVUser> initWithDict(const nlohmann::json& dict);
    // Reads `dict` into this record (absent keys clear most fields; `userID` and `activities`
    // stay), then posts "userUpdated" with the record. The record must be held by a shared_ptr.
    void updateWithDict(const nlohmann::json& dict);
    // The keys of user JSON (as `initWithDict` reads it) whose values have a type no record field
    // can take: "userData" when the user is not an object, texts that are objects or arrays, flags
    // that are objects or arrays, "activities" that is not a list. Empty for a readable record.
    static std::vector<std::string> mistypedKeys(const nlohmann::json& dict);
    // The flat user JSON (no "userData" wrapper), business keys included when there is a part.
    nlohmann::json dictionaryRepresentation() const;

    // First and last name, each only when not empty, joined by one blank.
    std::string fullname() const;
    // The stored chat name when it is not empty, else `fullname`.
    std::string chatName() const;
    void setChatName(std::string name);

    // The sport ids of the user (created empty).
    std::vector<std::int64_t>& activities() { return activities_; }
    const std::vector<std::int64_t>& activities() const { return activities_; }

    // A new record (never a local user) with a copy of the business part.
    std::shared_ptr<KLVUser> copy() const;

    // Same userID, names, chat name, e-mail, avatar, sports, business flag, visibility and
    // business keys; registration, Facebook link and the local mark take no part.
    bool isEqual(const KLVUser& other) const;
    friend bool operator==(const KLVUser& a, const KLVUser& b) { return a.isEqual(b); }
    std::size_t hash() const;

    // The business keys of `userData` (keys containing "business") as a new business part.
    void parseBusinessAttributesFromUserData(const nlohmann::json& userData);
    // The business part's dictionary; none without a part.
    std::optional<nlohmann::json> businessAttributes() const;

    std::string userID;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> email;
    // An absolute URL text; none when the record has no picture.
    std::optional<std::string> avatarURL;
    bool linkedToFB = false;
    bool isRegistered = false;
    bool isBusiness = false;
    // Absent until the record is first read from JSON.
    std::shared_ptr<KLVBusinessInfo> businessInfo;
    bool showFavorites = false;
    bool showReports = false;
    // Made on this device from the installation id; kept in memory only.
    bool isLocalUser = false;

private:
    void p_readDict(const nlohmann::json& dict);

    std::optional<std::string> chatName_;
    std::vector<std::int64_t> activities_;
};

}  // namespace kelvra
