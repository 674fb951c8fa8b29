/*
 * Shows one weather station: its wind chart, a strip with the latest and extreme values, and a
 * clock line in the station's own time. viewDidLoad completes the station, builds the views and
 * starts the load; the reply goes through chartDataForData into a new chart and strip, and a
 * failure goes to a banner whose action loads again. The last data is kept so that a change of
 * units can redraw without a new request. Callbacks hold the screen weakly and do nothing once it
 * is gone, so the screen must be owned by a shared pointer.
 */
#include "app/stations/klv_meteostation_view_controller.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_event_logger.h"
#include "app/charts/chart_kit.h"
#include "app/charts/station_wind_chart.h"
#include "app/charts/wind_chart_layers.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_session.h"
#include "app/data/klv_spot_data_source.h"
#include "app/form/cells/components/klv_info_banner_cell.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/map/klv_map_view_controller.h"
#include "app/map/klv_new_map_assembly.h"
#include "app/map/klv_time_zone_title.h"
#include "app/search/klv_favorite_manager.h"
#include "app/search/klv_search_history_service.h"
#include "app/stations/klv_meteostation_data_null_inserter.h"
#include "app/styles/app_theme.h"
#include "app/styles/info_banner_cell_style.h"
#include "app/styles/style_values.h"
#include "app/ui_foundation/popups/yq_hud.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
#include "platform/foundation/time_zone.h"
#include "platform/foundation/timer.h"
#include "platform/services/crash_reporter.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/share_sheet.h"

