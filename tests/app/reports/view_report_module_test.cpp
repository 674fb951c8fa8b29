// The report screen's module: loading by id, the rows over the photo, sharing, the author's
// profile, errors and retry, and the share sheet's anchor.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/analytics/klv_analytics.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/analytics/klv_log.h"
#include "app/core/klv_screen_routes.h"
#include "app/core/yq_session.h"
#include "app/forecast/units.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/reports/klv_view_report_assembly.h"
#include "app/reports/klv_weather_report_sharing_service.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/new_button.h"
#include "platform/foundation/device_profile.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/image_view.h"
#include "platform/ui/share_sheet.h"
#include "platform/ui/system_facilities.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "screens.h"
#include "temp_dir.h"
#include "ui/settle_frames.h"
#include "ui/shown_texts.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Plays the report backend for one load at a time. A load that is not cached parks its two blocks
// here, and the test finishes it later with `answer` or `fail`. A newer load overwrites the parked
// pair.
class ScriptedReportService final : public KLVWeatherReportServiceInterface {
public:
    // Set: answered at once (the service's cache); else the answer waits for `answer` / `fail`.
    std::optional<std::vector<KLVWeatherReportPtr>> cached;
    std::vector<std::string> requests;

    // Needs a load that is still waiting. The block is moved to a local before the call, so that a
    // load begun inside it can park new blocks without touching the one that is running.
    void answer(std::vector<KLVWeatherReportPtr> reports) {
        auto block = std::move(success_);
        block(reports);
    }
    // Same order as in `answer`: move out first, then call.
    void fail(const Error& error) {
        auto block = std::move(failure_);
        block(error);
    }

    void loadReportForReportID(const std::string& reportID, ReportsBlock success, ErrorBlock failure) override {
        // Recorded before the cache is considered, so `requests` counts cached loads too.
        requests.push_back(reportID);
        if (cached) {
            // Runs inside the caller's own call, so the report is there before configuring
            // returns.
            success(*cached);
            return;
        }
        success_ = std::move(success);
        failure_ = std::move(failure);
    }
    void addDelegate(const std::shared_ptr<KLVWeatherReportServiceDelegate>&) override {}
    void removeDelegate(const KLVWeatherReportServiceDelegate*) override {}
    void uploadReport(const KLVWeatherReportPtr&, ReportBlock, ErrorBlock) override {}
    void loadReportsForSpotID(const std::string&, const KLVPagination&, ReportsBlock, ErrorBlock) override {}
    void loadReportsForSpotIDs(const std::vector<std::string>&, const KLVPagination&, ReportsBlock, ErrorBlock) override {}
    void loadUserReportsForUserID(const std::string&, ReportsBlock, ErrorBlock) override {}

private:
    ReportsBlock success_;
    ErrorBlock failure_;
};

// Makes links locally from the report id and notes which spot, if any, came with the request.
class LocalLinks final : public KLVWeatherReportSharingServiceInterface {
public:
    std::vector<std::string> spots;  // the spot name each link was made with ("-" without one)
    std::optional<std::string> generateShareURLForReport(const KLVWeatherReport& report,
                                                         const KLVSpotViewModel* spot) override {
        spots.push_back(spot ? spot->name : "-");
        return "https://kelvra.link/r/" + report.reportID.value_or("");
    }
    std::optional<KLVWeatherReportSharingParameters> extractSharingParametersFromLinkParameters(
        const nlohmann::json&) const override {
        return std::nullopt;
    }
};

// Writes product events to the list that the fixture's backend sink also fills, so one comparison
// covers both kinds and their order.
class EventLines final : public KLVAnalyticsWorkerInterface {
public:
    explicit EventLines(std::shared_ptr<std::vector<std::string>> lines) : lines_(std::move(lines)) {}
    void setUserID(const std::optional<std::string>&) override {}
    void sendEvent(const KLVAnalyticsEventPtr& event) override { lines_->push_back("product " + event->eventName()); }

private:
    std::shared_ptr<std::vector<std::string>> lines_;
};

