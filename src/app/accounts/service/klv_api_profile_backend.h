#pragma once
// The profile manager's backend: "syncUserData", "activitiesList" and "uploadImage" through the
// backend client's newer operation (blocks on background queues), the icon prefetch through the
// web image manager, and the lookups through the public profile service and the report service.

#include <memory>

#include "app/accounts/klv_profile_manager.h"

namespace kelvra {

class KLVAPIFeatures;

class KLVAPIProfileBackend final : public KLVProfileBackend {
public:
    // `features` nullptr: the shared client's.
    explicit KLVAPIProfileBackend(std::shared_ptr<KLVAPIFeatures> features = nullptr);

    void syncUserData(const std::optional<nlohmann::json>& userData, ResponseBlock success, ErrorBlock failure) override;
    void loadActivities(ResponseBlock success, ErrorBlock failure) override;
    void uploadImageData(std::vector<std::uint8_t> jpeg, ResponseBlock success, ErrorBlock failure) override;
    void prefetchImageURLs(const std::vector<std::string>& urls) override;
    void loadUserForUserID(const std::string& userID, UserCompletion completion) override;
    void loadUserFavoriteSpotsForUserID(const std::string& userID, SpotsCompletion completion) override;
    void loadUserReportsForUserID(const std::string& userID, ReportsCompletion completion) override;

private:
    KLVAPIFeatures& p_features() const;

    std::shared_ptr<KLVAPIFeatures> features_;
};

// Installs a KLVAPIProfileBackend over the shared client as the profile manager's backend, once.
void KLVInstallProfileBackend();

}  // namespace kelvra
