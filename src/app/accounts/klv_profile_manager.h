#pragma once
// Keeps the device's user record in step with the backend and serves the profile screens: sends the
// record after every edit and merges the answer ("syncUserData"), uploads a new avatar and stores
// its address ("uploadImage", then "syncUserData"), holds the sports a user can pick (the built-in
// "sports.json" first, then "activitiesList"), records the selected sports as the analytics user
// property "activities", and loads what a profile screen shows of any user.
//
// What it asks of the backend goes through a KLVProfileBackend; the application installs one over
// its backend client at start-up, until then every request fails. The backend answers on
// background queues; the manager applies every answer and calls every completion on the main
// thread. Operations are called on the main thread. Hold the manager by a shared_ptr.
//
// A plain instance (default constructor) has no authentication manager, no queue and no sports:
// the profile widgets use it for the lookups alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/accounts/klv_user.h"
#include "app/accounts/klv_user_sport.h"
#include "platform/foundation/error.h"

namespace kelvra {

class Image;
class KLVAuthenticationManager;
class KLVSpotViewModel;
struct KLVWeatherReport;
class OperationQueue;

// The backend requests of the profile manager. Blocks may run on any thread.
class KLVProfileBackend {
public:
    // The reply's "response" (none when it had none).
    using ResponseBlock = std::function<void(const std::optional<nlohmann::json>& response)>;
    using ErrorBlock = std::function<void(const Error& error)>;
    using UserCompletion = std::function<void(std::shared_ptr<KLVUser> user, const std::optional<Error>& error)>;
    // The spots (valid during the call; none on failure).
    using SpotsCompletion =
        std::function<void(const std::vector<KLVSpotViewModel>* spots, const std::optional<Error>& error)>;
    using ReportsCompletion = std::function<void(
        const std::optional<std::vector<std::shared_ptr<const KLVWeatherReport>>>& reports,
        const std::optional<Error>& error)>;

    virtual ~KLVProfileBackend() = default;

    // "syncUserData", a POST of {"userData": the form} (no parameters without one), priority 0.3.
    virtual void syncUserData(const std::optional<nlohmann::json>& userData, ResponseBlock success,
                              ErrorBlock failure) = 0;
    // "activitiesList", no parameters, priority 0.3.
    virtual void loadActivities(ResponseBlock success, ErrorBlock failure) = 0;
    // "uploadImage" of JPEG data without a type.
    virtual void uploadImageData(std::vector<std::uint8_t> jpeg, ResponseBlock success, ErrorBlock failure) = 0;
    // Loads the images at these addresses into the image cache.
    virtual void prefetchImageURLs(const std::vector<std::string>& urls) = 0;
    // The public profile service's and the report service's answers, passed on.
    virtual void loadUserForUserID(const std::string& userID, UserCompletion completion) = 0;
    virtual void loadUserFavoriteSpotsForUserID(const std::string& userID, SpotsCompletion completion) = 0;
    virtual void loadUserReportsForUserID(const std::string& userID, ReportsCompletion completion) = 0;

    // The installed backend (a failing one until one is installed); nullptr restores that.
    static std::shared_ptr<KLVProfileBackend> shared();
    static void install(std::shared_ptr<KLVProfileBackend> backend);
};

class KLVProfileManager : public std::enable_shared_from_this<KLVProfileManager> {
public:
    using Completion = std::function<void(std::optional<Error> error)>;
    using AvatarCompletion = std::function<void(const std::optional<Error>& error, const std::optional<std::string>& url)>;
    using UserCompletion = KLVProfileBackend::UserCompletion;
    using SpotsCompletion = KLVProfileBackend::SpotsCompletion;
    using ReportsCompletion = KLVProfileBackend::ReportsCompletion;
    // The JPEG encoding of an image at a quality of 0 to 1.
    using JPEGEncoder = std::function<std::vector<std::uint8_t>(const Image& image, double quality)>;