// Without a spot id the screen has nothing to look up; tests about the spot pass "12", which the
// fixture knows, or "13", which it does not.
KLVWeatherReportPtr sampleReport(std::optional<std::string> spotID = std::nullopt) {
    auto report = std::make_shared<KLVWeatherReport>();
    report->reportID = "4501";
    report->spotID = std::move(spotID);
    report->windSpeed = 8;
    report->kiteSize = 9;
    // Plain red, so that the picture test can tell photo, shadow and button apart by their colour
    // channels.
    report->image = Image::withColor(Color(1, 0, 0, 1), Size(40, 40));
    // The id is what the profile test expects to be opened, and the first name is how the units
    // test finds the date row.
    auto user = std::make_shared<KLVWeatherReportUserLink>();
    user->userID = "77";
    user->firstName = "Ana";
    report->user = user;
    return report;
}

// The usual order in a test is `make`, then configuring through `input`, then `show`. Configuring
// comes before the view exists, and some tests rely on that gap.
class ViewReportModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActivityViewController::setSaveFolder((pictures / "saved").string());
        // Stands in for the user at the share sheet. It notes what the sheet was given and returns
        // `choice`, read at that moment, so a test sets the choice before sharing; nullopt means
        // the sheet was cancelled.
        ActivityViewController::setRecorder([this](const ActivityViewController& sheet) {
            sheets.push_back({sheet.activityItems().size(), sheet.textItems(), sheet.sourceView.lock() != nullptr,
                              sheet.sourceRect});
            return choice;
        });
        ShareSheet::setHandler([](const std::vector<std::string>&) { return std::string(); });
        worker = std::make_shared<EventLines>(events);
        KLVEventLogger::logger()->analyticsManager()->addWorker(worker);
        (void)KLVEventLoggerNew::logger();
        // The sink takes its own copy of the shared pointer, unlike the recorder and the profile
        // maker, which capture the fixture.
        auto sink = events;
        KLVEventLoggerNew::setEventSink([sink](const std::string& name, Date, const nlohmann::json&) {
            sink->push_back("backend " + name);
        });
        // Returns a bare controller, so the tests see who was opened without building the real
        // profile screen.
        KLVScreenRoutes::setProfileScreenMaker([this](const std::string& userID) {
            profiles.push_back(userID);
            return std::make_shared<ViewController>();
        });
    }
    // These hooks are set through static calls and outlast the test. The recorder and the profile
    // maker point into this fixture, so they have to be cleared before it is destroyed.
    void TearDown() override {
        ActivityViewController::setSaveFolder("");
        ActivityViewController::setRecorder(nullptr);
        ShareSheet::setHandler(nullptr);
        KLVEventLogger::logger()->analyticsManager()->removeWorker(worker);
        KLVEventLoggerNew::setEventSink(nullptr);
        KLVScreenRoutes::setProfileScreenMaker(nullptr);
        // Removes the device profile that the share sheet test installs; for the other tests this
        // changes nothing.
        DeviceProfile::install(std::nullopt);
    }

    // Builds a fresh module around the current `service` and `links`, so a test that replaces
    // either one must do so before calling this. Calling it again gives a new screen and input.
    void make() {
        screen = KLVViewReportAssembly().viewViewReport(service, links);
        // The casts reach the presenter and interactor that the assembly wired together, to
        // replace the spot lookup before a report is configured.
        auto& presenter = static_cast<KLVViewReportPresenter&>(*screen->output);
        auto interactor = std::static_pointer_cast<KLVViewReportInteractor>(presenter.interactor);
        interactor->spotLookup = [this](std::int64_t id) -> std::optional<KLVSpotViewModel> {
            // Noted before the id is checked, so lookups that find nothing count as well.
            lookups.push_back(id);
            if (id != 12) return std::nullopt;
            KLVSpotViewModel spot;
            spot.name = "Tarifa";
            return spot;
        };
        input = screen->moduleInput();
    }
    // The navigation controller gives the screen something to present from. Settling lets the
    // first layout and the pending work finish before the test looks.
    void show() {
        window = std::make_shared<Window>(Rect(0, 0, 375, 812));
        navigation = YQNavigationController::create(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        settle();
    }
    void settle() { testing::settleFrames(*window, clock, 30); }
    // Keeps the order of the rows, so a comparison checks both which rows exist and where they
    // stand.
    std::vector<std::string> ids() const {
        std::vector<std::string> found;
        for (const auto& vm : *screen->viewModels()) found.push_back(vm->identifier());
        return found;
    }
    // Null when there is no such row, which tests use to check absence.
    KLVBaseViewModelPtr row(const std::string& id) const {
        for (const auto& vm : *screen->viewModels()) {
            if (vm->identifier() == id) return vm;
        }
        return nullptr;
    }
    // Sends the same control event as a finger lifted on the button, then waits for the work that
    // follows.
    void pressShare() {
        screen->bottomButton()->button()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
        settle();
    }
    // Both are needed: an animating but hidden throbber shows nothing, and a visible but still one
    // does not count as loading.
    bool spinning() const { return !screen->throbber()->isHidden() && screen->throbber()->isAnimating(); }

    // Copies what the tests need, as the recorder is handed the sheet only for the length of its
    // call.
    struct SheetSeen {
        std::size_t images;
        std::vector<std::string> texts;
        bool anchored;
        Rect anchor;
    };

    // First member, so virtual time is in force before anything else is built and lasts until the
    // rest is gone.
    testing::ScopedVirtualClock clock;
    testing::TempDir pictures;
    std::shared_ptr<ScriptedReportService> service = std::make_shared<ScriptedReportService>();
    std::shared_ptr<LocalLinks> links = std::make_shared<LocalLinks>();
    std::shared_ptr<KLVViewReportViewController> screen;
    std::shared_ptr<KLVViewReportModuleInput> input;
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> navigation;
    std::optional<std::string> choice;
    std::vector<SheetSeen> sheets;
    std::vector<std::string> profiles;
    std::vector<std::int64_t> lookups;
    std::shared_ptr<std::vector<std::string>> events = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<EventLines> worker;
};

