// The offer details module: the rows it builds for an offer with the contacts open and closed, the
// discount text, the sorted codes, the edit button, the one view count per module, the address
// look-up, and the actions the callbacks handler attaches to links, maps and banners.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "app/form/cells/components/klv_info_banner_cell.h"
#include "app/form/cells/components/klv_link_cell.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/images/klv_map_pins_cell.h"
#include "app/form/cells/images/klv_photos_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/offers/klv_offer_details_assembly.h"
#include "app/offers/klv_special_offer_service.h"
#include "app/offers/klv_tags_cell.h"
#include "app/ui_foundation/screens/klv_map_pins_details_view_controller.h"
#include "app/ui_foundation/screens/klv_photos_viewer_view_controller.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "pump.h"

namespace kelvra {
namespace {

// The least an offer needs here: an id and a place. It has no name, photos, phone or web address,
// so the rows for those are left out.
KLVSpecialOffer bareOffer() {
    KLVSpecialOffer offer;
    offer.offerID = "offer-7";
    offer.businessLat = 36.02;
    offer.businessLon = -5.61;
    return offer;
}

// Each value exercises a rule: 12.7 has a fraction to drop, the types and sports are out of order,
// and of the three image addresses one alone is a web address.
KLVSpecialOffer fullOffer() {
    KLVSpecialOffer offer = bareOffer();
    offer.name = "Levante Kite School";
    offer.offerDetails = "Courses";
    // Sets the PRO discount and leaves the ordinary one alone, so the expected rows have
    // "pro_discount" but no row for the other.
    offer.discount_pro = 12.7;
    offer.setTypes({"SCHOOL", "RENT"});
    offer.setSports({"WING", "KITE"});
    offer.addImageURL("https://img.example/1.png");
    offer.addImageURL("ftp://img.example/2.png");
    offer.addImageURL("not a url");
    offer.phone = "+34 600";
    offer.url = "levante.example";
    offer.publicEmail = "hola@levante.example";
    return offer;
}

// Records which offers were counted as viewed. The count is recorded before a failure is reported,
// so a retry after an error would show as a second entry.
class CountingOffers final : public KLVSpecialOfferServiceInterface {
public:
    Promise<std::int64_t> loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter&) override {
        return Promise<std::int64_t>::resolved(0);
    }
    void incrementViewCountForOfferID(const std::string& offerID, Success, Failure failure) override {
        counted.push_back(offerID);
        // The success callback is never called; the module has to manage without it.
        if (fail) failure(Error::make("KLVSpecialOfferService", 1, "offline"));
    }
    std::vector<std::string> counted;
    bool fail = false;
};

// Answers at once: with `address`, or with an error when there is none.
class AnsweringGeocoder final : public ReverseGeocoder {
public:
    // Calls the handler before it returns, so the lookup itself adds no delay of its own to the
    // tests.
    void reverseGeocodeCoordinate(LocationCoordinate2D, Handler handler) override {
        ++lookups;
        if (address) {
            handler(Address{{*address}}, std::nullopt);
        } else {
            handler(std::nullopt, Error::make("geocoder", 2, "offline"));
        }
    }
    std::optional<std::string> address;
    // Shows whether a module asked more than once for the same address.
    int lookups = 0;
};

// Takes the place of the view controller and keeps each set of rows it was given, not just the
// latest, so that tests can count how often the rows were rebuilt.
class RecordingDetailsView final : public KLVOfferDetailsViewInput {
public:
    void setViewModels(const std::vector<KLVBaseViewModelPtr>& rows) override { shown.push_back(rows); }
    void setEditButtonHidden(bool hidden) override { editHidden.push_back(hidden); }

