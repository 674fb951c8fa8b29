/*
 * Keeps local notifications in memory, mirrors them to a JSON file and hands the due ones to a
 * handler. Each change to the list ends in save(), which leaves the newest full text for a serial
 * queue to write. Answers to callers are posted to a queue rather than called directly: permission
 * answers to the global queue, tokens and deliveries to the main queue. This class's mutex_ is
 * distinct from the private one in RecordingService, and record() is called before it is taken.
 */
#include "platform/services/user_notifications.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

#include "platform/foundation/atomic_file.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/timer.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

namespace {

constexpr const char* kDeviceTokenKey = "KelvraDeviceToken";
constexpr double kDeliveryCheckInterval = 30;

// A value of another type counts as missing, so a damaged field does not throw.
std::optional<std::string> optionalText(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// This installation's token: 32 random bytes, made on first use.
std::vector<std::uint8_t> installationDeviceToken() {
    auto& defaults = UserDefaults::standard();
    auto stored = defaults.string(kDeviceTokenKey);
    std::vector<std::uint8_t> bytes;
    // 32 bytes are stored as 64 hex digits, and each pair gives one byte: "0a" becomes 10. A
    // stored text of any other length is ignored and replaced by a new token.
    if (stored && stored->size() == 64) {
        for (std::size_t i = 0; i < 64; i += 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(stored->substr(i, 2), nullptr, 16)));
        }
        return bytes;
    }
    std::random_device random;
    for (int i = 0; i < 32; ++i) bytes.push_back(static_cast<std::uint8_t>(random() & 0xFF));
    (void)defaults.setString(kDeviceTokenKey, hexString(std::span<const std::uint8_t>(bytes)));
    return bytes;
}

}  // namespace

std::shared_ptr<UserNotificationCenter> UserNotificationCenter::shared() {
    return detail::ServiceSlot<UserNotificationCenter>::get();
}
void UserNotificationCenter::install(std::shared_ptr<UserNotificationCenter> client) {
    detail::ServiceSlot<UserNotificationCenter>::install(std::move(client));
}
// Written out instead of using KELVRA_SERVICE_SLOT, whose makeDefault() passes no arguments, while
// this constructor needs the store file.
std::shared_ptr<UserNotificationCenter> UserNotificationCenter::makeDefault() {
    return std::make_shared<RecordingUserNotificationCenter>(Paths::dataDirectory() / "local_notifications.json");
}

nlohmann::json LocalNotification::toJSON() const {
    nlohmann::json out = {{"identifier", identifier}, {"userInfo", userInfo}, {"fireDate", fireDate},
                          {"sound", sound},           {"badge", badge}};
    // Absent texts are left out rather than written as null or "", so fromJSON gives back the same
    // empty optionals.
    if (title) out["title"] = *title;
    if (body) out["body"] = *body;
    return out;
}

std::optional<LocalNotification> LocalNotification::fromJSON(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    auto identifier = optionalText(value, "identifier");
    auto fire = value.find("fireDate");
    if (!identifier || fire == value.end() || !fire->is_number()) return std::nullopt;
    LocalNotification n;
    n.identifier = *identifier;
    n.fireDate = fire->get<double>();
    n.title = optionalText(value, "title");
    n.body = optionalText(value, "body");
    // From here on a missing field keeps its default; a badge of 2.5, not being an integer, leaves
    // 1.
    if (auto it = value.find("userInfo"); it != value.end()) n.userInfo = *it;
    n.sound = optionalText(value, "sound").value_or("default");
    if (auto it = value.find("badge"); it != value.end() && it->is_number_integer()) n.badge = it->get<long>();
    return n;
}

// Writing the kept list (a write flushes to disk, which can take milliseconds) happens off the
// caller's thread: the latest text waits in `pending`, and one write takes whatever is latest then.
struct RecordingUserNotificationCenter::Store {
    explicit Store(std::filesystem::path path) : file(std::move(path)) {}

