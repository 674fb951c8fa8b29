// The rate, photo and mail routers: the review period, the photo sheet's entries and the picked
// image, and the mail handed to the opener.
#include "app/ui_foundation/screens/klv_routers.h"

#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/foundation/user_defaults.h"
#include "screens_test_support.h"

namespace kelvra {
namespace {

using testing::ScreenTest;

// The review handler, the picker's chooser and its camera flag are static and outlive a test, so
// the fixture sets or clears them around each one.
class RoutersTest : public ScreenTest {
protected:
    // The stored review date is removed first, because one left by an earlier run could put the
    // first request inside the waiting period. The handler then counts prompts in place of the
    // desktop alert.
    void SetUp() override {
        ScreenTest::SetUp();
        (void)UserDefaults::standard().remove(KLVRateUsRouter::kLastReviewDateKey);
        StoreReviewController::setRequestHandler([this] { ++reviewPrompts; });
    }
    // The review handler captures the fixture, so it must be cleared before the fixture is
    // destroyed. The base class goes last because it still pumps the main queue, and that work
    // should not reach the hooks.
    void TearDown() override {
        StoreReviewController::setRequestHandler(nullptr);
        ImagePickerController::setChooser(nullptr);
        ImagePickerController::setCameraAvailable(false);
        (void)UserDefaults::standard().remove(KLVRateUsRouter::kLastReviewDateKey);
        ScreenTest::TearDown();
    }
    int reviewPrompts = 0;
};

TEST_F(RoutersTest, InAppReviewAtMostOncePerPeriodElseTheStorePage) {
    auto& router = KLVRateUsRouter::sharedInstance();
    router.presentRateUs();
    EXPECT_EQ(reviewPrompts, 1);
    // The router stores the time of the prompt from the virtual clock, so the two values can be
    // compared exactly.
    const auto stored = UserDefaults::standard().date(KLVRateUsRouter::kLastReviewDateKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->seconds, clock.clock().now());

    // One second short of the period. The checks that need this moment come before settle(), which
    // itself moves the clock by 20 × 0.05 = 1 s.
    clock.advance(10'512'000 - 1);
    EXPECT_FALSE(KLVRateUsRouter::canInappRateUsViewController());
    router.presentRateUs();
    settle();
    EXPECT_EQ(reviewPrompts, 1);
    // The store page would open here; the opener takes no store links on the desktop.
    EXPECT_EQ(KLVRateUsRouter::appStoreReviewURL().rfind("itms-apps://", 0), 0u);
    EXPECT_NE(KLVRateUsRouter::appStoreReviewURL().find("/app/id"), std::string::npos);
    EXPECT_NE(KLVRateUsRouter::appStoreReviewURL().find("?action=write-review"), std::string::npos);
    EXPECT_TRUE(opened.empty());

    // With the second added by settle(), about 10,512,001 s have now passed since the stored date,
    // so a prompt is allowed again.
    clock.advance(1);
    EXPECT_TRUE(KLVRateUsRouter::canInappRateUsViewController());
    router.presentRateUs();
    EXPECT_EQ(reviewPrompts, 2);
}

TEST_F(RoutersTest, TheDesktopReviewPromptRecordsTheAnswer) {
    // With no handler set, the request falls back to an alert on the window's root controller,
    // which is why a root is shown first. Recorded answers are static and are cleared as well.
    StoreReviewController::setRequestHandler(nullptr);
    StoreReviewController::resetAnswers();
    show(std::make_shared<ViewController>());
    StoreReviewController::requestReview();
    settle();
    auto alert = std::dynamic_pointer_cast<AlertController>(window->rootViewController()->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), std::string(StoreReviewController::kTitle));
    ASSERT_EQ(alert->actions().size(), 2u);
    // The second action is the one recorded as true.
    alert->chooseAction(*alert->actions()[1]);
    settle();
    EXPECT_EQ(StoreReviewController::answers(), std::vector<bool>{true});
}

// Counts the delete callbacks that the router sends to its output.
class PickerOutput : public KLVImagePickerRouterOutput {
public:
    void didPressOnDeleteButton() override { ++deletes; }
    int deletes = 0;
};

TEST_F(RoutersTest, PhotoSheetEntriesFollowCameraAndDeletion) {
    auto screen = std::make_shared<ViewController>();
    show(screen);
    struct Case {
        bool camera;
        bool deletion;
        std::vector<std::string> titles;
    };
    // The expected titles come from the same localisation keys as the sheet, so the table below
    // doesn't depend on the language.
    const std::string camera = localizedString("title_from_camera"), gallery = localizedString("title_from_gallery");
    const std::string remove = text::capitalized(localizedString("delete_title")), cancel = localizedString("cancel");
    // Order counts as well as content: camera, gallery, delete, cancel, with the unavailable
    // entries left out.
    const Case cases[] = {
        {false, false, {gallery, cancel}},
        {true, false, {camera, gallery, cancel}},
        {true, true, {camera, gallery, remove, cancel}},
    };
    // All cases share one presenting screen, so each must end with its sheet dismissed. Router and
    // output are new each time, which is why one delete is expected and not a running total.
    for (const auto& c : cases) {
        ImagePickerController::setCameraAvailable(c.camera);
        auto router = std::make_shared<KLVImagePickerRouter>();
        auto output = std::make_shared<PickerOutput>();
        router->viewController = screen;
        router->output = output;
        router->presentPhotoSelectorWithDeleteAction(c.deletion, std::nullopt, [](const auto&, const auto&) {});
        settle();
        auto sheet = std::dynamic_pointer_cast<AlertController>(screen->presentedViewController());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->preferredStyle(), AlertController::Style::ActionSheet);
        EXPECT_FALSE(sheet->alertTitle());
        std::vector<std::string> titles;
        for (const auto& action : sheet->actions()) titles.push_back(action->title());
        EXPECT_EQ(titles, c.titles);
        // Index 2 is the delete entry only because the case with deletion also has the camera.
        // Without the camera it would be at index 1.
        if (c.deletion) {
            EXPECT_EQ(sheet->actions()[2]->style(), AlertAction::Style::Destructive);
            sheet->chooseAction(*sheet->actions()[2]);
            settle();
            EXPECT_EQ(output->deletes, 1);
        } else {
            sheet->chooseAction(*sheet->actions().back());
            settle();
        }
        EXPECT_FALSE(screen->presentedViewController());
        // The title comparison uses the same capitalised string on both sides, so this line pins
        // the actual English text: it has to begin with "Delete".
        EXPECT_EQ(remove.find("Delete"), 0u);
    }
}

