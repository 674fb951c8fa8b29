#pragma once
// The search screen's module: the presenter (module input, view output, and host of the results,
// nearby, popular and history widgets), the interactor (no operations) and the router. While a
// text is searched the list shows the results widget's rows, otherwise history, popular and
// nearby; a text that reads as a coordinate pair puts the coordinates row first. A typed text is
// searched only when it is still the bar's text 0.3 s later, and the list keeps its rows until the
// results for the bar's text are in. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/search/klv_search_assembly.h"
#include "app/widgets/klv_form_widget.h"
#include "app/widgets/klv_main_widget.h"
#include "app/widgets/search_history/klv_search_history_widget.h"
#include "app/widgets/spots_list/klv_spot_widget_router.h"
#include "app/widgets/spots_list/klv_spots_widget_presenter.h"

namespace kelvra {

class KLVSearchRouterInput {
public:
    virtual ~KLVSearchRouterInput() = default;
    virtual void presentSpotDetailsForSpotID(const std::string& spotID) = 0;
    virtual void presentMeteostationDetailsForMeteostationID(const std::string& meteostationID) = 0;
    virtual void presentSpotDetailsForLocation(KLVCoordinate2D coordinate) = 0;
    virtual void presentMap() = 0;
    virtual void dismiss() = 0;
};

class KLVSearchRouter : public KLVSpotWidgetRouter, public KLVSearchRouterInput {
public:
    using KLVSpotWidgetRouter::KLVSpotWidgetRouter;
    // Each logs "search_did_select_item" first.
    void presentSpotDetailsForSpotID(const std::string& spotID) override;
    void presentMeteostationDetailsForMeteostationID(const std::string& meteostationID) override;
    void presentSpotDetailsForLocation(KLVCoordinate2D coordinate) override;
    void presentMap() override { KLVSpotWidgetRouter::presentMap(); }
    void dismiss() override;
};

class KLVSearchInteractor {
public:
    std::weak_ptr<void> output;
};

// The widgets the screen hosts; the assembly makes them with the screen as parent.
struct KLVSearchWidgets {
    std::shared_ptr<KLVSpotsWidgetPresenter> results;
    std::shared_ptr<KLVSpotsWidgetPresenter> nearby;
    std::shared_ptr<KLVSpotsWidgetPresenter> popular;
    std::shared_ptr<KLVSearchHistoryWidgetModuleInput> history;
};

class KLVSearchPresenter : public KLVSearchModuleInput,
                           public KLVSearchViewOutput,
                           public KLVMainWidgetOutput,
                           public KLVFormWidgetOutput,
                           public KLVSpotsWidgetModuleOutput,
                           public KLVSearchHistoryWidgetModuleOutput,
                           public std::enable_shared_from_this<KLVSearchPresenter> {
public:
    static constexpr double kSearchCheckDelay = 0.3;
    static constexpr std::uint64_t kPopularLimit = 5;

    using WidgetsMaker = std::function<KLVSearchWidgets(ViewController* parent)>;

    explicit KLVSearchPresenter(WidgetsMaker makeWidgets = {});
    ~KLVSearchPresenter() override;

    std::weak_ptr<KLVSearchViewInput> view;
    std::weak_ptr<ViewController> viewController;
    std::shared_ptr<KLVSearchInteractor> interactor;
    std::shared_ptr<KLVSearchRouterInput> router;

    std::int32_t searchType() const { return searchType_; }
    bool searchingNow() const { return searchingNow_; }
    const KLVSearchWidgets& widgets() const { return widgets_; }

    // --- Module input.
    void setAllowedSearchType(std::int32_t type) override;
    void dismiss() override;
    void openMeteostationID(const std::string& meteostationID) override;
    void openLocation(double lat, double lon) override;

    // --- View output.
    void didTriggerViewReadyEvent() override;
    void didChangeQuery(const std::string& query) override;
    void didChangeSearchType(std::int32_t searchType) override;
    void didPressOnMapButton() override;
    void viewWillAppear() override;

    // --- Widget outputs.
    void widgetDidReloadViewModels(KLVMainWidgetInput& widget) override;
    void widgetDidReloadViewModels(KLVFormWidgetInput& widget) override;
    void widgetAddChildViewController(const std::shared_ptr<ViewController>&) override {}
    void widgetPresentingMap() override {}
    void spotsWidgetDidSelectSpotID(KLVMainWidgetInput& widget, const std::string& spotID) override;
    void spotsWidgetDidSelectMeteostationID(KLVMainWidgetInput& widget, const std::string& stationID) override;
    void spotsWidgetDidSelectLocation(KLVMainWidgetInput& widget, KLVCoordinate2D coordinate,
                                      const std::string& name) override;
    void spotsWidgetDidRefreshViewModels(KLVMainWidgetInput&, const KLVViewModelArray&) override {}
    void searchHistoryWidgetDidSelectSpotID(KLVSearchHistoryWidgetModuleInput&, const std::string& spotID) override;
    void searchHistoryWidgetDidSelectMeteostationID(KLVSearchHistoryWidgetModuleInput&,
                                                    const std::string& stationID) override;
    void searchHistoryWidgetDidSelectLocation(KLVSearchHistoryWidgetModuleInput&, const Location& location,
                                              const std::optional<std::string>& name) override;

    // The list as it stands (the coordinates row, then results or history, popular and nearby).
    KLVViewModelArray currentRows();

protected:
    // Where the queries go (the widgets); tests watch them.
    virtual void p_setResultsQuery(const std::string& text, std::int32_t searchType);
    virtual void p_setIdleQueries(std::int32_t searchType);

private:
    void p_updateSearchRequest();
    void p_configureAndStartWidgets();
    void p_reload();
    void p_didSelectSpotID(const std::string& spotID);
    void p_didSelectMeteostationID(const std::string& stationID);
    void p_didSelectLocation(KLVCoordinate2D coordinate, const std::optional<std::string>& name);
    void p_didTapOnShowForecastForLocation(const Location& location);

    WidgetsMaker makeWidgets_;
    KLVSearchWidgets widgets_;
    std::int32_t searchType_ = 0;
    bool searchingNow_ = false;
    // The text last handed to the results widget, and the one its rows answer.
    std::optional<std::string> queriedText_;
    std::optional<std::string> answeredText_;
    const void* themeToken_ = nullptr;
};

class KLVSearchModuleAssembly {
public:
    // Wires presenter, interactor and router to the view (the widgets from the assemblies).
    static void buildModule(const std::shared_ptr<KLVSearchViewController>& view,
                            KLVSearchPresenter::WidgetsMaker makeWidgets = {});
    // Makes every KLVSearchAssembly screen a full one, and starts reading the place search's
    // gazetteer (start-up).
    static void install();
};

}  // namespace kelvra
