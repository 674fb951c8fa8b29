/*
 * Checks the notes that open a web page after a logged event: their decoding, their query, the
 * service that chooses and opens one, and the relay that holds early events. A service test builds
 * the service over canned replies and a cache in memory, loads, logs an event and moves a virtual
 * clock over the delay, then reads what was opened from a list. Loading has to finish before the
 * event is logged, since an event that finds no notes is dropped. A second service in the same
 * test stands for a later launch: it shares the cache, and the marks of shown events stay in the
 * user defaults.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/klv_push_open_web_context.h"
#include "app/data/klv_persistent_cache.h"
#include "app/onboarding/klv_popup_notes.h"
#include "app/onboarding/stories/klv_onboarding_start_up.h"
#include "canned_web_service.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using nlohmann::json;

// A persistent cache in memory that keeps the time to live of each save.
class MemoryPersistentCache final : public KLVPersistentCacheInterface {
public:
    std::optional<store::Blob> dataForKey(const std::string& key) override {
        // Loads and saves can come from background queues, hence the lock around both maps.
        std::lock_guard lock(mutex);
        auto it = entries.find(key);
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    void saveData(const store::Blob& data, const std::string& key, std::uint64_t ttl) override {
        std::lock_guard lock(mutex);
        entries[key] = data;
        ttls[key] = ttl;
    }
    std::mutex mutex;
    std::map<std::string, store::Blob> entries;
    std::map<std::string, std::uint64_t> ttls;
};

// The title is made from the id, so an opened page names its note: id "second" gives "Tsecond".
json note(const std::string& id, const std::string& event, const std::string& url) {
    return {{"id", id}, {"target_event", event}, {"url", url}, {"title", "T" + id}, {"forced_browser", false}};
}

class PopupNotesTest : public ::testing::Test {
protected:
    // The marks of shown events outlive a test, and one left behind would keep the next test's
    // note from opening. A test that uses a new event name has to add it here.
    void SetUp() override {
        for (const char* event : {"spot_open", "search", "bad_url"}) {
            (void)UserDefaults::standard().remove(KlvPopupNotesService::displayedKey(event));
        }
    }

    // Each call replaces web, so request counts belong to the service made last. The callbacks
    // hold the fixture by pointer, so a service must not call them after the test has ended.
    std::shared_ptr<KlvPopupNotesService> makeService(std::vector<std::optional<std::string>> replies) {
        web = std::make_shared<CannedWebService>(std::move(replies));
        KlvPopupNotesService::Environment env;
        // Read at the time of the call, so a test can still change the flag after the service is
        // made.
        env.abPopupNotes = [this] { return flag; };
        env.setIdentity = [this](const std::string& name, const std::string& value) {
            identities.push_back(name + "=" + value);
        };
        env.openWeb = [this](const std::string& url, const std::string& title) { opened.push_back(url + " " + title); };
        return std::make_shared<KlvPopupNotesService>(web, cache, std::move(env));
    }
    // Loads and waits until the reply is in.
    void load(KlvPopupNotesService& service, std::size_t requestsAfter) {
        service.getNotesFromServer();
        // A request is counted when it is made, before its reply has been handled, so reaching the
        // count is not yet enough and the rounds below have to follow.
        ASSERT_TRUE(RunLoop::runUntil([&] { return web->requests() >= requestsAfter; }, 30));
        for (int i = 0; i < 20; ++i) {  // the reply travels through background queues to the main queue
            // The condition is never true, so each round waits its full time and gives the
            // background queues a chance to run.
            RunLoop::runUntil([] { return false; }, 0.01);
            pump();
        }
    }
    // Calls the service as the logger's delegate directly, so the event has been taken in when
    // this returns.
    void log(KlvPopupNotesService& service, const std::string& event) {
        service.eventLoggerDidLoggedEvent(*logger, event);
    }
    // Moving the clock only makes timers due; the pump then runs them.
    void elapse(double seconds) {
        clock.advance(seconds);
        pump();
    }

    // Declared first, so it is in place before the other members are built and goes after them.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<KLVEventLoggerNew> logger = std::make_shared<KLVEventLoggerNew>();
    std::shared_ptr<MemoryPersistentCache> cache = std::make_shared<MemoryPersistentCache>();
    std::shared_ptr<CannedWebService> web;
    bool flag = true;
    std::vector<std::string> identities;
    std::vector<std::string> opened;
};

// A malformed object in the list costs only itself, while an entry that is no object at all costs
// the whole list: the number 1 beside the valid n1 leaves no notes.
TEST(KlvPopupNotesJson, SkipsMalformedNotesAndKeepsOrder) {
    struct Case {
        const char* name;
        json response;
        std::vector<std::string> ids;
    };
    auto noForce = note("n3", "e", "https://x.example");
    noForce.erase("forced_browser");
    auto numericId = note("n4", "e", "https://x.example");
    numericId["id"] = 4;
    const Case cases[] = {
        {"valid and malformed",
         {{"result", json::array({note("n1", "a", "https://x.example"), noForce, numericId, note("n2", "b", "u")})}},
         {"n1", "n2"}},
        {"result not an array", {{"result", note("n1", "a", "https://x.example")}}, {}},
        {"result holding a non-object", {{"result", json::array({note("n1", "a", "https://x.example"), 1})}}, {}},
        {"no result", json::object(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KlvPopupNotesJson notes(c.response);
        std::vector<std::string> ids;
        for (const auto& n : notes.notes()) ids.push_back(n.noteId);
        EXPECT_EQ(ids, c.ids);
        // Encoding keeps the response as it came, with the malformed notes still in it, so
        // decoding again gives equal JSON and not just the notes that passed.
        auto again = KlvPopupNotesJson::initWithData(notes.encode());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->json(), c.response);
    }
    // The first is valid JSON but its top level is no object; the second is no JSON. Both give no
    // value.
    EXPECT_FALSE(KlvPopupNotesJson::initWithData(net::dataFromString("[1]")));
    EXPECT_FALSE(KlvPopupNotesJson::initWithData(net::dataFromString("garbage")));
}

// Only the language part of the locale is sent, so de_DE becomes de; an empty locale falls back to
// en.
TEST(KlvPopupQuery, SendsTheLanguageCode) {
    struct Case {
        const char* locale;
        const char* sent;
    };
    for (const auto& c : {Case{"de_DE", "locale=de"}, Case{"", "locale=en"}}) {
        auto request = KlvPopupQuery(c.locale).request()->urlRequest();
        ASSERT_TRUE(request);
        EXPECT_NE(request->url.find("method=getPopupNotes"), std::string::npos) << request->url;
        EXPECT_NE(request->url.find(c.sent), std::string::npos) << request->url;
    }
    EXPECT_EQ(KqsQueryPriorityNumber(KlvPopupQuery("en").priority()), 0.2);
}

// Two notes share the event spot_open, and the later one in the list wins: "second" opens, "first"
// never does.
TEST_F(PopupNotesTest, AnEventBeforeTheNotesShowsNothingThenTheLaterNoteOpensOnceASecondLater) {
    auto service = makeService({envelope(json::array(
        {note("first", "spot_open", "https://a.example"), note("second", "spot_open", "https://b.example"),
         note("other", "search", "https://c.example")}))});
    log(*service, "spot_open");  // before the notes arrived
    load(*service, 1);
    elapse(2);
    EXPECT_TRUE(opened.empty()) << "the early event is not replayed";
    EXPECT_EQ(identities, std::vector<std::string>{"ab_popup_notes=1"});
    // One day in seconds, 24 * 60 * 60.
    EXPECT_EQ(cache->ttls[KlvPopupQuery::kCacheKey], 86400u);

    // The unnamed event must not use up the one note of the run, or the spot_open note after it
    // would not open.
    log(*service, "");  // an event without a name
    log(*service, "spot_open");
    log(*service, "search");  // within the delay: one note a run
    // The delay is tested from both sides: nothing at 0.9 s, the page at 1.0 s.
    elapse(0.9);
    EXPECT_TRUE(opened.empty());
    elapse(0.1);
    EXPECT_EQ(opened, std::vector<std::string>{"https://b.example Tsecond"});
    EXPECT_EQ(UserDefaults::standard().boolValue("spot_openPopupNoteDisplayed"), true);
    // The search note has never been shown on this device, but this run has already had its note.
    log(*service, "search");
    elapse(2);
    EXPECT_EQ(opened.size(), 1u);

    auto nextRun = makeService({envelope(json::array({note("new", "spot_open", "https://d.example")}))});
    // With the saved notes still there, the new service would be answered from the cache and load
    // would wait for a request that does not come.
    cache->entries.clear();
    load(*nextRun, 1);
    // The note is new, yet nothing opens: the mark belongs to the event name and not to the note's
    // id.
    log(*nextRun, "spot_open");
    elapse(2);
    EXPECT_EQ(opened.size(), 1u) << "once per event name on the device";
}

// The flag stops only the showing. The notes are still fetched and can be looked up, and the
// identity is reported with the value 0.
TEST_F(PopupNotesTest, WithTheFlagOffNotesLoadButNothingShows) {
    flag = false;
    auto service = makeService({envelope(json::array({note("n", "search", "https://a.example")}))});
    load(*service, 1);
    EXPECT_EQ(identities, std::vector<std::string>{"ab_popup_notes=0"});
    EXPECT_TRUE(service->noteForEvent("search"));
    log(*service, "search");
    elapse(2);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(service->popupWasDisplayed());
}

TEST_F(PopupNotesTest, ASecondLaunchWithinADayAsksNothingAndAPageThatIsNoWebAddressNeverOpens) {
    auto first = makeService({envelope(json::array({note("n", "bad_url", "javascript:alert(1)")}))});
    load(*first, 1);
    auto second = makeService({envelope(json::array())});
    // Called directly because load waits for a request, and here none may be made.
    second->getNotesFromServer();
    for (int i = 0; i < 20; ++i) {
        RunLoop::runUntil([] { return false; }, 0.01);
        pump();
    }
    EXPECT_EQ(web->requests(), 0u) << "answered from the cache";
    // The note comes from the first launch's saved reply; the second service's own canned reply is
    // an empty list.
    ASSERT_TRUE(second->noteForEvent("bad_url"));
    log(*second, "bad_url");
    elapse(2);
    // A page refused for its address leaves no trace: the run does not count as having shown a
    // note, and the event gets no mark.
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(second->popupWasDisplayed());
    EXPECT_FALSE(UserDefaults::standard().boolValue("bad_urlPopupNoteDisplayed").value_or(false));
}

TEST(KlvPopupNotesEnvironment, OpensThePageThroughTheRootContainersEvent) {
    std::shared_ptr<KLVPushOpenWebContext> posted;
    int observer = 0;
    // The address of the local serves as the observer's key. The block writes to a local variable,
    // so the observer is removed before the test goes on.
    NotificationCenter::defaultCenter().addObserver(&observer, kEventShouldOpenWeb, [&](const Notification& n) {
        posted = n.objectAs<KLVPushOpenWebContext>();
    });
    KlvPopupNotesService::Environment::withSharedServices().openWeb("https://a.example/note", "Note");
    NotificationCenter::defaultCenter().removeObserver(&observer);
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->url, "https://a.example/note");
    EXPECT_EQ(posted->title, "Note");
}

// The missing reply is a transport failure. Nothing is saved for it, so a failure does not take
// the place of notes in the cache.
TEST_F(PopupNotesTest, AFailedLoadKeepsTheMapEmpty) {
    auto service = makeService({std::nullopt});
    load(*service, 1);
    EXPECT_FALSE(service->noteForEvent("search"));
    EXPECT_TRUE(cache->entries.empty());
}

// The launch attaches the popup notes service after its first frame: the events logged before it
// reach it then, in their order, and later ones pass straight on.
TEST(KLVPopupNotesRelay, KeepsEventsUntilAttachedThenPassesThemOn) {
    struct Recorder final : KLVEventLoggerNewDelegate {
        void eventLoggerDidLoggedEvent(KLVEventLoggerNew&, const std::string& eventName) override { names.push_back(eventName); }
        std::vector<std::string> names;
    };
    KLVEventLoggerNew logger;
    KLVPopupNotesRelay relay;
    relay.eventLoggerDidLoggedEvent(logger, "launch");
    relay.eventLoggerDidLoggedEvent(logger, "open_spot");
    auto recorder = std::make_shared<Recorder>();
    // Attaching hands over the kept events before it returns, so the names can be compared at
    // once.
    relay.attach(recorder, logger);
    EXPECT_EQ(recorder->names, (std::vector<std::string>{"launch", "open_spot"}));
    relay.eventLoggerDidLoggedEvent(logger, "open_map");
    auto second = std::make_shared<Recorder>();
    // A second attach changes nothing: the next event goes to the first recorder, and the second
    // gets neither old nor new ones.
    relay.attach(second, logger);  // the first stays
    relay.eventLoggerDidLoggedEvent(logger, "launch");
    EXPECT_EQ(recorder->names, (std::vector<std::string>{"launch", "open_spot", "open_map", "launch"}));
    EXPECT_TRUE(second->names.empty());

    // A relay nothing is attached to keeps a bounded list.
    KLVPopupNotesRelay unattached;
    // Ten events more than the relay keeps. The list still begins with e0, so a full relay holds
    // on to the oldest events and drops the ones that come after.
    for (std::size_t i = 0; i < KLVPopupNotesRelay::kMostKept + 10; ++i) {
        unattached.eventLoggerDidLoggedEvent(logger, "e" + std::to_string(i));
    }
    auto late = std::make_shared<Recorder>();
    unattached.attach(late, logger);
    ASSERT_EQ(late->names.size(), KLVPopupNotesRelay::kMostKept);
    EXPECT_EQ(late->names.front(), "e0");
}

}  // namespace
}  // namespace kelvra