    // Needs at least one set of rows to have been shown. Map rows are recognised by their type and
    // listed as "map" whatever their identifier is.
    std::vector<std::string> lastIDs() const {
        std::vector<std::string> ids;
        for (const auto& row : shown.back()) {
            ids.push_back(std::dynamic_pointer_cast<KLVMapPinsViewModel>(row) ? "map" : row->identifier());
        }
        return ids;
    }
    template <class T>
    std::shared_ptr<T> last(const std::string& id) const {
        // The first row with the identifier decides. The result is null when there is no such row,
        // and also when the row is of another type than `T`.
        for (const auto& row : shown.back()) {
            if (row->identifier() == id) return std::dynamic_pointer_cast<T>(row);
        }
        return nullptr;
    }
    std::vector<std::vector<KLVBaseViewModelPtr>> shown;
    std::vector<bool> editHidden;
};

class RecordingDetailsRouter final : public KLVOfferDetailsRouterInput {
public:
    void presentEditOffer(const KLVSpecialOffer& offer, std::weak_ptr<KLVAddOfferModuleDelegate> module) override {
        edited.push_back(offer);
        delegate = std::move(module);
    }
    std::vector<KLVSpecialOffer> edited;
    // Held weakly, as it is handed over, so the router does not keep the module alive.
    std::weak_ptr<KLVAddOfferModuleDelegate> delegate;
};

class OfferDetailsModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable",
              {{"flea_add_offer_button_contacts", "Show contacts"},
               {"flea_full_offer_button_hide_contacts", "Hide contacts"},
               {"flea_add_special_offer_pro_discount_hint", "PRO discount"},
               {"flea_offer_contact_us_title", "About an offer"},
               {"flea_offer_contact_us_body", "Offer:"}}}})));
    }
    void TearDown() override { LocalizedStrings::install(nullptr); }

    // A module of the real assembly over the doubles, with the recording view and router.
    void open(const KLVSpecialOffer& offer) {
        // The assembly wires the module as in the app. The parts that a test watches or controls
        // are then replaced, before the offer is configured.
        screen = KLVOfferDetailsAssembly(service, geocoder).viewOfferDetails();
        presenter = screen->output;
        ASSERT_EQ(screen->moduleInput.lock(), presenter);
        interactor = std::dynamic_pointer_cast<KLVOfferDetailsInteractor>(presenter->interactor);
        ASSERT_TRUE(interactor);
        interactor->addressCacheUpdater = std::make_shared<KLVAddressCacheUpdater>(geocoder, cache);
        // Reads `me` when it is called, not when it is set, so a test chooses the user by changing
        // the member.
        interactor->currentUserID = [this] { return me; };
        // From here on rows and the state of the edit button go to the recording view instead of
        // the screen.
        presenter->view = view;
        presenter->router = router;
        presenter->viewModelsBuilder.eventLogger = [this](const std::string& name) { events.push_back(name); };
        screen->configureWithOffer(offer);
        // The screen's view is not loaded here, so the event is sent by hand. `pump` then runs the
        // work the module has put on the main queue.
        presenter->didTriggerViewReadyEvent();
        pump();
    }
    // The show and the hide button share the identifier "button"; which one is pressed depends on
    // whether the contacts are open. The rows are rebuilt by the time this returns.
    void press(const std::string& buttonID = "button") {
        auto button = view->last<KLVButtonViewModel>(buttonID);
        ASSERT_TRUE(button && button->didPressCallback);
        button->didPressCallback(button, nullptr);
        pump();
    }

    std::shared_ptr<CountingOffers> service = std::make_shared<CountingOffers>();
    // Has no address unless a test sets one, so lookups fail by default and no address row
    // appears.
    std::shared_ptr<AnsweringGeocoder> geocoder = std::make_shared<AnsweringGeocoder>();
    KLVAddressCache cache;
    // The signed-in user, matched against the author of the offer; an empty value means that
    // nobody is signed in.
    std::optional<std::string> me = "user-1";
    std::shared_ptr<RecordingDetailsView> view = std::make_shared<RecordingDetailsView>();
    std::shared_ptr<RecordingDetailsRouter> router = std::make_shared<RecordingDetailsRouter>();
    std::vector<std::string> events;
    std::shared_ptr<KLVOfferDetailsViewController> screen;
    std::shared_ptr<KLVOfferDetailsPresenter> presenter;
    std::shared_ptr<KLVOfferDetailsInteractor> interactor;
};