namespace kelvra {
namespace {

// One hook serves all station screens. Returning a reference lets setShareHook replace the very
// object the share button reads; until it is set, the hook is empty.
KLVMeteostationViewController::ShareHook& stationShareHook() {
    static KLVMeteostationViewController::ShareHook hook;
    return hook;
}

// Reads the theme at each call and gives null when there is no theme, so label colours go through
// colorOrBlack.
ColorRef stationTint(double alpha = 1) {
    const auto theme = KLVAppTheme::colorTheme();
    const ColorRef tint = theme ? theme->mainTintColor : nullptr;
    return alpha == 1 ? tint : colorWithAlpha(tint, alpha);
}

// Takes metres per second; the session turns it into the user's unit and supplies the unit's name.
std::string speedText(float ms) {
    const auto session = YQSession::session();
    return session->windSpeedString(ms) + " " + session->windSpeedUnitStringShort();
}

// A speed that is not finite stands for no reading.
std::string speedOrDash(float ms) { return std::isfinite(ms) ? speedText(ms) : std::string("\u2013"); }

constexpr double kStripHeight = 30;
// Twice kStripHeight: room under the chart for the readings strip and, below it, the clock line.
constexpr double kChartBottomGap = 60;

}  // namespace

// --- readings strip ---

KLVMeteostationDetailedInformationView::KLVMeteostationDetailedInformationView() {
    setBackgroundColor(colorOf(stationTint(0.2)));
    const auto make = [this](bool bold) {
        auto label = View::create<Label>();
        label->setTextAlignment(TextAlignment::Center);
        label->setBackgroundColor(Color::clearColor());
        label->setTextColor(colorOrBlack(stationTint()));
        if (auto font = bold ? ztmBoldFontOfSize(12) : ztmFontOfSize(12)) label->setFont(*font);
        addSubview(label);
        return label;
    };
    windAvgLabel_ = make(true);
    windMinLabel_ = make(false);
    windMaxLabel_ = make(false);
    windDirectionLabel_ = make(true);
}

void KLVMeteostationDetailedInformationView::setWindDirection(float degrees) {
    // Turned by half a circle and wrapped: 270 becomes 450 and then 90, which is the number shown.
    // The name is looked up at d - 180, here -90, the same bearing as 270. Exactly 360 is kept and
    // not turned into 0.
    float d = degrees + 180;
    while (d < 0) d += 360;
    while (d > 360) d -= 360;
    windDirection_ = d;
    char degreesText[32];
    std::snprintf(degreesText, sizeof degreesText, "%.0f", d);
    windDirectionLabel_->setText(YQSession::windDirectionString(d - 180) + " " + degreesText + "\u00B0");
    setNeedsLayout();
}

void KLVMeteostationDetailedInformationView::setWindAvg(float ms) {
    windAvg_ = ms;
    windAvgLabel_->setText("avg: " + speedOrDash(ms));
    setNeedsLayout();
}

void KLVMeteostationDetailedInformationView::setWindMin(float ms) {
    windMin_ = ms;
    windMinLabel_->setText("min: " + speedOrDash(ms));
    setNeedsLayout();
}

void KLVMeteostationDetailedInformationView::setWindMax(float ms) {
    windMax_ = ms;
    windMaxLabel_->setText("max: " + speedOrDash(ms));
    setNeedsLayout();
}

void KLVMeteostationDetailedInformationView::layoutSubviews() {
    View::layoutSubviews();
    // A centred row inside 20 points of padding on each side, 5 points between the labels.
    const std::shared_ptr<Label> labels[] = {windAvgLabel_, windMinLabel_, windMaxLabel_, windDirectionLabel_};
    double total = 0;
    for (const auto& label : labels) {
        label->sizeToFit();
        total += label->frame().size.width;
    }
    // Four labels have three gaps between them.
    total += 5 * 3;
    const Size size = bounds().size;
    // In a 375 point strip with a total of 255, the row starts at 20 + (375 - 40 - 255) / 2 = 60.
    // A total wider than the padded space makes the start smaller, so the row stays centred and
    // overflows evenly.
    double x = 20 + (size.width - 40 - total) / 2;
    for (const auto& label : labels) {
        const Size s = label->frame().size;
        label->setFrame(Rect(x, (size.height - s.height) / 2, s.width, s.height));
        x += s.width + 5;
    }
}

// --- screen ---

void KLVMeteostationViewController::setShareHook(ShareHook hook) { stationShareHook() = std::move(hook); }

KLVMeteostationViewController::KLVMeteostationViewController(KLVSpotViewModel station)
    : spotViewModel_(std::move(station)) {}

std::shared_ptr<KLVMeteostationViewController> KLVMeteostationViewController::presentMeteostation(
    const KLVSpotViewModel& station, NavigationController& navigationController) {
    const auto& stack = navigationController.viewControllers();
    // Covers going from a station to another screen, such as the map, and asking there for the
    // same station: going back one step shows it again instead of stacking a second copy. The test
    // needs at least three screens, so the one below the top is never the root.
    if (stack.size() >= 3) {
        const auto& below = stack[stack.size() - 2];
        const auto* belowController = below.get();
        // Compares the exact class, so the cast below is valid; a subclass of this screen would
        // not count as a match.
        if (belowController && typeid(*belowController) == typeid(KLVMeteostationViewController)) {
            const auto& shown = static_cast<const KLVMeteostationViewController&>(*belowController).spotViewModel_;
            if (shown && shown->ID == station.ID) {
                navigationController.popViewControllerAnimated(true);
                // Null tells the caller that no new screen was made; the existing one came back
                // into view.
                return nullptr;
            }
        }
    }
    auto screen = std::make_shared<KLVMeteostationViewController>(station);
    navigationController.pushViewController(screen, true);
    return screen;
}

const KLVSpotViewModel& KLVMeteostationViewController::station() const {
    // A lasting empty station, so that a reference can be returned even when the screen has none.
    static const KLVSpotViewModel none;
    return spotViewModel_ ? *spotViewModel_ : none;
}

std::optional<std::string> KLVMeteostationViewController::shownError() const { return shownError_; }

// Fills in a station that came with only part of its data. Nothing happens without an ID or when
// both name and zone are known, and a failed lookup leaves the station as it was.
void KLVMeteostationViewController::p_completeStation() {
    if (!spotViewModel_ || spotViewModel_->ID.empty()) return;
    if (!spotViewModel_->name.empty() && !spotViewModel_->timeZoneName.empty()) return;
    // A lookup set on the screen takes precedence over the shared data source.
    const StoredStationLookup lookup = storedStation_ ? storedStation_ : StoredStationLookup([](const std::string& id) {
        return KLVSpotDataSource::sharedDataSource().meteostationByID(id);
    });
    auto stored = lookup(spotViewModel_->ID);
    if (!stored) return;
    // The stored record replaces the whole station, so the caller's favourite mark is carried over
    // first.
    stored->favorited = spotViewModel_->favorited;
    spotViewModel_ = std::move(*stored);
}

std::string KLVMeteostationViewController::timeZoneLineForStation(const KLVSpotViewModel& station, Date now) {
    // Without a zone name or a place, the coordinate's zone would be the one at 0, 0.
    if (station.timeZoneName.empty() && station.lat == 0 && station.lon == 0) return {};
    const auto zone = station.timeZone();
    if (!zone) return {};
    // The offset is taken for this moment, so summer time in the zone is counted.
    const std::string time = YQSession::session()->timeStringWithAmPmForDate(now, zone->secondsFromGMT(now));
    // Worded as the map's strip words it, which holds a place's zone as its offset from GMT: so
    // both screens name the place's zone alike, also where it is the device's own.
    const TimeZone offset = TimeZone::forSecondsFromGMT(zone->secondsFromGMT(now));
    return stringWithFormat("%@: %@", {KLVTimeZoneTitle(offset, now), time});
}

void KLVMeteostationViewController::p_startClock() {
    // Both viewDidLoad and viewWillAppear call this; the check keeps a second call from starting a
    // second timer.
    if (clockTimer_ || !timezoneLabel_) return;
    timezoneLabel_->setText(timeZoneLineForStation(station(), Date::now()));
    // The line shows minutes: a tick every second keeps it within a second of the turn of each.
    std::weak_ptr<ViewController> weak = weak_from_this();
    clockTimer_ = Timer::scheduled(1, true, MainQueue::shared(), [weak] {
        auto self = std::static_pointer_cast<KLVMeteostationViewController>(weak.lock());
        if (!self || !self->timezoneLabel_) return;
        std::string line = timeZoneLineForStation(self->station(), Date::now());
        // Ticks come every second but the line changes once a minute, so the label is left alone
        // in between.
        if (line != self->timezoneLabel_->text()) self->timezoneLabel_->setText(std::move(line));
    });
}

void KLVMeteostationViewController::p_stopClock() {
    if (clockTimer_) clockTimer_->invalidate();
    // Clearing the pointer is what lets p_startClock start again when the screen comes back.
    clockTimer_.reset();
}

KLVMeteostationViewController::~KLVMeteostationViewController() {
    p_stopClock();
    // This observer was added by block and is known only by its token, so it has to be removed by
    // hand.
    if (unitsToken_) NotificationCenter::defaultCenter().removeObserver(unitsToken_);
}

void KLVMeteostationViewController::p_didChangeUnits() {
    // The clock line is renewed even before data has arrived, as the time's format may depend on
    // the settings too.
    if (timezoneLabel_) timezoneLabel_->setText(timeZoneLineForStation(station(), Date::now()));
    if (!data_ || !chartView_) return;
    // The chart is built anew in the new unit; the reader keeps the stretch of time he looked at.
    const Point offset = chartView_->contentOffset();
    p_didLoadMeteostationData(data_);
    // The new chart has no frame until the view is laid out, so the offset can be restored only
    // afterwards. The width has not changed, so viewWillLayoutSubviews does not move the chart
    // itself.
    view()->layoutIfNeeded();
    chartView_->setContentOffset(offset);
}

void KLVMeteostationViewController::viewDidLoad() {
    KLVBaseViewController::viewDidLoad();
    // Comes before everything that reads the station: the title, the logged events, the clock line
    // and the load.
    p_completeStation();
    const std::string name = spotViewModel_ ? spotViewModel_->name : std::string();
    const std::string stationID = spotViewModel_ ? spotViewModel_->ID : std::string();
    setTitle(name);

    if (auto logger = KLVEventLogger::logger()) logger->logEvent("screen_meteostation");
    if (auto reporter = CrashReporter::shared()) {
        reporter->logCustomEvent("Open meteostation", nlohmann::json::object());
        reporter->logCustomEvent("Content view", {{"contentName", name},
                                                  {"contentType", "Meteostation"},
                                                  {"contentId", stationID}});
    }

    timezoneLabel_ = View::create<Label>();
    if (auto font = ztmFontOfSize(12)) timezoneLabel_->setFont(*font);
    timezoneLabel_->setTextColor(colorOrBlack(stationTint(0.6)));
    timezoneLabel_->setTextAlignment(TextAlignment::Center);
    view()->addSubview(timezoneLabel_);
    // Needs the label made just above; without one it would return and start nothing.
    p_startClock();

    std::weak_ptr<ViewController> weak = weak_from_this();
    unitsToken_ = NotificationCenter::defaultCenter().addObserverForName(
        kEventDidUnitChanged, nullptr, &MainQueue::shared(), [weak](const Notification&) {
            if (auto self = std::static_pointer_cast<KLVMeteostationViewController>(weak.lock())) self->p_didChangeUnits();
        });
    NotificationCenter::defaultCenter().addObserver<ViewController>(
        shared_from_this(), KLVFavoriteManager::kEventFavoriteChanged, [](ViewController& self, const Notification&) {
            static_cast<KLVMeteostationViewController&>(self).didFavoriteChanged();
        });

    setupNavBar();

    hud_ = std::make_shared<YQHud>();
    hud_->setViewForHud(view());

    // The hud and the banner must exist before loadMeteostationData, which may report an error at
    // once when the station has no ID.
    infoBannerView_ = View::create<KLVInfoBannerCell>();
    infoBannerView_->setHidden(true);
    view()->addSubview(infoBannerView_);

    loadMeteostationData();

    if (spotViewModel_ && !spotViewModel_->ID.empty()) {
        if (auto history = KLVSearchHistoryService::sharedInstance()) history->addShowingMeteostationID(spotViewModel_->ID);
    }
}

void KLVMeteostationViewController::setupNavBar() {
    const auto tint = stationTint();
    const auto makeButton = [&](const char* image, std::function<void()> action) {
        auto button = Button::withType(Button::Type::Custom);
        button->setFrame(Rect(0, 0, 25, 25));
        button->setContentMode(View::ContentMode::ScaleAspectFit);
        button->setTintColor(colorOf(tint));
        button->setImage(imageNamed(image, tint), ControlState::Normal);
        // The action moves into the button's handler, so it lives as long as the button does.
        button->addAction([action = std::move(action)](Control&, unsigned) { action(); }, ControlEvent::TouchUpInside);
        return button;
    };
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Binds a method to the screen through a weak pointer. The screen keeps its buttons, so a
    // strong one would close a circle and the screen would never be freed.
    const auto on = [weak](void (KLVMeteostationViewController::*method)()) {
        return [weak, method] {
            if (auto self = std::static_pointer_cast<KLVMeteostationViewController>(weak.lock())) ((*self).*method)();
        };
    };
    favoriteButton_ = makeButton("cmn_fav_btn_empty", on(&KLVMeteostationViewController::didFavoriteButtonPressed));
    const auto theme = KLVAppTheme::colorTheme();
    const Image filled = imageNamed("cmn_fav_btn_filled", theme ? theme->mainAccentColor : nullptr);
    favoriteButton_->setImage(filled, ControlState::Selected);
    // The filled star also shows while the button is pressed, before the favourite state has
    // changed.
    favoriteButton_->setImage(filled, ControlState::Highlighted);
    mapButton_ = makeButton("main_map", on(&KLVMeteostationViewController::didTapOnMapButton));
    // The share button is made only when there is none yet, while the other two are made anew on
    // each call.
    if (!shareButton_) shareButton_ = makeButton("cmn_share_btn", on(&KLVMeteostationViewController::p_didPressShareButton));
    navigationItem().setRightBarButtonItems({BarButtonItem::withCustomView(favoriteButton_),
                                             BarButtonItem::withCustomView(shareButton_),
                                             BarButtonItem::withCustomView(mapButton_)});
    updateFavoriteButton();
}

void KLVMeteostationViewController::viewWillAppear(bool animated) {
    KLVBaseViewController::viewWillAppear(animated);
    // The time there, as of coming back to the screen, and on while the screen shows.
    p_startClock();
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, animated);
}

