// The assembled profile module in a window over the real authentication and profile managers and a
// scripted backend: the public profile (loading row, favourites hidden, title), what leaving the
// own profile saves, the business switch and its refused form, the map row after a position
// change, the social fields, the bar's fade and the business badge, and the router's values.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "app/data/klv_spot_data_source.h"
#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_manager.h"
#include "app/accounts/profile/klv_user_profile_assembly.h"
#include "app/accounts/profile/klv_user_profile_interactor.h"
#include "app/accounts/profile/klv_user_profile_presenter.h"
#include "app/accounts/profile/klv_user_profile_router.h"
#include "app/accounts/screens/klv_user_profile_view_models_builder.h"
#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/offers/klv_select_location_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/text.h"
#include "platform/graphics/image.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/app_sdks.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "profile_test_accounts.h"
#include "ui/settle_frames.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using Json = nlohmann::json;
namespace RowID = KLVUserProfileRowID;

// Writes error alerts to a log as "title: details", with "-" for a part that is absent. The
// shorter and longer error calls both end in the two-argument one, so each alert gives one entry.
class ProfileAlerts final : public KLVPopupRouterInput {
public:
    void showGlobalThrobber() override {}
    void hideGlobalThrobber() override {}
    void showErrorAlertWithDetails(const std::optional<std::string>& details) override { showErrorAlertWithTitle({}, details); }
    void showErrorAlertWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& details) override {
        log.push_back(title.value_or("-") + ": " + details.value_or("-"));
    }
    // The block is dropped, so whatever a caller attaches to closing the alert does not run in
    // these tests.
    void showErrorAlertWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& details,
                                 KLVPopupRouterBlock) override {
        showErrorAlertWithTitle(title, details);
    }
    void showAlertWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                            const std::optional<std::string>&, KLVPopupRouterBlock, KLVPopupRouterBlock) override {}
    void showActionSheetWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                                  const std::vector<std::string>&, KLVPopupRouterIndexBlock, KLVPopupRouterBlock) override {}
    std::vector<std::string> log;
};

// Notes the requested route and opens or closes nothing. A test that expects the screen to go away
// after "dismiss" has to pop it itself.
class ProfileRoutes final : public KLVUserProfileRouterInput {
public:
    void presentBusinessInfo() override { calls.push_back("info"); }
    void presentProfilePreview() override { calls.push_back("preview"); }
    void presentSelectLocationWithSelectionHadler(std::shared_ptr<KLVSelectLocationViewControllerDelegate>,
                                                  KLVBusinessCoordinate) override {
        calls.push_back("picker");
    }
    void callPhoneNumber(const std::string& phone) override { calls.push_back("call " + phone); }
    void dismiss() override { calls.push_back("dismiss"); }
    std::vector<std::string> calls;
};

// Keeps what the photo sheet was asked for and answers with the test's picture.
class PhotoSheet final : public KLVImagePickerRouterInput {
public:
    // Answers before returning. An empty picked means that the sheet closed without a picture,
    // which must not start an upload.
    void presentPhotoSelectorWithDeleteAction(bool deleteAction, const std::optional<std::string>& infoKey,
                                              SelectImageBlock completion) override {
        offeredDelete = deleteAction;
        key = infoKey.value_or("");
        completion(picked, std::nullopt);
    }
    std::optional<Image> picked;
    bool offeredDelete = false;
    std::string key;
};

// Counts the rows the presenter force-redraws.
class CountingProfileScreen final : public KLVUserProfileViewController {
public:
    // A null row is passed on but not counted. The base call keeps the real redraw, so the screen
    // behaves as usual while it is watched.
    void forcedReloadViewModel(const KLVBaseViewModelPtr& viewModel) override {
        if (viewModel) forced.push_back(viewModel->identifier());
        KLVUserProfileViewController::forcedReloadViewModel(viewModel);
    }
    std::vector<std::string> forced;
};

