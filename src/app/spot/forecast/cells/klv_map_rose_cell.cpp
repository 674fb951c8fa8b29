/*
 * Builds the map block of the spot forecast screen and the list row that hosts it. Data goes down:
 * the row's reload reads its view model and pushes coordinates, stations, button flags and rose
 * data into the view through setters, most of which only mark layout for later. Taps go up: a
 * marker tap passes from the map through a forwarding delegate to the view, a button press starts
 * in the view, and both reach the row through a raw delegate pointer and leave it as form actions.
 * The zoom takes its own path, read from the session when the view is built and written back when
 * the camera comes to rest.
 */
#include "app/spot/forecast/cells/klv_map_rose_cell.h"

#include <algorithm>
#include <any>

#include "app/analytics/klv_both_loggers.h"
#include "app/core/yq_session.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/prompts/yq_hint.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/device_profile.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {
namespace {

// A theme may leave a colour unset, so callers name the colour to use in that case.
Color themeColor(const ColorRef& color, const Color& fallback) { return color ? *color : fallback; }

}  // namespace

// The same string goes to the builder in registerRow; keep the two equal.
CellClass KLVMapRoseViewModel::defaultCellClass() const { return CellClass::of<KLVMapRoseCell>("KLVMapRoseCell"); }

// Forwards the map's reports to the view (the map holds its delegate weakly).
class SpotDetailWindRoseCell::MapDelegate : public map::MapViewDelegate {
public:
    // The owner is a raw pointer, because the owner itself holds this object and a shared pointer
    // would form a cycle.
    explicit MapDelegate(SpotDetailWindRoseCell* owner) : owner_(owner) {}
    // Reports that arrive after this are dropped, and marker taps are answered with false.
    void detach() { owner_ = nullptr; }
    void mapViewIdleAtCameraPosition(map::MapCore&, const map::CameraPosition& position) override {
        if (owner_) owner_->mapViewIdleAtCameraPosition(position);
    }
    bool mapViewDidTapMarker(map::MapCore&, const std::shared_ptr<map::Marker>& marker) override {
        return owner_ && owner_->mapViewDidTapMarker(marker);
    }

private:
    SpotDetailWindRoseCell* owner_;
};

SpotDetailWindRoseCell::SpotDetailWindRoseCell(const Rect& frame, std::shared_ptr<YQSession> session)
    : View(frame), session_(session ? std::move(session) : YQSession::session()) {
    // A stored zoom of 0 stands for nothing saved yet, so the map then opens at 12.
    const double savedZoom = session_->lastMapSpotZoom();
    initialZoom_ = savedZoom == 0 ? kDefaultZoom : savedZoom;

    buttonsStackView_ = View::create<KLVStackView>();
    buttonsStackView_->setAlignment(KLVStackView::kAlignmentStart);
    buttonsStackView_->setAxis(KLVStackView::kAxisVertical);
    buttonsStackView_->setGap(kButtonGap);
    buttonsStackView_->setSizeForSubview([](View&, Size) { return Size(buttonSide(), buttonSide()); });
    addSubview(buttonsStackView_);

    // The delegate is looked up at press time, since it is set after construction and may be
    // cleared again.
    chatButton_ = p_mapButtonWithImage("spot_details_map_chat_btn", [this] {
        if (delegate_) delegate_->windRoseCellDidPressOnChatButton(*this);
    });
    chatButton_->setContentEdgeInsets(EdgeInsets{8, 6, 6, 5});
    mapButton_ = p_mapButtonWithImage("main_map", [this] {
        // The event is logged before the delegate check, so a press counts even with no delegate
        // set.
        KLVLogEventOnBothLoggers(kMapButtonEvent);
        if (delegate_) delegate_->windRoseCellDidPressOnMapButton(*this);
    });
    windAlertButton_ = p_mapButtonWithImage("spot_details_map_wind_alert_btn", [this] {
        if (delegate_) delegate_->windRoseCellDidPressOnWindAlertButton(*this);
    });
    if (auto image = Image::named("spot_details_map_wind_alert_btn")) {
        const auto orange = KLVColorTheme::mainColorTheme()->mainOrangeColor;
        windAlertButton_->setImage(image->tinted(themeColor(orange, Color::orangeColor())), ControlState::Selected);
    }
    // The three flags start as false, so the column starts empty. The call needs the stack view
    // and the three buttons to exist, as it lays out the badge of each button, shown or not.
    p_updateButtonStack();

    // The camera starts at 0, 0 and stays there until setCenterCoordinate gives it the spot; only
    // the zoom is already right.
    mapView_ = map::MapView::mapWithFrame(bounds(), map::CameraPosition::cameraWithLatitude(0, 0, static_cast<float>(initialZoom_)));
    mapView_->settings().scrollGestures = false;
    mapView_->settings().rotateGestures = false;
    mapView_->settings().tiltGestures = false;
    mapView_->settings().zoomGestures = true;
    mapView_->settings().consumesGesturesInView = false;
    mapView_->setMyLocationEnabled(false);
    mapView_->setMinZoom(1, 20);
    const auto stylePath = Bundle::main().pathForResource(kMapStyleResource);
    if (!stylePath.empty()) {
        auto style = map::MapStyle::styleWithContentsOfFile(stylePath);
        if (style.ok()) mapView_->setMapStyle(style.value());
    }
    mapDelegate_ = std::make_shared<MapDelegate>(this);
    mapView_->setDelegate(mapDelegate_);
    addSubview(mapView_);
    // The map is added after the button column and would cover it if it were not sent to the back.
    sendSubviewToBack(mapView_.get());
    setClipsToBounds(true);
}