void KLVMeteostationViewController::viewDidDisappear(bool animated) {
    KLVBaseViewController::viewDidDisappear(animated);
    p_stopClock();
}

void KLVMeteostationViewController::updateFavoriteButton() {
    if (favoriteButton_) favoriteButton_->setSelected(spotViewModel_ && spotViewModel_->isFavorited());
}

void KLVMeteostationViewController::didFavoriteButtonPressed() {
    // Does not touch the button; the screen listens for the manager's favourite event, for which
    // viewDidLoad registers it.
    if (spotViewModel_) KLVFavoriteManager::toggleFavorite(*spotViewModel_);
}

void KLVMeteostationViewController::didTapOnMapButton() {
    auto* nav = navigationController();
    if (!nav || !spotViewModel_) return;
    KLVNewMapAssembly assembly;
    auto map = assembly.viewNewMap();
    // The station is handed over after the map is made and before it is pushed, so it is set when
    // the map comes on screen.
    assembly.setSpotViewModel(*spotViewModel_);
    nav->pushViewController(map, true);
}

void KLVMeteostationViewController::p_didPressShareButton() {
    if (!spotViewModel_ || !stationShareHook()) return;
    std::weak_ptr<ViewController> weak = weak_from_this();
    stationShareHook()(*spotViewModel_)
        .then([weak](const std::string& link) {
            auto self = weak.lock();
            // The link may arrive after the screen has closed. viewIfLoaded asks for the view
            // without loading it.
            if (!self || !self->viewIfLoaded()) return;
            ShareSheet sheet({link});
            // A tablet shows the sheet as a popover, which needs a view to point from.
            if (DeviceProfile::current().isPad()) sheet.popoverSourceView = self->view();
            sheet.presentOver(*self->view(), true);
        })
        .catchError([](const Error&) {});  // a failed share shows nothing
}

