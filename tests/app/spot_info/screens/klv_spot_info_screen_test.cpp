// The spot information screen built by its assembly over a scripted service: its states, the bar
// that fades in while the photos scroll away, and where its actions lead; and the spot's web page.
#include <gtest/gtest.h>

#include "app/data/klv_api_instance_config.h"
#include "app/form/cells/attributes/klv_attributes_collection_cell.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/klv_form_action.h"
#include "app/spot_info/klv_spot_info_assemblies.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/foundation/bundle.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "ui/screenshot.h"

namespace kelvra {
namespace {

namespace Ids = KLVSpotInfoIdentifiers;

// Keeps every load's blocks; the test answers them.
class ScriptedSpotInfoService final : public KLVSpotInfoServiceInterface {
public:
    // One record serves both kinds of load: a load by spot leaves the coordinate at its default, a
    // load by coordinate leaves spotID empty.
    struct Load {
        std::string spotID;
        KLVCoordinate2D coordinate;
        KLVSpotInfoSuccessBlock success;
        KLVSpotInfoErrorBlock failure;
    };
    // Nothing is answered here, so the screen stays in its loading state until the test calls one
    // of the stored blocks.
    void loadSpotInfoForSpotID(const std::string& spotID, KLVSpotInfoSuccessBlock success,
                               KLVSpotInfoErrorBlock failure) override {
        loads.push_back({spotID, {}, std::move(success), std::move(failure)});
    }
    void loadSpotInfoForCoordinate(KLVCoordinate2D coordinate, KLVSpotInfoSuccessBlock success,
                                   KLVSpotInfoErrorBlock failure) override {
        loads.push_back({"", coordinate, std::move(success), std::move(failure)});
    }
    std::vector<Load> loads;
};

// Holds a screen inside a real navigation controller and window, with the scripted service shared
// between the assembly and the test. Each test opens the screen, answers a recorded load by index,
// pumps the run loop and then reads the rows.
class KLVSpotInfoScreenTest : public ::testing::Test {
protected:
    // The order matters: the module gets its spot before its view enters the window, and the
    // insets are set before the first layout. After the final pump the first load has been
    // recorded and can be answered.
    void open(const std::string& spotID, KLVCoordinate2D coordinate = {43.5, -1.25}) {
        KLVSpotInfoAssembly assembly(service);
        screen = assembly.viewSpotInfo();
        assembly.moduleInput()->configureWithSpotID(spotID, coordinate);
        // The top inset of 20 is part of the bar geometry: with a bar 44 high its bottom lies at
        // 64, the figure the scroll range test counts on.
        window->setScreenSafeAreaInsets(EdgeInsets{20, 0, 0, 0});
        window->setRootViewController(std::make_shared<NavigationController>(screen));
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        pump();
    }
    // Identifiers come in row order, so comparing the whole list checks both which rows are shown
    // and how they are arranged.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& vm : *screen->viewModels()) out.push_back(vm->identifier());
        return out;
    }
    // Stands in for a tap: it runs the handlers of the given action type on the rows whose
    // identifier is the sender, passing the row itself and no cell. If no row or action matches,
    // nothing happens and nothing is reported, so a test has to check the effect afterwards.
    void send(const std::string& action, const std::string& sender) {
        for (const auto& vm : *screen->viewModels()) {
            if (vm->identifier() != sender || !vm->actions()) continue;
            for (const auto& a : *vm->actions()) {
                if (a->actionType() == action) a->handler()->invokeWithOptions(std::make_shared<KLVFormActionOptions>(vm, nullptr, std::any()));
            }
        }
    }
    // The opener belongs to the shared application, and the tests install lambdas that refer to
    // their own local vectors. Clearing it here, also after a failed assertion, keeps a later test
    // from calling into a vector that is gone.
    void TearDown() override { Application::shared().setURLOpener(nullptr); }

    std::shared_ptr<ScriptedSpotInfoService> service = std::make_shared<ScriptedSpotInfoService>();
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 667));
    std::shared_ptr<KLVSpotInfoViewController> screen;
};