TEST_F(RoutersTest, PickedImageGoesBackByTheKeyAndEditingFollowsIt) {
    auto screen = std::make_shared<ViewController>();
    show(screen);
    const Image picked = Image::withColor(Color(1, 0, 0, 1), Size(4, 4));
    std::vector<bool> editingAsked;
    // Stands in for the picker: it notes whether editing was asked for and hands the image back at
    // once, with no picker screen to operate.
    ImagePickerController::setChooser([&](ImagePickerController::SourceType, bool allowsEditing, auto done) {
        editingAsked.push_back(allowsEditing);
        done(picked);
    });
    // The first pass gives no key and the second gives the edited-image key. Only the second may
    // ask for editing, hence {false, true} at the end.
    for (const std::optional<std::string>& key : {std::optional<std::string>{}, std::optional<std::string>{KLVImagePickerRouter::kEditedImageKey}}) {
        auto router = std::make_shared<KLVImagePickerRouter>();
        router->viewController = screen;
        int calls = 0;
        std::optional<Image> got;
        router->presentPhotoSelectorWithDeleteAction(false, key, [&](const std::optional<Image>& image, const auto& metadata) {
            ++calls;
            got = image;
            EXPECT_FALSE(metadata);  // library pictures carry none
        });
        settle();
        auto sheet = std::dynamic_pointer_cast<AlertController>(screen->presentedViewController());
        ASSERT_TRUE(sheet);
        // The gallery comes first because the camera is unavailable in this test; with a camera it
        // would be second.
        sheet->chooseAction(*sheet->actions()[0]);  // the gallery
        settle();
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->size(), picked.size());
        // The router must let go of the completion block once it has been called, so that a picked
        // image is reported just once.
        EXPECT_FALSE(router->hasPendingBlock());
    }
    EXPECT_EQ(editingAsked, (std::vector<bool>{false, true}));
}

TEST_F(RoutersTest, MailGoesToTheOpenerAsAMailtoURL) {
    auto screen = std::make_shared<ViewController>();
    auto router = std::make_shared<KLVEmailRouter>();
    router->viewController = screen;
    router->presentEmailTo(std::string("team@kelvrapro.example"), std::nullopt, std::nullopt);
    router->presentEmailTo(std::string("a@b.example"), std::string("Hi & bye"), std::string("line1\nline2?"));
    router->presentEmailTo(std::nullopt, std::string("x"), std::nullopt);
    settle();
    // Fields that are not given are left out, and with neither subject nor body there is no
    // question mark. "&" becomes %26 and a line break %0A, so text can't be read as another field.
    // A missing recipient leaves the part before "?" empty.
    EXPECT_EQ(opened, (std::vector<std::string>{"mailto:team@kelvrapro.example",
                                               "mailto:a@b.example?subject=Hi%20%26%20bye&body=line1%0Aline2%3F",
                                               "mailto:?subject=x"}));
    EXPECT_FALSE(router->composer()->isBodyHTML());

    // A recipient cannot smuggle extra header fields into the URL.
    router->presentEmailTo(std::string("x@y.example?bcc=z@evil.example"), std::nullopt, std::nullopt);
    settle();
    // "?" and "=" in the recipient are escaped while "@" stays readable, so the whole text remains
    // part of the address.
    EXPECT_EQ(opened.back(), "mailto:x@y.example%3Fbcc%3Dz@evil.example");

    router->presentFoeBecomeSponsorSpot();
    settle();
    // Only the recipient and the presence of both fields are pinned, so the wording of the message
    // can change freely.
    EXPECT_EQ(opened.back().rfind("mailto:business@kelvrapro.example?subject=", 0), 0u);
    EXPECT_NE(opened.back().find("&body="), std::string::npos);
}

}  // namespace
}  // namespace kelvra