// Runs on opening and again from the error banner's action, so it must be repeatable: a success
// hides the banner and replaces the chart.
void KLVMeteostationViewController::loadMeteostationData() {
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Locks the screen at the moment a callback runs, not when it is made; each callback then
    // keeps it alive only for its own duration.
    const auto self = [weak] { return std::static_pointer_cast<KLVMeteostationViewController>(weak.lock()); };
    // An id the search did not know: there is nothing to ask for.
    if (!spotViewModel_ || spotViewModel_->ID.empty()) {
        p_showError(localizedString("meteostation_error_no_data"));
        return;
    }
    KLVRunOnMainThread([self] {
        if (auto s = self(); s && s->hud_) s->hud_->show();
    });
    // A service set on the screen takes precedence over the shared one.
    auto service = service_ ? service_ : std::static_pointer_cast<KLVMeteostationsServiceInterface>(
                                             KlvMeteostationService::sharedInstance());
    // Neither continuation names a queue, so both run on the main queue and may touch views
    // directly. Each hides the hud, so it goes away whatever the outcome.
    service->loadMeteostationDataForID(spotViewModel_->ID)
        .then([self](const KLVMeteostationDataRef& data) {
            auto s = self();
            if (!s) return;
            if (s->hud_) s->hud_->hide();
            // A reply without readings counts as an error: there would be nothing to draw.
            if (data && !data->meterings().empty()) {
                s->p_hideError();
                s->p_didLoadMeteostationData(data);
            } else {
                s->p_showError(localizedString("meteostation_error_no_data"));
            }
        })
        .catchError([self](const Error& error) {
            auto s = self();
            if (!s) return;
            if (s->hud_) s->hud_->hide();
            s->p_showError(error.description);
        });
}

