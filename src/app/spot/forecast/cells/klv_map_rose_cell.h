#pragma once
// The block at the top of the spot forecast screen: a small map centred on the spot with a marker
// for every nearby weather station, the wind rose over the middle of the map, and a column of
// round buttons at the top right (chat, full-screen map, wind alert).
//
// KLVMapRoseViewModel carries the data; KLVMapRoseCell is the list row that hosts the view
// SpotDetailWindRoseCell, which owns the map, the rose and the buttons. Gestures leave the row as
// the form actions named by KLVMapRoseActions:
//   tap on a station marker -> "selectMeteostation" (user data: the station's ID, std::string)
//   chat / map / wind-alert button -> "pressOnChat" / "pressOnMap" / "pressOnAlert" (no user data)
//
// The stations' markers are replaced on every new station list (never piled up) and kept while a
// rebuilt list names the same stations. The map opens at the zoom the user last left a spot map at
// (12 the first time) and stores the zoom whenever the map comes to rest. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/charts/wind_rose_data.h"
#include "app/charts/wind_rose_view.h"
#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_action.h"
#include "app/form/klv_form_cell.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/styles/map_rose_cell_style.h"
#include "app/ui_foundation/new_button.h"
#include "app/ui_foundation/stack_view.h"
#include "platform/map/marker.h"
#include "platform/map/view/map_view.h"

namespace kelvra {

class KLVColorTheme;

class YQSession;
class KLVFormSectionControllerBuilder;

struct KLVMapRoseViewModel : KLVBaseViewModel {
    KLVCoordinate2D location;                             // the map's centre: the spot
    std::shared_ptr<YQWindRoseData> roseData;             // none: an empty rose
    std::vector<KLVSpotViewModel> nearbyMeteostations;    // stations to mark
    bool alertEnabled = false;                            // wind-alert button selected
    bool showChat = false;
    bool showMapButton = false;
    bool showAlertButton = false;
    std::int64_t chatUnreadedCount = 0;                   // badge on the chat button; 0: none
    bool showRedDotOnChat = false;
    std::shared_ptr<KLVMapRoseCellStyle> style;

    CellClass defaultCellClass() const override;
};

class KLVMapRoseActions {
public:
    static std::string selectMeteostationActionType() { return "selectMeteostation"; }
    static std::string pressOnChatActionType() { return "pressOnChat"; }
    static std::string pressOnMapActionType() { return "pressOnMap"; }
    static std::string pressOnAlertActionType() { return "pressOnAlert"; }
    static KLVFormActionHandlerPtr actionSelectMeteostation(KLVFormActionBlock block) {
        return KLVFormActionHandler::handlerWithBlock(std::move(block));
    }
    static KLVFormActionHandlerPtr actionSelectProfile(KLVFormActionBlock block) {
        return KLVFormActionHandler::handlerWithBlock(std::move(block));
    }
};

class SpotDetailWindRoseCell;

class SpotDetailWindRoseCellDelegate {
public:
    virtual ~SpotDetailWindRoseCellDelegate() = default;
    virtual void didTapOnMeteostation(const KLVSpotViewModel& station) = 0;
    virtual void windRoseCellDidPressOnChatButton(SpotDetailWindRoseCell& view) = 0;
    virtual void windRoseCellDidPressOnMapButton(SpotDetailWindRoseCell& view) = 0;
    virtual void windRoseCellDidPressOnWindAlertButton(SpotDetailWindRoseCell& view) = 0;
};

class SpotDetailWindRoseCell : public View {
public:
    static constexpr double kDefaultZoom = 12;
    static constexpr double kButtonGap = 8;
    static constexpr const char* kMapButtonEvent = "spot_tap_on_map_button_on_map";
    // The map-style resource; a style that cannot be read is not applied.
    static constexpr const char* kMapStyleResource = "spot_map_style.json";

    // `session`: where the last zoom is kept (none: the shared session).
    explicit SpotDetailWindRoseCell(const Rect& frame = Rect(), std::shared_ptr<YQSession> session = nullptr);
    ~SpotDetailWindRoseCell() override;

    // Not owned; must outlive the view or be cleared.
    SpotDetailWindRoseCellDelegate* delegate() const { return delegate_; }
    void setDelegate(SpotDetailWindRoseCellDelegate* delegate) { delegate_ = delegate; }

    bool showChat() const { return showChat_; }
    void setShowChat(bool show);
    bool showMapButton() const { return showMapButton_; }
    void setShowMapButton(bool show);
    bool showAlertButton() const { return showAlertButton_; }
    void setShowAlertButton(bool show);
    bool dotRedOnChat() const { return dotRedOnChat_; }
    void setDotRedOnChat(bool dot);
    std::int64_t unreadMessageCount() const { return unreadMessageCount_; }
    // Not 0: the chat button's badge shows the count in the session's short form; 0 removes it.
    void setUnreadMessageCount(std::int64_t count);

    double insetY() const { return insetY_; }
    void setInsetY(double inset);
    double bottomMapInset() const { return bottomMapInset_; }
    void setBottomMapInset(double inset);

