/*
 * Pairs a wind speed with a colour and keeps the colour's component form beside it, derived by the
 * constructor and again by setColor.
 */
#include "app/table/klv_wind_table_preferences_color_item.h"

namespace kelvra {

KLVWindTablePreferencesColorItem::KLVWindTablePreferencesColorItem(double speedMS, const Color& color)
    : speedMS_(speedMS), color_(color), colorComponents_(colorStruct(color)) {}

std::shared_ptr<KLVWindTablePreferencesColorItem> KLVWindTablePreferencesColorItem::initWithSpeedMS(double speedMS,
                                                                                                   const Color& color) {
    return std::make_shared<KLVWindTablePreferencesColorItem>(speedMS, color);
}

void KLVWindTablePreferencesColorItem::setColor(const Color& color) {
    // Both fields must change together, or the stored components would describe the previous
    // colour.
    color_ = color;
    colorComponents_ = colorStruct(color);
}

std::shared_ptr<KLVWindTablePreferencesColorItem> KLVWindTablePreferencesColorItem::copy() const {
    // The copy is a separate object, so a later setColor on either leaves the other as it was.
    return std::make_shared<KLVWindTablePreferencesColorItem>(speedMS_, color_);
}

}  // namespace kelvra
