#pragma once
// What the full-screen pins map shows: its pins and how far the map may zoom when it
// frames them. Plain records.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/location_source.h"

namespace kelvra {

struct KLVMapPinsDetailsPin {
    LocationCoordinate2D coordinate;
    std::string title;
    std::string snippet;
};

struct KLVMapPinsDetailsModel {
    // The view model, a second argument that may be empty, and the selected pin.
    using SelectPinCallback = std::function<void(const std::shared_ptr<KLVMapPinsDetailsModel>& viewModel,
                                                 const std::shared_ptr<void>& extra,
                                                 const std::shared_ptr<KLVMapPinsDetailsPin>& pin)>;

    std::vector<std::shared_ptr<KLVMapPinsDetailsPin>> pins;
    double minAutoZoom = 0;
    // 0 or less: no maximum.
    double maxAutoZoom = 0;
    SelectPinCallback didSelectPinCallback;
};

}  // namespace kelvra
