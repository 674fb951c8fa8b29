/*
 * Fetches notes from the server and opens at most one of them as a web page, when an analytics
 * event with a matching name is logged. The query's reply becomes a JSON object that turns into
 * notes on first use; the service then files them by target event on the main queue. Each logged
 * event is looked up in that map, so an event logged before a reply has been stored opens nothing.
 * One mutex guards the map and the displayed flag, while a key per event in the user defaults
 * remembers notes opened earlier.
 */
#include "app/onboarding/klv_popup_notes.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_log.h"
#include "app/core/klv_push_open_web_context.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_persistent_cache.h"
#include "app/data/kqs_executors.h"
#include "app/data/kws_request.h"
#include "app/data/kws_web_service.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/timer.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

namespace {

// A note from one element of "result": all five keys present and of their type, else none.
std::optional<KlvPopupNote> popupNoteOf(const nlohmann::json& element) {
    if (!element.is_object()) return std::nullopt;
    auto text = [&](const char* key) -> const std::string* {
        // Points into `element` instead of copying; strings are copied only once all five keys
        // have passed. A value of another type counts as missing, so an "id" of 7 drops the note.
        auto it = element.find(key);
        return it != element.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    auto force = element.find("forced_browser");
    const auto *id = text("id"), *target = text("target_event"), *url = text("url"), *title = text("title");
    // "forced_browser" must be a JSON boolean: 1 or "true" drops the note as well.
    if (!id || !target || !url || !title || force == element.end() || !force->is_boolean()) return std::nullopt;
    return KlvPopupNote{*id, *target, *url, *title, force->get<bool>()};
}

}  // namespace

KlvPopupNotesJson::KlvPopupNotesJson(nlohmann::json json)
    : json_(std::make_unique<const nlohmann::json>(std::move(json))) {}

KlvPopupNotesJson::~KlvPopupNotesJson() = default;

std::shared_ptr<const KlvPopupNotesJson> KlvPopupNotesJson::initWithData(const net::Data& data) {
    auto json = parseJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    // The root must be an object, the same rule parseResponse applies to the server's reply.
    if (!json || !json->is_object()) return nullptr;
    return std::make_shared<const KlvPopupNotesJson>(std::move(*json));
}

const std::vector<KlvPopupNote>& KlvPopupNotesJson::notes() const {
    // Parsed once, on the first call; concurrent callers wait for it, and later ones get the same
    // vector, which lives as long as this object.
    std::call_once(parsed_, [this] {
        auto result = json_->find("result");
        if (result == json_->end() || !result->is_array()) return;
        for (const auto& element : *result) {
            // A non-object element voids the whole list, whereas an object with a bad key is
            // merely skipped: [note, {"id": "a"}, note] gives two notes, [note, 5, note] gives
            // none.
            if (!element.is_object()) {
                lazyNotes_.clear();
                return;
            }
            if (auto note = popupNoteOf(element)) lazyNotes_.push_back(std::move(*note));
        }
    });
    return lazyNotes_;
}

// Writes the whole JSON as received, not the parsed notes, so elements that notes() rejects and
// keys it ignores are kept for initWithData.
net::Data KlvPopupNotesJson::encode() const {
    const std::string text = json_->dump();
    return net::Data(text.begin(), text.end());
}

KwsRequestRef KlvPopupQuery::request() const {
    std::string language = Locale(locale).languageCode();
    // A locale that yields no language code asks for English notes.
    if (language.empty()) language = "en";
    auto rpc = std::make_shared<KwsKelvraAPIRequest>(KLVAPIInstanceConfig::defaultConfig()->kelvraBaseURL(),
                                                     "getPopupNotes", KwsParams{{"locale", language}});
    return std::make_shared<KwsRequestInjectKelvraParams>(std::move(rpc));
}

Result<KqsObjectRef> KlvPopupQuery::parseResponse(const net::Data& data) const {
    auto response = KqsKelvraAPIResponseFromData(data).result();
    if (!response) return response.error();
    // Only the outer shape is checked here; a bad "result" is no error and shows up later as an
    // empty list from notes().
    if (!response->is_object()) return KqsMakeError(KqsError::invalidData);
    return KqsObjectRef(std::make_shared<const KlvPopupNotesJson>(std::move(*response)));
}

KlvPopupNotesService::Environment KlvPopupNotesService::Environment::withSharedServices() {
    Environment env;
    // The closures look up the shared services when called, so building the environment touches
    // none of them and the A/B flag is read afresh each time.
    env.abPopupNotes = [] { return KLVABTestingService::sharedInstance().abPopupNotes(); };
    env.setIdentity = [](const std::string& name, const std::string& value) {
        KLVSetIdentityOnBothLoggers(name, value);
    };
    env.openWeb = [](const std::string& url, const std::string& title) {
        auto context = std::make_shared<KLVPushOpenWebContext>(KLVPushOpenWebContext::withURL(url, title));
        NotificationCenter::defaultCenter().post(kEventShouldOpenWeb, context);
    };
    return env;
}

// Held by a shared_ptr because getNotesFromServer relies on weak_from_this; without such an owner
// the replies would be dropped.
std::shared_ptr<KlvPopupNotesService> KlvPopupNotesService::shared() {
    static const auto service = std::make_shared<KlvPopupNotesService>();
    return service;
}

KlvPopupNotesService::KlvPopupNotesService(std::shared_ptr<KwsWebService> webService,
                                           std::shared_ptr<KLVPersistentCacheInterface> cache, Environment environment)
    : executor_([&]() -> KqsExecutorRef {
          if (!cache) cache = std::make_shared<KLVPersistentCache>();
          return std::make_shared<KqsSmartCacheableExecutor>(KqsMakeWebExecutor(std::move(webService)),
                                                             std::make_shared<KqsCacheRealm>(std::move(cache)),
                                                             globalQueue(QualityOfService::Background));
      }()),
      env_(std::move(environment)) {}

UserDefaults& KlvPopupNotesService::defaults() const {
    return env_.defaults ? *env_.defaults : UserDefaults::standard();
}

void KlvPopupNotesService::getNotesFromServer() {
    // Both the identity and the request go out whatever the flag says; the flag holds back only
    // the display.
    env_.setIdentity("ab_popup_notes", env_.abPopupNotes() ? "1" : "0");
    auto query = std::make_shared<const KlvPopupQuery>(Locale::current().identifier());
    executor_->execute(query)
        .then(MainQueue::shared(),
              [weak = weak_from_this()](const KqsObjectRef& object) {
                  auto self = weak.lock();
                  auto notes = std::dynamic_pointer_cast<const KlvPopupNotesJson>(object);
                  if (self && notes) self->p_storeNotes(notes->notes());
              })
        .catchError(MainQueue::shared(), [](const Error& error) {
            KlvLog::network()->error({{"error", error.description}}, "%@", {error.description});
        });
}

// Merges into what is already held: a note replaces the earlier one for its event, and events
// absent from the new reply keep theirs. Of two notes for the same event in one reply, the later
// wins.
void KlvPopupNotesService::p_storeNotes(const std::vector<KlvPopupNote>& notes) {
    std::lock_guard lock(mutex_);
    for (const auto& note : notes) notesByTargetEvent_[note.targetEvent] = note;
}

void KlvPopupNotesService::eventLoggerDidLoggedEvent(KLVEventLoggerNew& /*logger*/, const std::string& eventName) {
    if (eventName.empty()) return;
    if (!env_.abPopupNotes()) return;
    KlvPopupNote note;
    {
        std::lock_guard lock(mutex_);
        if (popupWasDisplayed_) return;
        auto it = notesByTargetEvent_.find(eventName);
        if (it == notesByTargetEvent_.end()) return;
        // This return and the next come before the flag is set, so a note already opened, or one
        // without a web URL, leaves the chance to another event's note.
        if (defaults().boolValue(displayedKey(eventName)).value_or(false)) return;
        if (!KLVPushOpenWebContext::isWebURL(it->second.url)) return;
        // Copied under the lock, since p_storeNotes may overwrite the map's entry before the delay
        // ends.
        note = it->second;
        // Marked when the display is scheduled, so that a second event within the delay opens
        // no second note.
        popupWasDisplayed_ = true;
    }
    auto openWeb = env_.openWeb;
    UserDefaults* defaults = &this->defaults();
    dispatchAfter(kDisplayDelay, MainQueue::shared(), [openWeb, note, eventName, defaults] {
        // The key is stored only after opening, so if the app ends during the delay, the note can
        // still open in a later session.
        openWeb(note.url, note.title);
        (void)defaults->setBool(displayedKey(eventName), true);
    });
}

bool KlvPopupNotesService::popupWasDisplayed() const {
    std::lock_guard lock(mutex_);
    return popupWasDisplayed_;
}

// Returns a copy, whatever the A/B flag says and whether or not the note was displayed.
std::optional<KlvPopupNote> KlvPopupNotesService::noteForEvent(const std::string& eventName) const {
    std::lock_guard lock(mutex_);
    auto it = notesByTargetEvent_.find(eventName);
    if (it == notesByTargetEvent_.end()) return std::nullopt;
    return it->second;
}

}  // namespace kelvra
