#pragma once
// The station screen: the recent live readings of one weather station. A scrollable chart of the
// average and gust speeds with the direction arrows, a strip with the latest average, the minimum
// and maximum of the period and the latest direction, and a line naming the station's time zone.
// The navigation bar carries the station's name and the favourite, share and map buttons.
//
// The screen loads once (`loadMeteostationData`, also the error banner's retry); no readings or a
// failure fade the error banner in. A station without an ID (an id the search did not know) sends
// no request and shows "meteostation_error_no_data". A station given by its id alone (a link, the
// home's lists) is completed from the stored stations when the view loads, so that its name titles
// the screen and its own time zone names the zone line; one that is not stored still asks the
// backend, whose answer (its readings or its error) the screen shows. Opening it records the
// station in the search history. The share button goes through a hook that start-up installs (the sharing service sits
// above this screen); without it the button does nothing. A change of the user's units redraws the
// chart, the strip and the zone line from the readings already loaded, without asking again.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/charts/chart_kit.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/stations/klv_meteostation_service.h"
#include "app/ui_foundation/base_view_controller.h"
#include "platform/foundation/promise.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace kelvra {

class NavigationController;
class Timer;
class YQChartView;
class YQHud;
class YQSession;
class KLVInfoBannerCell;

// The readings strip under the chart: average, minimum, maximum and direction, in a row.
class KLVMeteostationDetailedInformationView : public View {
public:
    KLVMeteostationDetailedInformationView();

    float windDirection() const { return windDirection_; }
    float windAvg() const { return windAvg_; }
    float windMin() const { return windMin_; }
    float windMax() const { return windMax_; }
    // `degrees` as stored (towards): shows the compass point and degrees the wind comes from,
    // 1 … 360 (a reported 0 shows as 360).
    void setWindDirection(float degrees);
    // Speeds in metres per second; a minimum that is not finite shows "–".
    void setWindAvg(float ms);
    void setWindMin(float ms);
    void setWindMax(float ms);

    const std::shared_ptr<Label>& windAvgLabel() const { return windAvgLabel_; }
    const std::shared_ptr<Label>& windMinLabel() const { return windMinLabel_; }
    const std::shared_ptr<Label>& windMaxLabel() const { return windMaxLabel_; }
    const std::shared_ptr<Label>& windDirectionLabel() const { return windDirectionLabel_; }

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVMeteostationDetailedInformationView"; }

private:
    float windDirection_ = 0, windAvg_ = 0, windMin_ = 0, windMax_ = 0;
    std::shared_ptr<Label> windAvgLabel_, windMinLabel_, windMaxLabel_, windDirectionLabel_;
};

// What the chart draws of a loaded series, and the strip's values, in the user's speed unit.
struct KLVMeteostationChartData {
    YQChartValues average;
    YQChartValues gusts;
    YQChartValues directions;
    float windDirection = 0;
    float windAvg = 0;
    float windMin = 0;
    float windMax = 0;
};

class KLVMeteostationViewController : public KLVBaseViewController {
public:
    // The link that shares a station; installed once at start-up, an empty function removes it.
    using ShareHook = std::function<Promise<std::string>(const KLVSpotViewModel& station)>;
    static void setShareHook(ShareHook hook);

    KLVMeteostationViewController() = default;
    ~KLVMeteostationViewController() override;
    explicit KLVMeteostationViewController(KLVSpotViewModel station);

    // Pops back to the station screen just below the top when it shows the same station (and the
    // stack holds at least three screens), answering none; else pushes a new screen and answers it.
    static std::shared_ptr<KLVMeteostationViewController> presentMeteostation(
        const KLVSpotViewModel& station, NavigationController& navigationController);

    const std::optional<KLVSpotViewModel>& spotViewModel() const { return spotViewModel_; }
    // The station, or an empty view model when none is set.
    const KLVSpotViewModel& station() const;
    void setSpotViewModel(KLVSpotViewModel station) { spotViewModel_ = std::move(station); }
    // The station service (set before the view loads); the shared one when none.
    void setMeteostationService(std::shared_ptr<KLVMeteostationsServiceInterface> service) {
        service_ = std::move(service);
    }
    // Where a station given without its name or time zone is looked up (set before the view
    // loads); the stored stations of the shared data source when none.
    using StoredStationLookup = std::function<std::optional<KLVSpotViewModel>(const std::string& stationID)>;
    void setStoredStationLookup(StoredStationLookup lookup) { storedStation_ = std::move(lookup); }

