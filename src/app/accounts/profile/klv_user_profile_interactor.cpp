/*
 * Loads, edits and saves the one user record in user_ for the profile screen. configureForUserID
 * has to run first, since the field setters do nothing while user_ is empty. They change the
 * record in memory and leave sending to saveUserData, whereas a new photo and a changed business
 * status go to the profile manager at once. Results return through the weak output, and on
 * didFinishUpdatingUserData the presenter rebuilds its rows.
 */
#include "app/accounts/profile/klv_user_profile_interactor.h"

#include <algorithm>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_manager.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_log.h"
#include "app/core/klv_address_cache.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/data/klv_stored_spots_geocoder.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/image.h"

namespace kelvra {

KLVUserProfileInteractor::KLVUserProfileInteractor() = default;
KLVUserProfileInteractor::~KLVUserProfileInteractor() = default;

void KLVUserProfileInteractor::p_log(const std::string& event) const {
    if (logEvent) {
        logEvent(event);
    } else {
        KLVLogEventOnBothLoggers(event);
    }
}

std::shared_ptr<KLVUser> KLVUserProfileInteractor::p_signedInUser() const {
    return authManager ? authManager->user() : nullptr;
}

KLVBusinessInfo& KLVUserProfileInteractor::p_business() {
    // Needs user_ to be set, which each caller checks first. Only writers come through here;
    // businessCoordinate reads without creating the part.
    if (!user_->businessInfo) user_->businessInfo = std::make_shared<KLVBusinessInfo>();
    return *user_->businessInfo;
}

void KLVUserProfileInteractor::setUser(std::shared_ptr<KLVUser> user) {
    // Compares pointers, not contents, so storing the same object again starts no second lookup. A
    // cached address is reported to the output from inside this call, which is why user_ is set
    // before the lookup.
    if (user == user_) return;
    user_ = std::move(user);
    if (user_ && user_->isBusiness) p_obtainBusinessAddress();
}

bool KLVUserProfileInteractor::userProfileImageExists() const {
    return user_ && user_->avatarURL && !user_->avatarURL->empty();
}

// --- Configuration -------------------------------------------------------------------------------

void KLVUserProfileInteractor::configureForUserID(const std::string& userID) {
    auto out = output.lock();
    const auto signedIn = p_signedInUser();
    if (signedIn && signedIn->userID == userID) {
        // The record is in place before the view is ready, so didTriggerViewReadyEvent can show
        // the rows without a loading row.
        setUser(signedIn->copy());
        if (out) out->setIsPublic(false);
        return;
    }
    if (out) out->setIsPublic(true);
    auto manager = authManager ? authManager->profileManager() : nullptr;
    if (!manager) return;
    std::weak_ptr<KLVUserProfileInteractor> weakSelf = weak_from_this();
    manager->loadUserForUserID(userID, [weakSelf](std::shared_ptr<KLVUser> user, const std::optional<Error>& error) {
        auto self = weakSelf.lock();
        if (!self) return;
        auto liveOut = self->output.lock();
        if (error || !user) {
            if (liveOut) liveOut->didFailLoadingDataWithError(error.value_or(Error::make("KLVUserProfile", 0, "no user")));
            return;
        }
        // Stored before the output is told, because the presenter ignores the record passed to it
        // and reads user() instead.
        self->setUser(user);
        if (liveOut) liveOut->didFinishUpdatingUserData(user);
        self->p_log("view_profile_screen");
    });
}

void KLVUserProfileInteractor::logOut() {
    if (authManager) authManager->logout();
}

void KLVUserProfileInteractor::connectToFacebook() {
    if (!authManager) return;
    auto out = output.lock();
    std::weak_ptr<KLVUserProfileInteractor> weakSelf = weak_from_this();
    authManager->loginWithFacebookFromController(
        out ? out->presentingViewController() : nullptr, [weakSelf](const std::optional<Error>& error) {
            auto self = weakSelf.lock();
            if (!self || error) return;
            const auto signedIn = self->p_signedInUser();
            if (!signedIn) return;
            self->setUser(signedIn->copy());
            if (auto liveOut = self->output.lock()) liveOut->didFinishUpdatingUserData(self->user_);
        });
}

// --- Photo ---------------------------------------------------------------------------------------

void KLVUserProfileInteractor::uploadNewProfileImage(const Image& image) {
    auto manager = authManager ? authManager->profileManager() : nullptr;
    if (!manager) return;
    std::weak_ptr<KLVUserProfileInteractor> weakSelf = weak_from_this();
    manager->setUserAvatar(image, [weakSelf](const std::optional<Error>& error, const std::optional<std::string>& url) {
        auto self = weakSelf.lock();
        if (!self) return;
        auto out = self->output.lock();
        if (error) {
            if (out) out->didFailLoadingDataWithError(*error);
            return;
        }
        if (!self->user_) return;
        // Only the returned URL is written to the record, so edits made during the upload stay.
        // After an error the old avatarURL remains.
        self->user_->avatarURL = url;
        if (out) out->didFinishUpdatingUserData(self->user_);
    });
}

void KLVUserProfileInteractor::deleteProfileImage() {
    if (!user_) return;
    // Changes the screen's record only. Unlike an upload, the removal waits for the next
    // saveUserData.
    user_->avatarURL.reset();
    if (auto out = output.lock()) out->didFinishUpdatingUserData(user_);
}

// --- Field edits ---------------------------------------------------------------------------------

void KLVUserProfileInteractor::setSportIDs(const std::set<std::int64_t>& sportIDs) {
    if (!user_) return;
    if (user_->isBusiness) {
        // The ids come from a set and are therefore written in ascending order without duplicates:
        // choosing 7, 2 and 5 stores 2, 5, 7. isBusiness decides which of the two lists is
        // replaced.
        p_business().sportIDs.assign(sportIDs.begin(), sportIDs.end());
    } else {
        user_->activities().assign(sportIDs.begin(), sportIDs.end());
        if (auto manager = authManager ? authManager->profileManager() : nullptr) {
            manager->logSelectedSports(user_->activities());
        }
    }
    NotificationCenter::defaultCenter().post(kActivitiesChangedNotification);
}

void KLVUserProfileInteractor::setSupplyIDs(const std::set<std::int64_t>& supplyIDs) {
    if (!user_) return;
    p_business().supplyIDs.assign(supplyIDs.begin(), supplyIDs.end());
}

void KLVUserProfileInteractor::setUserName(const std::string& name) {
    if (!user_) return;
    // The name is stored where the presenter's p_displayNameForUser looks first for this kind of
    // user; the other name is left alone.
    if (user_->isBusiness) {
        p_business().name = name;
    } else {
        user_->setChatName(name);
    }
}

void KLVUserProfileInteractor::setShowMyFavorites(bool show) {
    if (user_) user_->showFavorites = show;
}

void KLVUserProfileInteractor::setShowMyReports(bool show) {
    if (user_) user_->showReports = show;
}

void KLVUserProfileInteractor::setBusinessDetails(const std::string& details) {
    if (user_) p_business().details = details;
}

void KLVUserProfileInteractor::setBusinessPhone(const std::string& phone) {
    if (user_) p_business().phone = phone;
}

KLVBusinessCoordinate KLVUserProfileInteractor::businessCoordinate() const {
    return user_ && user_->businessInfo ? user_->businessInfo->coordinate : KLVBusinessCoordinate{};
}

void KLVUserProfileInteractor::setBusinessCoordinate(KLVBusinessCoordinate coordinate) {
    if (!user_ || businessCoordinate() == coordinate) return;
    auto out = output.lock();
    // Sent before didFinishUpdatingUserData, because the presenter checks the flag during the
    // reload which that call starts. Raised later, it could miss that reload.
    if (out) out->setNeedMapForceReload(true);
    auto& business = p_business();
    business.coordinate = coordinate;
    // The stored address belongs to the old position. Without this it would stand beside the new
    // pin until the lookup ends.
    business.address.reset();
    if (out) out->didFinishUpdatingUserData(user_);
    p_obtainBusinessAddress();
}

// A link with a URL replaces the entry of its type or is appended; one without a URL removes the
// entry, or does nothing when there is none.
void KLVUserProfileInteractor::setBusinessSocial(const std::shared_ptr<KLVContactRef>& social) {
    if (!user_ || !social) return;
    auto& business = p_business();
    auto socials = business.socials;
    const bool hasURL = social->url && !social->url->empty();
    // Searches from the back, since the presenter also opens the last entry of a type when a link
    // is tapped.
    auto last = std::find_if(socials.rbegin(), socials.rend(),
                             [&](const std::shared_ptr<KLVContactRef>& entry) { return entry && entry->type == social->type; });
    if (last != socials.rend()) {
        // base() of a reverse iterator points one past its element, hence the step with next. For
        // a match at index 2 of three entries, last.base() is the end, index 3, and
        // next(last).base() is index 2, which can be assigned or erased.
        auto at = std::next(last).base();
        if (hasURL) {
            *at = social;
        } else {
            socials.erase(at);
        }
    } else if (hasURL) {
        socials.push_back(social);
    }
    business.socials = std::move(socials);
}

// --- Save ----------------------------------------------------------------------------------------

void KLVUserProfileInteractor::saveUserData() {
    if (!user_) return;
    const auto signedIn = p_signedInUser();
    // Compares contents, so leaving an unedited profile sends nothing and logs nothing. With
    // nobody signed in there is nothing to compare with, and the sync is tried.
    if (signedIn && user_->isEqual(*signedIn)) return;
    p_log("edit_profile_screen");
    p_syncUserDataWithCompletion([](const std::optional<Error>& error) {
        if (error) KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't sync user. Error: %@", error->description);
    });
}

void KLVUserProfileInteractor::p_syncUserDataWithCompletion(SyncCompletion completion) {
    auto manager = authManager ? authManager->profileManager() : nullptr;
    if (!manager || !user_) {
        // The completion also runs when nothing can be sent, then before this function returns.
        // changeBusinessStatus depends on it to take its flip back.
        if (completion) completion(Error::make("KLVUserProfile", 0, "no profile manager"));
        return;
    }
    // A copy: later edits of the screen's record stay apart from what was sent.
    manager->syncUser(user_->copy(), [completion](std::optional<Error> error) {
        if (!error) NotificationCenter::defaultCenter().post(kDidUpdateUserNotification);
        if (completion) completion(error);
    });
}

void KLVUserProfileInteractor::changeBusinessStatus() {
    if (!user_) return;
    // Flipped before the sync, because the copy that is sent has to carry the new status.
    user_->isBusiness = !user_->isBusiness;
    auto self = shared_from_this();
    p_syncUserDataWithCompletion([self](const std::optional<Error>& error) {
        auto out = self->output.lock();
        if (error) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't sync user. Error: %@", error->description);
            // The server kept the old status: so do the screen and the device.
            self->user_->isBusiness = !self->user_->isBusiness;
            if (auto signedIn = self->p_signedInUser()) signedIn->isBusiness = self->user_->isBusiness;
            if (out) {
                out->didFailLoadingDataWithError(*error);
                out->didFinishUpdatingUserData(self->user_);
            }
            return;
        }
        // Assigned directly, not through setUser, whose lookup could report a cached address at
        // once. The presenter would then rebuild its rows with the builder of the old status,
        // before didChangeBusinessStatusTo has dropped it.
        if (auto signedIn = self->p_signedInUser()) self->user_ = signedIn->copy();
        if (out) {
            out->didChangeBusinessStatusTo(self->user_->isBusiness);
            out->didFinishUpdatingUserData(self->user_);
        }
        self->p_obtainBusinessAddress();
    });
}