    void flush() {
        // Taken before the text is, not just around the write. Otherwise two flushes could take
        // texts in one order and write them in the other, leaving the older list on disk.
        const std::lock_guard write(writeMutex);
        std::optional<std::string> text;
        {
            const std::lock_guard lock(mutex);
            // The swap leaves pending empty, so a second flush finds nothing and skips the write.
            // Since scheduled is cleared before the slow write begins, a save() made meanwhile
            // queues another flush.
            text.swap(pending);
            scheduled = false;
        }
        // Mode 0600 lets only the file's owner read and write it.
        if (text) (void)writeFileAtomically(file, *text, 0600, "kelvra.notifications");
    }

    const std::filesystem::path file;
    const std::shared_ptr<SerialQueue> queue = SerialQueue::create("kelvra.notifications.store", QualityOfService::Utility);
    std::mutex writeMutex;  // one write at a time, in the order the texts were taken
    std::mutex mutex;  // guards pending and scheduled
    std::optional<std::string> pending;
    bool scheduled = false;
};

RecordingUserNotificationCenter::RecordingUserNotificationCenter(std::optional<std::filesystem::path> storeFile)
    : RecordingService("user-notifications"),
      storeFile_(std::move(storeFile)),
      store_(storeFile_ ? std::make_shared<Store>(*storeFile_) : nullptr) {
    // No lock is needed, as no other thread can know the object yet.
    load();
}

RecordingUserNotificationCenter::~RecordingUserNotificationCenter() {
    if (deliveryTimer_) deliveryTimer_->invalidate();
    // Writes on the destroying thread whatever is still pending. A flush already queued holds its
    // own reference to the Store, so it can run later without this object.
    if (store_) store_->flush();
}

// Six bytes give one group of 4 and one of 2, as in "<01020304 0506>"; no bytes give "<>". A
// 32-byte token prints as 8 groups.
std::string RecordingUserNotificationCenter::printedToken(const std::vector<std::uint8_t>& bytes) {
    std::string out = "<";
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        if (i) out += ' ';
        const auto n = std::min<std::size_t>(4, bytes.size() - i);
        out += hexString(std::span<const std::uint8_t>(bytes.data() + i, n));
    }
    return out + ">";
}

// Takes mutex_ itself, so callers must not hold it. Before the first request the environment is
// not consulted at all.
NotificationAuthorizationStatus RecordingUserNotificationCenter::currentStatus() const {
    {
        std::lock_guard lock(mutex_);
        if (!asked_) return NotificationAuthorizationStatus::NotDetermined;
    }
    const char* setting = std::getenv("KELVRA_NOTIFICATIONS");
    return setting && std::string_view(setting) == "denied" ? NotificationAuthorizationStatus::Denied
                                                            : NotificationAuthorizationStatus::Authorized;
}

void RecordingUserNotificationCenter::getNotificationSettings(StatusHandler handler) {
    record("getNotificationSettings");
    const auto status = currentStatus();
    // The status was read before posting, so the handler gets the state at the time of the call,
    // even if permission is requested before it runs.
    globalQueue().async([handler = std::move(handler), status] {
        if (handler) handler(status);
    });
}

void RecordingUserNotificationCenter::requestAuthorization(int options, AuthorizationHandler handler) {
    record("requestAuthorization", {{"options", options}});
    {
        // This scope must end before currentStatus(), which locks the same non-recursive mutex.
        std::lock_guard lock(mutex_);
        asked_ = true;
    }
    const bool granted = currentStatus() == NotificationAuthorizationStatus::Authorized;
    globalQueue().async([handler = std::move(handler), granted] {
        if (handler) handler(granted, std::nullopt);
    });
}

void RecordingUserNotificationCenter::setDelegate(const void* delegate) {
    // Only whether a delegate was given is recorded; the pointer is stored and returned but never
    // dereferenced.
    record("setDelegate", {{"given", delegate != nullptr}});
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

const void* RecordingUserNotificationCenter::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_;
}

void RecordingUserNotificationCenter::setRegistrationHandler(RegistrationHandler handler) {
    std::lock_guard lock(mutex_);
    registrationHandler_ = std::move(handler);
}