// open() assembles the module and swaps its routers for the recorders. State that the first list
// depends on, such as makeBusiness or syncFails, has to be set before it is called.
class UserProfileScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Holds a profile load back in pendingLoad until the test calls it, which leaves time to
        // look at the loading row.
        backend->holdLoads = true;
        // The session is shared by the whole process, so TearDown sets its manager back to null
        // and the next test does not meet these accounts.
        YQSession::session()->setAuthManager(auth);
    }
    void TearDown() override {
        YQSession::session()->setAuthManager(nullptr);
        // A business address is looked up among the stored spots on the data source's queue; the
        // lookup must not outlive the test (at the program's exit it would open a closing store).
        KLVSpotDataSource::sharedDataSource().searchSpotQueue().waitUntilAllOperationsAreFinished();
    }

    // Builds the module for the id and shows it pushed over a root screen.
    void open(const std::string& userID) {
        screen = std::make_shared<CountingProfileScreen>();
        KLVUserProfileAssembly::assembleUserProfile(screen, userID);
        presenter = std::dynamic_pointer_cast<KLVUserProfilePresenter>(screen->output);
        ASSERT_TRUE(presenter);
        // The replacements go in after the assembly, which sets up the presenter, and before the
        // window shows the screen, so no real route or alert is used.
        presenter->router = routes;
        presenter->popupRouter = alerts;
        presenter->logEvent = [this](const std::string& event) { events.push_back(event); };
        // No favourites widget is built, which keeps its own content out of these tests.
        presenter->favoritesWidgetMaker = [](ViewController*, const std::string&) { return nullptr; };
        window = std::make_shared<Window>(Rect(0, 0, 375, 812));
        navigation = YQNavigationController::create(std::make_shared<ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Pushed over a root controller, so the profile can be popped again and gets a back
        // button, not a close button.
        navigation->pushViewController(screen, false);
        settle();
    }
    void settle() { testing::settleFrames(*window, clock, 40); }
    std::vector<std::string> ids() const {
        std::vector<std::string> found;
        for (const auto& vm : *screen->viewModels()) found.push_back(vm->identifier());
        return found;
    }
    // Looks at top-level rows only. A button inside a pair is not found here; use row() for that.
    bool has(const char* id) const {
        const auto list = ids();
        return std::find(list.begin(), list.end(), id) != list.end();
    }
    // A row by identifier, also among the buttons of a button pair.
    KLVBaseViewModelPtr row(const std::string& id) const {
        // A top-level row wins over a button in a later pair with the same identifier; without a
        // match the result is null.
        for (const auto& vm : *screen->viewModels()) {
            if (vm->identifier() == id) return vm;
            if (auto pair = std::dynamic_pointer_cast<KLVButtonPairViewModel>(vm)) {
                for (const auto& button : pair->buttons) {
                    if (button->identifier() == id) return button;
                }
            }
        }
        return nullptr;
    }
    // Sends a row's action through the screen's ddm, which takes it to the presenter. The data
    // carries the text of a field and stays empty for a button press. If the row is missing, the
    // failure names its id and nothing is sent.
    void send(const std::string& action, const std::string& id, std::any data = {}) {
        auto vm = row(id);
        ASSERT_TRUE(vm) << id;
        screen->ddm()->sendAction(action, nullptr, vm, std::move(data));
    }
    bool showsLoadingRow() const {
        const auto rows = screen->viewModels();
        // The throbber must be the one and only row; a list that is not there yet counts as not
        // loading.
        return rows && rows->size() == 1 && std::dynamic_pointer_cast<KLVThrobberViewModel>(rows->front());
    }
    // Call it before open(), because the module edits a copy of the signed-in record taken when it
    // is configured.
    void makeBusiness() {
        auth->user()->isBusiness = true;
        auth->user()->businessInfo = std::make_shared<KLVBusinessInfo>();
        auth->user()->businessInfo->name = "Surf School";
    }

    // Declared first, so the virtual clock is in place before the accounts and the screen are
    // built and is the last to go.
    testing::ScopedVirtualClock clock;
    profiletest::SignedInAccounts accounts;
    std::shared_ptr<profiletest::ScriptedProfileBackend> backend = accounts.backend;
    std::shared_ptr<KLVAuthenticationManager> auth = accounts.auth;
    std::shared_ptr<ProfileAlerts> alerts = std::make_shared<ProfileAlerts>();
    std::shared_ptr<ProfileRoutes> routes = std::make_shared<ProfileRoutes>();
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<CountingProfileScreen> screen;
    std::shared_ptr<KLVUserProfilePresenter> presenter;
    std::vector<std::string> events;
};