SpotDetailWindRoseCell::~SpotDetailWindRoseCell() {
    // The map view is shared and can outlive this view, so the forwarder must lose its owner
    // pointer and the station markers must come off the map here.
    mapDelegate_->detach();
    for (auto& marker : stationMarkers_) marker->setMap(nullptr);
}

double SpotDetailWindRoseCell::buttonSide() { return DeviceProfile::current().isPad() ? 38.4 : 32; }

std::shared_ptr<KLVNewButton> SpotDetailWindRoseCell::p_mapButtonWithImage(const std::string& imageName,
                                                                           std::function<void()> action) {
    auto button = View::create<KLVNewButton>();
    button->setRounded(true);
    // The slop of 4 above and below is half of the 8 point gap in the column, so the touch areas
    // of two neighbours meet without overlapping.
    button->setHitSlop(EdgeInsets{4, 10, 4, 10});
    button->setContentEdgeInsets(EdgeInsets{6, 6, 6, 6});
    button->setImage(Image::named(imageName), ControlState::Normal);
    // As a template the icon is drawn in the button's tint colour, which is how p_applyTheme
    // recolours it without loading another image.
    button->imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    p_applyTheme(*button, *KLVAppTheme::colorTheme());
    button->addAction([action = std::move(action)](Control&, unsigned) { action(); }, ControlEvent::TouchUpInside);
    return button;
}

// Runs once when a button is made and again from layoutSubviews after a theme switch. The
// background is 90% opaque, so a little of the map shows through.
void SpotDetailWindRoseCell::p_applyTheme(KLVNewButton& button, const KLVColorTheme& theme) {
    button.setTintColor(themeColor(theme.mainTintColor, Color::whiteColor()));
    button.setBackgroundImage(Image::withColor(themeColor(theme.mainBgColor, Color::blackColor()).withAlpha(0.9)),
                              ControlState::Normal);
}

// Rebuilds the column from the flags in a fixed order, top to bottom: chat, map, wind alert. With
// chat off the map button moves to the top. Layout is requested because the column's height
// follows from the number of buttons.
void SpotDetailWindRoseCell::p_updateButtonStack() {
    std::vector<std::shared_ptr<View>> views;
    if (showChat_) views.push_back(chatButton_);
    if (showMapButton_) views.push_back(mapButton_);
    if (showAlertButton_) views.push_back(windAlertButton_);
    buttonsStackView_->setViews(std::move(views));
    for (const auto& button : {chatButton_, mapButton_, windAlertButton_}) button->layoutBadge();
    setNeedsLayout();
}