// Contacts are open to begin with, so the first button hides them. One press takes away the map
// and the contact row and leaves the button under its other title.
TEST_F(OfferDetailsModuleTest, BareOfferShowsMapContactUsAndHideThenOnlyShowContacts) {
    open(bareOffer());
    EXPECT_EQ(view->lastIDs(),
              (std::vector<std::string>{"map", KLVOfferDetailsContactUsAboutBusinessIdentifier, "button"}));
    EXPECT_EQ(view->last<KLVButtonViewModel>("button")->title, "Hide contacts");
    // The map is the first row here, because nothing in a bare offer comes before it.
    auto map = std::dynamic_pointer_cast<KLVMapPinsViewModel>(view->shown.back()[0]);
    ASSERT_EQ(map->pins.size(), 1u);
    EXPECT_EQ(map->pins[0]->identifier, "offer-7");
    EXPECT_EQ(map->maxAutoZoom, 10);
    EXPECT_TRUE(map->allowScroll);
    EXPECT_FALSE(map->openDetailsOnTap);

    press();
    EXPECT_FALSE(presenter->contactsIsOpen());
    EXPECT_EQ(view->lastIDs(), std::vector<std::string>{"button"});
    EXPECT_EQ(view->last<KLVButtonViewModel>("button")->title, "Show contacts");
}

// The address row depends on the geocoder, so it is given an answer before the module opens.
TEST_F(OfferDetailsModuleTest, FullOfferListsEveryRowInOrderWithSortedRawCodesAndWebPhotosOnly) {
    geocoder->address = "Calle Batalla del Salado";
    open(fullOffer());
    EXPECT_EQ(view->lastIDs(),
              (std::vector<std::string>{"photos", "title", "pro_discount", "description", "bussiness-types", "sport-types",
                                        "phone", "web", "email", "address", "map",
                                        KLVOfferDetailsContactUsAboutBusinessIdentifier, "button"}));
    EXPECT_EQ(view->last<KLVDetailedLabelViewModel>("pro_discount")->details, "12%");
    // The codes appear as they are stored, in alphabetical order: {"SCHOOL", "RENT"} becomes RENT,
    // SCHOOL.
    EXPECT_EQ(view->last<KLVTagsViewModel>("bussiness-types")->tags, (std::vector<std::string>{"RENT", "SCHOOL"}));
    EXPECT_EQ(view->last<KLVTagsViewModel>("sport-types")->tags, (std::vector<std::string>{"KITE", "WING"}));
    const auto photos = view->last<KLVImagesViewModel>("photos");
    // Of the three addresses the https one remains. The ftp one and the text that is no address
    // are dropped.
    ASSERT_EQ(photos->images.size(), 1u);
    EXPECT_EQ(view->last<KLVLinkViewModel>("address")->title, "Calle Batalla del Salado");
    // This link carries the offer's id in place of an address; the callbacks handler uses it to
    // write the mail.
    EXPECT_EQ(view->last<KLVLinkViewModel>(KLVOfferDetailsContactUsAboutBusinessIdentifier)->url, "offer-7");
}

// The fraction is cut off toward zero, so -3.9 gives "-3%" and not "-4%". The check for zero comes
// before the cut: 0 gives no text, while 0.4 gives "0%". NaN and 1e12, which does not fit a 32-bit
// int, give no text either.
TEST(OfferDetailsDiscount, ShowsTheTruncatedPercentOrNothing) {
    const struct {
        double discount;
        std::optional<std::string> text;
    } cases[] = {
        {12.7, "12%"}, {0, std::nullopt}, {0.4, "0%"}, {-3.9, "-3%"}, {100, "100%"},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt}, {1e12, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KLVOfferDetailsViewModelBuilder::discountText(c.discount), c.text) << c.discount;
    }
}