    // The time-zone line: the zone worded as on the map's strip ("Spot time - GMT+1"), then the
    // time there at `now`; empty when the station's zone is not known (no zone name and no place).
    // While the screen shows, the line follows the clock.
    static std::string timeZoneLineForStation(const KLVSpotViewModel& station, Date now);

    void loadMeteostationData();
    void updateFavoriteButton();
    void didFavoriteButtonPressed();
    void didTapOnMapButton();
    void p_didPressShareButton();
    void didFavoriteChanged() { updateFavoriteButton(); }

    // The series drawn from a loaded series (aggregated to 10 minutes, gaps filled up to `now`),
    // speeds converted with `toUserUnit`. A missing value (a reading without an average, a pause
    // in the readings, the time after the last one) is a point whose speed is not a number, which
    // breaks the line; the strip's figures come from the real readings only.
    static KLVMeteostationChartData chartDataForData(const std::shared_ptr<const KLVMeteostationData>& data,
                                                     Date now, const std::function<float(float)>& toUserUnit);
    // The chart's mark of a whole hour at the station (`offset` seconds from GMT): "16:00" under
    // the 24-hour clock, "4 PM" under the 12-hour one.
    static std::string hourMarkForDate(YQSession& session, Date date, double offset);
    // Where the chart scrolls after a resize so that the right edge of the window keeps its place.
    static double offsetAfterResize(double offset, double width, double contentWidth, double newWidth,
                                    double newContentWidth);

    const std::shared_ptr<YQChartView>& chartView() const { return chartView_; }
    const std::shared_ptr<KLVMeteostationDetailedInformationView>& detailInformationView() const {
        return detailInformationView_;
    }
    const std::shared_ptr<Button>& favoriteButton() const { return favoriteButton_; }
    const std::shared_ptr<Button>& mapButton() const { return mapButton_; }
    const std::shared_ptr<Button>& shareButton() const { return shareButton_; }
    const std::shared_ptr<KLVInfoBannerCell>& infoBannerView() const { return infoBannerView_; }
    const std::shared_ptr<Label>& timezoneLabel() const { return timezoneLabel_; }
    // The text the banner shows, none while it is hidden.
    std::optional<std::string> shownError() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    std::string debugName() const override { return "KLVMeteostationViewController"; }

private:
    void setupNavBar();
    // Takes the stored station when the one given lacks its name or time zone.
    void p_completeStation();
    void p_didLoadMeteostationData(const std::shared_ptr<const KLVMeteostationData>& data);
    void p_showError(const std::string& text);
    void p_hideError();
    void p_startClock();
    void p_stopClock();
    void p_didChangeUnits();

    std::optional<KLVSpotViewModel> spotViewModel_;
    std::shared_ptr<KLVMeteostationsServiceInterface> service_;
    StoredStationLookup storedStation_;
    std::shared_ptr<YQChartView> chartView_;
    std::shared_ptr<KLVMeteostationDetailedInformationView> detailInformationView_;
    std::shared_ptr<Button> favoriteButton_, mapButton_, shareButton_;
    std::shared_ptr<YQHud> hud_;
    std::shared_ptr<KLVInfoBannerCell> infoBannerView_;
    std::shared_ptr<Label> timezoneLabel_;
    std::shared_ptr<Timer> clockTimer_;
    std::shared_ptr<const KLVMeteostationData> data_;
    const void* unitsToken_ = nullptr;
    std::optional<std::string> shownError_;
    float windDirection_ = 0, windAvg_ = 0, windMin_ = 0, windMax_ = 0;
    float lastChartOffsetX_ = 0, lastChartContentSizeWidth_ = 0, lastChartWidth_ = 0;
    double laidOutWidth_ = 0;
};

}  // namespace kelvra