TEST_F(ViewReportModuleTest, OpenedByIdItSpinsThenShowsTheRowsAtTheBottomOverThePhoto) {
    make();
    // Sharing is off unless asked for, so this is needed for the bottom button to appear once the
    // report arrives.
    input->setSharingEnabled(true);
    input->configureForReportID("4501");
    show();
    EXPECT_EQ(service->requests, std::vector<std::string>{"4501"});
    EXPECT_TRUE(spinning());
    EXPECT_TRUE(screen->viewModels()->empty());
    // The button stays hidden while there is no report to share.
    EXPECT_TRUE(screen->bottomButton()->isHidden());

    service->answer({sampleReport("12")});
    settle();
    EXPECT_FALSE(spinning());
    EXPECT_EQ(row(KLVViewReportViewModelActionButtonID), nullptr) << "the share row becomes the bottom button";
    EXPECT_FALSE(screen->bottomButton()->isHidden());
    EXPECT_TRUE(row(KLVViewReportViewModelSpotID)) << "the stored spot gives its name";
    EXPECT_FALSE(screen->bgImageView()->isHidden());
    ASSERT_TRUE(screen->bgImageView()->image());

    const Rect bounds = screen->view()->bounds();
    const double F = screen->filledSpaceSize().height;
    ASSERT_GT(F, 0);
    // The shadow starts 40 points above the filled rows and reaches the bottom edge. With a height
    // of 812 and 300 points of rows it would begin at 812 - 300 - 40 = 472.
    EXPECT_NEAR(screen->gradientShadowLayer()->frame().origin.y, bounds.size.height - F - 40, 0.5);
    EXPECT_NEAR(screen->gradientShadowLayer()->frame().maxY(), bounds.size.height, 0.5);
    const Rect button = screen->bottomButton()->frame();
    // The button ends at the safe area, while the shadow above runs on to the very edge.
    EXPECT_NEAR(button.maxY(), bounds.size.height - screen->view()->safeAreaInsets().bottom, 0.5);
    EXPECT_EQ(button.size.width, bounds.size.width);
    // The free-space row pushes the others down: the last row ends at the list's bottom.
    const auto list = screen->collectionView();
    double lowest = 0;
    // Visible cells come in no assumed order, so the lowest edge is found by comparing them all.
    for (const auto& cell : list->visibleCells()) lowest = std::max(lowest, cell->frame().maxY());
    EXPECT_NEAR(lowest, list->bounds().size.height, 1.0);
}

