#pragma once
// The favourites widget's stretch of the home screen's list: a header (with a refresh arrow when
// stale data can be loaded again), the rows of every favourite spot and station in the state's
// order, and an empty banner when there is nothing to show. Spot and station rows come from a
// KLVFavoriteSpotViewModelBuilder that shares this builder's identifier prefix; every item is
// shown (the limit, the expanded flag and the more and empty-button callbacks are not used).
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/favorites/klv_favorite_spot_view_model_builder.h"
#include "app/widgets/spots_list/klv_spots_view_model_builder.h"

namespace kelvra {

class KLVFavoritesWidgetViewModelsBuilder : public KLVSpotsViewModelBuilder {
public:
    // The header arrow's width.
    static constexpr double kRefreshArrowWidth = 18;

    KLVFavoritesWidgetViewModelsBuilder();

    std::function<void()> onRefreshButtonDidPressed;
    std::function<void()> onEmptyFavHeaderPressed;

    const std::shared_ptr<KLVFavoriteSpotViewModelBuilder>& favoriteSpotBuilder() const { return favoriteSpotBuilder_; }

    // A state of another kind than KLVFavoritesWidgetState shows its items without data.
    std::vector<KLVBaseViewModelPtr> viewModelsForState(const KLVSpotsWidgetState& state) override;
    KLVBaseViewModelPtr headerViewModelForState(const KLVSpotsWidgetState& state);
    KLVBaseViewModelPtr emptyBanner();
    // The station rows among `viewModels` that carry a reading date, their subtitles renewed in
    // place.
    std::vector<KLVBaseViewModelPtr> actualizedMeteostationViewModels(const std::vector<KLVBaseViewModelPtr>& viewModels);

    void p_onRefreshButtonDidPressed();
    void p_onEmptyFavHeaderPressed();

private:
    std::shared_ptr<KLVFavoriteSpotViewModelBuilder> favoriteSpotBuilder_;
};

}  // namespace kelvra
