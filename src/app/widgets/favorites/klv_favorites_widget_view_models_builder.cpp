#include "app/widgets/favorites/klv_favorites_widget_view_models_builder.h"

#include "app/categories/text_format_helper.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/widgets/favorites/klv_favorites_widget_state.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

KLVFavoritesWidgetViewModelsBuilder::KLVFavoritesWidgetViewModelsBuilder()
    : favoriteSpotBuilder_(std::make_shared<KLVFavoriteSpotViewModelBuilder>(vmPrefix())) {}

std::vector<KLVBaseViewModelPtr> KLVFavoritesWidgetViewModelsBuilder::viewModelsForState(
    const KLVSpotsWidgetState& state) {
    std::vector<KLVBaseViewModelPtr> rows;
    if (title) rows.push_back(headerViewModelForState(state));
    const auto* favorites = dynamic_cast<const KLVFavoritesWidgetState*>(&state);
    for (const auto& item : state.spots) {
        std::vector<KLVBaseViewModelPtr> itemRows;
        if (item.type == KLVSpotViewModelTypeMeteostation) {
            std::shared_ptr<const KLVMeteostationData> data;
            if (favorites && favorites->dataByMeteostationID) {
                const auto it = favorites->dataByMeteostationID->find(item.ID);
                if (it != favorites->dataByMeteostationID->end()) data = it->second;
            }
            itemRows = favoriteSpotBuilder_->viewModelsForMeteostation(item, data, state.isLoadingMeteostationsData);
        } else {
            GFSDataStoragePtr forecast;
            if (favorites && favorites->forecastsBySpotID) {
                const auto it = favorites->forecastsBySpotID->find(item.ID);
                if (it != favorites->forecastsBySpotID->end()) forecast = it->second;
            }
            itemRows = favoriteSpotBuilder_->viewModelsForSpot(item, forecast, state.isLoadingSpotsForecasts);
        }
        rows.insert(rows.end(), itemRows.begin(), itemRows.end());
    }
    if (state.spots.empty()) rows.push_back(emptyBanner());
    return rows;
}

KLVBaseViewModelPtr KLVFavoritesWidgetViewModelsBuilder::headerViewModelForState(const KLVSpotsWidgetState& state) {
    auto header = std::make_shared<KLVDetailedLabelViewModel>();
    header->setIdentifier(vmPrefix() + "-header");
    header->title = title;
    header->style = KLVDetailedLabelCellStyle::mainStyle();
    if (state.canRefresh) {
        const auto colors = KLVAppTheme::colorTheme();
        header->style->arrowImage = imageNamed("refresh_icon", colors ? colors->mainTintColor : nullptr);
        header->style->fixedArrowImageWidth = kRefreshArrowWidth;
        std::weak_ptr<KLVSpotsViewModelBuilder> weak = weak_from_this();
        header->onArrowDidPress = [weak](const std::shared_ptr<KLVDetailedLabelViewModel>&) {
            if (auto self = std::static_pointer_cast<KLVFavoritesWidgetViewModelsBuilder>(weak.lock())) {
                self->p_onRefreshButtonDidPressed();
            }
        };
    }
    return header;
}

KLVBaseViewModelPtr KLVFavoritesWidgetViewModelsBuilder::emptyBanner() {
    auto banner = std::make_shared<KLVDetailedLabelViewModel>();
    banner->setIdentifier(vmPrefix() + "-empty");
    banner->title = localizedString("tips_spot_tap_on_fav");
    banner->style = KLVDetailedLabelCellStyle::messageOnMainStyle();
    std::weak_ptr<KLVSpotsViewModelBuilder> weak = weak_from_this();
    banner->setOnSelect([weak](const KLVBaseViewModelPtr&) {
        if (auto self = std::static_pointer_cast<KLVFavoritesWidgetViewModelsBuilder>(weak.lock())) {
            self->p_onEmptyFavHeaderPressed();
        }
    });
    return banner;
}

std::vector<KLVBaseViewModelPtr> KLVFavoritesWidgetViewModelsBuilder::actualizedMeteostationViewModels(
    const std::vector<KLVBaseViewModelPtr>& viewModels) {
    std::vector<KLVBaseViewModelPtr> renewed;
    for (const auto& viewModel : viewModels) {
        auto row = std::dynamic_pointer_cast<KLVFavoriteSpotCompactViewModel>(viewModel);
        if (!row || !row->isMeteostation || !row->meteostationDataObtainDate) continue;
        row->subtitle = KLVTextFormatHelper::timeAgoForDate(*row->meteostationDataObtainDate);
        renewed.push_back(row);
    }
    return renewed;
}

void KLVFavoritesWidgetViewModelsBuilder::p_onRefreshButtonDidPressed() {
    if (onRefreshButtonDidPressed) onRefreshButtonDidPressed();
}

void KLVFavoritesWidgetViewModelsBuilder::p_onEmptyFavHeaderPressed() {
    if (onEmptyFavHeaderPressed) onEmptyFavHeaderPressed();
}

}  // namespace kelvra