TEST_F(UserProfileScreenTest, PublicProfileLoadsThenShowsHiddenFavouritesAndItsTitle) {
    open("42");
    EXPECT_TRUE(presenter->isPublic());
    EXPECT_TRUE(showsLoadingRow());
    EXPECT_FALSE(screen->photoButton()) << "never a photo button on a public profile";
    ASSERT_TRUE(backend->pendingLoad);

    // Answers the held request. The record has no name and hides its favourites, which leads to
    // the anonymous title and the message in the last row.
    backend->pendingLoad(KLVUser::initWithDict({{"userID", "42"}, {"showMyFavorites", 0}}), std::nullopt);
    settle();
    EXPECT_FALSE(showsLoadingRow());
    auto message = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(screen->viewModels()->back());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->details, text::uppercase(localizedString("hide_user_favorites")));
    EXPECT_EQ(screen->titleText(), localizedString("kbk_anonym_title"));
    // Showing and loading someone else's profile must not send anything to the server.
    EXPECT_TRUE(backend->synced.empty());
}

TEST_F(UserProfileScreenTest, APresentedProfileHasACloseButtonAPushedOneTheBackButton) {
    open("me");
    EXPECT_FALSE(screen->closeButton());
    ASSERT_TRUE(screen->navigationItem().leftBarButtonItem());

    // A second module in its own navigation controller, presented over the first, so both ways of
    // showing the own profile are compared in one test.
    auto presented = KLVUserProfileAssembly::viewUserProfileForUserID("me");
    navigation->presentViewController(YQNavigationController::create(presented), false);
    settle();
    EXPECT_TRUE(presented->closeButton());
    EXPECT_TRUE(presented->photoButton());
    ASSERT_TRUE(presented->navigationItem().leftBarButtonItem());
    // The bar item has to wrap the very button that the screen exposes, not a second one.
    EXPECT_EQ(presented->navigationItem().leftBarButtonItem()->customView(), presented->closeButton());
}

TEST_F(UserProfileScreenTest, PhotoButtonOffersDeleteOnlyWithAPhotoAndAFailedUploadAlerts) {
    open("me");
    auto sheet = std::make_shared<PhotoSheet>();
    presenter->imagePickerRouter = sheet;
    presenter->didPressOnPhotoButton();
    // The first press has neither a stored photo nor a picked one: the sheet offers no delete and
    // the empty answer ends there.
    EXPECT_FALSE(sheet->offeredDelete);
    EXPECT_EQ(sheet->key, KLVImagePickerRouter::kEditedImageKey);
    EXPECT_TRUE(alerts->log.empty()) << "no picture, no upload";

    // Set on the edited user, which is what the delete offer follows. The address also serves
    // below to show that a failed upload leaves the old photo in place.
    presenter->interactor->user()->avatarURL = "https://img.example/me.jpg";
    sheet->picked = Image::withColor(Color::whiteColor(), Size(4, 4));
    presenter->didPressOnPhotoButton();
    EXPECT_TRUE(sheet->offeredDelete);
    // The picture is compressed and sent off the main thread.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !alerts->log.empty(); }, 20));
    ASSERT_EQ(alerts->log.size(), 1u);
    // Only the title in front is compared; the details after it depend on the error.
    EXPECT_EQ(alerts->log[0].rfind(localizedString("user_activity_cant_save_m"), 0), 0u);
    EXPECT_EQ(presenter->interactor->user()->avatarURL, "https://img.example/me.jpg");
}