TEST_F(ViewReportModuleTest, AReportAtHandIsShownWithoutSpinner) {
    struct Case {
        const char* name;
        bool byCachedID;
    };
    for (const Case& c : {Case{"cached id", true}, Case{"configured report", false}}) {
        SCOPED_TRACE(c.name);
        // A new service for each case, so that the request count starts at zero.
        service = std::make_shared<ScriptedReportService>();
        service->cached = std::vector<KLVWeatherReportPtr>{sampleReport()};
        make();
        if (c.byCachedID) {
            input->configureForReportID("4501");
        } else {
            input->configureForReport(sampleReport());
        }
        // Checked before `show`: the report must already be with the presenter while no view
        // exists, which is why the spinner never has to appear.
        EXPECT_FALSE(screen->isViewLoaded());
        EXPECT_TRUE(static_cast<KLVViewReportPresenter&>(*screen->output).report()) << "set before the view loads";
        // A cached id still passes through the service once; a report handed over directly asks it
        // nothing.
        EXPECT_EQ(service->requests.size(), c.byCachedID ? 1u : 0u);
        show();
        EXPECT_FALSE(spinning());
        EXPECT_TRUE(row(KLVViewReportViewModelWindSpeedID));
        EXPECT_TRUE(screen->bottomButton()->isHidden()) << "sharing is off by default";
    }
}

TEST_F(ViewReportModuleTest, APageWithoutReportKeepsItsSpinnerAndAnUnknownIdShowsTheError) {
    make();
    // A null report is not an error: the page keeps waiting and shows no message.
    input->configureForReport(nullptr);
    show();
    EXPECT_TRUE(spinning());

    auto log = std::make_shared<KlgMemoryLog>();
    // Installed before the second module is built and loaded, so that its error is written to
    // memory.
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    // A local object restores the log even when a failed ASSERT returns early from the test.
    struct Restore {
        ~Restore() { KlvLog::setDefault(nullptr); }
    } restore;
    make();
    input->configureForReportID("999999");
    show();
    // The load succeeds with an empty list, and the screen has to treat that as a report that does
    // not exist.
    service->answer({});
    settle();
    EXPECT_FALSE(spinning());
    EXPECT_EQ(ids(), (std::vector<std::string>{KLVViewReportViewModelTopSpaceID, KLVViewReportViewModelErrorBannerID}));
    const auto banner = std::dynamic_pointer_cast<KLVInfoBannerViewModel>(row(KLVViewReportViewModelErrorBannerID));
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->details, "This report was not found. It may have been removed.");
    EXPECT_TRUE(banner->actionTitle) << "the message offers a retry";
    std::vector<std::string> errorLines;
    // Other levels are left out, so additional information lines would not break the check. The
    // failure itself must be logged exactly once.
    for (const auto& r : log->records())
        if (r.level == KlgLogLevel::error) errorLines.push_back(r.message);
    EXPECT_EQ(errorLines, (std::vector<std::string>{"Report 999999 not shown: the backend has no such report"}));
}

TEST_F(ViewReportModuleTest, AFailedLoadShowsTheBannerAndRetryLoadsAgain) {
    make();
    input->setSharingEnabled(true);
    input->configureForReportID("4501");
    show();
    service->fail(Error::make("net", -1004, "Could not connect to the server."));
    settle();
    EXPECT_FALSE(spinning());
    EXPECT_TRUE(screen->bottomButton()->isHidden());
    EXPECT_EQ(ids(), (std::vector<std::string>{KLVViewReportViewModelTopSpaceID, KLVViewReportViewModelErrorBannerID}));

    // Presses the banner's button by sending its action through the list's own dispatch, with the
    // banner row as the source.
    screen->ddm()->sendAction(KLVFormActionEnum::infoBannerButtonDidPress(), nullptr,
                              row(KLVViewReportViewModelErrorBannerID), {});
    settle();
    // Retry clears the rows at once, so the spinner does not share the screen with the old
    // message.
    EXPECT_TRUE(screen->viewModels()->empty());
    EXPECT_TRUE(spinning());
    EXPECT_EQ(service->requests, (std::vector<std::string>{"4501", "4501"}));

    // Ends the second load, whose blocks replaced the used ones when the retry was sent.
    service->fail(Error::make("net", -1004, "Could not connect to the server."));
    settle();
    EXPECT_TRUE(row(KLVViewReportViewModelErrorBannerID)) << "a second error shows the banner again";
}

