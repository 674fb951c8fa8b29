#pragma once
// The rows of the offers list: the map of the offers (and the spot), one compact row per offer,
// the empty-page banner and the loading row; the loading row before the first page; the error
// rows. Remembers the identifiers it has listed, so an offer repeated on a later page, a second
// report of a page and the banner are listed once. Main thread only.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/klv_address_cache.h"
#include "app/form/klv_base_view_model.h"
#include "app/offers/klv_special_offer.h"
#include "app/offers/klv_special_offer_compact_cell.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/error.h"

namespace kelvra {

struct KLVMapPinsViewModel;

inline constexpr const char* KLVSpecialOfferListEmptyInfoBannerIdentifier = "KLVSpecialOfferListEmptyInfoBannerIdentifier";

class KLVOfferListViewModelBuilder {
public:
    using Rows = std::vector<KLVBaseViewModelPtr>;

    // One "loading-first-page" loading row.
    Rows buildViewModelForLoadingWithSpotCoordinate(std::optional<KLVCoordinate2D> spotCoordinate) const;
    // The map without offers and an "error" row with the error's description.
    Rows buildViewModelsForError(const Error& error, std::optional<KLVCoordinate2D> spotCoordinate) const;
    // With `cachedViewModels`: they (less a trailing loading row) plus the page's offers not yet
    // listed; without: the map of this page and its offers, the listed identifiers forgotten.
    Rows buildViewModelsForSpecialOffers(const std::vector<KLVSpecialOffer>& offers, const KLVAddressCache& addressCache,
                                         const Rows& cachedViewModels, bool nextPageAvailable,
                                         std::optional<KLVCoordinate2D> spotCoordinate);

    // An offer's row: tags verified, discount, types, sports; address from the cache.
    static std::shared_ptr<KLVSpecialOfferCompactViewModel> p_viewModelForSpecialOffer(
        const KLVSpecialOffer& offer, const KLVAddressCache& addressCache);
    static std::shared_ptr<KLVMapPinsViewModel> p_mapViewModelForOffers(const std::vector<KLVSpecialOffer>& offers,
                                                                        std::optional<KLVCoordinate2D> spotCoordinate);

private:
    std::set<std::string> listedIdentifiers_;
};

}  // namespace kelvra
