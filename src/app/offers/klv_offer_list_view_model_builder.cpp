/*
 * Turns offers, an error or a pending first load into the rows of the offers list. A first page is
 * built without cached rows, which clears the remembered identifiers and makes the map. For a
 * later page the caller passes back the rows it got last time, and the builder appends just the
 * offers not listed since that reset. The cached rows and the remembered identifiers must
 * therefore belong to the same run of the same builder, or offers would be dropped or repeated.
 */
#include "app/offers/klv_offer_list_view_model_builder.h"

#include <cstdio>

#include "app/form/cells/components/klv_form_components.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/components/klv_link_cell.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/images/klv_map_pins_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/offers/klv_offer_details_callbacks_handler.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/info_banner_cell_style.h"
#include "app/styles/throbber_cell_style.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {
constexpr const char* kOfferLoadingRowID = "loading";

std::shared_ptr<KLVThrobberViewModel> offerLoadingRow(const std::string& identifier, bool noGap) {
    auto row = std::make_shared<KLVThrobberViewModel>();
    row->setIdentifier(identifier);
    row->style = KLVThrobberCellStyle::defaultStyle();
    if (noGap) row->style->verticalGap = 0;
    return row;
}

std::shared_ptr<KLVInfoBannerViewModel> emptyPageBanner() {
    const std::string text = localizedString("flea_no_data_disclaimer");
    // The first line of the text becomes the title and the rest the details, with further line
    // breaks removed and nothing put in their place: lines A, B and C give the title "A" and the
    // details "BC".
    const std::size_t cut = text.find('\n');
    // Without a line break `cut` is npos, and npos + 1 wraps to 0, so an unchecked substr would
    // repeat the whole text as details. The title's substr(0, npos) takes the whole text, as
    // wanted.
    std::string details = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    std::erase(details, '\n');
    auto banner = std::make_shared<KLVInfoBannerViewModel>();
    banner->setIdentifier(KLVSpecialOfferListEmptyInfoBannerIdentifier);
    banner->title = text.substr(0, cut);
    banner->details = details;
    banner->actionTitle = localizedString("flea_no_data_disclaimer_add_offer_button");
    banner->style = KLVInfoBannerCellStyle::defaultStyle();
    return banner;
}
}  // namespace

KLVOfferListViewModelBuilder::Rows KLVOfferListViewModelBuilder::buildViewModelForLoadingWithSpotCoordinate(
    std::optional<KLVCoordinate2D> /*spotCoordinate*/) const {
    // This identifier differs from "loading", to which the view binds its end-of-list action, so
    // showing this row does not ask for a further page.
    return {offerLoadingRow("loading-first-page", false)};
}

KLVOfferListViewModelBuilder::Rows KLVOfferListViewModelBuilder::buildViewModelsForError(
    const Error& error, std::optional<KLVCoordinate2D> spotCoordinate) const {
    auto row = std::make_shared<KLVDetailedLabelViewModel>();
    row->setIdentifier("error");
    row->title = KLVFormUserTextForError(error);
    row->style = KLVDetailedLabelCellStyle::emptyViewStyle();
    // With no offers passed, the map holds at most the spot's pin. The remembered identifiers stay
    // as they are until a build without cached rows clears them.
    return {p_mapViewModelForOffers({}, spotCoordinate), row};
}

KLVOfferListViewModelBuilder::Rows KLVOfferListViewModelBuilder::buildViewModelsForSpecialOffers(
    const std::vector<KLVSpecialOffer>& offers, const KLVAddressCache& addressCache, const Rows& cachedViewModels,
    bool nextPageAvailable, std::optional<KLVCoordinate2D> spotCoordinate) {
    Rows rows;
    if (!cachedViewModels.empty()) {
        // The rows are shared, not rebuilt: the map row comes along with the pins it was made
        // with, and the offers of this page add none.
        rows = cachedViewModels;
        // Just the last row is checked, so the loading row has to stay at the end. `rows` is a
        // copy of the list, so the caller's own list keeps its length.
        if (std::dynamic_pointer_cast<KLVThrobberViewModel>(rows.back())) rows.pop_back();
    } else {
        listedIdentifiers_.clear();
        rows.push_back(p_mapViewModelForOffers(offers, spotCoordinate));
    }
    for (const KLVSpecialOffer& offer : offers) {
        const std::string id = offer.offerID.value_or("");
        // insert reports false for an identifier already in the set: after a page with offers 1
        // and 2, a page with 2 and 3 adds a row for 3 alone. Offers without an ID share the empty
        // string and so get one row at most.
        if (!listedIdentifiers_.insert(id).second) continue;
        rows.push_back(p_viewModelForSpecialOffer(offer, addressCache));
    }
    // The banner's identifier goes through the same set, so a second empty report does not add it
    // again.
    if (offers.empty() && listedIdentifiers_.insert(KLVSpecialOfferListEmptyInfoBannerIdentifier).second) {
        rows.push_back(emptyPageBanner());
    }
    if (nextPageAvailable) rows.push_back(offerLoadingRow(kOfferLoadingRowID, true));
    return rows;
}

