#pragma once
// Popup notes: web pages the backend attaches to analytics event names. The first time an event
// with a note is logged, the note's page opens one second later through "EventShouldOpenWeb".
//
//   KlvPopupNotesJson     the reply's response dictionary; its notes (objects of "result" with
//                         all five keys of the right type, in order) are read on first use. Kept
//                         as JSON bytes in the persistent cache.
//   KlvPopupQuery         GET method=getPopupNotes&locale=<language code, "en" when none> at the
//                         lowest priority with the common decoration; cached under "KlvPopupNote"
//                         for 86400 s, so the backend is asked at most once a day.
//   KlvPopupNotesService  the logger's delegate. `getNotesFromServer` records "ab_popup_notes"
//                         and loads the notes whatever the flag; the event hook opens at most one
//                         note a run, never one whose event's "<event>PopupNoteDisplayed" is set,
//                         only while the flag is on, and only for web (http or https) pages.
//
// Threads: the notes are written on the main queue and read by the hook on the logging thread;
// both go through one lock. The display runs on the main queue.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/analytics/klv_event_logger_new.h"
#include "app/data/kqs_query.h"

namespace kelvra {

class KwsWebService;
class KLVPersistentCacheInterface;
class UserDefaults;

struct KlvPopupNote {
    std::string noteId;
    std::string targetEvent;
    std::string url;
    std::string title;
    bool forceBrowser = false;
};

class KlvPopupNotes {
public:
    virtual ~KlvPopupNotes() = default;
    virtual const std::vector<KlvPopupNote>& notes() const = 0;
};

class KlvPopupNotesJson final : public KqsObject, public KqsDataEncodable, public KlvPopupNotes {
public:
    explicit KlvPopupNotesJson(nlohmann::json json);
    ~KlvPopupNotesJson() override;
    // None when the bytes are not a JSON object.
    static std::shared_ptr<const KlvPopupNotesJson> initWithData(const net::Data& data);

    const nlohmann::json& json() const { return *json_; }
    const std::vector<KlvPopupNote>& notes() const override;
    net::Data encode() const override;

private:
    const std::unique_ptr<const nlohmann::json> json_;
    mutable std::once_flag parsed_;
    mutable std::vector<KlvPopupNote> lazyNotes_;
};

class KlvPopupQuery final : public KqsDataCodableCacheableQuery<KlvPopupNotesJson>, public KqsWebQuery {
public:
    static constexpr const char* kCacheKey = "KlvPopupNote";
    static constexpr double kCacheTTL = 86400;

    // `localeIdentifier` of the device; the query sends its language code.
    explicit KlvPopupQuery(std::string localeIdentifier) : locale(std::move(localeIdentifier)) {}
    const std::string locale;

    KwsRequestRef request() const override;
    KqsQueryPriority priority() const override { return KqsQueryPriority::low; }
    Result<KqsObjectRef> parseResponse(const net::Data& data) const override;
    std::string cacheKey() const override { return kCacheKey; }
    double cacheTTL() const override { return kCacheTTL; }
    std::string description() const override { return "KlvPopupQuery(" + locale + ")"; }
};

class KlvPopupNotesServiceI {
public:
    virtual ~KlvPopupNotesServiceI() = default;
    virtual void getNotesFromServer() = 0;
};

class KlvPopupNotesService final : public KlvPopupNotesServiceI,
                                   public KLVEventLoggerNewDelegate,
                                   public std::enable_shared_from_this<KlvPopupNotesService> {
public:
    // What the service reads and tells; defaults over the shared services.
    struct Environment {
        std::function<bool()> abPopupNotes;
        // On both event loggers.
        std::function<void(const std::string& name, const std::string& value)> setIdentity;
        // Posts "EventShouldOpenWeb" with the page.
        std::function<void(const std::string& url, const std::string& title)> openWeb;
        UserDefaults* defaults = nullptr;  // nullptr: the standard user defaults

        static Environment withSharedServices();
    };

    static constexpr double kDisplayDelay = 1.0;

    static std::shared_ptr<KlvPopupNotesService> shared();
    // `webService` none: the shared one; `cache` none: a new persistent cache.
    explicit KlvPopupNotesService(std::shared_ptr<KwsWebService> webService = nullptr,
                                  std::shared_ptr<KLVPersistentCacheInterface> cache = nullptr,
                                  Environment environment = Environment::withSharedServices());

    const std::shared_ptr<KqsQueryExecutorI>& executor() const { return executor_; }

    // Made with make_shared: the notes arrive to the service while it lives.
    void getNotesFromServer() override;
    void eventLoggerDidLoggedEvent(KLVEventLoggerNew& logger, const std::string& eventName) override;

    bool popupWasDisplayed() const;
    std::optional<KlvPopupNote> noteForEvent(const std::string& eventName) const;
    static std::string displayedKey(const std::string& eventName) { return eventName + "PopupNoteDisplayed"; }

private:
    UserDefaults& defaults() const;
    void p_storeNotes(const std::vector<KlvPopupNote>& notes);

    const std::shared_ptr<KqsQueryExecutorI> executor_;
    const Environment env_;
    mutable std::mutex mutex_;
    std::map<std::string, KlvPopupNote> notesByTargetEvent_;
    bool popupWasDisplayed_ = false;
};

}  // namespace kelvra
