#pragma once
// What the spots-list tests share: spot fixtures and sending a row's own actions.

#include <any>
#include <memory>
#include <string>

#include "app/form/klv_form_action.h"
#include "app/search/model/klv_spot_view_model.h"

namespace kelvra::spots_list_test {

inline KLVSpotViewModel makeSpot(int id, std::int32_t favoriteCount = 10,
                                 std::int32_t type = KLVSpotViewModelTypeSpot) {
    KLVSpotViewModel spot;
    spot.ID = std::to_string(id);
    spot.name = "Spot " + spot.ID;
    spot.simplifiedName = spot.name;
    spot.favoriteCount = favoriteCount;
    spot.type = type;
    spot.lat = 38 + id * 0.01;
    spot.lon = -9;
    return spot;
}

// Runs every action of the row bound to `name`, with the row as the options' view model.
inline int sendRowAction(const KLVBaseViewModelPtr& row, const std::string& name) {
    int sent = 0;
    if (!row || !row->actions()) return sent;
    for (const auto& action : *row->actions()) {
        if (action->actionType() != name) continue;
        action->handler()->invokeWithOptions(std::make_shared<KLVFormActionOptions>(row, nullptr, std::any()));
        ++sent;
    }
    return sent;
}

}  // namespace kelvra::spots_list_test