TEST(UserProfileTitle, BusinessNameThenChatNameThenFullNameThenAnonym) {
    struct Case {
        Json record;
        std::string title;
    };
    // Each record lacks the source that the one before it used: a business without a name falls
    // back to its chat name, a user without a chat name to "Ann Lee", and one with nothing to the
    // anonymous title.
    const std::vector<Case> cases{
        {{{"userID", "1"}, {"isBusiness", 1}, {"business_name", "Surf School"}, {"chatDisplayName", "Ann"}}, "Surf School"},
        {{{"userID", "1"}, {"isBusiness", 1}, {"chatDisplayName", "Ann"}}, "Ann"},
        {{{"userID", "1"}, {"firstName", "Ann"}, {"lastName", "Lee"}}, "Ann Lee"},
        {{{"userID", "1"}}, localizedString("kbk_anonym_title")},
    };
    for (const auto& c : cases) {
        const auto user = KLVUser::initWithDict(c.record);
        ASSERT_TRUE(user);
        EXPECT_EQ(KLVUserProfilePresenter::p_displayNameForUser(*user), c.title) << c.record.dump();
    }
}

TEST_F(UserProfileScreenTest, LeavingTheOwnProfileSavesItsEditsOnceAndLogOutSavesNothing) {
    open("me");
    EXPECT_FALSE(presenter->isPublic());
    EXPECT_TRUE(screen->photoButton());
    send(KLVFormActionEnum::textFieldDidChanged(), RowID::kNameInput, std::string("Kiter"));
    EXPECT_TRUE(backend->synced.empty()) << "nothing is sent while the screen is shown";

    // Covering the profile with another screen counts as leaving it, so the edit goes out without
    // the profile being closed.
    navigation->pushViewController(std::make_shared<ViewController>(), false);
    settle();
    ASSERT_EQ(backend->synced.size(), 1u);
    EXPECT_EQ(backend->synced[0]["chatDisplayName"], "Kiter");

    navigation->popViewControllerAnimated(false);
    settle();
    // Leaves an unsaved edit behind on purpose; without it the log-out would have nothing to save
    // and the last check would prove nothing.
    send(KLVFormActionEnum::textFieldDidChanged(), RowID::kNameInput, std::string("Other"));
    send(KLVFormActionEnum::buttonDidPress(), RowID::kLogOutButton);
    EXPECT_EQ(routes->calls, std::vector<std::string>{"dismiss"});
    // The recorded dismiss closes nothing, so the pop makes the screen really disappear, the
    // moment at which an ordinary leave would save.
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(backend->synced.size(), 1u) << "log-out leaves without saving";
}

TEST_F(UserProfileScreenTest, BusinessSwitchShowsTheLoadingRowThenTheBusinessList) {
    open("me");
    // The map row must be missing at first, or finding it after the switch would say nothing about
    // the new list.
    ASSERT_FALSE(has(RowID::kMapEdit));
    send(KLVFormActionEnum::buttonDidPress(), RowID::kBusinessStatusChangeButton);
    // The scripted backend answers on the main queue: the loading row is up until it runs.
    EXPECT_TRUE(showsLoadingRow());
    settle();
    EXPECT_TRUE(has(RowID::kMapEdit));
    EXPECT_TRUE(presenter->isBusiness());
    EXPECT_EQ(events, std::vector<std::string>{"make_business_profile"});
}

