#pragma once
// Ways out of a screen into screens that live in libraries above it: a user's profile, a spot's
// forecast and a spot's add-report screen. The start-up wiring installs them with its other seams;
// until then (and in tests that install nothing) they open nothing. Main thread only.

#include <functional>
#include <memory>
#include <string>

namespace kelvra {

class NavigationController;
class ViewController;

class KLVScreenRoutes {
public:
    using ProfileScreenMaker = std::function<std::shared_ptr<ViewController>(const std::string& userID)>;
    // Pushes the forecast screen of the spot with this decimal id on `navigation`.
    using SpotOpener = std::function<void(const std::string& spotID, NavigationController& navigation, bool animated)>;
    // The add-report screen configured for the stored spot with this id; null for a spot not stored.
    using AddReportScreenMaker = std::function<std::shared_ptr<ViewController>(const std::string& spotID)>;

    static void setProfileScreenMaker(ProfileScreenMaker maker);
    static void setSpotOpener(SpotOpener opener);
    static void setAddReportScreenMaker(AddReportScreenMaker maker);

    // The profile screen of the user, or null when no maker is installed.
    static std::shared_ptr<ViewController> makeProfileScreen(const std::string& userID);
    // Whether an opener was installed (and so ran).
    static bool openSpot(const std::string& spotID, NavigationController& navigation, bool animated);
    // The add-report screen for the spot, or null when no maker is installed or the spot is not stored.
    static std::shared_ptr<ViewController> makeAddReportScreen(const std::string& spotID);
    static bool hasAddReportScreenMaker();
    static bool hasProfileScreenMaker();
    static bool hasSpotOpener();
};

}  // namespace kelvra
