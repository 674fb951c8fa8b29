#pragma once
// The snow panel's contents: one altitude row (top) or three (top, middle, bottom) with their
// condition, temperature and fresh snow, the wind now, the snow depth, the last snowfall and the
// chat and wind-alert buttons. The panel is 154 points high with one row, else 218.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/styles/style_values.h"

namespace kelvra {

enum KlvSnowWeatherByAltitudeType : std::int64_t {
    KlvSnowWeatherByAltitudeTypeTop = 0,
    KlvSnowWeatherByAltitudeTypeMiddle = 1,
    KlvSnowWeatherByAltitudeTypeBottom = 2,
};

class KlvSnowWeatherByAltitudeViewModel {
public:
    // An absent text becomes the empty string.
    KlvSnowWeatherByAltitudeViewModel(KlvSnowWeatherByAltitudeType altitudeType_, std::optional<std::string> altitude_,
                                      std::optional<Image> conditionImage_, std::optional<std::string> temperature_,
                                      std::optional<std::string> freshSnowHeight_)
        : altitudeType(altitudeType_),
          altitude(altitude_.value_or("")),
          conditionImage(std::move(conditionImage_)),
          temperature(temperature_.value_or("")),
          freshSnowHeight(freshSnowHeight_.value_or("")) {}

    const KlvSnowWeatherByAltitudeType altitudeType;
    const std::string altitude;
    const std::optional<Image> conditionImage;
    const std::string temperature;
    const std::string freshSnowHeight;
};
using KlvSnowWeatherByAltitudeViewModelPtr = std::shared_ptr<const KlvSnowWeatherByAltitudeViewModel>;

class KlvSnowWidgetStyle {
public:
    using Ref = std::shared_ptr<KlvSnowWidgetStyle>;

    double bgCornerRadius = 0;  // the default theme's content corner radius
    std::optional<EdgeInsets> bgInsets;
    std::optional<EdgeInsets> contentInsets;
    TextAttributesRef todayTitleAttributes;
    TextAttributesRef weatherTableTitleAttributes;
    TextAttributesRef regularTextAttributes;
    TextAttributesRef lightTextAttributes;

    KlvSnowWidgetStyle();
    // A new style each call, with the theme's paddings and colours.
    static Ref darkStyle();
};

struct KlvSnowWidgetViewModel : KLVBaseViewModel {
    static constexpr double kOneRowHeight = 154;
    static constexpr double kThreeRowsHeight = 218;

    std::optional<std::vector<KlvSnowWeatherByAltitudeViewModelPtr>> weatherByAltitudeViewModels;
    bool shouldShowChatButton = false;
    bool shouldShowWindAlertButton = false;
    bool showRedDotOnChat = false;
    std::optional<std::int64_t> unreadMessageCount;
    std::optional<Image> windDirectionImage;
    std::optional<std::string> windSpeed;
    std::optional<std::string> snowDepth;
    std::optional<std::string> lastSnowfall;
    KlvSnowWidgetStyle::Ref style;

    // The cell's height for a view model (none counts as three rows).
    static double heightFor(const KlvSnowWidgetViewModel* viewModel) {
        const bool oneRow = viewModel && viewModel->weatherByAltitudeViewModels &&
                            viewModel->weatherByAltitudeViewModels->size() == 1;
        return oneRow ? kOneRowHeight : kThreeRowsHeight;
    }
};

}  // namespace kelvra
