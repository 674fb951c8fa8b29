/*
 * Runs the add-offer form from filling its rows to the answer of the upload, against doubles that
 * record what they are told. `open` builds the module with the real assembly, replaces its alert
 * router, router, delegate and event logger, configures it and then loads the view. The tests set
 * row values, press Done and compare what the doubles hold. Answers are handled on the main queue,
 * so a test has to call `pump` before it looks at their effects. The last test sends its offer to
 * a development backend process instead of the fake service.
 */
#include <gtest/gtest.h>

#include "app/offers/klv_add_offer_module.h"
#include "app/offers/klv_form_rows.h"
#include "app/offers/klv_select_location_view_controller.h"
#include "app/offers/klv_special_offer_api_service.h"
#include "app/offers/klv_special_offer_service.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "devbackend_fixture.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "pump.h"

namespace kelvra {
namespace {

// Answers inside the upload call itself. Anything that is still missing when `pressDone` returns
// was therefore held back by the module, not by the service.
class AddOfferUploads final : public KLVSpecialOfferServiceInterface {
public:
    Promise<std::int64_t> loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter&) override {
        return Promise<std::int64_t>::resolved(0);
    }
    void uploadSpecialOffer(const KLVSpecialOffer& offer, OfferSuccess success, Failure failure) override {
        // Recorded before the outcome is chosen, so a failed upload is in the list too.
        uploads.push_back(offer);
        if (error) return failure(*error);
        KLVSpecialOffer stored = offer;
        // An id that no test sends: finding it later proves that the module took over the stored
        // offer and not the one it uploaded.
        stored.offerID = "stored-1";
        success(stored);
    }
    std::vector<KLVSpecialOffer> uploads;
    std::optional<Error> error;
};

// Writes throbber changes and alerts into one log, so that a test can check their order with a
// single comparison. A missing title or text shows as "-".
class AddOfferAlerts final : public KLVPopupRouterInput {
public:
    void showGlobalThrobber() override { log.push_back("throbber on"); }
    void hideGlobalThrobber() override { log.push_back("throbber off"); }
    void showErrorAlertWithDetails(const std::optional<std::string>& details) override {
        log.push_back("alert " + details.value_or("-"));
    }
    void showErrorAlertWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& details) override {
        log.push_back("alert " + title.value_or("-") + ": " + details.value_or("-"));
    }
    void showErrorAlertWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& details,
                                 KLVPopupRouterBlock completion) override {
        showErrorAlertWithTitle(title, details);
        // Kept, not run: the test calls it when it wants the alert to be closed.
        close = std::move(completion);
    }
    // Plain alerts and action sheets leave no entry in the log.
    void showAlertWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                            const std::optional<std::string>&, KLVPopupRouterBlock, KLVPopupRouterBlock) override {}
    void showActionSheetWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                                  const std::vector<std::string>&, KLVPopupRouterIndexBlock, KLVPopupRouterBlock) override {}
    std::vector<std::string> log;
    KLVPopupRouterBlock close;
};

// Counts instead of closing a screen, so a second dismissal would show up as 2.
class AddOfferDismissals final : public KLVAddOfferRouterInput {
public:
    void dismiss() override { ++count; }
    int count = 0;
};

class AddOfferListener final : public KLVAddOfferModuleDelegate {
public:
    void addOfferModuleDidUpdateOffer(KLVAddOfferModuleInput&, const KLVSpecialOffer& offer) override {
        offers.push_back(offer);
    }
    std::vector<KLVSpecialOffer> offers;
};

