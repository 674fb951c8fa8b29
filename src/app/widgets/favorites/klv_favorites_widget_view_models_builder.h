#pragma once
// The favourites widget's stretch of the home screen's list: a header (with a refresh arrow when
// stale data can be loaded again), the rows of every favourite spot and station in the state's
// order, and an empty banner when there is nothing to show. Spot and station rows come from a
// KLVFavoriteSpotViewModelBuilder that shares this builder's identifier prefix; every item is
// shown (the limit, the expanded flag and the more and empty-button callbacks are not used).
//
// A spot or station row that comes out of a build exactly as the row of the same identifier in
// the previous build (same texts, flags, data, style object and image objects) is replaced by
// that previous object, so that the list leaves the row and its cell alone: publishes repeat
// mostly unchanged rows. A kept row's bound actions are dropped, as the widget binds its
// handlers on every row it is given. Nothing is kept across a colour profile change (the bar
// colours are read when the cell is configured) or a theme change.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/widgets/favorites/klv_favorite_spot_view_model_builder.h"
#include "app/widgets/spots_list/klv_spots_view_model_builder.h"

namespace kelvra {

class KLVFavoritesWidgetViewModelsBuilder : public KLVSpotsViewModelBuilder {
public:
    // The header arrow's width.
    static constexpr double kRefreshArrowWidth = 18;

    KLVFavoritesWidgetViewModelsBuilder();
    ~KLVFavoritesWidgetViewModelsBuilder() override;
    KLVFavoritesWidgetViewModelsBuilder(const KLVFavoritesWidgetViewModelsBuilder&) = delete;
    KLVFavoritesWidgetViewModelsBuilder& operator=(const KLVFavoritesWidgetViewModelsBuilder&) = delete;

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
    // `fresh`, or the previous build's row of its identifier when that shows the same.
    KLVBaseViewModelPtr p_keptRow(const KLVBaseViewModelPtr& fresh);

    std::shared_ptr<KLVFavoriteSpotViewModelBuilder> favoriteSpotBuilder_;
    // The spot and station rows of the previous build, by identifier, and the themes they were
    // built under.
    std::unordered_map<std::string, KLVBaseViewModelPtr> previousRows_;
    std::shared_ptr<const void> previousTheme_;
    std::shared_ptr<const void> previousColors_;
    const void* profileObserver_ = nullptr;
    const void* localProfileObserver_ = nullptr;
};

}  // namespace kelvra