std::shared_ptr<KLVSpecialOfferCompactViewModel> KLVOfferListViewModelBuilder::p_viewModelForSpecialOffer(
    const KLVSpecialOffer& offer, const KLVAddressCache& addressCache) {
    auto row = std::make_shared<KLVSpecialOfferCompactViewModel>();
    row->setIdentifier(offer.offerID.value_or(""));
    row->title = offer.name.value_or("");
    row->offerDescription = offer.offerDetails.value_or("");
    // Offer photos are loaded only over http or https.
    if (!offer.imageUrls().empty() && KLVIsValidAbsoluteURL(offer.imageUrls().front()) &&
        KLVOfferURLIsWebAddress(offer.imageUrls().front())) {
        row->imageURL = offer.imageUrls().front();
    }
    // The address is looked up once, when the row is made. Cached rows are reused as they are, so
    // an address learned later does not reach them through this builder.
    row->address = addressCache.addressForCoordinate({offer.businessLat, offer.businessLon});
    if (offer.isPartner) row->tags.push_back(localizedString("special_offer_verified_tag"));
    // A positive pro discount wins even when it is the smaller one: 10 against a plain 20 gives
    // "-10%". The fraction is cut off, so 15.9 shows as "-15%" and 0.5 gives no tag.
    const double discount = offer.discount_pro > 0 ? offer.discount_pro : offer.discount;
    if (static_cast<int>(discount) != 0) {
        char tag[32];
        std::snprintf(tag, sizeof tag, "-%i%%", static_cast<int>(discount));
        row->tags.emplace_back(tag);
    }
    row->tags.insert(row->tags.end(), offer.types().begin(), offer.types().end());
    row->tags.insert(row->tags.end(), offer.sports().begin(), offer.sports().end());
    row->isVerifiedTag = offer.isPartner;
    row->style = KLVSpecialOfferCompactCellStyle::defaultStyle();
    return row;
}

std::shared_ptr<KLVMapPinsViewModel> KLVOfferListViewModelBuilder::p_mapViewModelForOffers(
    const std::vector<KLVSpecialOffer>& offers, std::optional<KLVCoordinate2D> spotCoordinate) {
    auto map = std::make_shared<KLVMapPinsViewModel>();
    if (spotCoordinate) {
        auto pin = std::make_shared<KLVMapPinViewModel>();
        pin->identifier = "spot";
        pin->coordinate = {spotCoordinate->latitude, spotCoordinate->longitude};
        map->pins.push_back(pin);
    }
    for (const KLVSpecialOffer& offer : offers) {
        auto pin = std::make_shared<KLVMapPinViewModel>();
        pin->identifier = offer.offerID.value_or("");
        pin->coordinate = {offer.businessLat, offer.businessLon};
        pin->title = offer.name.value_or("");
        char snippet[96];
        // Prints six decimals: 55.75 and 37.6 become "55.750000, 37.600000".
        std::snprintf(snippet, sizeof snippet, "%lf, %lf", offer.businessLat, offer.businessLon);
        pin->snippet = snippet;
        pin->userData = offer;
        map->pins.push_back(pin);
    }
    map->maxAutoZoom = 10;
    map->allowScroll = true;
    // A tap on the small map opens the full-screen map of its pins, whose information windows open
    // the offers.
    map->openDetailsOnTap = true;
    return map;
}

}  // namespace kelvra
