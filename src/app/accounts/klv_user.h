#pragma once
// The user record: identity, chat name, sports and the business and registration facts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvra {

class KLVUser {
public:
    std::string userID;
    std::string fullname;
    bool isBusiness = false;
    struct BusinessInfo {
        std::string name;
    } businessInfo;
    bool isRegistered = false;
    std::string avatarURL;

    // The stored chat name when it is not empty, else the full name.
    std::string chatName() const;
    void setChatName(std::string name);

    // The sport ids of the user (created empty).
    std::vector<std::int64_t>& activities() { return activities_; }
    const std::vector<std::int64_t>& activities() const { return activities_; }

    // A new user with the same fields.
    std::shared_ptr<KLVUser> copy() const;

private:
    std::string chatName_;
    std::vector<std::int64_t> activities_;
};

}  // namespace kelvra
