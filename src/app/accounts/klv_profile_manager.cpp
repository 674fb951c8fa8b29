/*
 * Sends the user's record and avatar to the backend, keeps the list of available sports and passes
 * on lookups of other users. A user is flattened into a form, the form goes to the backend, and a
 * reply carrying a user goes to the authentication manager, which owns the record. Sync, avatar
 * and sports replies are moved to the main queue before they touch the manager's state or reach
 * the caller; lookups run their completion wherever the backend calls it. Instances need to be
 * held by a shared_ptr, because the requests take weak or shared references to the manager.
 */
#include "app/accounts/klv_profile_manager.h"

#include <algorithm>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/accounts/klv_authentication_manager.h"
#include "app/analytics/klv_event_logger.h"
#include "app/categories/safe_values.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/text.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/numeric.h"
#include "platform/foundation/operation_queue.h"
#include "platform/graphics/image.h"

namespace kelvra {

namespace {

constexpr const char* kProfileErrorDomain = "KLVErrorDomain";

// The key serves both as the error's own description and as the "descriptionForUser" entry, where
// the rest of the account code puts its localisation key.
Error profileError(long code, const char* descriptionKey) {
    auto error = Error::make(kProfileErrorDomain, code, descriptionKey);
    error.userInfo["descriptionForUser"] = descriptionKey;
    return error;
}

void runOnMain(std::function<void()> task) { MainQueue::shared().async(std::move(task)); }

// Until the application installs its backend: every request fails as a network failure would.
class UnconnectedProfileBackend final : public KLVProfileBackend {
public:
    void syncUserData(const std::optional<nlohmann::json>&, ResponseBlock, ErrorBlock failure) override {
        fail(failure);
    }
    void loadActivities(ResponseBlock, ErrorBlock failure) override { fail(failure); }
    void uploadImageData(std::vector<std::uint8_t>, ResponseBlock, ErrorBlock failure) override { fail(failure); }
    void prefetchImageURLs(const std::vector<std::string>&) override {}
    void loadUserForUserID(const std::string&, UserCompletion completion) override {
        if (completion) runOnMain([completion] { completion(nullptr, notConnected()); });
    }
    void loadUserFavoriteSpotsForUserID(const std::string&, SpotsCompletion completion) override {
        if (completion) runOnMain([completion] { completion(nullptr, notConnected()); });
    }
    void loadUserReportsForUserID(const std::string&, ReportsCompletion completion) override {
        if (completion) runOnMain([completion] { completion(std::nullopt, notConnected()); });
    }

private:
    static Error notConnected() { return Error::make("KLVAppErrorDomain", 1000, "The backend is not connected"); }
    // The block is copied into the queued task, so it outlives this call. An empty block is
    // skipped, since calling an empty std::function throws.
    static void fail(const ErrorBlock& failure) {
        if (failure) runOnMain([failure] { failure(notConnected()); });
    }
};

// A function-local static is built on first use, so the lock is ready even if another static
// initialiser asks for the backend early.
std::mutex& profileBackendMutex() {
    static std::mutex m;
    return m;
}

// Returns a reference to the shared slot itself, so callers must hold profileBackendMutex() while
// they use it.
std::shared_ptr<KLVProfileBackend>& installedProfileBackend() {
    static std::shared_ptr<KLVProfileBackend> backend;
    return backend;
}

// The form carries switches as the numbers 1 and 0, not as JSON true and false.
int asFlag(bool value) { return value ? 1 : 0; }

}  // namespace

// --- KLVProfileBackend ---------------------------------------------------------------------------

std::shared_ptr<KLVProfileBackend> KLVProfileBackend::shared() {
    // The placeholder is made on demand, so after install(nullptr) the next call creates a new
    // one. The caller receives its own reference, which keeps a backend alive even when another is
    // installed meanwhile.
    std::lock_guard lock(profileBackendMutex());
    auto& backend = installedProfileBackend();
    if (!backend) backend = std::make_shared<UnconnectedProfileBackend>();
    return backend;
}

void KLVProfileBackend::install(std::shared_ptr<KLVProfileBackend> backend) {
    std::lock_guard lock(profileBackendMutex());
    installedProfileBackend() = std::move(backend);
}

// --- Creation ------------------------------------------------------------------------------------

KLVProfileManager::KLVProfileManager() = default;

KLVProfileManager::KLVProfileManager(std::shared_ptr<KLVAuthenticationManager> authManager, Environment environment)
    : authManager_(std::move(authManager)),
      environment_(std::move(environment)),
      queue_(std::make_unique<OperationQueue>("KLVProfileManager")) {}

KLVProfileManager::~KLVProfileManager() = default;

// The shared_ptr must exist before loadAvailableSports, whose weak_from_this would otherwise be
// empty and its reply never applied. The built-in list is loaded first so that sports are
// available until the backend answers, and also if it fails.
std::shared_ptr<KLVProfileManager> KLVProfileManager::initWithAuthManager(
    std::shared_ptr<KLVAuthenticationManager> authManager, Environment environment) {
    std::shared_ptr<KLVProfileManager> manager(new KLVProfileManager(std::move(authManager), std::move(environment)));
    manager->p_loadBuiltInSports();
    manager->loadAvailableSports();
    return manager;
}

// Looked up on each request, so a manager without a backend of its own follows a later install().
std::shared_ptr<KLVProfileBackend> KLVProfileManager::p_backend() const {
    return environment_.backend ? environment_.backend : KLVProfileBackend::shared();
}

// --- Sync form -----------------------------------------------------------------------------------

nlohmann::json KLVProfileManager::dataFromUser(const KLVUser& user, std::int64_t now) {
    // Absent texts are sent as "" instead of being left out. `now` comes from the caller; the
    // overload without it takes the current clock time.
    nlohmann::json form = {
        {"userID", user.userID},
        {"firstName", user.firstName.value_or("")},
        {"lastName", user.lastName.value_or("")},
        {"chatDisplayName", user.chatName()},
        {"avatarURL", user.avatarURL.value_or("")},
        {"activities", user.activities()},
        {"modificationTimestamp", now},
        {"showMyFavorites", asFlag(user.showFavorites)},
        {"showMyReports", asFlag(user.showReports)},
        {"isBusiness", asFlag(user.isBusiness)},
    };
    // The business values are laid flat beside the user's own keys, not nested. They are copied
    // last, so on an equal key the business value wins.
    if (const auto business = user.businessAttributes(); business && business->is_object()) {
        for (const auto& [key, value] : business->items()) form[key] = value;
    }
    return form;
}

nlohmann::json KLVProfileManager::dataFromUser(const KLVUser& user) const {
    return dataFromUser(user, saturatingCast<std::int64_t>(Clock::current().now()));
}

void KLVProfileManager::updateUserData(const nlohmann::json& userData) {
    // A reply that isn't an object is ignored here, which leaves the current record as it was.
    if (userData.is_object() && authManager_) authManager_->updateUserData(userData);
}

// --- Sync ----------------------------------------------------------------------------------------

void KLVProfileManager::syncUser(std::shared_ptr<KLVUser> user, Completion completion) {
    // The edited user becomes current before the request is sent, so readers see the change
    // without waiting. A failure doesn't bring the earlier user back. A null user is passed on
    // too, and the backend then gets no form.
    if (authManager_) authManager_->forcedUpdateUserBeforeSyncUser(user);
    std::optional<nlohmann::json> form;
    if (user) form = dataFromUser(*user);
    // Weak, so a pending request doesn't keep the manager alive. If it is gone when the reply
    // comes, the record isn't updated but the completion still reports success.
    std::weak_ptr<KLVProfileManager> weakSelf = weak_from_this();
    p_backend()->syncUserData(
        form,
        [weakSelf, completion](const std::optional<nlohmann::json>& response) {
            runOnMain([weakSelf, completion, response] {
                // The reply is applied before the completion runs, so the caller already finds the
                // server's version of the record.
                if (auto self = weakSelf.lock(); self && response) self->updateUserData(*response);
                if (completion) completion(std::nullopt);
            });
        },
        [completion](const Error&) {
            // The backend's error is replaced by one fixed error whose key can be shown to the
            // user.
            runOnMain([completion] {
                if (completion) completion(profileError(0, "cant_save_user_name"));
            });
        });
}

// --- Avatar --------------------------------------------------------------------------------------

std::vector<std::uint8_t> KLVProfileManager::compressImage(const Image& image, const JPEGEncoder& encoder) {
    // Tried from best to worst, stopping at the first result within kMaxAvatarBytes: if 0.7 and
    // 0.6 are too large and 0.5 fits, three encodings are made. If even 0.0 is too large, that
    // last result is returned, so the limit isn't guaranteed.
    static constexpr double kQualities[] = {0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.0};
    // Orientation is fixed once, before the loop, so the retries differ in quality alone.
    const Image upright = image.withFixedOrientation();
    std::vector<std::uint8_t> data;
    for (double quality : kQualities) {
        data = encoder(upright, quality);
        if (data.size() <= kMaxAvatarBytes) break;
    }
    return data;
}

std::vector<std::uint8_t> KLVProfileManager::compressImage(const Image& image) const {
    if (environment_.encoder) return compressImage(image, environment_.encoder);
    return compressImage(image, [](const Image& picture, double quality) { return picture.jpegData(quality); });
}

void KLVProfileManager::setUserAvatar(const Image& image, AvatarCompletion completion) {
    const auto current = authManager_ ? authManager_->user() : nullptr;
    // The form, with its timestamp, is captured at the time of the call; edits made during the
    // upload aren't in it. Without a current user it holds nothing but the avatar address added
    // later.
    auto form = current ? dataFromUser(*current) : nlohmann::json::object();
    // A strong reference, unlike in syncUser: the manager stays alive until the upload and the
    // sync after it are finished. shared_from_this throws if no shared_ptr owns the manager.
    auto self = shared_from_this();
    auto done = [completion](std::optional<Error> error, std::optional<std::string> url) {
        runOnMain([completion, error = std::move(error), url = std::move(url)] {
            if (completion) completion(error, url);
        });
    };
    // Two requests in sequence: the image is uploaded, then the address from that reply is sent
    // with the user form. An upload error reaches the caller unchanged, while a missing address or
    // a failed sync is reported as "cant_upload_user_avatar".
    auto work = [self, image, form = std::move(form), done]() mutable {
        // Held for both requests, so the sync goes to the backend that took the image even if
        // another is installed in between.
        auto backend = self->p_backend();
        backend->uploadImageData(
            self->compressImage(image),
            [self, backend, form, done](const std::optional<nlohmann::json>& response) mutable {
                const auto path = response ? stringValueSafe(klvValueForKey(*response, "imagePath")) : std::string();
                // Without an address the photo would be lost silently: report it as not uploaded.
                if (path.empty()) return done(profileError(1, "cant_upload_user_avatar"), std::nullopt);
                // Replaces the previous address that dataFromUser put in the form.
                form["avatarURL"] = path;
                backend->syncUserData(
                    form,
                    [self, done, path](const std::optional<nlohmann::json>& reply) {
                        runOnMain([self, done, path, reply] {
                            if (reply) self->updateUserData(*reply);
                            // Called after the record is updated. `done` queues once more on the
                            // main queue, so the completion runs in a later task.
                            done(std::nullopt, path);
                        });
                    },
                    [done](const Error&) { done(profileError(1, "cant_upload_user_avatar"), std::nullopt); });
            },
            [done](const Error& error) { done(error, std::nullopt); });
    };
    // A default-constructed manager has no queue and uses the global one. Either way the encoding
    // runs as a queued task instead of inside this call.
    if (queue_) {
        queue_->addOperation(std::move(work));
    } else {
        globalQueue(QualityOfService::Default).async(std::move(work));
    }
}

// --- Sports --------------------------------------------------------------------------------------

void KLVProfileManager::p_loadBuiltInSports() {
    const auto path = environment_.sportsPath.empty() ? Bundle::main().pathForResource(kSportsResource)
                                                      : std::filesystem::path(environment_.sportsPath);
    if (path.empty()) return;
    std::ifstream in(path);
    // With exceptions turned off, bad JSON gives a discarded value. A file that can't be opened
    // reads as empty input and ends the same way, leaving the list unset.
    const auto reply = nlohmann::json::parse(in, nullptr, false);
    if (reply.is_discarded()) return;
    const auto* response = klvValueForKey(reply, "response");
    if (!response || !response->is_object()) return;
    if (const auto* list = klvValueForKey(*response, "activities"))
        availabelActivities_ = KLVUserActivityParser::parseActivities(*list);
}

void KLVProfileManager::p_applyActivitiesReply(const std::optional<nlohmann::json>& response) {
    // An unusable reply keeps the present list, whereas an object without "activities" clears it.
    // The backend's reply is already the inner object; the built-in file wraps the same object in
    // "response".
    if (!response || !response->is_object()) return;
    const auto* list = klvValueForKey(*response, "activities");
    availabelActivities_ = list ? KLVUserActivityParser::parseActivities(*list) : std::nullopt;
    std::vector<std::string> icons;
    if (availabelActivities_) {
        for (const auto& sport : *availabelActivities_) {
            // Icons known only by a built-in image name have no URL and need no download.
            if (const auto url = sport->icon().url) icons.push_back(*url);
        }
    }
    if (!icons.empty()) p_backend()->prefetchImageURLs(icons);
}

void KLVProfileManager::loadAvailableSports(std::function<void()> completion) {
    std::weak_ptr<KLVProfileManager> weakSelf = weak_from_this();
    p_backend()->loadActivities(
        [weakSelf, completion](const std::optional<nlohmann::json>& response) {
            runOnMain([weakSelf, completion, response] {
                // The list is replaced first, so both the completion and the observers of the
                // notification see the new sports. The notification is posted even when the reply
                // held nothing usable.
                if (auto self = weakSelf.lock()) self->p_applyActivitiesReply(response);
                if (completion) completion();
                NotificationCenter::defaultCenter().post(kDidUpdateActivitiesNotification);
            });
        },
        [completion](const Error&) {
            // The completion gets no error, so a caller can't tell this case from success; no
            // notification is posted either.
            runOnMain([completion] {
                if (completion) completion();
            });
        });
}

void KLVProfileManager::logSelectedSports(const std::vector<std::int64_t>& ids) {
    if (!availabelActivities_) return;
    std::string titles;
    // Titles follow the order of the available list, not of `ids`: with Surf (1) before Kite (2),
    // the ids {2, 1} give "surf,kite". Ids not in the list are skipped.
    for (const auto& sport : *availabelActivities_) {
        if (std::find(ids.begin(), ids.end(), sport->activityID()) == ids.end()) continue;
        if (!titles.empty()) titles += ',';
        titles += text::lowercase(sport->title());
    }
    // With no match nothing is sent, so an empty selection leaves the identity value set earlier
    // in place.
    if (titles.empty()) return;
    if (environment_.setIdentity) {
        environment_.setIdentity("activities", titles);
    } else {
        KLVEventLogger::logger()->setIdentity(std::string("activities"), titles);
    }
}

// --- Lookups -------------------------------------------------------------------------------------

void KLVProfileManager::loadUserForUserID(const std::string& userID, UserCompletion completion) {
    p_backend()->loadUserForUserID(userID, [completion](std::shared_ptr<KLVUser> user, const std::optional<Error>& error) {
        // When there is an error, any user that came with it is withheld, so the caller never gets
        // both. The request is sent even if `completion` is empty.
        if (completion) completion(error ? nullptr : std::move(user), error);
    });
}

void KLVProfileManager::loadUserFavoriteSpotsForUserID(const std::string& userID, SpotsCompletion completion) {
    p_backend()->loadUserFavoriteSpotsForUserID(userID, std::move(completion));
}

void KLVProfileManager::loadUserReportsForUserID(const std::string& userID, ReportsCompletion completion) {
    // Unlike the two lookups above, no request is made when nobody waits for the result.
    if (!completion) return;
    p_backend()->loadUserReportsForUserID(userID, std::move(completion));
}

}  // namespace kelvra