class AddOfferModule : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected alert texts are put together from these strings. "Business name is
        // required", for one, starts with the title of the row.
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable",
              {{"flea_add_special_offer_business_name_title", "Business name"},
               {"flea_add_special_offer_location_hint", "Pick the place"},
               {"moderation_title", "Thanks"},
               {"moderation_message", "Soon"},
               {"add_spot_error", "Error"}}}})));
        // The sender is kept as a bare address, to be compared with the presenter and never
        // dereferenced.
        NotificationCenter::defaultCenter().addObserver(
            this, KLVOfferUpdatedNotification, [this](const Notification& n) { posted.push_back(n.sender); });
    }
    void TearDown() override {
        // The notification centre outlives the fixture and the handler captures `this`, so the
        // observer must go before the fixture does.
        NotificationCenter::defaultCenter().removeObserver(this);
        LocalizedStrings::install(nullptr);
    }

    // A module over the fake service, with recording alerts, router, delegate and event log.
    void open(const std::optional<KLVSpecialOffer>& offer, std::shared_ptr<KLVSpecialOfferServiceInterface> service = nullptr) {
        screen = KLVAddOfferAssembly().viewAddOffer(service ? service : uploads);
        // The presenter is the screen's output. The fixture holds it as well, so releasing
        // `screen` alone does not destroy it.
        presenter = std::dynamic_pointer_cast<KLVAddOfferPresenter>(screen->output);
        ASSERT_TRUE(presenter);
        ASSERT_EQ(screen->moduleInput.lock(), presenter);
        // The doubles go in before the offer is configured and the view loaded, so that nothing in
        // those two steps reaches the real ones.
        presenter->alertRouter = alerts;
        presenter->router = dismissals;
        std::dynamic_pointer_cast<KLVAddOfferInteractor>(presenter->interactor)->eventLogger =
            [this](const std::string& name) { events.push_back(name); };
        presenter->setDelegate(listener);
        KLVSpotViewModel spot;
        spot.ID = "42";
        spot.name = "Baltiysk";
        spot.lat = 54.65;
        spot.lon = 19.9;
        // Exactly one of the two is passed: an existing offer without a spot, or no offer and the
        // spot that the new one belongs to.
        presenter->configureWithOffer(offer, offer ? std::nullopt : std::optional<KLVSpotViewModel>(spot));
        screen->loadViewIfNeeded();
    }
    std::shared_ptr<FormRowDescriptor> row(const char* tag) const { return screen->form()->formRowWithTag(tag); }
    // Starts the value at the coordinate of the test spot and then selects another, as a user does
    // who moves the pin.
    void pickLocation(double lat, double lon) {
        auto value = std::make_shared<KLVSelectLocationValue>(KLVCoordinate2D{54.65, 19.9}, 10);
        value->setSelectedCoordinate({lat, lon});
        row(KLVAddOfferBusinessLocationTag)->setValue(FormObjectPtr(value));
    }
    // Gives each text row a value of its own, "x " and its tag, so that values landing in the
    // wrong field would show. The business email is left out.
    void fillRequired() {
        for (const char* tag : {KLVAddOfferNameTag, KLVAddOfferDetailsTag, KLVAddOfferContactNameTag, KLVAddOfferPhoneTag,
                                KLVAddOfferEmailTag}) {
            row(tag)->setValue(std::string("x ") + tag);
        }
        row(KLVAddOfferDiscountTag)->setValue(0.0);  // typed "0"
        pickLocation(54.7, 20.5);
    }

    // Members are built anew for each test, but calls of `open` within one test share them, so
    // their records add up.
    std::shared_ptr<AddOfferUploads> uploads = std::make_shared<AddOfferUploads>();
    std::shared_ptr<AddOfferAlerts> alerts = std::make_shared<AddOfferAlerts>();
    std::shared_ptr<AddOfferDismissals> dismissals = std::make_shared<AddOfferDismissals>();
    std::shared_ptr<AddOfferListener> listener = std::make_shared<AddOfferListener>();
    std::shared_ptr<KLVAddOfferViewController> screen;
    std::shared_ptr<KLVAddOfferPresenter> presenter;
    std::vector<std::string> events;
    std::vector<const void*> posted;
};

// Several required rows are empty, yet the alert names just the first of them, and nothing is
// uploaded.
TEST_F(AddOfferModule, UntouchedNewFormReportsTheBusinessNameFirst) {
    open(std::nullopt);
    ASSERT_EQ(screen->viewModels().size(), 3u);
    EXPECT_EQ(screen->form()->endEditingTableViewOnScroll(), false);
    screen->pressDone();
    EXPECT_EQ(alerts->log, (std::vector<std::string>{"alert Business name is required"}));
    EXPECT_TRUE(uploads->uploads.empty());
}

