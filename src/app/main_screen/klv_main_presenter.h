#pragma once
// The home screen's presenter: makes the widgets when the view is ready (and again after a theme
// change), and merges the widgets' rows with its own (search field, community button, "what is"
// banner) into the list, in a fixed order that the flags of the moment decide:
//
//   search label and field; stories; community button; today forecast; [map block, when the map
//   goes under the weather widget]; popular instead of favourites; favourites; feature tour;
//   [map block, otherwise]; nearby or popular.
//
// Widget reloads are coalesced: a burst gives one merge 0.1 s after its last reload; reloads while
// the screen is covered give one merge just before it shows again. Every view update runs on the
// main thread.

#include <memory>
#include <vector>

#include "app/main_screen/klv_main_module.h"
#include "app/widgets/klv_main_widget.h"
#include "platform/foundation/timer.h"

namespace kelvra {

class KLVMainPresenter : public KLVMainViewOutput,
                         public KLVMainInteractorOutput,
                         public KLVMainWidgetOutput,
                         public KLVSpotsWidgetModuleOutput,
                         public std::enable_shared_from_this<KLVMainPresenter> {
public:
    static constexpr double kReloadDelay = 0.1;

    // `factory` null: widgets with no rows. Observes the configuration service's notifications.
    static std::shared_ptr<KLVMainPresenter> create(std::shared_ptr<KLVMainEnvironment> environment,
                                                    std::shared_ptr<KLVMainWidgetFactory> factory);
    ~KLVMainPresenter() override;

    std::weak_ptr<KLVMainViewInput> view;
    std::shared_ptr<KLVMainInteractorInput> interactor;
    std::shared_ptr<KLVMainRouterInput> router;

    // --- State (read by tests).
    bool readyForEvents() const { return readyForEvents_; }
    bool needReloadBeforeAppears() const { return needReloadBeforeAppears_; }
    bool needToAvoidMapReloads() const { return needToAvoidMapReloads_; }
    const std::vector<std::shared_ptr<KLVMainWidgetInput>>& allWidgets() const { return allWidgets_; }
    const std::shared_ptr<KLVMainWidgetInput>& todayForecastWidget() const { return todayForecastWidget_; }
    const std::shared_ptr<KLVWeatherMapWidgetModuleInput>& mapWidget() const { return mapWidget_; }

    // --- KLVMainViewOutput.
    void didTriggerViewReadyEvent() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void didPressOnMenuButton() override;
    void didPressOnMapButton() override;
    void didPressOnSearchButton() override;
    void didUpdateColorTheme() override;

    // --- KLVMainInteractorOutput.
    void didUpdateMenuWithNewItems(bool hasNewItems) override;
    void didChangeAccountState() override;

    // --- KLVMainWidgetOutput.
    void widgetDidReloadViewModels(KLVMainWidgetInput& widget) override;
    void widgetAddChildViewController(const std::shared_ptr<ViewController>& controller) override;
    void widgetPresentingMap() override;

    // --- KLVSpotsWidgetModuleOutput.
    void spotsWidgetDidSelectSpotID(KLVMainWidgetInput& widget, const std::string& spotID) override;
    void spotsWidgetDidSelectMeteostationID(KLVMainWidgetInput& widget, const std::string& stationID) override;
    void spotsWidgetDidSelectLocation(KLVMainWidgetInput& widget, KLVCoordinate2D coordinate,
                                      const std::string& name) override;
    void spotsWidgetDidRefreshViewModels(KLVMainWidgetInput& widget, const KLVViewModelArray& rows) override;

    // The "what is" banner's guide page: the title without line breaks and "*", posted to be opened.
    void didPressOnWhatIsBanner(const std::string& url, const std::string& title);

private:
    KLVMainPresenter(std::shared_ptr<KLVMainEnvironment> environment, std::shared_ptr<KLVMainWidgetFactory> factory);
    void observe();
    void createWidgets();
    void startTodayForecastWidget();
    void reloadViewModels();
    void reloadViewModelsOnMain();
    void appendMapBlock(std::vector<KLVBaseViewModelPtr>& rows, const KLVViewModelArray& mapRows, bool banner,
                        bool first);
    KLVBaseViewModelPtr searchLabelRow() const;
    KLVBaseViewModelPtr searchFieldRow();
    KLVBaseViewModelPtr communityButtonRow();
    KLVBaseViewModelPtr whatIsBannerRow();
    std::shared_ptr<KLVMainWidgetInput> make(KLVMainWidgetKind kind);

    std::shared_ptr<KLVMainEnvironment> env_;
    std::shared_ptr<KLVMainWidgetFactory> factory_;
    std::shared_ptr<KLVMainWidgetInput> storiesWidget_;
    std::shared_ptr<KLVMainWidgetInput> popularUsingFavWidget_;
    std::shared_ptr<KLVMainWidgetInput> favWidget_;
    std::shared_ptr<KLVMainWidgetInput> nearbyWidget_;
    std::shared_ptr<KLVMainWidgetInput> popularWidget_;
    std::shared_ptr<KLVMainWidgetInput> todayForecastWidget_;
    std::shared_ptr<KLVMainWidgetInput> meetKelvraWidget_;
    std::shared_ptr<KLVWeatherMapWidgetModuleInput> mapWidget_;
    std::vector<std::shared_ptr<KLVMainWidgetInput>> allWidgets_;
    std::shared_ptr<Timer> reloadingTimer_;
    bool readyForEvents_ = false;
    bool needReloadBeforeAppears_ = false;
    bool needToAvoidMapReloads_ = false;
    KLVViewModelArray cachedMapViewModels_;
};

}  // namespace kelvra
