/*
 * Carries the authentication manager's calls to the services that do the work. The four account
 * requests go to the API client with their blocks moved along, so the client alone decides which
 * block runs and when. The synchronisation calls bypass that client and go straight to the
 * favourite manager and the spot sync service, with no result handed back. The only state is an
 * optional client of its own.
 */
#include "app/accounts/service/klv_api_authentication_backend.h"

#include <mutex>

#include "app/data/klv_api_features.h"
#include "app/data/klv_spot_sync.h"
#include "app/search/klv_favorite_manager.h"

namespace kelvra {

KLVAPIAuthenticationBackend::KLVAPIAuthenticationBackend(std::shared_ptr<KLVAPIFeatures> features)
    : features_(std::move(features)) {}

// Resolved at each request, not in the constructor: a backend built with nullptr first touches the
// shared client when a request is made.
KLVAPIFeatures& KLVAPIAuthenticationBackend::p_features() const {
    return features_ ? *features_ : KLVAPIFeatures::shared();
}

void KLVAPIAuthenticationBackend::signIn(const std::string& email, const std::string& password, ResponseBlock success,
                                         ErrorBlock failure) {
    p_features().signInWithEmail(email, password, std::move(success), std::move(failure));
}

void KLVAPIAuthenticationBackend::signUp(const std::string& email, const std::string& password, ResponseBlock success,
                                         ErrorBlock failure) {
    p_features().signUpWithEmail(email, password, std::move(success), std::move(failure));
}

void KLVAPIAuthenticationBackend::remindPassword(const std::string& email, ResponseBlock success, ErrorBlock failure) {
    p_features().remindPassword(email, std::move(success), std::move(failure));
}

void KLVAPIAuthenticationBackend::loginViaFacebook(const nlohmann::json& facebookData, ResponseBlock success,
                                                   ErrorBlock failure) {
    p_features().registerUser(facebookData, std::move(success), std::move(failure));
}

void KLVAPIAuthenticationBackend::synchronizeFavorites() { KLVFavoriteManager::synchronizeFavorites(); }

void KLVAPIAuthenticationBackend::clearAndSynchronizeFavorites() { KLVFavoriteManager::clearAndSynchronizeFavorites(); }

void KLVAPIAuthenticationBackend::synchronizeNewSpots() {
    KLVSpotSyncService::sharedInstance().syncAllNewSpotsAndMeteostations();
}

void KLVInstallAuthenticationBackend() {
    static std::once_flag once;
    // Later calls do nothing, so they cannot replace a backend installed in the meantime. Callers
    // racing with the first one wait until it has finished.
    std::call_once(once, [] { KLVAuthenticationBackend::install(std::make_shared<KLVAPIAuthenticationBackend>()); });
}

}  // namespace kelvra