void RecordingUserNotificationCenter::registerForRemoteNotifications() {
    record("registerForRemoteNotifications");
    auto token = printedToken(installationDeviceToken());
    // Holds the centre weakly, so a pending registration does not keep it alive. The centre must
    // be owned by a shared_ptr, or weak_from_this() is empty and no token arrives.
    MainQueue::shared().async([weak = weak_from_this(), token = std::move(token)] {
        auto self = weak.lock();
        if (!self) return;
        RegistrationHandler handler;
        {
            std::lock_guard lock(self->mutex_);
            // Read when the task runs, so a handler set after registering but before this point
            // still gets the token. It is copied out so that it runs without the lock.
            handler = self->registrationHandler_;
        }
        if (handler) handler(token, std::nullopt);
    });
}

void RecordingUserNotificationCenter::scheduleLocalNotification(LocalNotification notification) {
    // Done before recording, so the recorded call carries the identifier that
    // cancelLocalNotification needs.
    if (notification.identifier.empty()) notification.identifier = uuidString();
    record("scheduleLocalNotification", notification.toJSON());
    std::lock_guard lock(mutex_);
    scheduled_.push_back(std::move(notification));
    save();
}

std::vector<LocalNotification> RecordingUserNotificationCenter::scheduledLocalNotifications() const {
    std::lock_guard lock(mutex_);
    return scheduled_;
}

void RecordingUserNotificationCenter::cancelLocalNotification(const std::string& identifier) {
    record("cancelLocalNotification", {{"identifier", identifier}});
    std::lock_guard lock(mutex_);
    // Scheduling does not look for duplicates, so this may remove several entries; an unknown
    // identifier removes none.
    std::erase_if(scheduled_, [&](const LocalNotification& n) { return n.identifier == identifier; });
    save();
}

void RecordingUserNotificationCenter::setDeliveryHandler(DeliveryHandler handler) {
    std::lock_guard lock(mutex_);
    deliveryHandler_ = std::move(handler);
    // The old timer goes first, so that at most one is kept. An empty handler ends the checks, and
    // the scheduled notifications stay in the list.
    if (deliveryTimer_) deliveryTimer_->invalidate();
    deliveryTimer_.reset();
    if (!deliveryHandler_) return;
    deliveryTimer_ = Timer::scheduled(kDeliveryCheckInterval, true, MainQueue::shared(), [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->deliverDueNotifications(Clock::current().now());
    });
}

void RecordingUserNotificationCenter::deliverDueNotifications(double now) {
    std::vector<LocalNotification> due;
    DeliveryHandler handler;
    {
        std::lock_guard lock(mutex_);
        // Without a handler nothing is removed, so due notifications wait until one is set.
        if (!deliveryHandler_) return;
        handler = deliveryHandler_;
        std::erase_if(scheduled_, [&](const LocalNotification& n) {
            // A fire date equal to now counts as due: with now at 100, entries at 90 and 100 are
            // taken and one at 101 stays.
            if (n.fireDate > now) return false;
            due.push_back(n);
            return true;
        });
        if (!due.empty()) save();
    }
    for (const auto& n : due) {
        // Posted after the lock is released, one task each in list order, not by fire date. The
        // entries have already left the list by then, so the handler no longer finds them in
        // scheduledLocalNotifications().
        MainQueue::shared().async([handler, n] { handler(n); });
    }
}

// A file that is missing, does not parse or is not an array leaves the list empty; in a valid
// array only unusable entries are skipped.
void RecordingUserNotificationCenter::load() {
    if (!storeFile_) return;
    std::ifstream in(*storeFile_);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = parseJson(text.str());
    if (!parsed || !parsed->is_array()) return;
    for (const auto& entry : *parsed) {
        if (auto n = LocalNotification::fromJSON(entry)) scheduled_.push_back(std::move(*n));
    }
}

void RecordingUserNotificationCenter::save() {
    if (!store_) return;
    nlohmann::json out = nlohmann::json::array();
    for (const auto& n : scheduled_) out.push_back(n.toJSON());
    // Taken while mutex_ is held, so texts replace each other in the order of the changes. The
    // flush takes only the Store's own locks, so the two cannot wait on each other.
    const std::lock_guard lock(store_->mutex);
    store_->pending = out.dump();
    // A flush that is already queued will pick up the new text: three changes before it runs give
    // one write, holding the third list.
    if (store_->scheduled) return;
    store_->scheduled = true;
    // Captures the Store and not this, so the write stays valid if the centre is destroyed first.
    store_->queue->async([store = store_] { store->flush(); });
}

}  // namespace kelvra
