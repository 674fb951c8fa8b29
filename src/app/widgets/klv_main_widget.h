#pragma once
// The home-screen widgets as their host screen sees them. A widget is a small module made for a
// parent screen: it loads its data after `start` and offers its rows (`viewModels`); when they
// change it tells its output (`widgetDidReloadViewModels`), which may be on any thread. The spots
// lists also report selections and rows refreshed in place to their module output; the weather-map
// widget takes two extra messages before another map opens and on theme changes.
//
// Outputs are held weakly; a widget's output must tolerate calls from any thread.

#include <memory>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

class ViewController;
class KLVMainWidgetInput;

class KLVMainWidgetOutput {
public:
    virtual ~KLVMainWidgetOutput() = default;
    virtual void widgetDidReloadViewModels(KLVMainWidgetInput& widget) = 0;
    virtual void widgetAddChildViewController(const std::shared_ptr<ViewController>& controller) = 0;
    virtual void widgetPresentingMap() = 0;
};

class KLVMainWidgetInput {
public:
    virtual ~KLVMainWidgetInput() = default;
    virtual KLVViewModelArray viewModels() const = 0;
    virtual void start() = 0;
    virtual void stop() {}
    virtual void setWidgetOutput(std::weak_ptr<KLVMainWidgetOutput> output) = 0;
    // Appearance of the host screen (optional for a widget).
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
};

class KLVSpotsWidgetModuleOutput {
public:
    virtual ~KLVSpotsWidgetModuleOutput() = default;
    virtual void spotsWidgetDidSelectSpotID(KLVMainWidgetInput& widget, const std::string& spotID) = 0;
    virtual void spotsWidgetDidSelectMeteostationID(KLVMainWidgetInput& widget, const std::string& stationID) = 0;
    virtual void spotsWidgetDidSelectLocation(KLVMainWidgetInput& widget, KLVCoordinate2D coordinate,
                                              const std::string& name) = 0;
    virtual void spotsWidgetDidRefreshViewModels(KLVMainWidgetInput& widget, const KLVViewModelArray& rows) = 0;
};

// A spots-list widget (favourites, nearby, popular).
class KLVSpotsWidgetModuleInput : public virtual KLVMainWidgetInput {
public:
    virtual void setModuleOutput(std::weak_ptr<KLVSpotsWidgetModuleOutput> output) = 0;
};

class KLVWeatherMapWidgetModuleInput : public virtual KLVMainWidgetInput {
public:
    // Another map screen is about to open: the widget lets go of what it shares with it.
    virtual void prepareForPresentingAnotherMap() = 0;
    virtual void forceReloadMapButtonStyle() = 0;
};

// The widgets the home screen makes, with their configuration and query.
enum class KLVMainWidgetKind {
    TodayForecast,
    Stories,
    PopularInsteadOfFavorites,  // a favourites widget listing 5 popular spots
    Favorites,                  // favourite spots and stations
    Nearby,
    Popular,                    // a spots list of 5 popular spots
    MeetKelvra,                 // the feature tour
};
const char* toString(KLVMainWidgetKind kind);

// Makes the widgets for a parent screen. The home screen's default maker builds each widget's
// module; tests give their own.
class KLVMainWidgetFactory {
public:
    virtual ~KLVMainWidgetFactory() = default;
    virtual std::shared_ptr<KLVMainWidgetInput> makeWidget(KLVMainWidgetKind kind, ViewController* parent) = 0;
    virtual std::shared_ptr<KLVWeatherMapWidgetModuleInput> makeWeatherMapWidget(ViewController* parent) = 0;
};

// A widget with no rows: what a home shows for a kind its widget factory does not make (tests, the
// catalogue).
class KLVEmptyWidget : public KLVSpotsWidgetModuleInput, public KLVWeatherMapWidgetModuleInput {
public:
    KLVViewModelArray viewModels() const override;
    void start() override {}
    void setWidgetOutput(std::weak_ptr<KLVMainWidgetOutput> output) override { output_ = std::move(output); }
    void setModuleOutput(std::weak_ptr<KLVSpotsWidgetModuleOutput> output) override { moduleOutput_ = std::move(output); }
    void prepareForPresentingAnotherMap() override {}
    void forceReloadMapButtonStyle() override {}

private:
    std::weak_ptr<KLVMainWidgetOutput> output_;
    std::weak_ptr<KLVSpotsWidgetModuleOutput> moduleOutput_;
};

class KLVEmptyWidgetFactory : public KLVMainWidgetFactory {
public:
    std::shared_ptr<KLVMainWidgetInput> makeWidget(KLVMainWidgetKind kind, ViewController* parent) override;
    std::shared_ptr<KLVWeatherMapWidgetModuleInput> makeWeatherMapWidget(ViewController* parent) override;
};

}  // namespace kelvra