TEST_F(UserProfileScreenTest, RefusedBusinessSwitchAlertsAndShowsTheRegularListAgain) {
    backend->syncFails = true;
    open("me");
    send(KLVFormActionEnum::buttonDidPress(), RowID::kBusinessStatusChangeButton);
    settle();
    ASSERT_EQ(alerts->log.size(), 1u);
    // The colon comes from the log's "title: details" form, so this compares the whole title and
    // leaves the details open.
    EXPECT_EQ(alerts->log[0].rfind(localizedString("user_activity_cant_save_m") + ":", 0), 0u);
    EXPECT_FALSE(showsLoadingRow());
    // Searched with row(), which also finds the switch when it is one of the buttons in a pair.
    EXPECT_TRUE(row(RowID::kBusinessStatusChangeButton)) << "the regular list with its switch";
    EXPECT_FALSE(auth->user()->isBusiness);
}

TEST_F(UserProfileScreenTest, AfterAPositionChangeEveryRebuildRedrawsTheMapRow) {
    makeBusiness();
    open("me");
    ASSERT_TRUE(has(RowID::kMapEdit));
    EXPECT_TRUE(screen->forced.empty());
    // Calls the picker's delegate method directly, so no picker has to be shown to change the
    // position.
    presenter->selectLocationControllerDidSelectCoordinate({38.7, -9.1});
    settle();
    // One change may cause several rebuilds, for example when the address arrives, so the count is
    // kept as a baseline and not fixed at one.
    const auto once = std::count(screen->forced.begin(), screen->forced.end(), RowID::kMapEdit);
    EXPECT_GE(once, 1);
    // A rebuild with no new position. The count must still rise, which shows that the need to
    // redraw outlasts the first rebuild.
    presenter->didFinishUpdatingUserData(nullptr);
    EXPECT_GT(std::count(screen->forced.begin(), screen->forced.end(), RowID::kMapEdit), once);
    send(KLVFormActionEnum::topRightButtonDidPressed(), RowID::kMapEdit);
    EXPECT_EQ(routes->calls, std::vector<std::string>{"picker"});
}

