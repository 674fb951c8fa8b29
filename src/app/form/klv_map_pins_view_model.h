#pragma once
// The view models of a list cell with a small map: its pins and how far the map may zoom when it
// frames them. Plain records, shared with the full-screen pins screen.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/location_source.h"

namespace kelvra {

struct KLVMapPinViewModel {
    LocationCoordinate2D coordinate;
    std::string title;
    std::string snippet;
};

struct KLVMapPinsViewModel {
    // The view model, a second argument that may be empty, and the selected pin.
    using SelectPinCallback = std::function<void(const std::shared_ptr<KLVMapPinsViewModel>& viewModel,
                                                 const std::shared_ptr<void>& extra,
                                                 const std::shared_ptr<KLVMapPinViewModel>& pin)>;

    std::vector<std::shared_ptr<KLVMapPinViewModel>> pins;
    double minAutoZoom = 0;
    // 0 or less: no maximum.
    double maxAutoZoom = 0;
    SelectPinCallback didSelectPinCallback;
};

}  // namespace kelvra