// --- Business address ----------------------------------------------------------------------------

bool KLVUserProfileInteractor::p_extractBusinessAddressString() {
    if (!addressCacheUpdater_ || !user_ || !user_->businessInfo) return false;
    // Uses the position the record has now, not the one a lookup was started for. If the pin moved
    // from A to B meanwhile, the cache is asked for B, and without an address for B the record
    // stays as it is.
    const auto coordinate = user_->businessInfo->coordinate;
    const auto address =
        addressCacheUpdater_->addressCache().addressForCoordinate({coordinate.latitude, coordinate.longitude});
    if (!address || address->empty()) return false;
    user_->businessInfo->address = address;
    if (auto out = output.lock()) out->didFinishUpdatingUserData(user_);
    return true;
}

void KLVUserProfileInteractor::p_obtainBusinessAddress() {
    if (!user_) return;
    // Comes first because p_extractBusinessAddressString reads the cache through this updater.
    if (!addressCacheUpdater_) {
        auto geocoder = geocoderMaker ? geocoderMaker() : std::make_shared<KLVStoredSpotsGeocoder>();
        addressCacheUpdater_ = std::make_shared<KLVAddressCacheUpdater>(std::move(geocoder), KLVAddressCache::sharedInstance());
    }
    if (p_extractBusinessAddressString()) return;
    const auto coordinate = businessCoordinate();
    std::weak_ptr<KLVUserProfileInteractor> weakSelf = weak_from_this();
    addressCacheUpdater_->loadAddressesForLocations({Location(coordinate.latitude, coordinate.longitude)},
                                                    [weakSelf](std::vector<Error>) {
                                                        // The errors are not looked at: the cache is simply
                                                        // read again, and if the lookup brought no address
                                                        // the record stays unchanged.
                                                        if (auto self = weakSelf.lock()) self->p_extractBusinessAddressString();
                                                    });
}

}  // namespace kelvra
