// The brand information widget: when it loads, what row it builds in which language, what a tap
// opens and logs, and which addresses the router refuses.
#include "app/widgets/brand_info/klv_brand_info_widget.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/form/cells/text/klv_formatted_label_cell.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/foundation/locale.h"
#include "platform/ui/navigation_controller.h"
#include "pump.h"

namespace kelvra {
namespace {

// Answers at once from `attributes`, or keeps the answer for later when `holdAnswers`.
class FakeSpotInfoService : public KLVSpotInfoServiceInterface {
public:
    void loadSpotInfoForSpotID(const std::string& spotID, KLVSpotInfoSuccessBlock success,
                               KLVSpotInfoErrorBlock failure) override {
        // Recorded before the failure and hold branches, so `requested` counts loads that fail or
        // stay unanswered as well.
        requested.push_back(spotID);
        if (fail) return failure(Error::make("test", 1, "offline"));
        if (holdAnswers) {
            // The lambda reads `attributes` when `held` runs, not when the load was asked for, so
            // a test that swaps the pointer in between gets the new answer. It holds a plain
            // `this`, so it must not outlive the service.
            held = [success, this] { success(attributes); };
            return;
        }
        success(attributes);
    }
    // Neither block is called here, so a widget that loaded by coordinate would get no row and
    // leave `requested` empty.
    void loadSpotInfoForCoordinate(KLVCoordinate2D, KLVSpotInfoSuccessBlock, KLVSpotInfoErrorBlock) override {}

    KLVSpotAttributesStoragePtr attributes;
    bool fail = false;
    bool holdAnswers = false;
    std::function<void()> held;
    std::vector<std::string> requested;
};

class RecordingRouter : public KLVBrandInfoWidgetRouterInput {
public:
    void showWeb(const std::string& url) override { shown.push_back(url); }
    std::vector<std::string> shown;
};

class CountingHost : public KLVFormWidgetOutput {
public:
    void widgetDidReloadViewModels(KLVFormWidgetInput&) override { ++reloads; }
    int reloads = 0;
};

// `std::nullopt` leaves the address attribute out altogether, which is a different input from an
// attribute holding an empty string.
KLVSpotAttributesStoragePtr brandAttributes(std::optional<std::string> url = "https://shop.example/") {
    std::vector<KLVEntityAttribute> fields{
        KLVEntityAttribute("brand-spot-line_text", std::string("General text")),
        KLVEntityAttribute("brand-spot-line_text_en", std::string("English text"))};
    if (url) fields.emplace_back("brand-spot-url", *url);
    return std::make_shared<const KLVSpotAttributesStorage>(std::move(fields));
}

// `tags` is a bit mask. In the cases below, 4 is the bit that makes a brand spot: 4 | 8 loads and
// 2 | 8 does not.
KLVSpotViewModel spotWith(const std::string& id, std::int32_t tags) {
    KLVSpotViewModel spot;
    spot.ID = id;
    spot.tags = tags;
    return spot;
}

class BrandInfoWidgetTest : public ::testing::Test {
protected:
    // Makes a new widget but keeps the service, router, host and events, so a test that calls it
    // again must clear their records itself. The fake answers inside `start()`, so locale and
    // attributes have to be in place before that.
    void SetUp() override {
        Locale::installCurrent(Locale("en_GB"));
        service->attributes = brandAttributes();
        widget = KLVBrandInfoWidgetAssembly().brandInfoWidgetWidgetWithParentViewController(nullptr, service);
        // Replaces the router that the assembly set up, so a tap adds to `shown` and needs no
        // parent screen.
        widget->router = router;
        // Flattens an event into its name, a space and compact JSON, such as `brand_info_on_spot
        // {"spotID":"3"}`, so that one string comparison covers both.
        widget->logEvent = [this](const std::string& name, const nlohmann::json& parameters) {
            events.push_back(name + " " + parameters.dump());
        };
        widget->setWidgetOutput(host);
    }
    // The installed locale is shared by the whole process and would otherwise carry over into
    // later tests.
    void TearDown() override { Locale::installCurrent(std::nullopt); }

    // The title of the one row, or none without rows.
    std::optional<std::string> rowText() const {
        const auto rows = widget->viewModels();
        if (!rows || rows->empty()) return std::nullopt;
        // An ASSERT macro can't stand here, because it returns nothing from a function that has a
        // result. That is why the empty case returns by hand above.
        EXPECT_EQ(rows->size(), 1u);
        auto row = std::dynamic_pointer_cast<KLVFormattedLabelViewModel>(rows->front());
        // The "?" tells a row of the wrong type, or one without a title, from no row at all: it
        // has a value but equals none of the expected texts.
        if (!row || !row->title) return std::string("?");
        EXPECT_TRUE(row->usedMarkdown);
        return row->title->string();
    }
    // Calls the select handlers directly, without a cell or a touch. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    void tapRow() {
        const auto rows = widget->viewModels();
        ASSERT_TRUE(rows && !rows->empty());
        for (const auto& action : *rows->front()->actions()) {
            if (action->actionType() == KLVFormActionEnum::select())
                action->handler()->invokeWithOptions(std::make_shared<KLVFormActionOptions>(rows->front(), nullptr, std::any()));
        }
    }

