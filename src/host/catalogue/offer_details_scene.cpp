// The offers page's "details" scene: the details of a kite school's offer with its contacts open,
// pushed on the page. Made in-process: the view is counted by a service that asks no backend.
// The offers list page's "details" scene: the list's first offer chosen, as a tap on its row does,
// so that its details open as the development backend answers them.
#include "app/form/klv_form_action.h"
#include "app/offers/klv_offer_details_assembly.h"
#include "app/offers/klv_offer_list_assembly.h"
#include "app/offers/klv_special_offer_compact_cell.h"
#include "app/offers/klv_special_offer_service.h"
#include "host/catalogue/catalogue.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra::catalogue {

Scene offerDetailsScene();
Scene offerListDetailsScene();
std::shared_ptr<ViewController> offerDetailsScreen(const KLVSpecialOffer& offer);

namespace {

// Counts views nowhere; every other operation keeps the interface's answer.
class OfferDetailsSceneService final : public KLVSpecialOfferServiceInterface {
public:
    Promise<std::int64_t> loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter&) override {
        return Promise<std::int64_t>::resolved(0);
    }
    void incrementViewCountForOfferID(const std::string&, Success success, Failure) override {
        if (success) success();
    }
};

KLVSpecialOffer offerDetailsSceneOffer() {
    KLVSpecialOffer offer;
    offer.offerID = "catalogue-offer-details";
    offer.name = "Levante Kite School";
    offer.offerDetails =
        "Beginner and improver courses with IKO instructors, radio helmets and all the gear. Book two days "
        "and the third is on us.";
    offer.discount = 10;
    offer.discount_pro = 15;
    offer.phone = "+34 600 123 456";
    offer.url = "https://levante.example";
    offer.publicEmail = "hola@levante.example";
    offer.businessLat = 36.0211;
    offer.businessLon = -5.6162;
    offer.setTypes({"SCHOOL", "RENT"});
    offer.setSports({"KITE", "WING"});
    return offer;
}

}  // namespace

std::shared_ptr<ViewController> offerDetailsScreen(const KLVSpecialOffer& offer) {
    auto screen = KLVOfferDetailsAssembly(std::make_shared<OfferDetailsSceneService>()).viewOfferDetails();
    screen->configureWithOffer(offer);
    return screen;
}

Scene offerDetailsScene() {
    return {"details", "the details of an offer with its contacts open", [](ViewController& page) {
                auto screen = KLVOfferDetailsAssembly(std::make_shared<OfferDetailsSceneService>()).viewOfferDetails();
                screen->configureWithOffer(offerDetailsSceneOffer());
                if (auto* nav = page.navigationController()) nav->pushViewController(screen, false);
                RunLoop::runUntil([&] { return screen->isViewLoaded() && !screen->viewModels()->empty(); }, 2);
            }};
}

Scene offerListDetailsScene() {
    return {"details", "the first offer of the list chosen: its details", [](ViewController& page) {
                auto* list = dynamic_cast<KLVOfferListViewController*>(&page);
                if (!list) return;
                // The first page has come (or failed) once the first-page loading row is gone.
                RunLoop::runUntil(
                    [&] {
                        const auto rows = list->viewModels();
                        return !rows->empty() && rows->front()->identifier() != "loading-first-page";
                    },
                    20);
                std::string offerID;
                for (const auto& row : *list->viewModels()) {
                    if (std::dynamic_pointer_cast<KLVSpecialOfferCompactViewModel>(row)) {
                        offerID = row->identifier();
                        break;
                    }
                }
                if (offerID.empty()) return;
                list->ddm()->actionBus()->sendActionType(KLVFormActionEnum::select(), offerID,
                                                         std::make_shared<KLVFormActionOptions>(nullptr, nullptr, std::any()));
                RunLoop::runUntil([] { return !ViewController::isTransitionRunning(); }, 5);
            }};
}

}  // namespace kelvra::catalogue