void KLVMeteostationViewController::p_showError(const std::string& text) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    KLVRunOnMainThread([weak, text] {
        auto self = std::static_pointer_cast<KLVMeteostationViewController>(weak.lock());
        if (!self || !self->infoBannerView_) return;
        auto model = KLVInfoBannerViewModel::infoBannerForError(text, KLVInfoBannerCellStyle::mainOverlayWithBgStyle());
        // The model is held by the banner and the banner by the screen, so the action keeps only a
        // weak pointer.
        model->actionCallback = [weak](const std::shared_ptr<KLVInfoBannerViewModel>&, KLVInfoBannerCell&) {
            if (auto s = std::static_pointer_cast<KLVMeteostationViewController>(weak.lock())) s->loadMeteostationData();
        };
        self->infoBannerView_->setViewModel(model);
        self->shownError_ = text;
        auto banner = self->infoBannerView_;
        // Made transparent before it is unhidden, so it fades in instead of flashing at full
        // strength.
        banner->setAlpha(0);
        banner->setHidden(false);
        ViewAnimation::animate(0.3, [banner] { banner->setAlpha(1); });
    });
}

void KLVMeteostationViewController::p_hideError() {
    std::weak_ptr<ViewController> weak = weak_from_this();
    KLVRunOnMainThread([weak] {
        auto self = std::static_pointer_cast<KLVMeteostationViewController>(weak.lock());
        if (!self || !self->infoBannerView_) return;
        self->shownError_.reset();
        auto banner = self->infoBannerView_;
        // Hidden only once the fade has ended; hiding it at the start would cut the animation off.
        ViewAnimation::animate(0.3, [banner] { banner->setAlpha(0); }, [banner](bool) { banner->setHidden(true); });
    });
}