    std::shared_ptr<FakeSpotInfoService> service = std::make_shared<FakeSpotInfoService>();
    std::shared_ptr<RecordingRouter> router = std::make_shared<RecordingRouter>();
    std::shared_ptr<CountingHost> host = std::make_shared<CountingHost>();
    std::shared_ptr<KLVBrandInfoWidgetPresenter> widget;
    std::vector<std::string> events;
};

TEST_F(BrandInfoWidgetTest, OnlyABrandSpotWithAnIdentifierLoadsAndShowsTheRow) {
    struct Case {
        const char* name;
        std::optional<KLVSpotViewModel> spot;
        bool loads;
    };
    const Case cases[] = {
        {"brand tag", spotWith("3", 4 | 8), true},
        {"other tags", spotWith("3", 2 | 8), false},
        {"brand without identifier", spotWith("", 4), false},
        {"no spot", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already run `SetUp` once. Running it again gives each case a widget that
        // has no row left from the case before.
        SetUp();
        widget->configureWithSpot(c.spot);
        widget->start();
        EXPECT_EQ(service->requested.size(), c.loads ? 1u : 0u);
        EXPECT_EQ(rowText().has_value(), c.loads);
        EXPECT_EQ(host->reloads, c.loads ? 1 : 0);
        // These records outlive the new widget. Without the reset, the second case would still see
        // the load and reload of the first.
        service->requested.clear();
        host->reloads = 0;
    }
}

TEST_F(BrandInfoWidgetTest, TextFollowsTheDeviceLanguageElseTheGeneralOne) {
    widget->configureWithSpot(spotWith("3", 4));
    widget->start();
    EXPECT_EQ(rowText(), "English text");

    // The widget is not configured again, so the new text must come from `start()` reading the
    // locale afresh. There is no German attribute, so the general text is taken.
    Locale::installCurrent(Locale("de_DE"));
    widget->start();
    EXPECT_EQ(rowText(), "General text");
    EXPECT_EQ(service->requested.size(), 2u) << "every start loads again";
    EXPECT_EQ(host->reloads, 2) << "a rebuilt row is a new row";
}

TEST_F(BrandInfoWidgetTest, AttributesWithoutTextAndFailedLoadsShowNothing) {
    // With an address but no text there is no row, and the host is not told of a reload either.
    service->attributes = std::make_shared<const KLVSpotAttributesStorage>(
        std::vector<KLVEntityAttribute>{KLVEntityAttribute("brand-spot-url", std::string("https://shop.example/"))});
    widget->configureWithSpot(spotWith("3", 4));
    widget->start();
    EXPECT_FALSE(rowText());
    EXPECT_EQ(host->reloads, 0);

    // No row exists at this point, so this checks that a failed load adds none, not that it
    // removes one.
    service->fail = true;
    widget->start();
    EXPECT_FALSE(rowText());
}

TEST_F(BrandInfoWidgetTest, TapOpensThePageAndLogsOnceWithTheSpot) {
    widget->configureWithSpot(spotWith("3", 4));
    widget->start();
    tapRow();
    EXPECT_EQ(router->shown, std::vector<std::string>{"https://shop.example/"});
    EXPECT_EQ(events, std::vector<std::string>{R"(brand_info_on_spot {"spotID":"3"})"});
}

TEST_F(BrandInfoWidgetTest, TapWithoutAddressDoesNothing) {
    // Has to come before `start()`, during which the fake hands out its attributes.
    service->attributes = brandAttributes(std::nullopt);
    widget->configureWithSpot(spotWith("3", 4));
    widget->start();
    tapRow();
    EXPECT_TRUE(router->shown.empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(BrandInfoWidgetTest, AnswerAfterStopStillBuildsTheRowAndTellsTheHost) {
    service->holdAnswers = true;
    widget->configureWithSpot(spotWith("3", 4));
    widget->start();
    widget->stop();
    // Calling an empty `std::function` throws, so the test stops here if the widget never asked
    // for a load.
    ASSERT_TRUE(service->held);
    service->held();
    EXPECT_EQ(rowText(), "English text");
    EXPECT_EQ(host->reloads, 1);
}

TEST(BrandInfoWidgetRouterTest, PushesOnlyWebAddresses) {
    struct Case {
        const char* url;
        bool pushed;
    };
    // The upper-case scheme shows that the check ignores case, while the address reaches the page
    // spelled as it was given. The last four have another scheme or none and must leave the stack
    // alone.
    const Case cases[] = {
        {"http://127.0.0.1:9/brand", true},
        {"HTTPS://127.0.0.1:9/brand", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"kelvraapp://spot/1", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto root = std::make_shared<ViewController>();
        // Puts `root` on a navigation stack before the router is used, since that stack is where
        // the page is expected.
        auto navigation = std::make_shared<NavigationController>(root);
        KLVBrandInfoWidgetRouter router;
        router.transitionHandler = root;
        router.showWeb(c.url);
        pump();
        // The root screen counts as one, so a pushed page makes two. The ASSERT also keeps the
        // code below from reading the wrong top screen.
        ASSERT_EQ(navigation->viewControllers().size(), c.pushed ? 2u : 1u);
        if (!c.pushed) continue;
        auto page = std::dynamic_pointer_cast<WebViewViewController>(navigation->topViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->urlRequest().url, c.url);
    }
}

}  // namespace
}  // namespace kelvra
