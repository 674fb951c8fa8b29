#pragma once
// The authentication manager's backend: "signIn", "signUp", "remindPassword" and
// "loginViaFacebook" through the backend client's older operation (blocks on the main queue), the
// favourites' synchronisation and the spot synchronisation.

#include <memory>

#include "app/accounts/klv_authentication_manager.h"

namespace kelvra {

class KLVAPIFeatures;

class KLVAPIAuthenticationBackend final : public KLVAuthenticationBackend {
public:
    // `features` nullptr: the shared client's.
    explicit KLVAPIAuthenticationBackend(std::shared_ptr<KLVAPIFeatures> features = nullptr);

    void signIn(const std::string& email, const std::string& password, ResponseBlock success,
                ErrorBlock failure) override;
    void signUp(const std::string& email, const std::string& password, ResponseBlock success,
                ErrorBlock failure) override;
    void remindPassword(const std::string& email, ResponseBlock success, ErrorBlock failure) override;
    void loginViaFacebook(const nlohmann::json& facebookData, ResponseBlock success, ErrorBlock failure) override;
    void synchronizeFavorites() override;
    void clearAndSynchronizeFavorites() override;
    void synchronizeNewSpots() override;

private:
    KLVAPIFeatures& p_features() const;

    std::shared_ptr<KLVAPIFeatures> features_;
};

// Installs a KLVAPIAuthenticationBackend over the shared client as the authentication manager's
// backend, once.
void KLVInstallAuthenticationBackend();

}  // namespace kelvra