TEST_F(ViewReportModuleTest, SharingLogsHandsOverThePictureAndReportsCompletion) {
    struct Case {
        const char* name;
        std::optional<std::string> choice;
        int completed;
    };
    // Saving and copying the link both count as completed; a cancelled sheet does not.
    const std::vector<Case> cases = {
        {"saved", ActivityViewController::kSaveImageTitle, 1},
        {"link copied", ActivityViewController::kCopyLinkTitle, 1},
        {"cancelled", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Events and sheets are compared in full for each case, so those of the case before must
        // go. The links and lookups are kept.
        events->clear();
        sheets.clear();
        choice = c.choice;
        make();
        input->setSharingEnabled(true);
        int shared = 0;
        int completed = 0;
        // The callbacks capture locals of this loop pass by reference and run within it, during
        // `pressShare`.
        input->setOnShare([&](const Image& image) {
            ++shared;
            // By the time this runs the completion counter already has its final value, 1 or 0,
            // which proves the order of the two callbacks.
            EXPECT_EQ(completed, c.completed) << "onShare comes after the sheet";
            EXPECT_EQ(image.size(), screen->view()->bounds().size);
        });
        input->setOnShareDidComplete([&](const Image&) { ++completed; });
        input->configureForReport(sampleReport());
        show();
        pressShare();
        EXPECT_EQ(shared, 1);
        EXPECT_EQ(completed, c.completed);
        // The events are the same in all three cases, so a cancelled share is logged too.
        EXPECT_EQ(*events, (std::vector<std::string>{"product share_report", "backend share_report"}));
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].images, 1u);
        EXPECT_EQ(sheets[0].texts, std::vector<std::string>{"https://kelvra.link/r/4501"});
        // The links pile up over the cases, hence the look at the last one.
        EXPECT_EQ(links->spots.back(), "-") << "no spot id: the link is made without a spot";
    }
    // Covers all three cases, because the list is not cleared between them.
    EXPECT_TRUE(lookups.empty()) << "a report without spot id looks nothing up";
}

TEST_F(ViewReportModuleTest, TheSharedPictureHoldsPhotoShadowAndRowsButNotTheButton) {
    make();
    input->setSharingEnabled(true);
    input->configureForReport(sampleReport());
    show();
    // Taken directly from the screen, without the share sheet.
    const Image picture = screen->generateSnapshot();
    ASSERT_EQ(picture.size(), screen->view()->bounds().size);
    EXPECT_TRUE(testing::saveScreen("report-shared.png", picture.pngData()));
    const auto rgba = picture.rgbaPixels();
    const int width = picture.pixelWidth();
    // Turns a point into its red, green and blue values. Pixels lie row by row, four bytes each:
    // at scale 2 and a width of 750, point (10, 10) is pixel (20, 20), which starts at byte (20 *
    // 750 + 20) * 4 = 60080.
    const auto pixel = [&](Point p) {
        const auto x = static_cast<int>(p.x * picture.scale());
        const auto y = static_cast<int>(p.y * picture.scale());
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
        return std::vector<int>{rgba[at], rgba[at + 1], rgba[at + 2]};
    };
    // Near the top corner, far from the shadow, so this is the photo's undimmed colour.
    const auto top = pixel(Point(10, 10));
    EXPECT_GT(top[0], 200) << "the red photo";
    EXPECT_LT(top[1], 60);
    // Where the screen shows the share button, the picture shows what lies under it.
    const Image onScreen = screen->view()->snapshotImage(picture.scale());
    const auto shownRGBA = onScreen.rgbaPixels();
    const Rect button = screen->shareButtonRect();
    const Point middle(button.midX(), button.midY());
    const std::size_t at = (static_cast<std::size_t>(middle.y * picture.scale()) * width +
                            static_cast<std::size_t>(middle.x * picture.scale())) * 4;
    const auto under = pixel(middle);
    // Green is the telling channel: the red photo has next to none, so a high value must come from
    // the button.
    EXPECT_GT(shownRGBA[at + 1], 100) << "the screen shows the button there";
    // Less red than at the top shows that the shadow is in the picture, and the near-zero green
    // and blue that follow show that the button is not.
    EXPECT_LT(under[0], top[0]) << "the picture shows the photo darkened by the shadow";
    EXPECT_LT(under[1] + under[2], 20) << "and no button";
}

