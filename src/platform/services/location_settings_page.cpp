/*
 * Keeps an open flag and an opening count for one process-wide page, both guarded by one mutex.
 * The permission itself is not stored here: the text is read from LocationSource each time and the
 * two choices are written back to it, so a change made elsewhere shows at once.
 */
#include "platform/services/location_settings_page.h"

#include "platform/services/location_source.h"

namespace kelvra {

LocationSettingsPage& LocationSettingsPage::shared() {
    static LocationSettingsPage page;
    return page;
}

bool LocationSettingsPage::open(const std::string& url) {
    if (!canOpenURL(url)) return false;
    std::lock_guard lock(mutex_);
    open_ = true;
    // Opening a page that is already open counts again, so two opens without a close give a count
    // of 2.
    ++openCount_;
    return true;
}

void LocationSettingsPage::close() {
    std::lock_guard lock(mutex_);
    open_ = false;
}

bool LocationSettingsPage::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

std::size_t LocationSettingsPage::openCount() const {
    std::lock_guard lock(mutex_);
    return openCount_;
}

std::string LocationSettingsPage::permissionText() {
    switch (LocationSource::authorizationStatus()) {
        case LocationAuthorizationStatus::NotDetermined: return "Ask Next Time";
        case LocationAuthorizationStatus::Restricted: return "Restricted";
        case LocationAuthorizationStatus::Denied: return "Never";
        case LocationAuthorizationStatus::AuthorizedAlways: return "Always";
        case LocationAuthorizationStatus::AuthorizedWhenInUse: return "While Using the App";
    }
    // Reached only for a value outside the enumerators, which is then shown as undecided.
    return "Ask Next Time";
}

// The source tells its delegates outside our lock.
void LocationSettingsPage::allowWhileInUse() {
    LocationSource::setAuthorizationStatus(LocationAuthorizationStatus::AuthorizedWhenInUse);
}

void LocationSettingsPage::deny() { LocationSource::setAuthorizationStatus(LocationAuthorizationStatus::Denied); }

void LocationSettingsPage::resetForTesting() {
    std::lock_guard lock(mutex_);
    open_ = false;
    openCount_ = 0;
}

}  // namespace kelvra
