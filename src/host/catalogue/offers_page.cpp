// The business offers pages: the add-offer form for a new offer at a spot, the same form filled in
// (as when editing), the location picker pushed from its location row and the offers filter; and
// on a page of its own the offers list of a spot as the development backend at KELVRA_BACKEND_URL
// answers it.
#include "app/offers/klv_add_offer_module.h"
#include "app/offers/klv_offer_list_assembly.h"
#include "app/offers/klv_offers_filter_module.h"
#include "app/offers/klv_select_location_view_controller.h"
#include "host/catalogue/catalogue.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"

namespace kelvra::catalogue {

Page offersPage();
Scene offerDetailsScene();
Scene offerListDetailsScene();
std::shared_ptr<ViewController> offerDetailsScreen(const KLVSpecialOffer& offer);

namespace {

KLVSpotViewModel offersCatalogueSpot() {
    KLVSpotViewModel spot;
    spot.ID = "catalogue-spot";
    spot.name = "Tarifa";
    spot.lat = 36.0143;
    spot.lon = -5.6044;
    return spot;
}

KLVSpecialOffer offersCatalogueOffer() {
    KLVSpecialOffer offer;
    offer.offerID = "catalogue-offer";
    offer.name = "Levante Kite School";
    offer.offerDetails = "Beginner courses with IKO instructors, radio helmets and all the gear.";
    offer.discount = 15;
    offer.contactName = "Marta";
    offer.phone = "+34 600 123 456";
    offer.publicEmail = "hola@levante.example";
    offer.url = "https://levante.example";
    const auto spot = offersCatalogueSpot();
    offer.spotID = spot.ID;
    offer.spotLat = spot.lat;
    offer.spotLon = spot.lon;
    offer.businessLat = 36.0211;
    offer.businessLon = -5.6162;
    offer.addType("SCHOOL");
    offer.addType("RENT");
    offer.addSport("KITE");
    return offer;
}

NavigationController* offersNavigation(ViewController& page) { return page.navigationController(); }

// Pushes the add-offer form (for `offer`, or a new one at the catalogue spot) without animation.
std::shared_ptr<KLVAddOfferViewController> pushAddOffer(ViewController& page, const std::optional<KLVSpecialOffer>& offer) {
    auto screen = KLVAddOfferAssembly().viewAddOffer();
    if (auto module = screen->moduleInput.lock()) {
        module->configureWithOffer(offer, offer ? std::nullopt : std::optional<KLVSpotViewModel>(offersCatalogueSpot()));
    }
    if (auto* nav = offersNavigation(page)) nav->pushViewController(screen, false);
    RunLoop::runUntil([&] { return screen->isViewLoaded(); }, 2);
    return screen;
}

}  // namespace

Page offersPage() {
    Page page;
    page.name = "offers";
    page.title = "Business offers";
    page.description = "an offer's details; scenes: the add-offer form, the location picker, the offers filter and another offer's details";
    // The page itself shows the details of its offer; the scenes push the form, the picker, the
    // filter and the details of another offer over them.
    page.make = [] { return offerDetailsScreen(offersCatalogueOffer()); };
    page.scenes.push_back({"form", "the add-offer form for a new offer at a spot",
                           [](ViewController& controller) { pushAddOffer(controller, std::nullopt); }});
    page.scenes.push_back({"form-filled", "the form of an offer being edited",
                           [](ViewController& controller) { pushAddOffer(controller, offersCatalogueOffer()); }});
    page.scenes.push_back({"location", "the location picker pushed from the form's location row",
                           [](ViewController& controller) {
                               auto form = pushAddOffer(controller, offersCatalogueOffer());
                               if (auto row = form->form()->formRowWithTag(KLVAddOfferBusinessLocationTag)) {
                                   form->didSelectFormRow(row);
                               }
                               // The row pushes the picker animated: the picture shows it in place.
                               RunLoop::runUntil([] { return !ViewController::isTransitionRunning(); }, 2);
                           }});
    page.scenes.push_back({"filter", "the offers filter of the default filter, one sport ticked",
                           [](ViewController& controller) {
                               auto screen = KLVOffersFilterAssembly().viewOffersFilter();
                               auto filter = KLVSpecialOfferFilter(KLVCoordinate2D{36.0143, -5.6044}, 50, std::nullopt,
                                                                   std::vector<std::string>{"KITE"});
                               if (auto module = screen->moduleInput.lock()) module->configureWithFilter(filter);
                               if (auto* nav = offersNavigation(controller)) nav->pushViewController(screen, false);
                           }});
    page.scenes.push_back(offerDetailsScene());
    return page;
}

Page offersListPage() {
    Page page;
    page.name = "offers-list";
    page.title = "Offers list";
    page.description = "the offers list of a spot as the development backend answers: map, offer cards and their tags";
    page.usesBackend = true;
    page.make = []() -> std::shared_ptr<ViewController> {
        auto screen = KLVOfferListAssembly().viewOfferList();
        screen->configureWithSpot(offersCatalogueSpot());
        return screen;
    };
    page.scenes.push_back(offerListDetailsScene());
    return page;
}

}  // namespace kelvra::catalogue
