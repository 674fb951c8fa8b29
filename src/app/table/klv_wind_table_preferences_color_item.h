#pragma once
// One colour step of a colour profile: a wind speed in m/s and the colour from that speed upwards.
// (The profile holds its steps, so the step lives beside it in the forecast table.)

#include <memory>

#include "app/forecast/color_utils.h"
#include "platform/geometry/color.h"

namespace kelvra {

class KLVWindTablePreferencesColorItem {
public:
    KLVWindTablePreferencesColorItem(double speedMS, const Color& color);
    static std::shared_ptr<KLVWindTablePreferencesColorItem> initWithSpeedMS(double speedMS, const Color& color);

    double speedMS() const { return speedMS_; }
    void setSpeedMS(double speedMS) { speedMS_ = speedMS; }
    const Color& color() const { return color_; }
    // Also takes the colour's components.
    void setColor(const Color& color);
    // The red, green, blue and alpha of `color`, taken whenever the colour is set.
    KLVColorStruct colorComponents() const { return colorComponents_; }

    std::shared_ptr<KLVWindTablePreferencesColorItem> copy() const;

private:
    double speedMS_;
    Color color_;
    KLVColorStruct colorComponents_;
};

}  // namespace kelvra
