// The spot screen's head cards drawn from hand-made rows: the lite weather card by day and at
// night, and the snow panel of a ski resort with three altitude rows and of a spot with one.
#include "app/form/klv_base_form_view_controller.h"
#include "app/spot/forecast/cells/klv_spot_forecast_cells.h"
#include "app/styles/gfs_wind_view_helper.h"
#include "app/widgets/lite/klv_head_widget_support.h"
#include "app/widgets/lite/klv_lite_widget_view_model.h"
#include "app/widgets/snow/klv_snow_widget_view_model.h"
#include "host/catalogue/catalogue.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra::catalogue {

Page spotHeadWidgetsPage();

namespace {

std::shared_ptr<KlvLiteWidgetViewModel> headWidgetsLiteCard(bool night) {
    auto arc = std::make_shared<KlvLiteWidgetSunriseSetViewModel>();
    arc->progress = night ? 0.3 : 0.62;
    arc->leftTime = night ? "16:41" : "08:12";
    arc->leftTitle = night ? "sunset" : "sunrise";
    arc->rightTime = night ? "08:13" : "16:41";
    arc->rightTitle = night ? "sunrise" : "sunset";
    arc->sunMoonIcon = imageNamed(night ? "weather_cond_moon" : "weather_cond_sun");
    arc->style = night ? KlvLiteWidgetSunriseSetViewStyle::darkStyle() : KlvLiteWidgetSunriseSetViewStyle::lightStyle();

    auto card = std::make_shared<KlvLiteWidgetViewModel>();
    card->backgroundImage = imageNamed(night ? "bg_cond_clear_night" : "bg_cond_partly_cloudy_day_2");
    card->date = "TUE, 15 DEC";
    card->shouldShowChatButton = true;
    card->showRedDotOnChat = night;
    card->unreadMessageCount = night ? 0 : 12;
    card->sunriseSetViewModel = arc;
    card->temp = night ? "-2°" : "+4°";
    card->feelsLike = night ? "feels like -6°" : "feels like +1°";
    card->conditionImage = klvHeadWidgetConditionImage(night ? 1 : 3, night);
    card->condition = night ? "clear" : "partly cloudy";
    card->wind = night ? "3 m/s, N" : "7 m/s, SW";
    card->precipitation = night ? "0 cm" : "0.4 mm";
    card->precipitationIcon = imageNamed(night ? "ice2" : "l_prec_icon");
    card->style = night ? KlvLiteWidgetStyle::darkStyle() : KlvLiteWidgetStyle::lightStyle();
    return card;
}

KlvSnowWeatherByAltitudeViewModelPtr headWidgetsAltitudeRow(KlvSnowWeatherByAltitudeType type, const char* altitude,
                                                            std::int64_t condition, const char* temperature,
                                                            const char* freshSnow) {
    return std::make_shared<KlvSnowWeatherByAltitudeViewModel>(type, altitude, klvHeadWidgetConditionImage(condition, false),
                                                               temperature, freshSnow);
}

std::shared_ptr<KlvSnowWidgetViewModel> headWidgetsSnowPanel(bool resort) {
    auto panel = std::make_shared<KlvSnowWidgetViewModel>();
    if (resort) {
        panel->weatherByAltitudeViewModels = std::vector<KlvSnowWeatherByAltitudeViewModelPtr>{
            headWidgetsAltitudeRow(KlvSnowWeatherByAltitudeTypeTop, "2300 m", 8, "-9°", "12.3 cm"),
            headWidgetsAltitudeRow(KlvSnowWeatherByAltitudeTypeMiddle, "1750 m", 8, "-5°", "8 cm"),
            headWidgetsAltitudeRow(KlvSnowWeatherByAltitudeTypeBottom, "1200 m", 3, "-1°", kKLVHeadWidgetNoValue)};
    } else {
        panel->weatherByAltitudeViewModels = std::vector<KlvSnowWeatherByAltitudeViewModelPtr>{
            headWidgetsAltitudeRow(KlvSnowWeatherByAltitudeTypeTop, "640 m", 2, "+1°", "2 cm")};
    }
    panel->shouldShowChatButton = true;
    panel->shouldShowWindAlertButton = resort;
    panel->unreadMessageCount = resort ? 3 : 0;
    panel->windSpeed = resort ? "6 m/s" : kKLVHeadWidgetNoValue;
    if (resort) panel->windDirectionImage = KLVGFSWindViewHelper::windDirectionImageInCircleForWind(6, 225);
    panel->snowDepth = resort ? "85 cm" : kKLVHeadWidgetNoValue;
    panel->lastSnowfall = resort ? "2 days ago" : "03.12.2026";
    panel->style = KlvSnowWidgetStyle::darkStyle();
    return panel;
}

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
        KLVSpotForecastRegisterDefaultRows();
        return std::make_shared<SpotHeadWidgetsViewController>(false);
    };
    page.scenes.push_back({"snow", "the snow panel of a ski resort (three altitude rows) and of a spot (one row)",
                           [](ViewController& page) {
                               if (auto* nav = page.navigationController())
                                   nav->pushViewController(std::make_shared<SpotHeadWidgetsViewController>(true), false);
                           }});
    return page;
}

}  // namespace kelvra::catalogue