// An offer can be edited when it is unverified and its author is the signed-in user. In the fourth
// case both ids are missing, and two missing ids do not count as a match.
TEST_F(OfferDetailsModuleTest, EditButtonOnlyForTheAuthorsUnverifiedOfferAfterTheFirstLoad) {
    const struct {
        bool verified;
        std::optional<std::string> author;
        std::optional<std::string> me;
        bool editable;
    } cases[] = {
        {false, "user-1", "user-1", true},      {true, "user-1", "user-1", false},
        {false, "user-2", "user-1", false},     {false, std::nullopt, std::nullopt, false},
        {false, "user-1", std::nullopt, false},
    };
    for (const auto& c : cases) {
        // A new view for each case, so that the last recorded state cannot stem from the case
        // before.
        view = std::make_shared<RecordingDetailsView>();
        me = c.me;
        KLVSpecialOffer offer = bareOffer();
        offer.isVerified = c.verified;
        offer.userID = c.author;
        open(offer);
        EXPECT_EQ(interactor->isEditable(), c.editable) << c.author.value_or("-") << " " << c.me.value_or("-");
        // Guards the `back()` below, which must not be called on an empty vector.
        ASSERT_FALSE(view->editHidden.empty());
        EXPECT_EQ(view->editHidden.back(), !c.editable);
    }
}

TEST_F(OfferDetailsModuleTest, ViewControllerShowsTheEditButtonOnlyOnceTheOfferIsLoaded) {
    KLVSpecialOffer offer = bareOffer();
    offer.userID = "user-1";
    // Does without `open`, because this test needs the real view controller as the view; only the
    // user id is replaced.
    screen = KLVOfferDetailsAssembly(service, geocoder).viewOfferDetails();
    std::dynamic_pointer_cast<KLVOfferDetailsInteractor>(screen->output->interactor)->currentUserID = [this] { return me; };
    screen->configureWithOffer(offer);
    screen->loadViewIfNeeded();
    // The view is loaded but the main queue has not run yet, so the bar must not offer editing,
    // even to the author.
    EXPECT_TRUE(screen->editButtonHidden());
    EXPECT_TRUE(screen->navigationItem().rightBarButtonItems().empty());
    pump();
    EXPECT_FALSE(screen->editButtonHidden());
    ASSERT_EQ(screen->navigationItem().rightBarButtonItems().size(), 1u);
    EXPECT_EQ(service->counted, std::vector<std::string>{"offer-7"});
}

// The contacts start open, so the presses go hide, show, hide, show. The two shows log one event
// each and the hides log none. The view count failed once and is not tried again by any of the
// presses.
TEST_F(OfferDetailsModuleTest, ContactsButtonsLogOnlyTheShowEventAndNeverCountASecondView) {
    service->fail = true;  // a failed count is only logged
    open(bareOffer());
    press();  // hide
    press();  // show
    press();  // hide
    press();  // show
    EXPECT_EQ(events, (std::vector<std::string>{"special_offers_contacts", "special_offers_contacts"}));
    EXPECT_TRUE(presenter->contactsIsOpen());
    EXPECT_EQ(service->counted, std::vector<std::string>{"offer-7"});
}

TEST_F(OfferDetailsModuleTest, AddressLookUpRunsOnceAndAFailureLeavesNoAddressRow) {
    // An empty answer makes the geocoder report an error, so the two cases are a failed and a
    // successful lookup.
    const struct {
        std::optional<std::string> answer;
        bool addressRow;
    } cases[] = {{std::nullopt, false}, {"Tarifa", true}};
    for (const auto& c : cases) {
        view = std::make_shared<RecordingDetailsView>();
        geocoder = std::make_shared<AnsweringGeocoder>();
        geocoder->address = c.answer;
        // Emptied so that no address found in an earlier case can spare this one its lookup.
        cache = KLVAddressCache();
        open(fullOffer());
        EXPECT_EQ(geocoder->lookups, 1);
        // Shown without the address first, then once more when the look-up ended.
        ASSERT_EQ(view->shown.size(), 2u);
        // The rows are shown a second time after a failure too, just without the address.
        EXPECT_EQ(view->last<KLVLinkViewModel>("address") != nullptr, c.addressRow);
        const auto ids = view->lastIDs();
        // The map needs only the coordinates, so it stays when the lookup fails.
        EXPECT_NE(std::find(ids.begin(), ids.end(), "map"), ids.end());
    }
}

