#pragma once
// The bindings of the spot forecast screen's form actions to the presenter's operations.
//
// The list display manager empties its action bus whenever it is given new view models, so the
// presenter registers these bindings again after every list update. Each bound block holds the
// target weakly and does nothing once it is gone.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/form/klv_base_form_view_controller.h"

namespace kelvra {

// What the screen's actions reach (the presenter implements it).
class KLVSpotForecastActionTarget {
public:
    virtual ~KLVSpotForecastActionTarget() = default;
    virtual void p_didChangeSelection(double from, double to, bool reloadTable) = 0;
    virtual void p_didSelectColumn(std::int64_t index) = 0;
    virtual void p_didDeselectColumn() = 0;
    virtual void p_didChangeHourSettings() = 0;
    virtual void p_didTapOnMeteostation(const std::optional<std::string>& meteostationID) = 0;
    virtual void p_didPressOn10DayHistory() = 0;
    virtual void p_didPressOnTodayPage() = 0;
    virtual void p_didPressOnChat() = 0;
    virtual void p_didPressOnFullscreenMap() = 0;
    virtual void p_didPressOnWindAlert() = 0;
    // The wind-alert switch: the wind alert, then the switch row reloaded from the state.
    virtual void p_didChangeWindAlertSwitch() = 0;
    virtual void p_didPressOnHistory() = 0;
    virtual void p_didPressOnSpotInfo() = 0;
    virtual void p_didPressOnSpotInfoWeb() = 0;
    virtual void p_didPressOnSpotInfoWebEmpty() = 0;
    virtual void p_didPressOnChatButton() = 0;
    virtual void p_didPressOnCommunity() = 0;
    virtual void p_didPressOnRouteTo() = 0;
    virtual void p_didChangeDetailedUpdatedTime() = 0;
    virtual void p_loadForecast() = 0;
    virtual void p_didSelectModel(const std::set<std::string>& itemIDs) = 0;
    virtual void p_didPressOnCompare() = 0;
    virtual void p_didPressOnModelsHelpButton() = 0;
    virtual void p_presentSettings() = 0;
    virtual void p_didPressOnCurrentProfile() = 0;
    // A photo of the gallery: logs the tap, then the spot information by type.
    virtual void p_didPressOnGalleryItem() = 0;
    virtual void p_presentSpotInfo() = 0;
    virtual void p_didPressOnGalleryAddButton() = 0;
};

// Registers every binding of the screen on `view`, in a fixed order.
void KLVSpotForecastRegisterActionHandlers(KLVBaseFormViewInputActions& view,
                                           const std::weak_ptr<KLVSpotForecastActionTarget>& target);

}  // namespace kelvra