// Builds the chart's lines and the strip's figures in one pass per parameter. It reads no screen
// state: the time and the unit conversion come in as arguments, and missing data gives empty
// lines.
KLVMeteostationChartData KLVMeteostationViewController::chartDataForData(
    const std::shared_ptr<const KLVMeteostationData>& data, Date now, const std::function<float(float)>& toUserUnit) {
    KLVMeteostationChartData out;
    if (!data) return out;
    // The limit of 26100 seconds is 7 hours 15 minutes: shorter pauses are drawn as one joined
    // line, longer ones break it. Passing `now` as the end date adds the closing null points.
    const auto drawn = KlvMeteostationDataNullInserter(26100, now).handleWithData(data->aggregateWithInterval(600));
    // Any real value is smaller, so the first average replaces it. If it is still infinite at the
    // end, there was no average at all, which p_didLoadMeteostationData relies on.
    out.windMin = std::numeric_limits<float>::infinity();
    // A missing value is no calm: it goes into a line as a gap (not a number), which breaks the
    // line there, and only once the line has begun. The gaps after the last reading keep the
    // time axis running up to `now`.
    const double gap = std::numeric_limits<double>::quiet_NaN();
    for (const auto& m : drawn->meteringsForParameterType(KLVForecastParameterTypeWindSpeed)) {
        const double x = m.date().timeIntervalSince1970();
        // A null point has no value of any kind and adds a gap. A reading with an average but no
        // gust adds nothing, so the gust line runs straight on to the next gust.
        if (m.max()) {
            out.gusts.push_back(YQChartXYValue::valueWithX(x, toUserUnit(static_cast<float>(*m.max()))));
        } else if (!out.gusts.empty() && !m.avg() && !m.min()) {
            // A reading without a gust is bridged; a pause in the readings is not.
            out.gusts.push_back(YQChartXYValue::valueWithX(x, gap));
        }
        // Skips null points before the first average, so the line does not open with a gap.
        if (!out.average.empty() || m.avg()) {
            if (!m.avg()) {
                out.average.push_back(YQChartXYValue::valueWithX(x, gap));
                continue;
            }
            const float value = toUserUnit(static_cast<float>(*m.avg()));
            out.average.push_back(YQChartXYValue::valueWithX(x, value));
            out.windMin = std::min(out.windMin, value);
            out.windMax = std::max(out.windMax, value);
            // Overwritten at each reading, so it ends as the latest average and not as a mean over
            // the period.
            out.windAvg = value;
        }
    }
    for (const auto& m : drawn->meteringsForParameterType(KLVForecastParameterTypeWindDirection)) {
        if (!m.avg()) continue;
        out.directions.push_back(KLVChartWindDirectionValue::valueWithX(m.date().timeIntervalSince1970(), *m.avg()));
        // The latest direction wins here too. Readings without one are left out and add no gap.
        out.windDirection = static_cast<float>(*m.avg());
    }
    return out;
}