    static constexpr const char* kDidUpdateActivitiesNotification = "KLVProfileManagerDidUpdateActivitiesNotification";
    static constexpr const char* kSportsResource = "sports.json";
    static constexpr std::size_t kMaxAvatarBytes = 524288;

    // What the manager works with; each empty member takes the application's own.
    struct Environment {
        std::shared_ptr<KLVProfileBackend> backend;  // KLVProfileBackend::shared()
        std::string sportsPath;                      // the resource "sports.json"
        // Sets an analytics user property (the event logger's setIdentity).
        std::function<void(const std::string& name, const std::string& value)> setIdentity;
        JPEGEncoder encoder;                         // Image::jpegData
    };

    // A plain instance: the lookups only.
    KLVProfileManager();
    // The main instance: its own queue, the built-in sports, then the backend's.
    static std::shared_ptr<KLVProfileManager> initWithAuthManager(std::shared_ptr<KLVAuthenticationManager> authManager,
                                                                  Environment environment = {});
    virtual ~KLVProfileManager();
    KLVProfileManager(const KLVProfileManager&) = delete;
    KLVProfileManager& operator=(const KLVProfileManager&) = delete;

    const std::shared_ptr<KLVAuthenticationManager>& authManager() const { return authManager_; }

    // Makes `user` current at once, sends its sync form (or, without a record, asks for the data
    // the backend holds) and applies an object reply. Errors: code 0, "cant_save_user_name".
    virtual void syncUser(std::shared_ptr<KLVUser> user, Completion completion);
    // Compresses and uploads the image, then syncs the current record with the new "avatarURL".
    // An upload failure passes the backend's error on; a reply without a usable "imagePath" or a
    // failed sync give code 1, "cant_upload_user_avatar". The URL only on success.
    void setUserAvatar(const Image& image, AvatarCompletion completion);
    // "activitiesList": an object reply replaces the list (by its "activities") and posts
    // "KLVProfileManagerDidUpdateActivitiesNotification"; any other reply only posts; a failure
    // only completes.
    void loadAvailableSports(std::function<void()> completion = {});
    // Sets "activities" to the lower-case titles of the available sports among `ids`, in list order.
    void logSelectedSports(const std::vector<std::int64_t>& ids);
    // The sports a user can pick (none before any list was read); main thread.
    const std::optional<KLVUserSportList>& availabelActivities() const { return availabelActivities_; }

    void loadUserForUserID(const std::string& userID, UserCompletion completion);
    void loadUserFavoriteSpotsForUserID(const std::string& userID, SpotsCompletion completion);
    void loadUserReportsForUserID(const std::string& userID, ReportsCompletion completion);

    // The form of `user` sent to "syncUserData", stamped with `now` (seconds since 1970).
    static nlohmann::json dataFromUser(const KLVUser& user, std::int64_t now);
    nlohmann::json dataFromUser(const KLVUser& user) const;
    // Upright, JPEG at 0.7, then 0.6 ... 0.0 while above 512 KiB (at most eight encodings).
    std::vector<std::uint8_t> compressImage(const Image& image) const;
    static std::vector<std::uint8_t> compressImage(const Image& image, const JPEGEncoder& encoder);
    // Hands an object to the authentication manager; anything else is ignored.
    void updateUserData(const nlohmann::json& userData);

private:
    explicit KLVProfileManager(std::shared_ptr<KLVAuthenticationManager> authManager, Environment environment);
    std::shared_ptr<KLVProfileBackend> p_backend() const;
    void p_loadBuiltInSports();
    void p_applyActivitiesReply(const std::optional<nlohmann::json>& response);

    std::shared_ptr<KLVAuthenticationManager> authManager_;
    Environment environment_;
    std::unique_ptr<OperationQueue> queue_;
    std::optional<KLVUserSportList> availabelActivities_;
};

}  // namespace kelvra
