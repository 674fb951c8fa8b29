#pragma once
// The home screen module's interfaces: what the presenter asks of the view and the router, what
// the view and the interactor tell the presenter, and the outside state the presenter reads at
// every merge (the environment; tests give their own).

#include <cstdint>
#include <memory>
#include <string>

#include "app/form/klv_base_form_view_controller.h"
#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

class View;
class ViewController;

// A container whose side menu can be toggled (the window's side-menu container).
class KLVSideMenuToggle {
public:
    virtual ~KLVSideMenuToggle() = default;
    virtual void toggleSideMenu(bool animated) = 0;
};

// The list-screen operations the presenter uses, with the home screen's own.
class KLVMainViewInput {
public:
    virtual ~KLVMainViewInput() = default;
    virtual void setViewModels(const KLVViewModelArray& rows) = 0;
    // Each row replaces, in place, the row of the same identifier (no merge).
    virtual void forcedReloadViewModels(const KLVViewModelArray& rows) = 0;
    virtual void updateRightBarButtonItem() = 0;
    virtual void setBgWithMeetKelvra(bool meetKelvra) = 0;
    virtual void setRedDotOnMenu(bool redDot) = 0;
    virtual void addChildSubmoduleViewController(const std::shared_ptr<ViewController>& controller) = 0;
    // True exactly while the screen is the visible screen of its navigation stack.
    virtual bool isVisible() const = 0;
    // The screen itself, as the parent of the widgets' modules.
    virtual ViewController* parentForWidgets() = 0;
};

class KLVMainViewOutput {
public:
    virtual ~KLVMainViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
    virtual void viewWillAppear() = 0;
    virtual void viewDidAppear() = 0;
    virtual void viewWillDisappear() = 0;
    virtual void didPressOnMenuButton() = 0;
    virtual void didPressOnMapButton() = 0;
    virtual void didPressOnSearchButton() = 0;
    virtual void didUpdateColorTheme() = 0;
};

class KLVMainRouterInput {
public:
    virtual ~KLVMainRouterInput() = default;
    virtual void presentMenu() = 0;
    virtual void presentMap() = 0;
    virtual void presentMapAnimated(bool animated) = 0;
    // `fromView`: the row the search screen grows from; null from the bar button.
    virtual void presentSearchFromView(View* fromView) = 0;
    virtual void presentSpotDetailsForSpotID(const std::string& spotID) = 0;
    virtual void presentMeteostationDetailsForMeteostationID(const std::string& stationID) = 0;
    virtual void presentSpotDetailsForLocation(KLVCoordinate2D coordinate, const std::string& name) = 0;
    virtual void presentKelvraCommunity() = 0;
};

class KLVMainInteractorOutput {
public:
    virtual ~KLVMainInteractorOutput() = default;
    virtual void didUpdateMenuWithNewItems(bool hasNewItems) = 0;
    virtual void didChangeAccountState() = 0;
};

class KLVMainInteractorInput {
public:
    virtual ~KLVMainInteractorInput() = default;
};

// What the presenter reads from outside at every merge.
class KLVMainEnvironment {
public:
    virtual ~KLVMainEnvironment() = default;
    virtual bool abMainLiteVersionEnabled() const = 0;
    virtual bool abPopularSpotFirstLaunch() const = 0;
    virtual bool abSearchIconMain() const = 0;
    virtual bool abBannerOnMain() const = 0;
    virtual bool abMapUnderWeatherWidgetEnabled() const = 0;
    virtual bool abPopularFirstLaunch() const = 0;
    virtual bool kelvraCommunityDisabled() const = 0;
    virtual bool abPopularFirstLaunchForced() const = 0;
    virtual std::int64_t numberOfLaunches() const = 0;
    virtual bool showWeatherWidgetOnMain() const = 0;
    // The location authorisation status (3: always, 4: when in use).
    virtual int locationStatus() const = 0;
    virtual std::int64_t favoritedSpotsCount() const = 0;
    virtual bool mapOnMainDisabled() const = 0;
    virtual bool isPad() const = 0;
    // Identities and events on both event loggers.
    virtual void setIdentity(const std::string& name, const std::string& value) = 0;
    virtual void logEvent(const std::string& name) = 0;
    // The guide page the "what is" banner opens.
    virtual std::string whatIsGuideURL() const = 0;
};

// The application's services.
std::shared_ptr<KLVMainEnvironment> makeKLVMainServicesEnvironment();

}  // namespace kelvra