std::string KLVMeteostationViewController::hourMarkForDate(YQSession& session, Date date, double offset) {
    // Every mark is a whole hour: under the 12-hour clock "4 PM" says it in the width of "16:00",
    // where "04:00 PM" would run into its neighbours an hour away.
    if (session.timeUnit() == YQTimeUnit12) return session.hoursForDateWithoutLeadingZero(date + offset);
    return session.timeStringForDate(date, offset);
}

// Serves both a fresh reply and a change of units. The chart and the strip are built anew each
// time, so the old ones are taken off the view first.
void KLVMeteostationViewController::p_didLoadMeteostationData(const std::shared_ptr<const KLVMeteostationData>& data) {
    data_ = data;
    const auto session = YQSession::session();
    auto chart = chartDataForData(data, Date::now(), [session](float ms) { return session->windSpeedFromWindSpeedMS(ms); });
    // These four are kept in the form chartDataForData gives them: speeds already in the user's
    // unit, the direction in degrees.
    windDirection_ = chart.windDirection;
    windAvg_ = chart.windAvg;
    windMin_ = chart.windMin;
    windMax_ = chart.windMax;

    KLVStationWindChartOptions options;
    const double offset = spotViewModel_ ? static_cast<double>(spotViewModel_->timezoneOffset()) : 0;
    // Captures the session and the station's offset by value, as the chart may call this long
    // after the method has returned.
    options.hourLabel = [session, offset](double seconds) { return hourMarkForDate(*session, Date(seconds), offset); };
    const std::string unit = session->windSpeedUnitStringShort();
    options.speedLabel = [unit](int n) { return std::to_string(n) + " " + unit; };
    if (chartView_) chartView_->removeFromSuperview();
    chartView_ = makeStationWindChart(KLVStationWindSeries{std::move(chart.average), std::move(chart.gusts),
                                                           std::move(chart.directions)},
                                      options);
    view()->addSubview(chartView_);  // above the screen's background, which is its first subview

    if (detailInformationView_) detailInformationView_->removeFromSuperview();
    detailInformationView_ = View::create<KLVMeteostationDetailedInformationView>();
    detailInformationView_->setFrame(Rect(0, 0, 0, kStripHeight));
    // The strip's setters expect metres per second, so the speeds are converted back, with results
    // below zero raised to 0. Infinity and not-a-number pass unchanged and appear as a dash.
    const auto toMS = [session](float value) {
        if (!std::isfinite(value)) return value;
        return std::max(0.0f, session->windSpeedMSFromWindSpeedHZ(value));
    };
    // No real average in the period: the strip shows no speeds rather than the start values.
    const bool averaged = std::isfinite(windMin_);
    const float none = std::numeric_limits<float>::quiet_NaN();
    detailInformationView_->setWindDirection(windDirection_);
    detailInformationView_->setWindAvg(averaged ? toMS(windAvg_) : none);
    // Needs no check of its own: without an average the minimum is infinite and so already shows
    // as a dash.
    detailInformationView_->setWindMin(toMS(windMin_));
    detailInformationView_->setWindMax(averaged ? toMS(windMax_) : none);
    view()->addSubview(detailInformationView_);
    // The chart and the strip were just added on top, so the banner has to be raised again or an
    // error would lie beneath them.
    if (infoBannerView_) view()->bringSubviewToFront(infoBannerView_.get());
    view()->setNeedsLayout();
}