    double initialZoom() const { return initialZoom_; }
    KLVCoordinate2D centerCoordinate() const { return centerCoordinate_; }
    // Moves the camera to the coordinate at the initial zoom, no bearing, no tilt.
    void setCenterCoordinate(KLVCoordinate2D coordinate);
    // Replaces the station markers by one marker per station (the station as the marker's user
    // data).
    void setMeteostations(const std::vector<KLVSpotViewModel>& stations);
    // Whether the markers stand for exactly these stations (same IDs and places, in order).
    bool showsMeteostations(const std::vector<KLVSpotViewModel>& stations) const;
    const std::vector<std::shared_ptr<map::Marker>>& stationMarkers() const { return stationMarkers_; }

    const std::shared_ptr<YQWindRoseView>& windRoseView() const { return windRoseView_; }
    void setWindRoseView(const std::shared_ptr<YQWindRoseView>& view);
    const std::shared_ptr<map::MapView>& mapView() const { return mapView_; }
    const std::shared_ptr<KLVNewButton>& chatButton() const { return chatButton_; }
    const std::shared_ptr<KLVNewButton>& mapButton() const { return mapButton_; }
    const std::shared_ptr<KLVNewButton>& windAlertButton() const { return windAlertButton_; }
    const std::shared_ptr<KLVStackView>& buttonsStackView() const { return buttonsStackView_; }

    // Side of a round button: 38.4 on a tablet, 32 otherwise.
    static double buttonSide();

    void layoutSubviews() override;
    std::string debugName() const override { return "SpotDetailWindRoseCell"; }

    // Map reports (the map's delegate forwards them here).
    void mapViewIdleAtCameraPosition(const map::CameraPosition& position);
    bool mapViewDidTapMarker(const std::shared_ptr<map::Marker>& marker);

private:
    class MapDelegate;
    std::shared_ptr<KLVNewButton> p_mapButtonWithImage(const std::string& imageName, std::function<void()> action);
    static void p_applyTheme(KLVNewButton& button, const KLVColorTheme& theme);
    void p_updateButtonStack();

    std::shared_ptr<YQSession> session_;
    SpotDetailWindRoseCellDelegate* delegate_ = nullptr;
    bool showChat_ = false;
    bool showMapButton_ = false;
    bool showAlertButton_ = false;
    bool dotRedOnChat_ = false;
    std::int64_t unreadMessageCount_ = 0;
    double insetY_ = 0;
    double bottomMapInset_ = 0;
    double initialZoom_ = kDefaultZoom;
    KLVCoordinate2D centerCoordinate_;
    std::shared_ptr<KLVNewButton> chatButton_, mapButton_, windAlertButton_;
    std::shared_ptr<KLVStackView> buttonsStackView_;
    std::shared_ptr<const KLVColorTheme> buttonsTheme_;  // the theme the buttons were coloured in
    std::shared_ptr<YQWindRoseView> windRoseView_;
    std::shared_ptr<GestureRecognizer> roseTap_;
    std::shared_ptr<map::MapView> mapView_;
    std::shared_ptr<MapDelegate> mapDelegate_;
    std::vector<std::shared_ptr<map::Marker>> stationMarkers_;
};

class KLVMapRoseCell : public KLVFormCell<KLVMapRoseViewModel, KLVMapRoseCellStyle>,
                       public SpotDetailWindRoseCellDelegate {
public:
    static constexpr double kHeight = 180;
    static constexpr double kInsetY = 10;

    KLVMapRoseCell();
    ~KLVMapRoseCell() override;

    // The same object again refreshes only the rose and the buttons (the camera stays). Another
    // object for the same spot (a rebuilt list) keeps the camera where the user left it and keeps
    // the markers while the stations are the same; another spot re-centres and re-marks the map.
    void setViewModel(const KLVBaseViewModelPtr& viewModel) override;
    void reloadWithViewModel(const KLVBaseViewModelPtr& viewModel) override;

    // None for a prototype cell (and before the first reload).
    const std::shared_ptr<SpotDetailWindRoseCell>& mapRoseView() const { return mapRoseView_; }

    Size sizeThatFits(Size size) const override { return {size.width, kHeight}; }
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVMapRoseCell"; }

    void didTapOnMeteostation(const KLVSpotViewModel& station) override;
    void windRoseCellDidPressOnChatButton(SpotDetailWindRoseCell& view) override;
    void windRoseCellDidPressOnMapButton(SpotDetailWindRoseCell& view) override;
    void windRoseCellDidPressOnWindAlertButton(SpotDetailWindRoseCell& view) override;

    static void registerRow(KLVFormSectionControllerBuilder& builder);

protected:
    void reload() override;

private:
    void p_reloadButtonsVisible();
    void p_reloadRoseData();

    std::shared_ptr<SpotDetailWindRoseCell> mapRoseView_;
    std::optional<KLVCoordinate2D> centredOn_;  // the spot the map was last centred on
};

}  // namespace kelvra