void SpotDetailWindRoseCell::setShowChat(bool show) {
    // The row sets this flag on each refresh, so an unchanged value must not rebuild the column.
    if (show == showChat_) return;
    showChat_ = show;
    p_updateButtonStack();
}

void SpotDetailWindRoseCell::setShowMapButton(bool show) {
    if (show == showMapButton_) return;
    showMapButton_ = show;
    p_updateButtonStack();
}

void SpotDetailWindRoseCell::setShowAlertButton(bool show) {
    if (show == showAlertButton_) return;
    showAlertButton_ = show;
    p_updateButtonStack();
}

// The badge is set even while the chat button is hidden, so it is already right when the button
// appears.
void SpotDetailWindRoseCell::setUnreadMessageCount(std::int64_t count) {
    unreadMessageCount_ = count;
    if (count != 0) {
        chatButton_->setBadge(YQSession::formatedInteger(count));
        buttonsStackView_->setNeedsLayout();
    } else {
        chatButton_->setBadge(std::nullopt);
    }
}

void SpotDetailWindRoseCell::setDotRedOnChat(bool dot) {
    dotRedOnChat_ = dot;
    chatButton_->setIsRedDot(dot);
    chatButton_->setCustomBadgeOffset(Size(2, 4));
}

void SpotDetailWindRoseCell::setInsetY(double inset) {
    insetY_ = inset;
    setNeedsLayout();
}

void SpotDetailWindRoseCell::setBottomMapInset(double inset) {
    bottomMapInset_ = inset;
    setNeedsLayout();
}

// Uses the zoom read at construction, not the current one. If the map opened at 12 and the user
// zoomed to 15, this call goes back to 12, so the row calls it only when the spot changes.
void SpotDetailWindRoseCell::setCenterCoordinate(KLVCoordinate2D coordinate) {
    centerCoordinate_ = coordinate;
    mapView_->setCamera(map::CameraPosition::cameraWithTarget({coordinate.latitude, coordinate.longitude},
                                                              static_cast<float>(initialZoom_)));
}

void SpotDetailWindRoseCell::setMeteostations(const std::vector<KLVSpotViewModel>& stations) {
    // The old markers come off the map before the vector is cleared, since afterwards nothing here
    // could reach them.
    for (auto& marker : stationMarkers_) marker->setMap(nullptr);
    stationMarkers_.clear();
    const std::optional<Image> icon = Image::named("pinMeteostation");
    for (const auto& station : stations) {
        auto marker = map::Marker::markerWithPosition({station.lat, station.lon});
        if (icon) marker->setIcon(icon);
        // The anchor is a fraction of the icon's size: in a 40 by 40 icon the point 12 from the
        // left and 38 from the top sits on the station.
        marker->setGroundAnchor(Point(0.3, 0.95));
        // The tap handler and showsMeteostations cast the user data back to exactly this type;
        // with another type stored, taps would report no station and the comparison would fail.
        marker->setUserData(station);
        marker->setMap(mapView_.get());
        stationMarkers_.push_back(std::move(marker));
    }
}

// Compares pair by pair, so the same stations in another order count as different: with A, B on
// the map and B, A given, it returns false at the first pair. Only ID and place are compared; a
// change in other fields keeps the old markers and the station data stored in them.
bool SpotDetailWindRoseCell::showsMeteostations(const std::vector<KLVSpotViewModel>& stations) const {
    if (stations.size() != stationMarkers_.size()) return false;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const auto* shown = std::any_cast<KLVSpotViewModel>(&stationMarkers_[i]->userData());
        if (!shown || shown->ID != stations[i].ID || shown->lat != stations[i].lat || shown->lon != stations[i].lon) {
            return false;
        }
    }
    return true;
}

void SpotDetailWindRoseCell::setWindRoseView(const std::shared_ptr<YQWindRoseView>& view) {
    if (view == windRoseView_) return;
    if (windRoseView_) windRoseView_->removeFromSuperview();
    windRoseView_ = view;
    if (view) {
        // Taps on the rose are taken here so that they do not reach the map; they do nothing.
        roseTap_ = std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {});
        view->addGestureRecognizer(roseTap_);
        addSubview(view);
    }
    // The rose was added last and would otherwise lie over the buttons.
    bringSubviewToFront(buttonsStackView_.get());
    setNeedsLayout();
}