// The real form is not opened. The test plays its part: it takes the delegate from the recording
// router and reports a changed offer to it.
TEST_F(OfferDetailsModuleTest, EditingHandsTheOfferToTheFormAndShowsTheUpdatedOfferWithoutCountingAgain) {
    KLVSpecialOffer offer = bareOffer();
    offer.userID = "user-1";
    open(offer);
    press();  // contacts closed before the edit
    presenter->didPressOnEditButton();
    ASSERT_EQ(router->edited.size(), 1u);
    EXPECT_EQ(router->edited[0], offer);
    auto delegate = router->delegate.lock();
    // The module hands itself over as the form's delegate, which is how the edited offer finds its
    // way back.
    ASSERT_EQ(delegate, presenter);

    KLVSpecialOffer updated = offer;
    updated.name = "Renamed";
    // Created only because the delegate call needs a module input to pass as its sender.
    auto form = KLVAddOfferAssembly().viewAddOffer(service);
    delegate->addOfferModuleDidUpdateOffer(*form->moduleInput.lock(), updated);
    pump();
    EXPECT_TRUE(presenter->contactsIsOpen());
    EXPECT_EQ(view->last<KLVDetailedLabelViewModel>("title")->title, "Renamed");
    // Built after the hop to the main queue: with the contacts open again.
    EXPECT_EQ(view->last<KLVButtonViewModel>("button")->title, "Hide contacts");
    // Showing the updated offer is not a new view: the count from opening the module stays the
    // only one.
    EXPECT_EQ(service->counted.size(), 1u);
}

// ---- Callbacks handler

class OfferCallbacksHandlerTest : public ::testing::Test {
protected:
    // Addresses go into `opened` instead of to the system. Returning true tells the caller that
    // the address was taken.
    void SetUp() override {
        Application::shared().setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // Pushing the full map and presenting the viewer are done from `root`, so it sits in a
        // real navigation controller in a visible window.
        window = View::create<Window>(Rect(0, 0, 375, 667));
        root = std::make_shared<ViewController>();
        nav = std::make_shared<NavigationController>(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        handler = KLVOfferDetailsCallbacksHandler::initWithViewController(root);
    }
    // The full map is pushed animated: later tests push on a navigation controller of their own.
    void TearDown() override { RunLoop::runUntil([] { return !ViewController::isTransitionRunning(); }, 5); }
    // Attaches the callbacks as the module does for its rows and then presses the link. The cell
    // is a temporary that lives until the call has returned.
    void pressLink(const std::shared_ptr<KLVLinkViewModel>& link) {
        handler->injectHandlersToViewModels({link});
        ASSERT_TRUE(link->didPressCallback);
        link->didPressCallback(link, *View::create<KLVLinkCell>());
        pump();
    }

    std::vector<std::string> opened;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<KLVOfferDetailsCallbacksHandler> handler;
};

TEST_F(OfferCallbacksHandlerTest, LinksOpenThroughTheSystemOpenerOnlyWhenItTakesThem) {
    auto webWithOtherScheme = KLVLinkViewModel::webLink("tel:123?http://x", "web");
    ASSERT_TRUE(webWithOtherScheme->url);
    const struct {
        std::shared_ptr<KLVLinkViewModel> link;
        std::vector<std::string> opened;
    } cases[] = {
        {KLVLinkViewModel::phoneLink("+34 600 1", "phone"), {"tel://+346001"}},
        {KLVLinkViewModel::webLink("levante.example", "web"), {"http://levante.example"}},
        {KLVLinkViewModel::emailLink("a@b.example", "email"), {"mailto:a@b.example"}},
        {KLVLinkViewModel::navigateLink(36, -5.6, "Tarifa", "address"), {}},
        {webWithOtherScheme, {}},
    };
    for (const auto& c : cases) {
        // Cleared for each case, as the opener adds to the same list all the time.
        opened.clear();
        pressLink(c.link);
        EXPECT_EQ(opened, c.opened) << c.link->url.value_or("");
    }
}

// The "&" in the subject is there on purpose: left as it is, it would end the subject in a mailto
// address. It has to arrive as %26, and the spaces as %20.
TEST_F(OfferCallbacksHandlerTest, ContactUsWritesToTheSupportAddressAboutTheOffer) {
    LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
        {{"Localizable", {{"flea_offer_contact_us_title", "About & offer"}, {"flea_offer_contact_us_body", "Offer:"}}}})));
    auto rows = KLVOfferDetailsViewModelBuilder().buildViewModelsForSpecialOffer(bareOffer(), std::nullopt, true);
    // With contacts open and no address a bare offer gives map, contact link and button, so the
    // link is at index 1.
    auto contactUs = std::dynamic_pointer_cast<KLVLinkViewModel>(rows[1]);
    ASSERT_TRUE(contactUs);
    pressLink(contactUs);
    // This fixture installs no strings of its own, so the test removes them itself, after the
    // press that needed them.
    LocalizedStrings::install(nullptr);
    ASSERT_TRUE(handler->composer());
    EXPECT_EQ(handler->composer()->subject(), "About & offer");
    EXPECT_EQ(handler->composer()->messageBody(), "Offer: offer-7");
    ASSERT_EQ(handler->composer()->toRecipients().size(), 1u);
    ASSERT_EQ(opened.size(), 1u);
    // `rfind` from position 0 can match only at the start, so this checks how the address begins.
    EXPECT_EQ(opened[0].rfind("mailto:", 0), 0u);
    EXPECT_NE(opened[0].find("subject=About%20%26%20offer"), std::string::npos) << opened[0];
}