double KLVMeteostationViewController::offsetAfterResize(double offset, double width, double contentWidth,
                                                        double newWidth, double newContentWidth) {
    // Keeps the right edge at the same share of the content. Offset 625 and width 375 in 2000
    // points put it at one half; with 2400 points of content and a new width of 667 the offset
    // becomes 1200 - 667 = 533. An empty chart of no width gives 0 / 0, which is turned into 0.
    const double x = (offset + width) / contentWidth * newContentWidth - newWidth;
    return std::isnan(x) ? 0 : x;
}

void KLVMeteostationViewController::viewWillLayoutSubviews() {
    KLVBaseViewController::viewWillLayoutSubviews();
    auto root = view();
    const Rect B = root->bounds();
    double top = 0;
    if (auto* nav = navigationController()) {
        const Rect bar = nav->navigationBar().frame();
        top = bar.origin.y + bar.size.height;
    }
    // Without a navigation bar, or with one that ends above the screen, the content starts under
    // the status bar.
    if (!(top > 0)) {
        const Rect status = Application::shared().statusBarFrame();
        top = status.origin.y + status.size.height;
    }
    const EdgeInsets safe = root->safeAreaInsets();
    const double width = B.size.width - safe.left - safe.right;
    const Rect chartFrame(safe.left + B.origin.x, top + B.origin.y, width,
                          B.size.height - top - safe.bottom - kChartBottomGap);
    if (chartView_) {
        // A new width is the rotation: the right edge of the window keeps its place in time.
        const bool resized = laidOutWidth_ != 0 && laidOutWidth_ != chartFrame.size.width;
        if (resized) {
            // Read before the new frame is set, as these must describe the chart at its old width.
            lastChartOffsetX_ = static_cast<float>(chartView_->contentOffset().x);
            lastChartContentSizeWidth_ = static_cast<float>(chartView_->contentSize().width);
            lastChartWidth_ = static_cast<float>(chartView_->bounds().size.width);
        }
        chartView_->setFrame(chartFrame);
        if (resized) {
            // The content width for the new frame is known only after the chart has laid itself
            // out, and the offset below depends on it.
            chartView_->layoutIfNeeded();
            chartView_->setContentOffset(Point(offsetAfterResize(lastChartOffsetX_, lastChartWidth_,
                                                                 lastChartContentSizeWidth_, chartFrame.size.width,
                                                                 chartView_->contentSize().width),
                                               0));
        }
        // Starts at 0, so the first layout does not count as a resize. Being kept on the screen
        // and not in the chart, it also holds when the chart is replaced.
        laidOutWidth_ = chartFrame.size.width;
    }
    // Under the bar, as on the other screens: centred in the whole view, a long error in a short
    // window would reach under the bar's title.
    if (infoBannerView_) infoBannerView_->setFrame(Rect(B.origin.x, B.origin.y + top, B.size.width, B.size.height - top));
    const double chartBottom = chartFrame.origin.y + chartFrame.size.height;
    if (detailInformationView_) detailInformationView_->setFrame(Rect(safe.left, chartBottom, width, kStripHeight));
    if (timezoneLabel_) timezoneLabel_->setFrame(Rect(safe.left, chartBottom + kStripHeight, width, kStripHeight));
}

}  // namespace kelvra
