#pragma once
// The work behind the profile screen. It holds the record the screen shows: for the own profile a
// copy of the signed-in record (edits stay on the copy until they are saved), for another user the
// public record loaded from the backend. A save hands the profile manager a copy of that record,
// so the screen's record and the signed-in one are never the same object: a later save compares
// the screen's record with what was last sent, and every edit reaches the server.
//
// A business record gets its address from the address cache, looked up by the reverse geocoder
// when it is not cached yet. Main thread only; completions hold the interactor weakly.

#include <functional>
#include <memory>
#include <string>

#include "app/accounts/profile/klv_user_profile_protocols.h"

namespace kelvra {

class KLVAddressCacheUpdater;
class KLVAuthenticationManager;
class ReverseGeocoder;

class KLVUserProfileInteractor final : public KLVUserProfileInteractorInput,
                                       public std::enable_shared_from_this<KLVUserProfileInteractor> {
public:
    static constexpr const char* kActivitiesChangedNotification = "kEventActivitiesChanged";
    static constexpr const char* kDidUpdateUserNotification = "KLVProfileManagerDidUpdateUserNotification";

    KLVUserProfileInteractor();
    ~KLVUserProfileInteractor() override;

    std::weak_ptr<KLVUserProfileInteractorOutput> output;
    std::shared_ptr<KLVAuthenticationManager> authManager;
    // Analytics events; empty: both event loggers.
    std::function<void(const std::string& event)> logEvent;
    // Makes the reverse geocoder on first need; empty: the stored-spots geocoder.
    std::function<std::shared_ptr<ReverseGeocoder>()> geocoderMaker;

    // --- KLVUserProfileInteractorInput.
    void configureForUserID(const std::string& userID) override;
    void logOut() override;
    void connectToFacebook() override;
    void uploadNewProfileImage(const Image& image) override;
    void deleteProfileImage() override;
    void setSportIDs(const std::set<std::int64_t>& sportIDs) override;
    void setSupplyIDs(const std::set<std::int64_t>& supplyIDs) override;
    void setUserName(const std::string& name) override;
    void setShowMyFavorites(bool show) override;
    void setShowMyReports(bool show) override;
    void saveUserData() override;
    void changeBusinessStatus() override;
    void setBusinessDetails(const std::string& details) override;
    void setBusinessPhone(const std::string& phone) override;
    KLVBusinessCoordinate businessCoordinate() const override;
    void setBusinessCoordinate(KLVBusinessCoordinate coordinate) override;
    void setBusinessSocial(const std::shared_ptr<KLVContactRef>& social) override;
    std::shared_ptr<KLVUser> user() const override { return user_; }
    bool userProfileImageExists() const override;

    // Stores the record; a different business record starts the address lookup.
    void setUser(std::shared_ptr<KLVUser> user);
    const std::shared_ptr<KLVAddressCacheUpdater>& addressCacheUpdater() const { return addressCacheUpdater_; }

private:
    using SyncCompletion = std::function<void(const std::optional<Error>& error)>;
    void p_syncUserDataWithCompletion(SyncCompletion completion);
    void p_obtainBusinessAddress();
    // Takes the cached address of the business position; true when there was one.
    bool p_extractBusinessAddressString();
    void p_log(const std::string& event) const;
    // The record's business part, made when missing.
    KLVBusinessInfo& p_business();
    std::shared_ptr<KLVUser> p_signedInUser() const;

    std::shared_ptr<KLVUser> user_;
    std::shared_ptr<KLVAddressCacheUpdater> addressCacheUpdater_;
};

}  // namespace kelvra