TEST_F(AddOfferModule, RowsStartFromTheOffer) {
    struct Case {
        double discount;
        FormValue shown;
    };
    // A discount of 0 or below shows as an empty text and not as "0". 15.9 loses its fraction and
    // becomes "15"; rounding would give "16".
    const Case cases[] = {{0, std::string()}, {-5, std::string()}, {15.9, std::string("15")}};
    for (const auto& c : cases) {
        KLVSpecialOffer offer;
        offer.discount = c.discount;
        offer.name = "Kite club";
        offer.addType("SHOP");
        open(offer);
        EXPECT_EQ(row(KLVAddOfferDiscountTag)->value(), c.shown) << c.discount;
        EXPECT_EQ(row(KLVAddOfferNameTag)->value(), FormValue(std::string("Kite club")));
        EXPECT_EQ(KLVFormSelectedOptionIdentifiers(*row(KLVAddOfferServiceTypeTag)), (std::set<std::string>{"SHOP"}));
        // The selectors offer their whole lists whatever the offer has selected; here one service
        // type and no sport is chosen.
        EXPECT_EQ(row(KLVAddOfferServiceTypeTag)->selectorOptions().size(), 10u);
        EXPECT_EQ(row(KLVAddOfferSportTypeTag)->selectorOptions().size(), 24u);
        EXPECT_TRUE(KLVFormSelectedOptionIdentifiers(*row(KLVAddOfferSportTypeTag)).empty());
    }
}

TEST_F(AddOfferModule, LocationFailsOnlyWhenBothComponentsAreZero) {
    open(std::nullopt);
    fillRequired();
    struct Case {
        double lat, lon;
        std::vector<std::string> errors;
    };
    // A single zero is a real place: latitude 0 is the equator, longitude 0 the prime meridian.
    // Only the pair (0, 0) counts as nothing picked.
    const Case cases[] = {{0, 0, {"Pick the place"}}, {0, 20.5, {}}, {54.7, 0, {}}, {54.7, 20.5, {}}};
    // The other required rows are filled, so an error found here can come only from the location.
    for (const auto& c : cases) {
        pickLocation(c.lat, c.lon);
        std::vector<std::string> errors;
        for (const auto& e : screen->formValidationErrors()) errors.push_back(e.msg);
        EXPECT_EQ(errors, c.errors) << c.lat << ", " << c.lon;
    }
}

TEST_F(AddOfferModule, ValidFormUploadsAndClosesThroughTheModerationAlert) {
    KLVSpecialOffer mine;
    mine.offerID = "7";
    mine.userID = "u1";
    mine.isVerified = false;
    // Differs from the 0 typed into the form, so the test can tell the offer being sent from the
    // one the interactor still holds.
    mine.discount = 20;
    open(mine);
    fillRequired();
    // An emptied row must reach the offer as no value at all, not as an empty string.
    row(KLVAddOfferBusinessEmailTag)->setValue(std::monostate{});
    row(KLVAddOfferSportTypeTag)->setValue(FormList{std::string("KITE"), std::string("SUP")});

    screen->pressDone();
    ASSERT_EQ(uploads->uploads.size(), 1u);
    const KLVSpecialOffer& sent = uploads->uploads[0];
    EXPECT_EQ(sent.offerID, "7") << "an edited offer keeps its id";
    EXPECT_EQ(sent.discount, 0) << "a typed 0 uploads 0";
    EXPECT_EQ(sent.businessLat, 54.7);
    EXPECT_EQ(sent.businessLon, 20.5);
    EXPECT_EQ(sent.name, "x KLVAddOfferNameTag");
    EXPECT_EQ(sent.workEmail, std::nullopt);
    EXPECT_EQ(sent.sports(), (std::set<std::string>{"KITE", "SUP"}));
    EXPECT_EQ(presenter->interactor->offer()->discount, 20) << "the held offer changes only after the upload";
    EXPECT_EQ(alerts->log, (std::vector<std::string>{"throbber on"}));
    EXPECT_TRUE(posted.empty()) << "the answer continues on the main queue";

    // Lets the answer run on the main queue. The throbber goes away before the moderation alert is
    // shown.
    pump();
    EXPECT_EQ(alerts->log, (std::vector<std::string>{"throbber on", "throbber off", "alert Thanks: Soon"}));
    EXPECT_EQ(posted, (std::vector<const void*>{presenter.get()}));
    ASSERT_EQ(listener->offers.size(), 1u);
    EXPECT_EQ(listener->offers[0].offerID, "stored-1");
    EXPECT_EQ(presenter->interactor->offer()->offerID, "stored-1");
    EXPECT_EQ(events, (std::vector<std::string>{"special_offer_added"}));
    EXPECT_EQ(dismissals->count, 0);
    ASSERT_TRUE(alerts->close);
    // Closing the alert is what dismisses the form; until then the count stays at 0.
    alerts->close();
    EXPECT_EQ(dismissals->count, 1);
}

