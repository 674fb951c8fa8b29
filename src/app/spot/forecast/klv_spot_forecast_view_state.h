#pragma once
// The view models of one rebuild of the spot forecast screen: the forecast view models in list
// order, the action buttons, and quick access to the three view models that the presenter updates
// without a rebuild (the wind rose, the wind bar and the forecast table).
//
// The view state is written over the form kit's view-model types, which it takes as parameters:
// the base view model (polymorphic, with an `identifier` text, as a field or an accessor) and the
// rose, wind-bar and table view models derived from it. The screen names the one instance it uses:
//
//   using KLVSpotForecastViewState = KLVSpotForecastViewStateOf<KLVBaseViewModel,
//       KLVMapRoseViewModel, KLVWindBarViewModel, KLVForecastTableViewModel>;
//
// The three single view models are the very objects inside `allViewModels`, so a change made to
// one of them is what the list shows when that view model is reloaded.
//
// Threads: main thread only (the getters remember what they found).

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/spot/forecast/klv_spot_forecast_identifiers.h"

namespace kelvra {

template <class BaseViewModel, class RoseViewModel, class WindBarViewModel, class TableViewModel>
class KLVSpotForecastViewStateOf {
public:
    static_assert(std::is_polymorphic_v<BaseViewModel>, "view models are told apart by their dynamic type");

    using ViewModelPtr = std::shared_ptr<BaseViewModel>;
    using ViewModels = std::vector<ViewModelPtr>;

    // Both lists are fixed here.
    KLVSpotForecastViewStateOf(ViewModels forecastViewModels, ViewModels actionsViewModels)
        : allViewModels_(std::move(forecastViewModels)), actionsModels_(std::move(actionsViewModels)) {}

    const ViewModels& allViewModels() const { return allViewModels_; }
    const ViewModels& actionsModels() const { return actionsModels_; }

    // The view model with the identifier "forecast-rose", "forecast-kelvraBar" or "forecast-table":
    // the first in list order, remembered once found; none when the list has none (nothing is
    // remembered then, so the next call searches again).
    std::shared_ptr<RoseViewModel> roseViewModel() {
        return found(roseViewModel_, KLVSpotForecastIdentifiersEnum::rose());
    }
    std::shared_ptr<WindBarViewModel> windBarViewModel() {
        return found(windBarViewModel_, KLVSpotForecastIdentifiersEnum::kelvraBar());
    }
    std::shared_ptr<TableViewModel> forecastTableViewModel() {
        return found(forecastTableViewModel_, KLVSpotForecastIdentifiersEnum::forecastTable());
    }

    // The first view model of the list whose identifier is equal to `identifier`.
    ViewModelPtr p_findViewModelWithId(const std::string& identifier) const {
        for (const ViewModelPtr& viewModel : allViewModels_) {
            if (viewModel && identifierOf(*viewModel) == identifier) return viewModel;
        }
        return nullptr;
    }

private:
    static const std::string& identifierOf(const BaseViewModel& viewModel) {
        if constexpr (requires { viewModel.identifier(); }) {
            return viewModel.identifier();
        } else {
            return viewModel.identifier;
        }
    }

    template <class T>
    std::shared_ptr<T> found(std::shared_ptr<T>& stored, const std::string& identifier) {
        if (!stored) stored = std::dynamic_pointer_cast<T>(p_findViewModelWithId(identifier));
        return stored;
    }

    ViewModels allViewModels_;
    ViewModels actionsModels_;
    std::shared_ptr<RoseViewModel> roseViewModel_;
    std::shared_ptr<WindBarViewModel> windBarViewModel_;
    std::shared_ptr<TableViewModel> forecastTableViewModel_;
};

}  // namespace kelvra