TEST_F(ViewReportModuleTest, TheDateRowOpensTheAuthorsProfileUnlessDisabled) {
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "disabled" : "enabled");
        profiles.clear();
        make();
        // Set before the report is configured and the view is shown.
        input->setProfileViewDisabled(disabled);
        input->configureForReport(sampleReport());
        show();
        // Selects the date row by sending the action a tap would cause; it is sent in the disabled
        // case as well, where it must do nothing.
        screen->ddm()->sendAction(KLVFormActionEnum::select(), nullptr, row(KLVViewReportViewModelDateDescID), {});
        settle();
        if (disabled) {
            EXPECT_TRUE(profiles.empty());
            EXPECT_FALSE(navigation->presentedViewController());
        } else {
            EXPECT_EQ(profiles, std::vector<std::string>{"77"});
            // The profile is not presented bare but inside a navigation controller of its own.
            auto presented = std::dynamic_pointer_cast<YQNavigationController>(navigation->presentedViewController());
            ASSERT_TRUE(presented);
            EXPECT_EQ(presented->modalPresentationStyle(), ModalPresentationStyle::OverFullScreen);
        }
    }
}

TEST_F(ViewReportModuleTest, TheSpotIsLookedUpUntilFound) {
    make();
    auto& presenter = static_cast<KLVViewReportPresenter&>(*screen->output);
    auto& interactor = static_cast<KLVViewReportInteractor&>(*presenter.interactor);
    // Talks to the interactor directly and never shows the screen, so the lookups counted are
    // those caused by the calls below.
    interactor.configureWithReport(sampleReport("13"));
    EXPECT_FALSE(interactor.spotName());
    // The second call is deliberate: a miss must not be remembered, as the spot may be stored
    // later.
    EXPECT_FALSE(interactor.spotName());
    EXPECT_EQ(lookups.size(), 2u) << "a spot not stored is looked up again";
    // A new report drops what was known about the previous one.
    interactor.configureWithReport(sampleReport("12"));
    EXPECT_EQ(interactor.spotName(), "Tarifa");
    EXPECT_EQ(interactor.generateShareURL(), "https://kelvra.link/r/4501");
    EXPECT_EQ(links->spots, std::vector<std::string>{"Tarifa"});
    // Two misses for 13 and one hit for 12 make three; making the link reused the spot already
    // found.
    EXPECT_EQ(lookups.size(), 3u) << "once found, it stays";

    // A copy of the sample, so everything but the id stays valid and the missing link can only
    // come from that.
    auto unsent = std::make_shared<KLVWeatherReport>(*sampleReport("12"));
    unsent->reportID.reset();
    interactor.configureWithReport(unsent);
    EXPECT_FALSE(interactor.generateShareURL()) << "a report never uploaded has no link";
}