void SpotDetailWindRoseCell::layoutSubviews() {
    View::layoutSubviews();
    // After a switch of the colour theme the buttons take its colours.
    if (const auto theme = KLVAppTheme::colorTheme(); theme && theme != buttonsTheme_) {
        // Themes are compared by pointer. The member starts as null, so the first layout with a
        // theme also colours the buttons.
        buttonsTheme_ = theme;
        for (const auto& button : {chatButton_, mapButton_, windAlertButton_}) p_applyTheme(*button, *theme);
    }
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    const double a = KLVAppTheme::defaultTheme()->screenLeftPadding();
    const double b = buttonSide();

    // The rose is the largest square that fits between the side paddings and the vertical insets.
    // With width 320, height 180, padding 16, insetY 10 and no bottom inset the limits are 288 and
    // 160, so the side is 160 and the rose sits at 80, 10. The lower bound of 0 covers bounds
    // smaller than the insets, such as an empty frame.
    const double s = std::max(0.0, std::min({w - 2 * a, h - 2 * insetY_ - bottomMapInset_, h - 2 * insetY_}));
    if (windRoseView_) windRoseView_->setFrame(Rect((w - s) / 2, (h - s - bottomMapInset_) / 2, s, s));

    const std::size_t n = buttonsStackView_->views()->size();
    if (n >= 1) {
        // Three buttons of 32 take 3 * 32 + 2 * 8 = 112. The count is unsigned, so n - 1 would
        // wrap to a huge number for an empty column; the branch keeps that out.
        buttonsStackView_->setFrame(Rect(w - b - a, a, b, b * static_cast<double>(n) + kButtonGap * static_cast<double>(n - 1)));
    } else {
        // An empty column keeps its place and takes no room.
        buttonsStackView_->setFrame(Rect(w - b - a, a, b, 0));
    }
    for (const auto& button : {chatButton_, mapButton_, windAlertButton_}) button->layoutBadge();

    mapView_->setFrame(bounds());
    // The rose's centre lies at (height - bottom inset) / 2. Padding the map by the same inset
    // moves its camera target to that height too, which keeps the spot under the middle of the
    // rose.
    mapView_->setPadding(EdgeInsets{0, 0, bottomMapInset_, 0});
    YQHint::layoutHintView();
}

void SpotDetailWindRoseCell::mapViewIdleAtCameraPosition(const map::CameraPosition& position) {
    // Only the session is updated; initialZoom_ keeps its value for the life of this view.
    session_->setLastMapSpotZoom(position.zoom);
}

bool SpotDetailWindRoseCell::mapViewDidTapMarker(const std::shared_ptr<map::Marker>& marker) {
    if (!marker) return false;
    const auto* station = std::any_cast<KLVSpotViewModel>(&marker->userData());
    if (station && delegate_) delegate_->didTapOnMeteostation(*station);
    // A marker tap counts as handled even without station data or a delegate, so the map does not
    // add its own reaction.
    return true;
}

// --- The row ---------------------------------------------------------------------------------

KLVMapRoseCell::KLVMapRoseCell() = default;

KLVMapRoseCell::~KLVMapRoseCell() {
    // The view is shared and may outlive the row, while its delegate is a raw pointer to the row.
    if (mapRoseView_) mapRoseView_->setDelegate(nullptr);
}

void KLVMapRoseCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KLVMapRoseCell, KLVMapRoseViewModel>("KLVMapRoseCell");
}

void KLVMapRoseCell::setViewModel(const KLVBaseViewModelPtr& viewModel) {
    // The same object may have been changed in place, so the rose and buttons are read again. A
    // new location or station list in that object is not picked up here; it takes a new object.
    if (viewModel && viewModel == baseViewModel()) {
        p_reloadRoseData();
        p_reloadButtonsVisible();
        return;
    }
    KLVFormCell::setViewModel(viewModel);
}

// Goes through setViewModel so that the shortcut for the same object applies here too.
void KLVMapRoseCell::reloadWithViewModel(const KLVBaseViewModelPtr& viewModel) { setViewModel(viewModel); }