// The alert takes its title from the localized strings and its text from the error. The held offer
// is still the one made from the spot: it has spot "42" and no offer id.
TEST_F(AddOfferModule, FailedUploadKeepsTheInputAndAnnouncesNothing) {
    uploads->error = Error::make("offers", 500, "Server down");
    open(std::nullopt);
    fillRequired();
    screen->pressDone();
    pump();
    EXPECT_EQ(alerts->log, (std::vector<std::string>{"throbber on", "throbber off", "alert Error: Server down"}));
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(listener->offers.empty());
    EXPECT_EQ(row(KLVAddOfferNameTag)->value(), FormValue(std::string("x KLVAddOfferNameTag")));
    EXPECT_EQ(presenter->interactor->offer()->spotID, "42");
    EXPECT_FALSE(presenter->interactor->offer()->offerID);
}

TEST_F(AddOfferModule, ClosedFormDropsALateAnswer) {
    open(std::nullopt);
    fillRequired();
    // Holds its answer back until the test asks for it, so that the form can be closed in between.
    class Deferred final : public KLVSpecialOfferServiceInterface {
    public:
        Promise<std::int64_t> loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter&) override {
            return Promise<std::int64_t>::resolved(0);
        }
        void uploadSpecialOffer(const KLVSpecialOffer& offer, OfferSuccess success, Failure) override {
            // Copies the offer and the callback, because the references passed in may be gone when
            // the answer is given.
            answer = [offer, success] { success(offer); };
        }
        std::function<void()> answer;
    };
    auto deferred = std::make_shared<Deferred>();
    std::dynamic_pointer_cast<KLVAddOfferInteractor>(presenter->interactor)->offerService = deferred;
    screen->pressDone();
    ASSERT_TRUE(deferred->answer);
    // The fixture holds both the screen and the presenter, so both have to be released for the
    // module to go away. The local `deferred` keeps the service and its answer alive.
    screen.reset();
    presenter.reset();
    deferred->answer();
    pump();
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(AddOfferModule, UploadsToTheDevelopmentBackend) {
    testing::DevBackendProcess backend;
    auto builder = std::make_shared<KLVSpecialOfferAPIRequestBuilder>(
        backend.baseURL() + "/api/offer", [] { return std::optional<std::string>("user-9"); });
    auto service = std::make_shared<KLVSpecialOfferService>(std::make_shared<KLVSpecialOfferAPIService>(builder));
    open(std::nullopt, service);
    fillRequired();
    screen->pressDone();
    // The first log entry is "throbber on". A second one means that an answer has come, so a
    // failed upload ends the wait early and its alert is printed below.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !listener->offers.empty() || alerts->log.size() > 1; }, 30));
    ASSERT_EQ(listener->offers.size(), 1u) << (alerts->log.empty() ? "" : alerts->log.back());
    EXPECT_TRUE(listener->offers[0].offerID);
    EXPECT_EQ(listener->offers[0].spotID, "42");
    EXPECT_EQ(listener->offers[0].name, "x KLVAddOfferNameTag");
    EXPECT_EQ(posted.size(), 1u);
}

}  // namespace
}  // namespace kelvra