TEST_F(ViewReportModuleTest, TheShareSheetNeedsAnItemAndAnchorsAtTheButtonOnATablet) {
    make();
    input->setSharingEnabled(true);
    input->configureForReport(sampleReport());
    show();
    // A router of the test's own, pointed at the real screen, so that it can be called with
    // arguments the screen itself might not send.
    KLVViewReportRouter router;
    router.transitionHandler = screen;
    int completed = 0;
    // With neither image nor link there is nothing to share: no sheet opens and the completion is
    // not called, as the count of 1 further down confirms.
    router.presentShareForImage(std::nullopt, std::nullopt, [&] { ++completed; });
    EXPECT_TRUE(sheets.empty());

    choice = ActivityViewController::kCopyLinkTitle;
    router.presentShareForImage(std::nullopt, std::string("https://kelvra.link/r/1"), [&] { ++completed; });
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_FALSE(sheets[0].anchored) << "a phone shows the sheet without anchor";
    EXPECT_EQ(completed, 1);

    // A window of 1024 by 768 makes the device count as a tablet; the same screen and router are
    // used on.
    DeviceProfile::install(DeviceProfile::forWindowSize(1024, 768));
    // The link is copied again, but with an empty completion block, which the router has to
    // accept.
    router.presentShareForImage(std::nullopt, std::string("https://kelvra.link/r/1"), {});
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_TRUE(sheets[1].anchored);
    // The anchor is the button's own rectangle, so the sheet points at what was pressed.
    EXPECT_EQ(sheets[1].anchor, screen->shareButtonRect());
    EXPECT_EQ(screen->supportedInterfaceOrientations(), InterfaceOrientationMask::All);
    // Back to phone size, where landscape is no longer offered.
    DeviceProfile::install(DeviceProfile::forWindowSize(375, 812));
    EXPECT_EQ(static_cast<unsigned>(screen->supportedInterfaceOrientations()),
              static_cast<unsigned>(InterfaceOrientationMask::Portrait) |
                  static_cast<unsigned>(InterfaceOrientationMask::PortraitUpsideDown));
}

// The open report follows a change of units at once: the wind row in the new speed unit, the date
// row in the new clock, from the report held (no new request).
TEST_F(ViewReportModuleTest, AChangeOfUnitsRewritesTheOpenReport) {
    const auto session = YQSession::session();
    // The session is shared, so both units are set to known values first. Otherwise a case might
    // change a unit to what it already was, and its row would not move.
    session->setWindSpeedUnit(KLVWindSpeedUnitMS);
    session->setTimeUnit(YQTimeUnit24);
    make();
    input->configureForReportID("4501");
    show();
    service->answer({sampleReport("12")});
    settle();
    // `wind` and `date` say which row has to change; the other must stay exactly the same. The
    // cases build on each other: the last one leaves knots and the 12-hour clock set by the two
    // before it.
    const struct {
        const char* name;
        std::function<void()> change;
        bool wind, date;
    } cases[] = {
        {"knots", [&] { session->setWindSpeedUnit(KLVWindSpeedUnitKnots); }, true, false},
        {"12-hour clock", [&] { session->setTimeUnit(YQTimeUnit12); }, false, true},
        {"km/h and 24 hours",
         [&] {
             session->setWindSpeedUnit(KLVWindSpeedUnitKMH);
             session->setTimeUnit(YQTimeUnit24);
         },
         true, true},
    };
    for (const auto& c : cases) {
        // Reads the unit at the time of the call, so after the change it looks for the new unit's
        // text. A row still in the old unit would not be found.
        const auto windRow = [&] { return testing::shownTextsWith(*screen->view(), " " + session->windSpeedUnitStringShort()); };
        const auto dateRow = [&] { return testing::shownTextsWith(*screen->view(), ", Ana"); };
        // Taken before the change, as the texts on screen are the only record of the old state.
        const auto windBefore = windRow();
        const auto dateBefore = dateRow();
        ASSERT_EQ(windBefore.size(), 1u) << c.name;
        ASSERT_EQ(dateBefore.size(), 1u) << c.name;
        c.change();
        settle();
        // Must stop the test on failure, because the messages below read the first element.
        ASSERT_EQ(windRow().size(), 1u) << c.name;
        EXPECT_EQ(c.wind, windRow() != windBefore) << c.name << ": " << windRow()[0];
        EXPECT_EQ(c.date, dateRow() != dateBefore) << c.name << ": " << dateRow()[0];
    }
    // After three changes there is still the one request from opening, so the rows were rebuilt
    // from the report in hand.
    EXPECT_EQ(service->requests, std::vector<std::string>{"4501"});
    // The last case already put the 24-hour clock back, so only the speed unit is returned to its
    // starting value for later tests.
    session->setWindSpeedUnit(KLVWindSpeedUnitMS);
}

}  // namespace
}  // namespace kelvra