void KLVMapRoseCell::reload() {
    // The map is costly and a prototype's height is fixed, so the view is made only for a real
    // row, at its first reload, and then reused.
    if (!isPrototypeCell() && !mapRoseView_) {
        mapRoseView_ = View::create<SpotDetailWindRoseCell>(contentView().bounds());
        mapRoseView_->setDelegate(this);
        mapRoseView_->setWindRoseView(View::create<YQWindRoseView>(Rect(69, 84, 182, 182)));
        contentView().addSubview(mapRoseView_);
    }
    if (!mapRoseView_) return;
    const auto vm = viewModel();
    const KLVCoordinate2D location = vm ? vm->location : KLVCoordinate2D{};
    // A named empty list lets the reference below bind to either list without a copy; the local vm
    // keeps the other one alive.
    const std::vector<KLVSpotViewModel> noStations;
    const auto& stations = vm ? vm->nearbyMeteostations : noStations;
    // A list rebuilt for the same spot keeps the camera where the user zoomed it and the markers
    // already on the map; another spot re-centres the map and puts down its own markers.
    if (!centredOn_ || !(*centredOn_ == location)) {
        // The first reload gets here too, as no spot is recorded yet. Without a view model the
        // default coordinate counts as the spot.
        centredOn_ = location;
        mapRoseView_->setCenterCoordinate(location);
        mapRoseView_->setMeteostations(stations);
    } else if (!mapRoseView_->showsMeteostations(stations)) {
        mapRoseView_->setMeteostations(stations);
    }
    p_reloadButtonsVisible();
    p_reloadRoseData();
    setNeedsLayout();
}

// Without a view model each flag reads as false and the count as 0, so a row that lost its data
// shows no buttons and no badge.
void KLVMapRoseCell::p_reloadButtonsVisible() {
    if (!mapRoseView_) return;
    const auto vm = viewModel();
    mapRoseView_->setShowChat(vm && vm->showChat);
    mapRoseView_->setShowMapButton(vm && vm->showMapButton);
    mapRoseView_->setShowAlertButton(vm && vm->showAlertButton);
    mapRoseView_->windAlertButton()->setSelected(vm && vm->alertEnabled);
    mapRoseView_->setUnreadMessageCount(vm ? vm->chatUnreadedCount : 0);
    mapRoseView_->setDotRedOnChat(vm && vm->showRedDotOnChat);
}

void KLVMapRoseCell::p_reloadRoseData() {
    if (!mapRoseView_ || !mapRoseView_->windRoseView()) return;
    const auto vm = viewModel();
    // Passing null clears the rose, so it does not go on showing the previous spot's data.
    mapRoseView_->windRoseView()->setData(vm ? vm->roseData : nullptr);
}

void KLVMapRoseCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    if (!mapRoseView_) return;
    const auto s = style();
    // The insets are handed over before the frame, so the view's next layout sizes the rose with
    // them. Without a style they are 10 and 0, which allows a rose of up to 160 in the row's
    // height of 180.
    mapRoseView_->setInsetY(s ? s->insetY : kInsetY);
    mapRoseView_->setBottomMapInset(s ? s->bottomMapInset : 0);
    mapRoseView_->setFrame(contentView().bounds());
}

void KLVMapRoseCell::didTapOnMeteostation(const KLVSpotViewModel& station) {
    // Only the ID leaves the row; the receiver has to look the station up by it.
    sendAction(KLVMapRoseActions::selectMeteostationActionType(), station.ID);
}

void KLVMapRoseCell::windRoseCellDidPressOnChatButton(SpotDetailWindRoseCell&) {
    sendAction(KLVMapRoseActions::pressOnChatActionType());
}

void KLVMapRoseCell::windRoseCellDidPressOnMapButton(SpotDetailWindRoseCell&) {
    sendAction(KLVMapRoseActions::pressOnMapActionType());
}

void KLVMapRoseCell::windRoseCellDidPressOnWindAlertButton(SpotDetailWindRoseCell&) {
    sendAction(KLVMapRoseActions::pressOnAlertActionType());
}

}  // namespace kelvra
