/*
 * Passes identities and events to functions installed by the backend layer, and holds back
 * identities that would repeat the last value. The installed functions are process-wide behind one
 * mutex; they are copied out under it and called after it is released, so they may log or install
 * hooks themselves. Setting an identity, or setting it once, goes through a per-logger memory of
 * sent values, while adding and the dictionary request bypass it. Events go to the sink first and
 * then to the delegate. Senders have to be installed before the shared logger is first requested,
 * or its default identities are dropped.
 */
#include "app/analytics/klv_event_logger_new.h"

#include <cinttypes>
#include <cstdio>

#include "app/analytics/klv_analytics_session.h"
#include "app/analytics/klv_event_batch.h"
#include "app/analytics/klv_log.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/numeric.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {

namespace {

// One mutex guards the three installed functions and the generation counter. It is not recursive,
// so no function that locks it may be called while it is held.
std::mutex& loggerHooksMutex() {
    static std::mutex mutex;
    return mutex;
}

KLVEventLoggerNew::IdentitySender& identitySender() {
    static KLVEventLoggerNew::IdentitySender sender;
    return sender;
}

// Counts the identity senders installed: a new backend has been told nothing yet.
std::uint64_t& identitySenderGeneration() {
    static std::uint64_t generation = 0;
    return generation;
}

std::uint64_t currentIdentitySenderGeneration() {
    std::lock_guard lock(loggerHooksMutex());
    return identitySenderGeneration();
}

KLVEventLoggerNew::IdentitiesSender& identitiesSender() {
    static KLVEventLoggerNew::IdentitiesSender sender;
    return sender;
}

KLVEventLoggerNew::EventSink& eventSink() {
    static KLVEventLoggerNew::EventSink sink;
    return sink;
}

// False when no backend took the identity.
bool send(const char* operation, const std::optional<std::string>& name, const std::optional<std::string>& value) {
    if (!name) return false;
    KLVEventLoggerNew::IdentitySender sender;
    {
        std::lock_guard lock(loggerHooksMutex());
        sender = identitySender();
    }
    if (!sender) {
        KLVLogMessage(KlgLogLevel::debug, __func__, "", "No backend for the identity %@", *name);
        return false;
    }
    sender(operation, *name, value.value_or(std::string()));
    return true;
}

}  // namespace

std::shared_ptr<KLVEventLoggerNew> KLVEventLoggerNew::logger() {
    // The static's initializer runs once even when several threads ask first; the others wait
    // until the default identities have been handed over.
    static const auto shared = [] {
        DizEdavidIdeZaveZezavod::shared();  // routes the events into the batched upload
        auto made = std::make_shared<KLVEventLoggerNew>();
        made->setDefaultUserIdentities();
        return made;
    }();
    return shared;
}

void KLVEventLoggerNew::setIdentitySender(IdentitySender sender) {
    std::lock_guard lock(loggerHooksMutex());
    identitySender() = std::move(sender);
    // Counted under the same lock as the replacement. Any installation counts, even of an empty
    // sender or of the same one again, and makes each logger forget its sent values at its next
    // set.
    ++identitySenderGeneration();
}

// No generation is counted here, because setIdentities remembers nothing that a new sender would
// make stale.
void KLVEventLoggerNew::setIdentitiesSender(IdentitiesSender sender) {
    std::lock_guard lock(loggerHooksMutex());
    identitiesSender() = std::move(sender);
}

void KLVEventLoggerNew::setEventSink(EventSink sink) {
    std::lock_guard lock(loggerHooksMutex());
    eventSink() = std::move(sink);
}

std::string KLVEventLoggerNew::formatInt(int32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId32, value);
    return text;
}

std::string KLVEventLoggerNew::formatNSInt(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    return text;
}