TEST_F(KLVSpotInfoScreenTest, LoadsBySpotThenFailureRetryAndContent) {
    open("42");
    ASSERT_EQ(service->loads.size(), 1u);
    EXPECT_EQ(service->loads[0].spotID, "42");
    EXPECT_EQ(ids(), std::vector<std::string>{Ids::kThrobber});

    // The error's text is what the banner must show as its title, so the test gives it a wording
    // it can recognise.
    service->loads[0].failure(Error::make("KLVAPIErrorDomain", 1, "No connection"));
    pump();
    ASSERT_EQ(ids(), std::vector<std::string>{Ids::kError});
    const auto banner = std::dynamic_pointer_cast<KLVInfoBannerViewModel>(screen->viewModels()->front());
    EXPECT_EQ(banner->title, "No connection");

    send(KLVFormActionEnum::infoBannerButtonDidPress(), Ids::kError);
    pump();
    EXPECT_EQ(ids(), std::vector<std::string>{Ids::kThrobber});
    // The retry adds a second record instead of reusing the first, so the answer below goes to
    // loads[1].
    ASSERT_EQ(service->loads.size(), 2u) << "retry loads again";

    // One attribute, the resort name, is enough to count as content: the photo row comes first and
    // the name feeds the title.
    service->loads[1].success(std::make_shared<KLVSpotAttributesStorage>(std::vector<KLVEntityAttribute>{
        KLVEntityAttribute("ski-resort-resort_name", std::string("Val Blanc"))}));
    pump();
    EXPECT_EQ(ids().front(), Ids::kImages);
    EXPECT_FALSE(screen->isFullscreenModeEnabled());
    EXPECT_GT(screen->imageSectionHeight(), 0) << "taken from the photo row";
    EXPECT_EQ(screen->title(), "VAL BLANC") << "the bar shows titles in capitals";
    // The title text is set at once but is fully transparent; BarFadesInOverTheScrollRange follows
    // how it appears.
    EXPECT_EQ(screen->titleColor().alpha, 0) << "the title shows only by scrolling";
}