TEST_F(UserProfileScreenTest, SocialFieldsAreCompletedOrRefused) {
    // A bare presenter is enough for the address rules, which need only the domains. open() below
    // puts the assembled one in its place.
    presenter = std::make_shared<KLVUserProfilePresenter>();
    presenter->socialDomains = {"fb.example", "tw.example", "ig.example"};
    struct Case {
        std::uint64_t type;
        std::string text;
        // An absent result means that the text is refused, while an empty one is accepted and
        // clears the entry.
        std::optional<std::string> url;
    };
    // For type 3 a bare "name" gets scheme and domain, "ig.example/name" only the scheme, and a
    // full address stays as typed, query included. Type 1 shows that a full address may use plain
    // http and another domain. "a#b" is refused.
    const std::vector<Case> cases{
        {3, "name", "https://ig.example/name"},
        {3, "ig.example/name", "https://ig.example/name"},
        {3, "https://ig.example/some.name?x=1", "https://ig.example/some.name?x=1"},
        {1, "http://other.example/page", "http://other.example/page"},
        {3, "", ""},
        {2, "a#b", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(presenter->p_socialURLForText(c.type, c.text), c.url) << c.text;

    // Through the business form: a refused text alerts and stores nothing.
    makeBusiness();
    open("me");
    send(KLVFormActionEnum::textFieldDidChanged(), RowID::kContactsTwitterInput, std::string("a#b"));
    // The "-" shows that the alert came with a title and no details.
    EXPECT_EQ(alerts->log, std::vector<std::string>{localizedString("error_enter_valid_url") + ": -"});
    EXPECT_TRUE(presenter->interactor->user()->businessInfo->socials.empty());
    send(KLVFormActionEnum::textFieldDidChanged(), RowID::kContactsInstagramInput, std::string("name"));
    // The size of one also confirms that the refused text left no entry behind, and it guards the
    // index below.
    ASSERT_EQ(presenter->interactor->user()->businessInfo->socials.size(), 1u);
    EXPECT_EQ(presenter->interactor->user()->businessInfo->socials[0]->type, 3u);
}

TEST_F(UserProfileScreenTest, BarBackgroundShowsBeforeTheOwnTitle) {
    open("me");
    // Gives the header a height to scroll away; the fade range is checked to be positive before
    // offsets are derived from it.
    screen->setProfileImageHeight(600);
    const double range = screen->p_fadeRange();
    ASSERT_GT(range, 0);
    screen->collectionView()->setContentOffset(Point(0, range * 0.8));
    // Called by hand so that the fade is computed for the offset just set, without waiting for a
    // scroll event.
    screen->scrollViewDidScroll(*screen->collectionView());
    const double opacity = screen->navigationBarBgView()->layer().opacity();
    // At 0.8 of the range the bar background is already at 0.2 while the title is still fully
    // clear, so the title never shows without a background behind it.
    EXPECT_NEAR(opacity, 0.2, 1e-3);
    EXPECT_EQ(screen->titleColor().alpha, 0) << "the own title stays clear below 0.85";

    // Scrolled to twice the range, the opacity must stop at 1 and not grow with the offset.
    screen->collectionView()->setContentOffset(Point(0, range * 2));
    screen->scrollViewDidScroll(*screen->collectionView());
    EXPECT_EQ(screen->navigationBarBgView()->layer().opacity(), 1);
    EXPECT_GT(screen->titleColor().alpha, 0);
}

TEST(UserProfileBadge, ShortTitlesGetASpacerLongAndEmptyOnesDoNot) {
    // Attachments are U+FFFC: a spacer in front, the badge at the end.
    const auto shape = [](const std::string& title) {
        // Looks at the first and last UTF-16 unit; the empty checks come first because front and
        // back need at least one unit.
        const auto badged = KLVUserProfileViewController::p_badgedTitle(title, true).utf16();
        return std::make_pair(!badged.empty() && badged.front() == u'\uFFFC', !badged.empty() && badged.back() == u'\uFFFC');
    };
    // The limit lies between 24 and 25 characters: 24 still get the spacer in front, 25 do not,
    // and both keep the badge at the end.
    EXPECT_EQ(shape(std::string(24, 'a')), std::make_pair(true, true));
    EXPECT_EQ(shape(std::string(25, 'a')), std::make_pair(false, true));
    EXPECT_EQ(shape(""), std::make_pair(false, true));
    // An empty title starts with a plain space before the badge, which is why its first unit above
    // is not an attachment.
    EXPECT_EQ(KLVUserProfileViewController::p_badgedTitle("", true).utf16().front(), u' ');
}

TEST(UserProfileRouterValues, PickerZoomAndPhoneURL) {
    struct Case {
        KLVBusinessCoordinate coordinate;
        double zoom;
    };
    // The close zoom of 14 needs both parts of the position to be non-zero. With either at zero,
    // as in 38.7 and 0, the picker opens at 3.
    for (const Case& c : {Case{{0, 0}, 3}, Case{{38.7, 0}, 3}, Case{{0, -9.1}, 3}, Case{{38.7, -9.1}, 14}}) {
        const auto value = KLVUserProfileRouter::selectLocationValueForCoordinate(c.coordinate);
        EXPECT_EQ(value->zoom(), c.zoom) << c.coordinate.latitude << "," << c.coordinate.longitude;
        // The zoom does not affect the position: even a half-set one is passed on unchanged.
        EXPECT_EQ(value->selectedCoordinate(), (KLVCoordinate2D{c.coordinate.latitude, c.coordinate.longitude}));
    }
    // Both the plus and the space are percent-encoded, giving %2B and %20; the digits stay as they
    // are.
    EXPECT_EQ(KLVUserProfileRouter::phoneURL("+351 912"), "tel://%2B351%20912");
}

}  // namespace
}  // namespace kelvra
