#pragma once
// The favourites widget's routes: those of every spots-list widget, and the item menu of a long
// press (pin or unpin, delete, close), an action sheet on a phone and an alert on a tablet.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "app/widgets/spots_list/klv_spot_widget_router.h"

namespace kelvra {

class AlertController;

class KLVFavoritesWidgetRouterInput : public virtual KLVSpotWidgetRouterInput {
public:
    // Actions in order: `actionTitle` (runs `action`), the capitalised "delete_title" (destructive,
    // runs `deleteAction`), "alert_close" (cancel). A missing block is skipped.
    virtual void showLongPressActionSheetWithActionTitle(const std::string& actionTitle, std::function<void()> action,
                                                         std::function<void()> deleteAction) = 0;
};

class KLVFavoritesWidgetRouter : public KLVSpotsWidgetRouter, public KLVFavoritesWidgetRouterInput {
public:
    using KLVSpotsWidgetRouter::KLVSpotsWidgetRouter;

    // Without a host the menu is made but not shown.
    void showLongPressActionSheetWithActionTitle(const std::string& actionTitle, std::function<void()> action,
                                                 std::function<void()> deleteAction) override;
    // The menu as it is presented.
    static std::shared_ptr<AlertController> longPressMenu(const std::string& actionTitle, std::function<void()> action,
                                                          std::function<void()> deleteAction);
};

}  // namespace kelvra
