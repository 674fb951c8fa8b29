#pragma once
// The latest weather reports of one user, for a profile screen: a spots-list widget whose rows are
// reports, each under the row of its spot (when the spot is stored). The host sets the
// configuration (`publicUserReportsWidgetConfiguration`), `configureForUserID`, the widget output,
// then starts it; every start and every more/less press loads the reports from the backend. An
// empty list or a failure shows one message row. A spot row opens its spot or station, a report
// row its report.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/accounts/klv_profile_manager.h"
#include "app/reports/model/klv_weather_report.h"
#include "app/widgets/spots_list/klv_spots_widget_presenter.h"
#include "platform/foundation/error.h"

namespace kelvra {

class ViewController;

using KLVWeatherReportRef = std::shared_ptr<const KLVWeatherReport>;

class KLVUserReportsWidgetInteractorOutput {
public:
    virtual ~KLVUserReportsWidgetInteractorOutput() = default;
    virtual void didLoadWeatherReports(const std::vector<KLVWeatherReportRef>& reports) = 0;
    virtual void didFailLoadingWithError(const Error& error) = 0;
    virtual void didLoadEmptyReportsList() = 0;
};

class KLVUserReportsWidgetInteractor : public KLVSpotsWidgetInteractor {
public:
    explicit KLVUserReportsWidgetInteractor(Services services);

    std::string userID;
    // Made on the first load when none is set.
    std::shared_ptr<KLVProfileManager> profileManager;
    std::weak_ptr<KLVUserReportsWidgetInteractorOutput> reportsOutput;

    void loadReports();
};

// What the rows need besides the reports; empty members take the application's own.
struct KLVUserReportsLookups {
    // The stored spot or station of an identifier.
    std::function<std::optional<KLVSpotViewModel>(const std::string& spotID)> storedSpot;
    // The user's position when there is one and location use is allowed.
    std::function<std::optional<KLVCoordinate2D>()> usablePosition;
};

// Per report: its spot's row (stored spots only; identifier with "&<index>"), the report row, a
// line between reports; the header first and the more/less button last when the list has more
// than `limit` reports.
std::vector<KLVBaseViewModelPtr> KLVUserReportsViewModels(KLVSpotsViewModelBuilder& builder,
                                                          const std::vector<KLVWeatherReportRef>& reports,
                                                          KLVUserReportsLookups lookups = {});

class KLVUserReportsWidgetPresenter : public KLVSpotsWidgetPresenter, public KLVUserReportsWidgetInteractorOutput {
public:
    static std::shared_ptr<KLVUserReportsWidgetPresenter> create(std::shared_ptr<KLVUserReportsWidgetInteractor> interactor,
                                                                 std::shared_ptr<KLVSpotsWidgetRouterInput> router,
                                                                 KLVUserReportsLookups lookups = {});

    KLVUserReportsWidgetPresenter(std::shared_ptr<KLVUserReportsWidgetInteractor> interactor,
                                  std::shared_ptr<KLVSpotsWidgetRouterInput> router, KLVUserReportsLookups lookups);

    void configureForUserID(const std::string& userID);
    // Subscribes as the base does, takes over the more button, loads.
    void start() override;
    // Toggles all/limited, then loads again.
    void didPressMore();

    void didLoadWeatherReports(const std::vector<KLVWeatherReportRef>& reports) override;
    void didFailLoadingWithError(const Error& error) override;
    void didLoadEmptyReportsList() override;

private:
    void p_attachSelectHandlers(const std::vector<KLVBaseViewModelPtr>& rows);

    std::shared_ptr<KLVUserReportsWidgetInteractor> reportsInteractor_;
    std::shared_ptr<KLVSpotsWidgetRouterInput> reportsRouter_;
    KLVUserReportsLookups lookups_;
};

class KLVUserReportsWidgetAssembly {
public:
    // No spot data source, reports or wind-alert marks; the router's host is `parent`.
    std::shared_ptr<KLVUserReportsWidgetPresenter> userReportsWidgetWithParentViewController(
        ViewController* parent, KLVUserReportsLookups lookups = {});
};

}  // namespace kelvra