std::string KLVEventLoggerNew::formatFloat(float value) {
    // The longest finite float has 39 digits before the point; with sign, point, six decimals and
    // the terminator that is 48 characters. 1.5 gives "1.500000".
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

void KLVEventLoggerNew::setDefaultUserIdentities() {
    const std::int32_t launches = saturatingCast<std::int32_t>(static_cast<double>(KLVAnalyticsSession::numberOfLaunches()));
    // These five need a signed-in user, since setIdentities drops them without one. The install
    // date below takes the single-identity path, which has no such condition.
    setIdentities(nlohmann::ordered_json{
        {"language_code", Locale::current().identifier()},
        {"time_seconds_offset_from_gmt", std::to_string(TimeZone::system().secondsFromGMT())},
        {"platform", "iOS"},
        {"appVersion", Bundle::main().shortVersion()},
        {"number_of_launches", formatInt(launches)},
    });
    // The whole second, exactly: a single-precision value would round today's times to 128 s.
    char installDate[48];
    // A double holds present-day whole seconds exactly: 1700000000 is written as
    // "1700000000.000000".
    std::snprintf(installDate, sizeof installDate, "%f",
                  static_cast<double>(saturatingInt64(Date::now().timeIntervalSince1970())));
    setIdentityOnce(std::string("install_date"), std::string(installDate));
}

void KLVEventLoggerNew::setIdentities(const std::optional<nlohmann::ordered_json>& identities) {
    KLVLogMessage(KlgLogLevel::info, __func__, "", "setIdentities %@", identities ? identities->dump() : std::string("(null)"));
    if (!identities) return;
    // The id is read once and travels with the dictionary, so a change of user during the call
    // cannot split the two.
    const auto userID = KLVAnalyticsSession::userID();
    if (!userID) return;
    IdentitiesSender sender;
    {
        std::lock_guard lock(loggerHooksMutex());
        sender = identitiesSender();
    }
    if (!sender) {
        KLVLogMessage(KlgLogLevel::debug, __func__, "", "No backend for the identities");
        return;
    }
    // The callback captures nothing of the logger, so it may run after the logger is gone.
    sender(*identities, *userID, [](const std::optional<Error>& error) {
        if (error) {
            KLVLogMessage(KlgLogLevel::error, __func__, "", "SetIdentities: %@", error->description);
        } else {
            KLVLogMessage(KlgLogLevel::debug, __func__, "", "SetIdentities: success");
        }
    });
}

// Works in three steps: record the value as sent, send it without holding the lock, and undo the
// record if no sender was there. Say "a" was sent and "b" is set while no sender is installed: the
// entry goes from "a" to "b", send returns false, and "a" is restored, so a later "b" is not
// mistaken for a repeat.
void KLVEventLoggerNew::p_sendChangedIdentity(const char* operation, const std::string& name,
                                              const std::string& value) {
    // The backend keeps identities per user: another user of the session has been told nothing.
    const IdentityKey key{operation, KLVAnalyticsSession::userID().value_or(std::string()), name};
    // Read before sentMutex_ is taken, so this method never holds both mutexes at once and sets no
    // lock order that other code would have to follow.
    const std::uint64_t generation = currentIdentitySenderGeneration();
    std::optional<std::string> before;
    {
        // Marked as sent before it goes, so that two threads with the same value send it once.
        std::lock_guard lock(sentMutex_);
        if (generation != sentGeneration_) {
            // Another backend took over since: it has been told nothing.
            sentIdentities_.clear();
            sentGeneration_ = generation;
        }
        // try_emplace leaves an existing entry untouched and returns it, so one lookup serves both
        // the comparison and the replacement.
        auto [it, added] = sentIdentities_.try_emplace(key, value);
        if (!added) {
            if (it->second == value) return;
            before = std::exchange(it->second, value);
        }
    }
    if (send(operation, name, value)) return;
    // Nothing went: a later call with this value must still send it.
    std::lock_guard lock(sentMutex_);
    // Undone only if the entry still holds this call's value. While the lock was free another
    // thread may have recorded a newer value or cleared the map, and that state must stand.
    if (auto it = sentIdentities_.find(key); it != sentIdentities_.end() && it->second == value) {
        if (before) {
            it->second = *before;
        } else {
            // There was no earlier value to return to, so the name counts as never sent.
            sentIdentities_.erase(it);
        }
    }
}

void KLVEventLoggerNew::setIdentity(const std::optional<std::string>& name, const std::optional<std::string>& value) {
    if (!name) return;
    KLVLogMessage(KlgLogLevel::info, __func__, "", "SetIdentity %@ => %@", *name, value.value_or(std::string()));
    p_sendChangedIdentity(kSetUserIdentityOperation, *name, value.value_or(std::string()));
}

// "Once" is carried by the operation name alone. The memory here stops only an equal value; a
// different one is sent again under the same operation.
void KLVEventLoggerNew::setIdentityOnce(const std::optional<std::string>& name,
                                        const std::optional<std::string>& value) {
    if (!name) return;
    p_sendChangedIdentity(kSetUserIdentityOnceOperation, *name, value.value_or(std::string()));
}

void KLVEventLoggerNew::setIdentityAdd(const std::optional<std::string>& name,
                                       const std::optional<std::string>& value) {
    // Goes round the memory of sent values because equal additions are separate changes: adding 1
    // twice must send two requests. Without a sender the addition is lost.
    send(kSetUserIdentityAddOperation, name, value);
}

void KLVEventLoggerNew::setIdentityInt(const std::optional<std::string>& n, int32_t v) { setIdentity(n, formatInt(v)); }
void KLVEventLoggerNew::setIdentityOnceInt(const std::optional<std::string>& n, int32_t v) {
    setIdentityOnce(n, formatInt(v));
}
void KLVEventLoggerNew::setIdentityAddInt(const std::optional<std::string>& n, int32_t v) {
    setIdentityAdd(n, formatInt(v));
}
void KLVEventLoggerNew::setIdentityNSInt(const std::optional<std::string>& n, int64_t v) {
    setIdentity(n, formatNSInt(v));
}
void KLVEventLoggerNew::setIdentityOnceNSInt(const std::optional<std::string>& n, int64_t v) {
    setIdentityOnce(n, formatNSInt(v));
}
void KLVEventLoggerNew::setIdentityAddNSInt(const std::optional<std::string>& n, int64_t v) {
    setIdentityAdd(n, formatNSInt(v));
}
// Repeats are detected on the formatted text, so floats that agree to six decimals count as equal:
// after 0.1234561, setting 0.1234564 sends nothing, as both give "0.123456".
void KLVEventLoggerNew::setIdentityFloat(const std::optional<std::string>& n, float v) {
    setIdentity(n, formatFloat(v));
}
void KLVEventLoggerNew::setIdentityOnceFloat(const std::optional<std::string>& n, float v) {
    setIdentityOnce(n, formatFloat(v));
}
void KLVEventLoggerNew::setIdentityAddFloat(const std::optional<std::string>& n, float v) {
    setIdentityAdd(n, formatFloat(v));
}

// Narrowing to float rounds large whole numbers: 16777217 is sent as "16777216.000000". An absent
// number is sent as "0.000000".
void KLVEventLoggerNew::setIdentityNumber(const std::optional<std::string>& n, std::optional<double> v) {
    setIdentity(n, formatFloat(static_cast<float>(v.value_or(0))));
}
void KLVEventLoggerNew::setIdentityOnceNumber(const std::optional<std::string>& n, std::optional<double> v) {
    setIdentityOnce(n, formatFloat(static_cast<float>(v.value_or(0))));
}
void KLVEventLoggerNew::setIdentityAddNumber(const std::optional<std::string>& n, std::optional<double> v) {
    setIdentityAdd(n, formatFloat(static_cast<float>(v.value_or(0))));
}

void KLVEventLoggerNew::logEventObj(const KLVAnalyticsEventPtr& event) {
    if (!event) return;
    logEvent(event->eventName(), event->parameters());
}

void KLVEventLoggerNew::logNewUserWithTags(const std::optional<std::string>& tags,
                                           const std::optional<std::string>& channel,
                                           const std::optional<std::string>& campaign,
                                           const std::optional<std::string>& feature,
                                           const std::optional<std::string>& creationSource,
                                           const std::optional<std::string>& screenResolution,
                                           const std::optional<std::string>& deviceType) {
    KLVReportNewUserOnce(
        defaults(), kIsNewUserEventSentKey,
        {tags, channel, campaign, feature, creationSource, screenResolution, deviceType},
        [this](const std::string& name, const std::optional<std::string>& value) { setIdentity(name, value); },
        [this](const nlohmann::json& parameters) { logEvent(std::string("new_user"), parameters); });
}

// A default-constructed JSON value is null, which stands for "no parameters" in the log line and
// in the sink.
void KLVEventLoggerNew::logEvent(const std::optional<std::string>& name) { logEvent(name, nlohmann::json()); }

void KLVEventLoggerNew::logEvent(const std::optional<std::string>& name, const nlohmann::json& params) {
    const std::string eventName = name.value_or(std::string());
    KLVLogMessage(KlgLogLevel::info, __func__, "", "Log event %@, params %@", eventName, params.is_null() ? "(null)" : params.dump());
    EventSink sink;
    {
        std::lock_guard lock(loggerHooksMutex());
        sink = eventSink();
    }
    if (sink) {
        // The time is taken here, when the event is logged, not when a batch leaves.
        sink(eventName, Date::now(), params);
    } else {
        KLVLogMessage(KlgLogLevel::debug, __func__, "", "No backend for the event %@", eventName);
    }
    std::shared_ptr<KLVEventLoggerNewDelegate> delegate;
    {
        std::lock_guard lock(delegateMutex_);
        // The strong pointer keeps the delegate alive through the call, and the lock is released
        // first so that the delegate may log or replace itself from inside it. It is told even
        // when no sink took the event.
        delegate = delegate_.lock();
    }
    if (delegate) delegate->eventLoggerDidLoggedEvent(*this, eventName);
}

void KLVEventLoggerNew::setDelegate(std::weak_ptr<KLVEventLoggerNewDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    // Held weakly: the caller has to keep the delegate alive, and once it is gone events are
    // logged without telling anyone.
    delegate_ = std::move(delegate);
}

}  // namespace kelvra