// Follows one pin from the row to the full map and back: the tap pushes the map screen, and a
// selection made there has to arrive at the handler's callback.
TEST_F(OfferCallbacksHandlerTest, MapTapPushesTheFullMapWhoseInfoWindowsReportTheRowsPins) {
    auto map = std::make_shared<KLVMapPinsViewModel>();
    for (const char* id : {"spot", "offer-1"}) {
        auto pin = std::make_shared<KLVMapPinViewModel>();
        pin->identifier = id;
        pin->coordinate = {36, -5.6};
        map->pins.push_back(pin);
    }
    std::vector<std::string> selected;
    handler->didSelectPinCallback = [&](const auto& row, const auto& pin) {
        // The callback must name the row that was tapped, although the selection happens on the
        // model of the pushed screen.
        EXPECT_EQ(row, map);
        selected.push_back(pin->identifier);
    };
    std::vector<std::string> banners;
    handler->didPressOnActionInInfoBanner = [&](const auto& banner) { banners.push_back(banner->identifier()); };
    auto banner = std::make_shared<KLVInfoBannerViewModel>();
    banner->setIdentifier("banner");
    // One call serves rows of different types; the map gets a tap callback and the banner an
    // action callback.
    handler->injectHandlersToViewModels({map, banner});

    ASSERT_TRUE(map->tapCallback);
    map->tapCallback(map, *View::create<KLVMapPinsCell>());
    pump();
    auto full = std::dynamic_pointer_cast<KLVMapPinsDetailsViewController>(nav->topViewController());
    ASSERT_TRUE(full);
    const auto& model = full->mapPinsViewModel();
    ASSERT_EQ(model->pins.size(), 2u);
    // Selects the second pin, so a handler that reported the first one every time would give
    // "spot" and fail.
    model->didSelectPinCallback(model, nullptr, model->pins[1]);
    EXPECT_EQ(selected, std::vector<std::string>{"offer-1"});

    // The banner passes through the same handler but ends in its own callback, with the banner
    // itself as the argument.
    banner->actionCallback(banner, *View::create<KLVInfoBannerCell>());
    EXPECT_EQ(banners, std::vector<std::string>{"banner"});
}

// The viewer receives all photos of the row, not just the pressed one, and the image view of the
// pressed cell as its reference.
TEST_F(OfferCallbacksHandlerTest, PressedPhotoOpensTheViewerOverThePressedImage) {
    auto photos = std::make_shared<KLVPhotosViewModel>();
    photos->imageURLs = {"https://img.example/1.png", "https://img.example/2.png"};
    handler->injectHandlerToPhotos(photos);
    ASSERT_TRUE(photos->didPressOnImage);
    // Kept in a variable, because the viewer refers to the cell's image view weakly and the last
    // check needs it alive.
    auto cell = View::create<KLVPhotosCell>();
    photos->didPressOnImage(photos, *cell, 0);
    pump();
    auto viewer = std::dynamic_pointer_cast<KLVPhotosViewerViewController>(root->presentedViewController());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->images().size(), 2u);
    EXPECT_EQ(viewer->referenceView.lock().get(), &cell->imageView());
}

}  // namespace
}  // namespace kelvra
