#pragma once
// The application's page in the system settings, as far as the position goes: it shows the
// location permission and lets the user allow use while the application is in use, or deny it.
// Each choice sets the location source's process-wide authorisation, so every location source's
// delegate hears of it as it would on returning from the phone's settings. It opens for the
// platform's settings URL string only. Safe from any thread.

#include <cstddef>
#include <mutex>
#include <string>

namespace kelvra {

class LocationSettingsPage {
public:
    // The platform's URL of the application's settings page.
    static constexpr const char* kSettingsURLString = "app-settings:";

    static LocationSettingsPage& shared();

    static bool canOpenURL(const std::string& url) { return url == kSettingsURLString; }
    // Shows the page for the settings URL; false (and nothing shown) for any other URL.
    bool open(const std::string& url);
    void close();
    bool isOpen() const;
    // How many times the page was opened.
    std::size_t openCount() const;

    // The permission as the page shows it: "Ask Next Time", "Never" or "While Using the App"
    // ("Always" and "Restricted" for the states the page does not offer).
    static std::string permissionText();
    void allowWhileInUse();
    void deny();

    // Tests: closed, never opened.
    void resetForTesting();

private:
    mutable std::mutex mutex_;
    bool open_ = false;
    std::size_t openCount_ = 0;
};

}  // namespace kelvra
