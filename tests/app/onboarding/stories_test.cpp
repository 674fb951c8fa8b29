/*
 * Checks how stories are read from JSON, requested, loaded through a service that keeps its reply,
 * and remembered as hidden. The parsing tests hand JSON straight to the story and query types,
 * while the service tests play canned web replies through load(), which pumps the run loop until a
 * callback has run. The hidden marks live in the standard UserDefaults, under a key built from the
 * story id.
 */
#include <mutex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/data/kws_web_service.h"
#include "app/onboarding/klv_story.h"
#include "platform/foundation/thread_check.h"
#include "platform/foundation/user_defaults.h"
#include "canned_web_service.h"
#include "pump.h"

namespace kelvra {
namespace {

using nlohmann::json;

// Compares channel by channel with a tolerance, since the channels are fractions such as 128 /
// 255.0. EXPECT rather than ASSERT lets one run report each channel that differs, with `what`
// naming the case.
void expectColor(const Color& actual, const Color& expected, const char* what) {
    EXPECT_NEAR(actual.red, expected.red, 1e-9) << what;
    EXPECT_NEAR(actual.green, expected.green, 1e-9) << what;
    EXPECT_NEAR(actual.blue, expected.blue, 1e-9) << what;
    EXPECT_NEAR(actual.alpha, expected.alpha, 1e-9) << what;
}

TEST(KlvStoryJson, ReadsFieldsWithTheirFallbacks) {
    KlvStoryJson full({{"id", "s1"},
                       {"title", "Kite week"},
                       {"subtitle", "Join us"},
                       {"url", "https://kelvra.example/story"},
                       {"bg_image", "http://img.example/bg.png"},
                       {"style",
                        {{"bg_color", "#ff8000"},
                         {"title_color", "x000010"},
                         {"subtitle_color", ""},
                         {"close_color", 7}}}});
    EXPECT_EQ(full.id, "s1");
    EXPECT_EQ(full.title, "Kite week");
    EXPECT_EQ(full.subtitle, "Join us");
    EXPECT_EQ(full.url, "https://kelvra.example/story");
    EXPECT_EQ(full.bgImageUrl, "http://img.example/bg.png");
    // Each pair of hex digits is divided by 255: ff gives 1, 80 gives 128 / 255 and 00 gives 0.
    // Six digits carry no alpha, which is then 1.
    expectColor(full.style.bgColor, Color(1, 128 / 255.0, 0, 1), "#ff8000");
    expectColor(full.style.titleColor, Color(0, 0, 16 / 255.0, 1), "any first character is skipped");
    expectColor(full.style.subtitleColor, Color::darkGrayColor(), "empty text keeps the default");
    expectColor(full.style.closeColor, Color::darkGrayColor(), "a number keeps the default");

    // Wrong types fall back instead of failing: the number 5 is not turned into the text "5", and
    // a style that is a string leaves all four colours at their defaults.
    KlvStoryJson bare({{"id", 5}, {"url", "javascript:alert(1)"}, {"bg_image", "file:///etc/passwd"}, {"style", "red"}});
    EXPECT_EQ(bare.id, "");
    EXPECT_EQ(bare.title, "");
    EXPECT_FALSE(bare.url) << "only web pages open";
    EXPECT_FALSE(bare.bgImageUrl);
    expectColor(bare.style.bgColor, Color::whiteColor(), "default background");
    expectColor(bare.style.titleColor, Color::blackColor(), "default title");
    expectColor(bare.style.subtitleColor, Color::darkGrayColor(), "default subtitle");
    expectColor(bare.style.closeColor, Color::darkGrayColor(), "default close");
}

TEST(KlvStoriesQuery, ParsesTheStoriesArrayOrGivesAnEmptyList) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> ids;  // empty with `fails` false: an empty list
        bool fails = false;
    };
    // A bad element and an incomplete one are treated differently: the 3 discards the whole list,
    // the valid "x" included, while an empty object stays as a story with an empty id. Only an
    // error envelope or text that is not JSON counts as a failure.
    const Case cases[] = {
        {"stories in order", envelope({{"stories", json::array({{{"id", "b"}}, {{"id", "a"}}, json::object()})}}),
         {"b", "a", ""}},
        {"no stories key", envelope(json::object()), {}},
        {"stories not an array", envelope({{"stories", {{"id", "x"}}}}), {}},
        {"stories holding a non-object", envelope({{"stories", json::array({{{"id", "x"}}, 3})}}), {}},
        {"response is an array", envelope(json::array({{{"id", "x"}}})), {}},
        {"error envelope", json{{"status", "error"}, {"description", "nope"}}.dump(), {}, true},
        {"not JSON", "<html>", {}, true},
    };
    KlvStoriesQuery query("de_DE");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = query.parseResponse(net::dataFromString(c.body));
        // Must stop the test on a mismatch, because the lines below dereference `parsed`.
        ASSERT_EQ(!parsed, c.fails);
        if (c.fails) continue;
        auto response = std::dynamic_pointer_cast<const KlvStoriesQuery::Response>(*parsed);
        ASSERT_TRUE(response);
        std::vector<std::string> ids;
        for (const auto& story : response->stories) ids.push_back(story->id);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(KlvStoriesQuery, AsksForTheLocaleAtLowPriority) {
    KlvStoriesQuery query("pt_BR");
    auto request = query.request()->urlRequest();
    ASSERT_TRUE(request);
    // Looks for single parameters, so their order and other parameters in the URL don't matter.
    EXPECT_NE(request->url.find("method=getStories"), std::string::npos) << request->url;
    EXPECT_NE(request->url.find("locale=pt_BR"), std::string::npos) << request->url;
    // The service test below expects the same 0.2 on the request that reaches the web service.
    EXPECT_EQ(KqsQueryPriorityNumber(query.priority()), 0.2);
}

// Loads through the service and returns the ids delivered, or the error's description.
struct LoadOutcome {
    // Set by both callbacks. Empty ids without an error are a valid reply, so they can't serve as
    // the sign that the load has ended.
    bool done = false;
    std::vector<std::string> ids;
    std::optional<std::string> error;
};

// The callbacks write to the local outcome by reference, so the loop is pumped here until one of
// them has run.
LoadOutcome load(KlvStoriesService& service) {
    LoadOutcome outcome;
    service.loadStoriesWithCompletionBlock(
        [&](const std::vector<KlvStoryRef>& stories) {
            EXPECT_TRUE(isMainThread());
            for (const auto& story : stories) outcome.ids.push_back(story->id);
            outcome.done = true;
        },
        [&](const Error& error) {
            outcome.error = error.description;
            outcome.done = true;
        });
    EXPECT_TRUE(RunLoop::runUntil([&] { return outcome.done; }, 30));
    return outcome;
}

TEST(KlvStoriesService, KeepsTheFirstSuccessfulReplyForTheProcess) {
    // An empty list is kept as well: the second load sends nothing.
    auto web = std::make_shared<CannedWebService>(
        std::vector<std::optional<std::string>>{envelope(json::object()), envelope({{"stories", json::array({{{"id", "x"}}})}})});
    KlvStoriesService service(web);
    EXPECT_TRUE(load(service).ids.empty());
    // The second canned reply holds story "x", so an empty list here shows that the first reply
    // was used again.
    EXPECT_TRUE(load(service).ids.empty());
    EXPECT_EQ(web->requests(), 1u);
    EXPECT_DOUBLE_EQ(web->priority(0), 0.2);
}

TEST(KlvStoriesService, AFailedLoadIsNotKeptAndTheNextAsksAgain) {
    // The nullopt entry plays a request that fails; the reply after it answers the retry.
    auto web = std::make_shared<CannedWebService>(
        std::vector<std::optional<std::string>>{std::nullopt, envelope({{"stories", json::array({{{"id", "x"}}})}})});
    KlvStoriesService service(web);
    auto failed = load(service);
    EXPECT_TRUE(failed.error);
    auto second = load(service);
    EXPECT_FALSE(second.error);
    EXPECT_EQ(second.ids, std::vector<std::string>{"x"});
    EXPECT_EQ(load(service).ids, std::vector<std::string>{"x"});
    // Three loads make two requests: the failed one, the one that brings "x", and none for the
    // third.
    EXPECT_EQ(web->requests(), 2u);
}

TEST(KlvHiddenStories, AnEmptyIdIsNeverRecorded) {
    auto& defaults = UserDefaults::standard();
    // Holds only while nothing has recorded this id before.
    EXPECT_FALSE(KlvIsStoryHidden("hidden-1"));
    KlvMarkStoryHidden("hidden-1");
    EXPECT_TRUE(KlvIsStoryHidden("hidden-1"));
    EXPECT_EQ(defaults.boolValue("hideStoryID_hidden-1"), true);
    KlvMarkStoryHidden("");
    EXPECT_FALSE(KlvIsStoryHidden(""));
    // Checks that no value is stored at all, not that a stored value is false: boolValue returns
    // an optional.
    EXPECT_FALSE(defaults.boolValue("hideStoryID_"));
}

}  // namespace
}  // namespace kelvra