TEST_F(KLVSpotInfoScreenTest, BarFadesInOverTheScrollRange) {
    open("42");
    // The height is set by hand, so the range can be worked out without answering the load or
    // laying out a photo row.
    screen->setImageSectionHeight(300);
    ASSERT_DOUBLE_EQ(screen->scrollRange(), 288) << "300 + 52 - the bar's bottom at 64";
    // With a range of 288 the bar stays clear up to half of it and then fades in linearly: at 216
    // it is (216 - 144) / 144 = 0.5. The title is still transparent there and opaque at 288.
    // Offset 400 checks that values stop at their limits, and -72, a pull past the top, that the
    // top gradient disappears.
    const struct {
        double offset;
        double barOpacity;
        double topOpacity;
        double titleAlpha;
    } cases[] = {{144, 0, 0.25, 0}, {216, 0.5, 0.25, 0}, {288, 1, 0.25, 1}, {400, 1, 0.25, 1}, {-72, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        screen->collectionView()->setContentOffset(Point(0, c.offset));
        // The scroll callback is called directly after the offset is set, so the opacities are
        // worked out for this offset before they are read.
        screen->scrollViewDidScroll(*screen->collectionView());
        EXPECT_NEAR(screen->navigationBarBgView()->layer().opacity(), c.barOpacity, 1e-9);
        EXPECT_NEAR(screen->topBgGradientView()->layer().opacity(), c.topOpacity, 1e-9);
        EXPECT_NEAR(screen->titleColor().alpha, c.titleAlpha, 1e-9);
    }
}

TEST_F(KLVSpotInfoScreenTest, NoInformationFillsTheScreenAndFeedbackWritesByCoordinate) {
    std::vector<std::string> opened;
    Application::shared().setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // An empty spot id makes the screen load by coordinate; the same coordinate later goes into
    // the feedback mail.
    open("", {43.5, -1.25});
    ASSERT_EQ(service->loads.size(), 1u);
    EXPECT_EQ(service->loads[0].coordinate, (KLVCoordinate2D{43.5, -1.25}));
    // A null storage is a successful answer without information, so it leads to the full-screen
    // rows and not to the error banner.
    service->loads[0].success(nullptr);
    pump();
    EXPECT_TRUE(screen->isFullscreenModeEnabled());
    // Rows 0 and 3 are the stretchable spaces among the five rows the builder makes for this case.
    EXPECT_EQ(screen->freeSpaceIndexes(), (std::set<long>{0, 3}));
    EXPECT_TRUE(screen->topBgGradientView()->isHidden());

    send(KLVFormActionEnum::buttonDidPress(), Ids::kFeedbackButton);
    pump();
    ASSERT_EQ(opened.size(), 1u);
    // The subject writes both numbers with six decimals, so 43.5 becomes 43.500000. The body is
    // left empty.
    EXPECT_EQ(opened[0], MailComposeController::mailtoURL({"feedback@kelvrapro.example"},
                                                          "Spot info request from lat: 43.500000 lon -1.250000", ""));
}

TEST_F(KLVSpotInfoScreenTest, ContactsGoThroughTheOpener) {
    std::vector<std::string> opened;
    Application::shared().setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    open("7");
    service->loads[0].success(std::make_shared<KLVSpotAttributesStorage>(std::vector<KLVEntityAttribute>{
        KLVEntityAttribute("ski-resort-info_center_tel", std::string("+33450")),
        KLVEntityAttribute("ski-resort-info_center_web", std::string("ftp://resort.example/"))}));
    pump();
    // The contacts are the last block of the screen, which is why back() finds them.
    const auto contacts = std::dynamic_pointer_cast<KLVAttributesCollectionViewModel>(screen->viewModels()->back());
    ASSERT_TRUE(contacts);
    ASSERT_EQ(contacts->itemViewModels.size(), 2u);
    for (const auto& item : contacts->itemViewModels) item->onTap(*item);
    pump();
    EXPECT_EQ(opened, std::vector<std::string>{"tel://+33450"}) << "a site of another scheme is not opened";
}

TEST(KlvSpotInfoWebTest, PageRequestCarriesTheUserAndTheApplication) {
    const Bundle bundle("3.2", "417", "com.kelvrapro.test", {});
    const WebRequest request = KlvSpotInfoWebInteractor::pageRequest("42", "u1", bundle);
    EXPECT_EQ(request.url, KLVMakerSiteBaseURLString() + "/forecast2/spot/42/?userID=u1");
    EXPECT_EQ(request.timeoutInterval, 60);
    const std::vector<std::pair<std::string, std::string>> headers{
        {"App-Identifier", "com.kelvrapro.test"}, {"App-Platform", "ios"}, {"App-Version", "3.2 (417)"}};
    EXPECT_EQ(request.headers, headers);
    // The space is percent-encoded, so "4 2" becomes "4%202", that is 4, %20 and 2. Without a user
    // the userID parameter stays in the address with an empty value.
    EXPECT_TRUE(KlvSpotInfoWebInteractor::pageRequest("4 2", std::nullopt, bundle).url.ends_with("/4%202/?userID="));
}

TEST(KlvSpotInfoWebTest, ShowingTwiceKeepsOneChildPage) {
    auto screen = KlvSpotInfoWebAssembly().moduleWithSpotId("999999");
    auto window = View::create<Window>(Rect(0, 0, 375, 667));
    window->setRootViewController(std::make_shared<NavigationController>(screen));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    pump();
    ASSERT_TRUE(screen->webViewController());
    EXPECT_EQ(screen->title(), "") << "a spot that is not in the catalogue";
    // Holding the first page's controller keeps it alive, so the comparison after the second
    // showPage cannot be misled by a new object at the same address.
    const auto first = screen->webViewController();
    screen->showPage(first->urlRequest());
    window->layoutIfNeeded();
    EXPECT_NE(screen->webViewController(), first);
    // Showing a page again has to take the earlier child out as well as add the new one; otherwise
    // the children would pile up.
    EXPECT_EQ(screen->childViewControllers().size(), 1u);
    EXPECT_EQ(screen->webViewController()->view()->frame(), screen->view()->bounds());
}

// Presented full screen in its own navigation controller, as the spot screen does: the page lies
// below the bar, whose place is settled only after the page's first layout.
TEST(KlvSpotInfoWebTest, PresentedModallyThePageStartsBelowTheNavigationBar) {
    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto screen = KlvSpotInfoWebAssembly().moduleWithSpotId("1");
    auto navigation = std::make_shared<NavigationController>(screen);
    navigation->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    root->presentViewController(navigation, true, {});
    // Pumping lets the presentation go through first; the layout after it then works with the bar
    // in its final place.
    pump();
    window->layoutIfNeeded();
    ASSERT_TRUE(screen->webViewController());
    const auto& web = screen->webViewController()->webView();
    // Converting to a null view gives window coordinates. The navigation controller fills the
    // window, so the bar's frame can be compared with them directly.
    EXPECT_EQ(web->convertRectToView(web->bounds(), nullptr).minY(), navigation->navigationBar().frame().maxY())
        << "the page would cover the bar and its close button";
}

}  // namespace
}  // namespace kelvra
