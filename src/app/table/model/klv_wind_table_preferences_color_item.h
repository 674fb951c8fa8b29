#pragma once
// One colour step of a colour profile: a wind speed in m/s and the colour from that speed upwards.
// (The profile holds its steps, so the step lives beside it in the forecast table.)

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/forecast/color_utils.h"
#include "platform/geometry/color.h"

namespace kelvra {

class KLVWindTablePreferencesColorItem {
public:
    // A step may have no colour (the end steps of an empty list); its components are all zero.
    KLVWindTablePreferencesColorItem(double speedMS, std::optional<Color> color);
    static std::shared_ptr<KLVWindTablePreferencesColorItem> initWithSpeedMS(double speedMS,
                                                                            std::optional<Color> color);

    double speedMS() const { return speedMS_; }
    void setSpeedMS(double speedMS) { speedMS_ = speedMS; }
    const std::optional<Color>& color() const { return color_; }
    // Also takes the colour's components.
    void setColor(std::optional<Color> color);
    // The red, green, blue and alpha of `color`, taken whenever the colour is set.
    KLVColorStruct colorComponents() const { return colorComponents_; }

    std::shared_ptr<KLVWindTablePreferencesColorItem> copy() const;

    // {"speedColor": "%f" of the speed, "color": "#RRGGBB" ("#000000" without colour),
    //  "alpha": "%.2lf" of the colour's alpha}, all three as text.
    nlohmann::json dictionaryRepresentation() const;
    // The speed in the user's wind-speed unit, as the profile editor shows it.
    std::string displayValue() const;
    // "KLVWindTablePreferencesColorItem ms: %f, color: %@".
    std::string description() const;

private:
    double speedMS_;
    std::optional<Color> color_;
    KLVColorStruct colorComponents_;
};

}  // namespace kelvra
