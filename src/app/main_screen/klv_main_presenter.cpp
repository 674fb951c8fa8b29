/*
 * Gathers events from the view, the interactor, the widgets and the configuration service, and
 * answers those that change the content by building the whole list anew from the rows the widgets
 * hold at that moment. Merges go through reloadViewModels, which moves to the main thread before
 * any state is read. Two flags steer them: one remembers a merge owed to a covered screen, the
 * other freezes the map rows while the screen is showing. allWidgets_ decides who gets start and
 * appearance calls, not what is shown; the merge reads the separate widget members.
 */
#include "app/main_screen/klv_main_presenter.h"

#include <algorithm>

#include "app/categories/foundation_helpers.h"
#include "app/core/klv_push_open_web_context.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/data/klv_app_config_service.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/klv_form_action.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/widgets/klv_main_rows.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"

namespace kelvra {

// Observing is a second step because weak_from_this() is still empty inside the constructor; it
// works once a shared pointer owns the object.
std::shared_ptr<KLVMainPresenter> KLVMainPresenter::create(std::shared_ptr<KLVMainEnvironment> environment,
                                                           std::shared_ptr<KLVMainWidgetFactory> factory) {
    std::shared_ptr<KLVMainPresenter> p(new KLVMainPresenter(std::move(environment), std::move(factory)));
    p->observe();
    return p;
}

KLVMainPresenter::KLVMainPresenter(std::shared_ptr<KLVMainEnvironment> environment,
                                   std::shared_ptr<KLVMainWidgetFactory> factory)
    : env_(std::move(environment)), factory_(std::move(factory)) {
    // Lets make() call the factory without a check. The environment has no such substitute and
    // must not be null.
    if (!factory_) factory_ = std::make_shared<KLVEmptyWidgetFactory>();
}

KLVMainPresenter::~KLVMainPresenter() {
    if (reloadingTimer_) reloadingTimer_->invalidate();
    NotificationCenter::defaultCenter().removeObserver(this);
}

void KLVMainPresenter::observe() {
    auto& center = NotificationCenter::defaultCenter();
    std::weak_ptr<KLVMainPresenter> weak = weak_from_this();
    center.addObserver(this, KLVAppConfigServiceNeedMainReconfigNotification, [weak](const Notification&) {
        auto self = weak.lock();
        if (!self) return;
        auto v = self->view.lock();
        const bool visible = v && v->isVisible();
        // The map widget is started again on each such notification, whether the screen shows or
        // not.
        if (self->mapWidget_) self->mapWidget_->start();
        if (visible) {
            // While the screen is showing, merges reuse the cached map rows, so the map block
            // stays as it is; viewWillDisappear lifts this and merges with the live rows.
            self->needToAvoidMapReloads_ = true;
        } else {
            self->reloadViewModels();
        }
    });
    center.addObserver(this, KLVAppConfigServiceMapAfterOnboardingNotification, [weak](const Notification&) {
        if (auto self = weak.lock(); self && self->router) self->router->presentMapAnimated(false);
    });
}

std::shared_ptr<KLVMainWidgetInput> KLVMainPresenter::make(KLVMainWidgetKind kind) {
    auto v = view.lock();
    auto widget = factory_->makeWidget(kind, v ? v->parentForWidgets() : nullptr);
    // Widgets that also offer the spots interface report selections and row refreshes here; for
    // the others, and for null, the cast gives null and nothing is set.
    if (auto* spots = dynamic_cast<KLVSpotsWidgetModuleInput*>(widget.get())) spots->setModuleOutput(weak_from_this());
    return widget;
}

void KLVMainPresenter::startTodayForecastWidget() {
    todayForecastWidget_ = make(KLVMainWidgetKind::TodayForecast);
    // The output is set before start(), so a widget that reports while starting already has a
    // receiver. The widget is used unchecked: the factory must return one.
    todayForecastWidget_->setWidgetOutput(weak_from_this());
    todayForecastWidget_->start();
}

// Runs again after a theme change and then replaces the widgets, except the map widget, which is
// made once and kept. Popular is started on its own because it is not in allWidgets_ at first; the
// merge may put it there in place of nearby.
void KLVMainPresenter::createWidgets() {
    if (env_->showWeatherWidgetOnMain()) startTodayForecastWidget();
    storiesWidget_ = make(KLVMainWidgetKind::Stories);
    popularUsingFavWidget_ = make(KLVMainWidgetKind::PopularInsteadOfFavorites);
    favWidget_ = make(KLVMainWidgetKind::Favorites);
    nearbyWidget_ = make(KLVMainWidgetKind::Nearby);
    popularWidget_ = make(KLVMainWidgetKind::Popular);
    popularWidget_->setWidgetOutput(weak_from_this());
    popularWidget_->start();
    meetKelvraWidget_ = env_->isPad() ? nullptr : make(KLVMainWidgetKind::MeetKelvra);
    if (!env_->mapOnMainDisabled() && !mapWidget_) {
        auto v = view.lock();
        mapWidget_ = factory_->makeWeatherMapWidget(v ? v->parentForWidgets() : nullptr);
    }
    // The order here is that of the start and appearance calls, not of the rows on screen. The
    // today forecast widget is never in this list, so it gets no appearance calls from the
    // presenter.
    allWidgets_ = {storiesWidget_, popularUsingFavWidget_, favWidget_};
    if (meetKelvraWidget_) allWidgets_.push_back(meetKelvraWidget_);
    allWidgets_.push_back(nearbyWidget_);
    if (mapWidget_ && !env_->mapOnMainDisabled()) allWidgets_.push_back(mapWidget_);
    for (const auto& w : allWidgets_) {
        w->setWidgetOutput(weak_from_this());
        w->start();
    }
    reloadViewModels();
}

// --- View output.

void KLVMainPresenter::didTriggerViewReadyEvent() {
    // Set before the widgets start, so that their reload reports are no longer ignored.
    readyForEvents_ = true;
    createWidgets();
}

void KLVMainPresenter::viewWillAppear() {
    for (const auto& w : allWidgets_) w->viewWillAppear();
    if (needReloadBeforeAppears_) {
        // Cleared before the merge, so a report that comes in afterwards can ask for a new one.
        needReloadBeforeAppears_ = false;
        reloadViewModels();
    }
}

void KLVMainPresenter::viewDidAppear() {
    for (const auto& w : allWidgets_) w->viewDidAppear();
}

void KLVMainPresenter::viewWillDisappear() {
    if (needToAvoidMapReloads_) {
        // The flag has to fall before the merge, which reads it to choose between cached and live
        // map rows.
        needToAvoidMapReloads_ = false;
        reloadViewModels();
    }
    for (const auto& w : allWidgets_) w->viewWillDisappear();
    if (mapWidget_) mapWidget_->prepareForPresentingAnotherMap();
}

void KLVMainPresenter::didPressOnMenuButton() {
    if (mapWidget_) mapWidget_->prepareForPresentingAnotherMap();
    if (router) router->presentMenu();
    env_->logEvent("screen_menu");
}

void KLVMainPresenter::didPressOnMapButton() {
    if (mapWidget_) mapWidget_->prepareForPresentingAnotherMap();
    if (router) router->presentMap();
}

void KLVMainPresenter::didPressOnSearchButton() {
    if (router) router->presentSearchFromView(nullptr);
}

void KLVMainPresenter::didUpdateColorTheme() {
    // The map widget outlives createWidgets(), so its button has to be restyled separately.
    if (mapWidget_) mapWidget_->forceReloadMapButtonStyle();
    createWidgets();
}

// --- Interactor output.

void KLVMainPresenter::didUpdateMenuWithNewItems(bool hasNewItems) {
    std::weak_ptr<KLVMainPresenter> weak = weak_from_this();
    // Presenter and view are looked up again on the main thread, since either may be gone by the
    // time the block runs.
    KLVRunOnMainThread([weak, hasNewItems] {
        if (auto self = weak.lock())
            if (auto v = self->view.lock()) v->setRedDotOnMenu(hasNewItems);
    });
}

void KLVMainPresenter::didChangeAccountState() { reloadViewModels(); }

// --- Widget output.

void KLVMainPresenter::widgetDidReloadViewModels(KLVMainWidgetInput& /*widget*/) {
    // Nothing is lost by dropping early reports: createWidgets() ends with a merge of its own.
    if (!readyForEvents_) return;
    std::weak_ptr<KLVMainPresenter> weak = weak_from_this();
    KLVRunOnMainThread([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto v = self->view.lock();
        if (!v || !v->isVisible()) {
            // No timer for a covered screen; viewWillAppear does the merge, however many reports
            // came in.
            self->needReloadBeforeAppears_ = true;
            return;
        }
        // Each report restarts the wait: reports at 0, 0.05 and 0.12 s give a single merge at
        // about 0.22 s.
        if (self->reloadingTimer_) self->reloadingTimer_->invalidate();
        // The pending timer keeps the presenter until it fires.
        self->reloadingTimer_ = Timer::scheduled(kReloadDelay, false, MainQueue::shared(),
                                                 [self] { self->reloadViewModels(); });
    });
}

void KLVMainPresenter::widgetAddChildViewController(const std::shared_ptr<ViewController>& controller) {
    if (auto v = view.lock()) v->addChildSubmoduleViewController(controller);
}

void KLVMainPresenter::widgetPresentingMap() {
    if (mapWidget_) mapWidget_->prepareForPresentingAnotherMap();
}

// --- Spots widgets.

void KLVMainPresenter::spotsWidgetDidSelectSpotID(KLVMainWidgetInput&, const std::string& spotID) {
    if (router) router->presentSpotDetailsForSpotID(spotID);
}

void KLVMainPresenter::spotsWidgetDidSelectMeteostationID(KLVMainWidgetInput&, const std::string& stationID) {
    if (router) router->presentMeteostationDetailsForMeteostationID(stationID);
}

void KLVMainPresenter::spotsWidgetDidSelectLocation(KLVMainWidgetInput&, KLVCoordinate2D coordinate,
                                                    const std::string& name) {
    if (router) router->presentSpotDetailsForLocation(coordinate, name);
}

void KLVMainPresenter::spotsWidgetDidRefreshViewModels(KLVMainWidgetInput&, const KLVViewModelArray& rows) {
    // Goes straight to the view without a merge, so neither the order of the list nor the map
    // cache changes.
    if (auto v = view.lock()) v->forcedReloadViewModels(rows);
}

// --- Merge.

void KLVMainPresenter::reloadViewModels() {
    std::weak_ptr<KLVMainPresenter> weak = weak_from_this();
    KLVRunOnMainThread([weak] {
        if (auto self = weak.lock()) self->reloadViewModelsOnMain();
    });
}

namespace {
// A null array adds nothing, which lets the merge pass on the result of rowsOf() for a widget that
// does not exist.
void append(std::vector<KLVBaseViewModelPtr>& rows, const KLVViewModelArray& more) {
    if (more) rows.insert(rows.end(), more->begin(), more->end());
}
KLVViewModelArray rowsOf(const std::shared_ptr<KLVMainWidgetInput>& widget) {
    return widget ? widget->viewModels() : nullptr;
}
}  // namespace

// The banner appears on the first launch alone, and the location status picks its side: with
// status 4 it comes before the map rows, with status 0 after them. On a second launch just the map
// rows are added, even with the banner flag on.
void KLVMainPresenter::appendMapBlock(std::vector<KLVBaseViewModelPtr>& rows, const KLVViewModelArray& mapRows,
                                      bool banner, bool first) {
    const int status = env_->locationStatus();
    const bool authorised = status == 3 || status == 4;
    if (banner && first) {
        if (authorised) {
            rows.push_back(whatIsBannerRow());
            append(rows, mapRows);
        } else {
            append(rows, mapRows);
            rows.push_back(whatIsBannerRow());
        }
    } else {
        append(rows, mapRows);
    }
}

void KLVMainPresenter::reloadViewModelsOnMain() {
    // Read once into locals, so the identities sent below and the layout of this merge rest on the
    // same values.
    const bool lite = env_->abMainLiteVersionEnabled();
    const bool popularSpot = env_->abPopularSpotFirstLaunch();
    const bool searchIcon = env_->abSearchIconMain();
    const bool banner = env_->abBannerOnMain();
    const bool mapUnder = env_->abMapUnderWeatherWidgetEnabled();
    const bool popularFirst = env_->abPopularFirstLaunch();
    const bool first = env_->numberOfLaunches() == 1;
    const bool liteFirst = lite && first;
    const bool popularSpotFirst = popularSpot && first;
    const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    env_->setIdentity("ab_main_lite_version", flag(lite));
    env_->setIdentity("ab_popular_spot_1st_launch", flag(popularSpot));
    env_->setIdentity("ab_new_search_icon", flag(searchIcon));
    env_->setIdentity("ab_banner_on_main", flag(banner));
    env_->setIdentity("ab_map_under_weather_widget", flag(mapUnder));
    env_->setIdentity("ab_popular_first_launch", flag(popularFirst));

    auto v = view.lock();
    std::vector<KLVBaseViewModelPtr> rows;
    // With the search icon flag on, neither search row is added. Otherwise the field is always
    // there, and its label is left out on a first launch of the lite version.
    if (!searchIcon) {
        if (!liteFirst) rows.push_back(searchLabelRow());
        rows.push_back(searchFieldRow());
    }
    if (v) v->updateRightBarButtonItem();
    if (liteFirst) {
        // Narrows who gets later appearance calls; the favourites widget stays a member and its
        // rows can still be merged below. The cast gives the braced list a single element type,
        // which the loop needs.
        allWidgets_.clear();
        for (const auto& w : {storiesWidget_, meetKelvraWidget_, nearbyWidget_,
                              std::static_pointer_cast<KLVMainWidgetInput>(mapWidget_)})
            if (w) allWidgets_.push_back(w);
    }
    if (popularSpotFirst) {
        // Popular takes over nearby's place for appearance calls, matching the choice of rows at
        // the end of the merge. On a repeated merge nearby is no longer found and nothing changes.
        std::replace(allWidgets_.begin(), allWidgets_.end(), nearbyWidget_, popularWidget_);
    }
    if (storiesWidget_) append(rows, storiesWidget_->viewModels());
    if (!env_->kelvraCommunityDisabled()) rows.push_back(communityButtonRow());

    KLVViewModelArray mapRows;
    if (needToAvoidMapReloads_) {
        mapRows = cachedMapViewModels_;
    } else {
        mapRows = rowsOf(mapWidget_);
        // Stored on live merges only, so a frozen merge shows the rows of the last live one.
        cachedMapViewModels_ = mapRows;
    }
    const bool weather = env_->showWeatherWidgetOnMain();
    // The setting may have been turned on after createWidgets(); the widget is then made at the
    // first merge that needs it. Turning the setting off hides the rows but keeps the widget.
    if (weather && !todayForecastWidget_) startTodayForecastWidget();
    if (weather) append(rows, rowsOf(todayForecastWidget_));
    if (mapUnder) appendMapBlock(rows, mapRows, banner, first);
    if (popularFirst && (first || env_->abPopularFirstLaunchForced())) append(rows, rowsOf(popularUsingFavWidget_));
    // On a first lite launch the favourites widget is left out at 0 favourites but shown from 1
    // on; in other cases its rows are always merged.
    if (!(liteFirst && env_->favoritedSpotsCount() == 0)) append(rows, rowsOf(favWidget_));
    const KLVViewModelArray meetRows = rowsOf(meetKelvraWidget_);
    const bool hasMeet = meetRows && !meetRows->empty();
    if (hasMeet) append(rows, meetRows);
    if (!mapUnder) appendMapBlock(rows, mapRows, banner, first);
    append(rows, rowsOf(popularSpotFirst ? popularWidget_ : nearbyWidget_));
    // Without a view the rows are dropped, though the map cache and allWidgets_ have been brought
    // up to date.
    if (v) {
        v->setViewModels(KLVMakeViewModelArray(std::move(rows)));
        v->setBgWithMeetKelvra(hasMeet);
    }
}

// --- The screen's own rows.

KLVBaseViewModelPtr KLVMainPresenter::searchLabelRow() const {
    auto row = std::make_shared<KLVDetailedLabelViewModel>();
    row->setIdentifier("search-header");
    row->title = localizedString("main_screen_search_title", "text");
    // Changes a copy, so the zero top inset stays with this row and leaves the style from
    // mainStyle() as it was.
    auto style = std::make_shared<KLVDetailedLabelCellStyle>(*KLVDetailedLabelCellStyle::mainStyle());
    style->contentInsets.top = 0;
    row->style = style;
    return row;
}

KLVBaseViewModelPtr KLVMainPresenter::searchFieldRow() {
    auto row = std::make_shared<KLVSearchViewModel>();
    row->setIdentifier("search");
    row->tip = KLVTip::klv_mainSearchBar();
    std::weak_ptr<KLVMainPresenter> weak = weak_from_this();
    // Held weakly, so a row still in the list does not keep the presenter alive. The pressed cell
    // is passed on as the view the search screen grows from.
    row->onDidPress = [weak](View* cell) {
        if (auto self = weak.lock(); self && self->router) self->router->presentSearchFromView(cell);
    };
    return row;
}

KLVBaseViewModelPtr KLVMainPresenter::communityButtonRow() {
    auto row = std::make_shared<KLVDetailedLabelViewModel>();
    row->setIdentifier("kelvra-community-button");
    row->style = KLVDetailedLabelCellStyle::mainCommunityButtonStyle();
    row->title = "KELVRA COMMUNITY";
    row->details = "NEW";
    std::weak_ptr<KLVMainPresenter> weak = weak_from_this();
    const auto open = [weak](const KLVFormActionOptionsPtr&) {
        auto self = weak.lock();
        if (!self) return;
        self->env_->logEvent("community_main_taped");
        if (self->router) self->router->presentKelvraCommunity();
    };
    // A press on the row and one on its arrow share one handler, so both log the same event and
    // open the same screen.
    row->on(KLVFormActionEnum::select(), open);
    row->on(KLVDetailedLabelActions::pressOnArrrow(), open);
    return row;
}

KLVBaseViewModelPtr KLVMainPresenter::whatIsBannerRow() {
    const std::string title = localizedString("main_banner_pro_title", "text");
    auto row = std::make_shared<KlvWhatIsBannerViewModel>(text::uppercase(title), Image::named("bannerWhatIs"),
                                                          KlvWhatIsBannerType::Default);
    row->setIdentifier("KLVWhatIsBanner");
    row->style = KlvWhatIsBannerStyle::onMainDefaultStyle();
    std::weak_ptr<KLVMainPresenter> weak = weak_from_this();
    // The handler keeps the title as localised, with its markers and letter case; the uppercase
    // form is for the banner alone.
    row->on(KLVFormActionEnum::select(), [weak, title](const KLVFormActionOptionsPtr&) {
        if (auto self = weak.lock()) self->didPressOnWhatIsBanner(self->env_->whatIsGuideURL(), title);
    });
    return row;
}

void KLVMainPresenter::didPressOnWhatIsBanner(const std::string& url, const std::string& title) {
    std::string clean;
    for (std::size_t i = 0; i < title.size(); ++i) {
        const char c = title[i];
        // The return of a CR LF pair is skipped and its line feed becomes the space, so a pair
        // gives one space, not two: "A*B*", CR, LF, "C" becomes "AB C". A lone CR or LF also gives
        // one space.
        if (c == '*' || (c == '\r' && i + 1 < title.size() && title[i + 1] == '\n')) continue;
        clean.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    auto context = std::make_shared<KLVPushOpenWebContext>(KLVPushOpenWebContext{url, clean});
    // The block shares ownership of the context, which therefore lives until the main queue gets
    // round to posting it.
    MainQueue::shared().async([context] { NotificationCenter::defaultCenter().post(kEventShouldOpenWeb, context); });
    env_->logEvent("banner_on_main_clicked");
}

}  // namespace kelvra
