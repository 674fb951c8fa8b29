/*
 * Lays the map screen's views out in one scrolling column, with sample view models in place of
 * live data. A running `y` passes through the `add...` helpers: each puts captions and views into
 * the content at that height, records the views in the page struct and returns the height where
 * the next one starts. The helpers read the content's width, so it has to be set before them,
 * while its height follows from the last `y`. `mapViewsPage` wraps the result as a catalogue page.
 */
#include "host/catalogue/map_views_page.h"

#include <cmath>
#include <limits>
#include <string>

#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/map/views/klv_map_buttons_overlay_view.h"
#include "app/map/views/klv_map_legend_cell.h"
#include "app/map/views/klv_map_spot_detail_view.h"
#include "app/map/views/klv_map_status_views.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/ui/scroll_view.h"

namespace kelvra::catalogue {

namespace {

// The width offered to a popup for measuring; the popup's own answer decides its frame.
constexpr double kPopupWidth = 230;
// Divide knots by this to get m/s, the unit of the wind legends' bars.
constexpr double kKnotsPerMS = 1.943844;
// The ground under the views: the colour of open sea on the map.
const Color kSeaColor = Color(0.13, 0.27, 0.38, 1);

std::shared_ptr<Label> captionLabel(const std::string& text, double width) {
    auto label = View::create<Label>();
    // Without the font the label keeps its default one.
    if (auto font = ztmMediumFontOfSize(12)) label->setFont(*font);
    label->setTextColor(Color::whiteColor().withAlpha(0.7));
    label->setText(text);
    // A provisional place at the top; `addCaption` sets the final one.
    label->setFrame(Rect(12, 0, width - 24, 16));
    return label;
}

// Adds a caption at y and returns the y below it.
double addCaption(View& content, const std::string& text, double y) {
    auto caption = captionLabel(text, content.bounds().size.width);
    caption->setFrame(Rect(12, y, content.bounds().size.width - 24, 16));
    content.addSubview(caption);
    // The caption's 16 points and a gap of 6: a caption at 12 puts its view at 34.
    return y + 22;
}

// Makes a fresh model on every call, so `popupSamples` can alter one sample without touching the
// others. The direction is where the wind blows to, and 540 is south, 180, plus a full turn.
std::shared_ptr<KLVMapSpotDetailViewModel> spotDetail(bool loading) {
    auto vm = std::make_shared<KLVMapSpotDetailViewModel>();
    vm->coordinate = {36.012, -5.604};
    vm->coordinates = YQSession::coordinateString(vm->coordinate);
    vm->spotTitle = "Tarifa, Los Lances";
    vm->spotId = "1";
    vm->isFavorited = true;
    vm->isLoading = loading;
    vm->dataType = KLVMapSpotDetailViewModel::kDataTypeWind;
    vm->windSpeed = 9.4;
    // Wind from the north, as the map passes it: 540 degrees.
    vm->windDirectionTo = 540;
    vm->dateStr = "10 min ago";
    vm->hintString = "Tap for the detailed forecast";
    return vm;
}

struct PopupSample {
    const char* caption;
    std::shared_ptr<KLVMapSpotDetailViewModel> viewModel;
    // Only the last sample sets this; the others leave it out and point down.
    bool arrowToBottom = true;
};

// The samples appear on the page in the order of this list. Each variant starts from the favourite
// wind spot and changes only what its caption is about.
std::vector<PopupSample> popupSamples() {
    auto rain = spotDetail(false);
    rain->dataType = KLVMapSpotDetailViewModel::kDataTypePrecipitation;
    rain->precipitationsMM = 1.8;
    rain->dateStr = "15:00";
    rain->isFavorited = false;
    auto point = spotDetail(false);
    // A free point belongs to no spot, so it has neither an id nor the favourite mark.
    point->spotId.reset();
    point->isFavorited = false;
    point->spotTitle = "Point on the map";
    point->windSpeed = 5.2;
    point->windDirectionTo = 45;
    point->dateStr.reset();
    auto up = spotDetail(false);
    up->spotTitle = "Punta Paloma, a long name that takes two lines";
    up->windDirectionTo = 260;
    return {
        {"Pin popup: loading", spotDetail(true)},
        {"Wind, a favourite spot (wind from the north: 540°)", spotDetail(false)},
        {"Precipitation", rain},
        {"A free point of the map: the add-spot button, no date", point},
        {"Arrow up (shown below the point)", up, false},
    };
}

double addPopups(MapViewsCataloguePage& page, View& content, double y) {
    for (const auto& sample : popupSamples()) {
        y = addCaption(content, sample.caption, y);
        auto popup = View::create<KLVMapSpotDetailView>();
        popup->setViewModel(sample.viewModel);
        popup->setArrowToBottom(sample.arrowToBottom);
        // Measured only after the model and the arrow are set, as both can change the size. The
        // height is left open here and capped at 350 in the frame.
        const Size size = popup->sizeThatFits(Size(kPopupWidth, std::numeric_limits<double>::max()));
        // Centred and rounded to whole points: a popup 230 wide on a page of 375 starts at 72.5,
        // rounded to 73.
        popup->setFrame(Rect(std::round((content.bounds().size.width - size.width) / 2), y, size.width, std::min(size.height, 350.0)));
        content.addSubview(popup);
        page.popups.push_back(popup);
        // Advances by the height the popup really got, so a two-line title pushes the rest down.
        y += popup->frame().size.height + 14;
    }
    return y;
}

std::vector<KLVMapLegendMarkViewModel> marksAt(const std::vector<std::pair<std::string, double>>& marks) {
    std::vector<KLVMapLegendMarkViewModel> out;
    for (const auto& [title, value] : marks) out.push_back({title, value});
    return out;
}

// The colours, the range and the mark positions are all in m/s; only the marks' titles are in
// knots.
std::shared_ptr<KLVMapLegendViewModel> knotsLegend() {
    auto vm = std::make_shared<KLVMapLegendViewModel>();
    vm->colorFunctor = [](double ms) { return colorForWindSpeed(static_cast<float>(ms)); };
    vm->valueRange = {0, 25};
    std::vector<std::pair<std::string, double>> marks;
    // Ten marks from 0 to 45. The last lies at 45 / 1.943844 = 23.15 m/s, inside the range of 25,
    // where 50 knots would fall at 25.72, outside it.
    for (int kn = 0; kn <= 45; kn += 5) marks.emplace_back(std::to_string(kn), kn / kKnotsPerMS);
    vm->marks = marksAt(marks);
    vm->leftTitle = YQSession::windSpeedUnitStringShortForUnit(3);
    return vm;
}

// Starts from the knots legend and replaces only its marks and title, so both bars show the same
// colours over the same range.
std::shared_ptr<KLVMapLegendViewModel> beaufortLegend() {
    auto vm = knotsLegend();
    // The lower bound of each force, in m/s.
    const double bounds[] = {0, 0.5, 1.6, 3.4, 5.5, 8.0, 10.8, 13.9, 17.2, 20.8, 24.5};
    std::vector<std::pair<std::string, double>> marks;
    // The force is the index into `bounds`, so the loop's end and the array's eleven entries have
    // to agree. The last bound, 24.5, still fits the range of 25.
    for (int force = 0; force <= 10; ++force) marks.emplace_back(std::to_string(force), bounds[force]);
    vm->marks = marksAt(marks);
    vm->leftTitle = YQSession::windSpeedUnitStringShortForUnit(4);
    return vm;
}

std::shared_ptr<KLVMapLegendViewModel> accumulationLegend() {
    auto vm = std::make_shared<KLVMapLegendViewModel>();
    vm->colorFunctor = [](double mm) {
        // The colour function may have no colour for an amount; the bar then shows this
        // translucent blue.
        return colorForAccumulatedPrecipitation(static_cast<float>(mm)).value_or(Color(0.3, 0.5, 0.9, 0.8));
    };
    vm->valueRange = {0, 60};
    // Titles in inches at positions in millimetres: 0.25 in is 0.25 × 25.4 = 6.35. The last mark,
    // 50.8, lies inside the range of 60.
    vm->marks = marksAt({{"0", 0}, {"0.1", 2.54}, {"0.25", 6.35}, {"0.5", 12.7}, {"1", 25.4}, {"1.5", 38.1}, {"2", 50.8}});
    vm->leftTitle = YQSession::prateUnitStringForUnit(1).value_or("in");
    return vm;
}

double addLegends(MapViewsCataloguePage& page, View& content, double y) {
    const struct {
        const char* caption;
        std::shared_ptr<KLVMapLegendViewModel> viewModel;
    } samples[] = {
        {"Legend: wind in knots (bar in m/s)", knotsLegend()},
        {"Legend: wind in Beaufort", beaufortLegend()},
        {"Legend: accumulated precipitation in inches", accumulationLegend()},
    };
    // One style object serves all three legends.
    const auto style = KLVMapLegendCellStyle::mapStyle();
    for (const auto& sample : samples) {
        y = addCaption(content, sample.caption, y);
        auto legend = View::create<KLVMapLegendCell>();
        legend->setStyle(style);
        legend->setViewModel(sample.viewModel);
        legend->setFrame(Rect(0, y, content.bounds().size.width, 22));
        content.addSubview(legend);
        page.legends.push_back(legend);
        // The same 22 as the height in the frame above, then the gap; change both together.
        y += 22 + 14;
    }
    return y;
}

double addStatusViews(MapViewsCataloguePage& page, View& content, double y) {
    y = addCaption(content, "Loading bar (35 %) and the offline badge", y);
    page.loadingView = View::create<ZTMLoadingView>();
    page.loadingView->setProgress(0.35);
    // The text is fixed and not derived from the progress, so it has to be kept in step with the
    // 0.35 above.
    page.loadingView->setLoadingDescription("Loading forecast 35%");
    page.loadingView->setFrame(Rect(12, y, 200, 40));
    content.addSubview(page.loadingView);

    page.offlineBadge = View::create<KLVOfflineStatusView>();
    const Size badge = page.offlineBadge->sizeThatFits(Size(120, 40));
    // Beside the bar, not below it: the bar ends at 212 and the badge starts 20 points further on.
    // Both share one row of 40 points, which is what the returned height counts.
    page.offlineBadge->setFrame(Rect(232, y + 8, badge.width, badge.height));
    content.addSubview(page.offlineBadge);
    return y + 40 + 14;
}

std::shared_ptr<KLVSegmentViewModel> modelsViewModel() {
    auto vm = std::make_shared<KLVSegmentViewModel>();
    // The name serves as both arguments, and the selection below refers to an item by that
    // identifier.
    for (const char* name : {"GFS", "ICON", "ECMWF", "AROME"}) vm->items.push_back(KLVSegmentItemViewModel::itemWithIdentifier(name, name));
    vm->selectedItemIDs = {"GFS"};
    return vm;
}

std::shared_ptr<KLVSegmentViewModel> parametersViewModel() {
    auto vm = std::make_shared<KLVSegmentViewModel>();
    const struct {
        const char* id;
        const char* icon;
    } items[] = {{"wind", "legend_small_wind_direction"},
                 {"clouds", "legend_small_cloud"},
                 {"temp", "legend_small_air_temp"},
                 {"water", "legend_small_water_temp"}};
    for (const auto& item : items) {
        // These items carry an icon and no title, unlike the models, which are told apart by name.
        vm->items.push_back(std::make_shared<KLVSegmentItemViewModel>(item.id, imageNamed(item.icon), std::nullopt));
    }
    vm->selectedItemIDs = {"wind"};
    return vm;
}

// `frame` is in the content's coordinates and places the ground; the overlay fills the ground, so
// its own origin is zero. The ground is a little lighter than the page, which shows how far the
// overlay reaches. Each overlay gets view models of its own, so the two do not share a selection.
std::shared_ptr<KLVMapButtonsOverlayView> addOverlay(View& content, const Rect& frame) {
    auto ground = View::create<View>(frame);
    ground->setBackgroundColor(Color(0.17, 0.34, 0.46, 1));
    content.addSubview(ground);
    auto overlay = View::create<KLVMapButtonsOverlayView>(Rect(0, 0, frame.size.width, frame.size.height));
    overlay->setModelsViewModel(modelsViewModel());
    overlay->setParametesViewModel(parametersViewModel());
    overlay->setHdEnabled(true);
    ground->addSubview(overlay);
    overlay->layoutIfNeeded();
    return overlay;
}

}  // namespace

MapViewsCataloguePage makeMapViewsCataloguePage(Size size) {
    useProgramWiring();
    MapViewsCataloguePage page;
    page.root = View::create<ScrollView>(Rect(0, 0, size.width, size.height));
    page.root->setBackgroundColor(kSeaColor);
    // The height of 10 is a placeholder until the column is complete; the width is already final,
    // as captions, popups and legends are laid out by it.
    page.content = View::create<View>(Rect(0, 0, size.width, 10));
    page.content->setBackgroundColor(kSeaColor);
    page.root->addSubview(page.content);
    View& content = *page.content;

    double y = 12;
    y = addPopups(page, content, y);
    y = addLegends(page, content, y);
    y = addStatusViews(page, content, y);

    y = addCaption(content, "Buttons overlay, landscape, the models selector open", y);
    page.landscapeOverlay = addOverlay(content, Rect(0, y, size.width, 230));
    page.landscapeOverlay->modelsSelectorView()->setExpanded(true, false);
    // The overlay was laid out once in `addOverlay`, before the selector was opened, so it needs a
    // second pass.
    page.landscapeOverlay->layoutIfNeeded();
    y += 230 + 14;

    y = addCaption(content, "Buttons overlay, portrait", y);
    page.portraitOverlay = addOverlay(content, Rect(0, y, size.width, 640));
    y += 640 + 12;

    // The final `y` includes a margin of 12 below the last view, like the one at the top. The
    // content's frame and the scroll view's content size take the same height; with only the frame
    // set, the scroll range would not follow the column.
    page.content->setFrame(Rect(0, 0, size.width, y));
    page.root->setContentSize(Size(size.width, y));
    return page;
}

Page mapViewsPage() {
    Page page;
    page.name = "map-views";
    page.title = "Map views";
    page.description = "the pin popup, legends, loading bar, offline badge and the buttons overlay of the map";
    // Nothing is built until the page is made, and the size comes from the controller. Only the
    // root is passed on; the other handles of the struct end here, and the views live on through
    // the view tree.
    page.make = [] {
        return std::make_shared<ViewPageController>([](Size size) { return makeMapViewsCataloguePage(size).root; });
    };
    return page;
}

}  // namespace kelvra::catalogue
