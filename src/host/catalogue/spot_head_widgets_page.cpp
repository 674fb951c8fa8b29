// The spot screen's head cards drawn from hand-made rows: the lite weather card by day and at
// night, and the snow panel of a ski resort with three altitude rows and of a spot with one.
#include <optional>
#include <string>

#include "app/core/yq_session.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/spot/forecast/cells/klv_spot_forecast_cells.h"
#include "app/styles/gfs_wind_view_helper.h"
#include "app/widgets/lite/klv_head_widget_support.h"
#include "app/widgets/lite/klv_lite_widget_view_model.h"
#include "app/widgets/snow/klv_snow_widget_view_model.h"
#include "host/catalogue/catalogue.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra::catalogue {

// Draws the spot screen's head cards from fixed figures, with nothing loaded. Two builder
// functions, switched by one bool, fill the view models; temperatures, altitudes and clock times
// pass through the session's formatters, so the text follows its units and clock. The controller
// chooses a builder by its own bool when its view loads and lists both results as form rows. The
// page registers the rows before it makes the lite-card controller, and its scene pushes a second
// controller for the snow panel onto the same navigation stack.
Page spotHeadWidgetsPage();

namespace {

// 15 December 2026, 00:00 UTC: the day the cards show.
constexpr double kDay = 1797292800;

// The flag switches the whole card, so a field set without it, such as the date text, is the same
// by day and at night. That text is written by hand and not worked out from kDay: if one changes,
// the other has to follow.
std::shared_ptr<KlvLiteWidgetViewModel> headWidgetsLiteCard(bool night) {
    auto arc = std::make_shared<KlvLiteWidgetSunriseSetViewModel>();
    // Set by hand and not worked out from the two times below, so changing those leaves this
    // figure as it is.
    arc->progress = night ? 0.3 : 0.62;
    // Figures in the session's units and clock, as the cards' builders write them.
    auto session = YQSession::session();
    // Adds the time of day to the start of kDay in seconds: 16:41 is 16 * 3600 + 41 * 60 = 60060.
    const auto clock = [&](int hour, int minute) {
        return session->timeStringWithAmPmForDate(Date(kDay + hour * 3600.0 + minute * 60.0), 0);
    };
    // The session is given kelvin, so Celsius is shifted first: 4 becomes 277.15 and -2 becomes
    // 271.15.
    const auto temp = [&](double celsius) { return session->tempStringWithSignDegreeOnly(static_cast<float>(celsius + 273.15)); };
    // The ends swap at night, so that time still runs from left to right: sunset at 16:41, then
    // sunrise at 8:13. Both are computed on kDay, since just the time of day is wanted.
    arc->leftTime = night ? clock(16, 41) : clock(8, 12);
    arc->leftTitle = night ? "sunset" : "sunrise";
    arc->rightTime = night ? clock(8, 13) : clock(16, 41);
    arc->rightTitle = night ? "sunrise" : "sunset";
    arc->sunMoonIcon = imageNamed(night ? "weather_cond_moon" : "weather_cond_sun");
    arc->style = night ? KlvLiteWidgetSunriseSetViewStyle::darkStyle() : KlvLiteWidgetSunriseSetViewStyle::lightStyle();

    auto card = std::make_shared<KlvLiteWidgetViewModel>();
    card->backgroundImage = imageNamed(night ? "bg_cond_clear_night" : "bg_cond_partly_cloudy_day_2");
    card->date = "TUE, 15 DEC";
    card->shouldShowChatButton = true;
    // Together with the count below this gives two states of the chat button: 12 unread without
    // the dot by day, the dot with a count of 0 at night.
    card->showRedDotOnChat = night;
    card->unreadMessageCount = night ? 0 : 12;
    card->sunriseSetViewModel = arc;
    card->temp = night ? temp(-2) : temp(4);
    // The brackets are needed: + binds tighter than ?:, so without them the text would become part
    // of the condition.
    card->feelsLike = "feels like " + (night ? temp(-6) : temp(1));
    card->conditionImage = klvHeadWidgetConditionImage(night ? 1 : 3, night);
    card->condition = night ? "clear" : "partly cloudy";
    card->wind = night ? klvHeadWidgetWindSpeedText(3) + ", N" : klvHeadWidgetWindSpeedText(7) + ", SW";
    // The night card shows a snow height of 0, which is a value and not the no-value text; the day
    // card shows a rate. The icon below depends on the same flag and has to match.
    card->precipitation = night ? klvHeadWidgetSnowHeightText(0) : session->prateWithUnitStringShort(0.4f);
    card->precipitationIcon = imageNamed(night ? "ice2" : "l_prec_icon");
    card->style = night ? KlvLiteWidgetStyle::darkStyle() : KlvLiteWidgetStyle::lightStyle();
    return card;
}

// One altitude row: metres, degrees Celsius and millimetres of fresh snow (none: no value), written
// in the session's units.
KlvSnowWeatherByAltitudeViewModelPtr headWidgetsAltitudeRow(KlvSnowWeatherByAltitudeType type, double altitude,
                                                            std::int64_t condition, double celsius,
                                                            std::optional<double> freshSnowMM) {
    auto session = YQSession::session();
    // The temperature goes in as kelvin, so -9 becomes 264.15. A missing snow figure gives the
    // no-value text, while 0 would be formatted as a height, so the two cases stay distinct.
    return std::make_shared<KlvSnowWeatherByAltitudeViewModel>(
        type, session->heightWithUnitStringSeparated(altitude), klvHeadWidgetConditionImage(condition, false),
        session->tempStringWithSignDegreeOnly(static_cast<float>(celsius + 273.15)),
        freshSnowMM ? klvHeadWidgetSnowHeightText(*freshSnowMM) : std::string(kKLVHeadWidgetNoValue));
}

std::shared_ptr<KlvSnowWidgetViewModel> headWidgetsSnowPanel(bool resort) {
    auto panel = std::make_shared<KlvSnowWidgetViewModel>();
    if (resort) {
        // The last row passes no fresh snow, so the no-value text can be seen beside the 123 and
        // 80 mm of the rows above it.
        panel->weatherByAltitudeViewModels = std::vector<KlvSnowWeatherByAltitudeViewModelPtr>{
            headWidgetsAltitudeRow(KlvSnowWeatherByAltitudeTypeTop, 2300, 8, -9, 123),
            headWidgetsAltitudeRow(KlvSnowWeatherByAltitudeTypeMiddle, 1750, 8, -5, 80),
            headWidgetsAltitudeRow(KlvSnowWeatherByAltitudeTypeBottom, 1200, 3, -1, std::nullopt)};
    } else {
        panel->weatherByAltitudeViewModels = std::vector<KlvSnowWeatherByAltitudeViewModelPtr>{
            headWidgetsAltitudeRow(KlvSnowWeatherByAltitudeTypeTop, 640, 2, 1, 20)};
    }
    panel->shouldShowChatButton = true;
    panel->shouldShowWindAlertButton = resort;
    panel->unreadMessageCount = resort ? 3 : 0;
    panel->windSpeed = resort ? klvHeadWidgetWindSpeedText(6) : std::string(kKLVHeadWidgetNoValue);
    // The other panel has no wind speed, so its image is left unset. The 6 repeats the speed
    // formatted above; change both together.
    if (resort) panel->windDirectionImage = KLVGFSWindViewHelper::windDirectionImageInCircleForWind(6, 225);
    panel->snowDepth = resort ? klvHeadWidgetSnowHeightText(850) : std::string(kKLVHeadWidgetNoValue);
    panel->lastSnowfall = resort ? "2 days ago" : "03.12.2026";
    panel->style = KlvSnowWidgetStyle::darkStyle();
    return panel;
}

// A form with two rows of one kind. The kind is fixed at construction, so showing the other one
// takes another controller, as the snow scene does.
class SpotHeadWidgetsViewController : public KLVBaseFormViewController {
public:
    explicit SpotHeadWidgetsViewController(bool snow) : snow_(snow) {}
    void viewDidLoad() override {
        KLVBaseFormViewController::viewDidLoad();
        setTitle(snow_ ? "Snow panel" : "Lite card");
        if (snow_) {
            setViewModels(std::vector<KLVBaseViewModelPtr>{headWidgetsSnowPanel(true), headWidgetsSnowPanel(false)});
        } else {
            setViewModels(std::vector<KLVBaseViewModelPtr>{headWidgetsLiteCard(false), headWidgetsLiteCard(true)});
        }
    }
    std::string debugName() const override { return "SpotHeadWidgetsViewController"; }

private:
    const bool snow_;
};

}  // namespace

Page spotHeadWidgetsPage() {
    Page page;
    page.name = "spot-head-widgets";
    page.title = "Spot head widgets";
    page.description = "the lite weather card by day and at night (scene snow: the snow panel with three and one rows)";
    page.make = [] {
        // Done before the controller exists, so the registration is in place by the time
        // viewDidLoad hands over the view models. The snow scene relies on this call too.
        KLVSpotForecastRegisterDefaultRows();
        return std::make_shared<SpotHeadWidgetsViewController>(false);
    };
    page.scenes.push_back({"snow", "the snow panel of a ski resort (three altitude rows) and of a spot (one row)",
                           [](ViewController& controller) {
                               // Without a navigation controller the scene does nothing. The push
                               // is not animated, so there is no transition to wait for.
                               if (auto* nav = controller.navigationController())
                                   nav->pushViewController(std::make_shared<SpotHeadWidgetsViewController>(true), false);
                           }});
    return page;
}

}  // namespace kelvra::catalogue
