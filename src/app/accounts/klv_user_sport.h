#pragma once
// Sports: what a user practises and a business serves. Read from the backend's sport objects
// ({"activityID", "activityName", "iconURL"}) of "activitiesList" and of the built-in
// "sports.json".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/accounts/klv_business_info.h"

namespace kelvra {

class KLVUserSport final : public KLVActivityCellModelProtocol {
public:
    KLVUserSport(std::int64_t activityID, std::string title, std::optional<std::string> iconURL)
        : activityID_(activityID), title_(std::move(title)), iconURL_(std::move(iconURL)) {}
    static std::shared_ptr<KLVUserSport> initWithID(std::int64_t activityID, std::string title,
                                                    std::optional<std::string> iconURL) {
        return std::make_shared<KLVUserSport>(activityID, std::move(title), std::move(iconURL));
    }

    std::int64_t activityID() const override { return activityID_; }
    std::string title() const override { return title_; }
    // A reference to the icon's URL; a sport without a valid one (the built-in sports) shows the
    // built-in picture "sport_<id>", so that its tile has no blank where the icon belongs.
    KLVActivityIcon icon() const override;

private:
    const std::int64_t activityID_;
    const std::string title_;
    const std::optional<std::string> iconURL_;
};

using KLVUserSportList = std::vector<std::shared_ptr<KLVUserSport>>;

class KLVUserActivityParser {
public:
    // The sports of an array of sport objects in array order, skipping those without a title;
    // none for anything but an array and when no sport results.
    static std::optional<KLVUserSportList> parseActivities(const nlohmann::json& value);
    // One sport, when the object's "activityName" is not empty.
    static std::shared_ptr<KLVUserSport> p_activityFromBackendObject(const nlohmann::json& object);
};

}  // namespace kelvra
