/*
 * Keeps a colour step's speed, its optional colour and the colour's components, and renders the
 * step as JSON, editor text or debug text. The components are derived from the colour, so the
 * constructor and setColor set both together.
 */
#include "app/table/model/klv_wind_table_preferences_color_item.h"

#include "app/core/yq_session.h"
#include "platform/foundation/format.h"

namespace kelvra {

KLVWindTablePreferencesColorItem::KLVWindTablePreferencesColorItem(double speedMS, std::optional<Color> color)
    : speedMS_(speedMS), color_(color), colorComponents_(color ? colorStruct(*color) : KLVColorStruct{}) {}

std::shared_ptr<KLVWindTablePreferencesColorItem> KLVWindTablePreferencesColorItem::initWithSpeedMS(
    double speedMS, std::optional<Color> color) {
    return std::make_shared<KLVWindTablePreferencesColorItem>(speedMS, color);
}

void KLVWindTablePreferencesColorItem::setColor(std::optional<Color> color) {
    color_ = color;
    colorComponents_ = color ? colorStruct(*color) : KLVColorStruct{};
}

// The copy is a separate object, so editing it leaves this step unchanged; its components are
// worked out again from the colour.
std::shared_ptr<KLVWindTablePreferencesColorItem> KLVWindTablePreferencesColorItem::copy() const {
    return std::make_shared<KLVWindTablePreferencesColorItem>(speedMS_, color_);
}

nlohmann::json KLVWindTablePreferencesColorItem::dictionaryRepresentation() const {
    // The hex text carries no alpha, so a step without colour differs from opaque black only in
    // its alpha, "0.00" against "1.00".
    return {
        {"speedColor", stringWithFormat("%f", {speedMS_})},
        {"color", color_ ? hexStringRepresentation(*color_) : std::string("#000000")},
        {"alpha", stringWithFormat("%.2lf", {color_ ? color_->alpha : 0.0})},
    };
}

std::string KLVWindTablePreferencesColorItem::displayValue() const {
    return YQSession::session()->windSpeedStringForColorProfile(static_cast<float>(speedMS_));
}

std::string KLVWindTablePreferencesColorItem::description() const {
    return stringWithFormat("KLVWindTablePreferencesColorItem ms: %f, color: %@",
                            {speedMS_, color_ ? hexStringRepresentation(*color_) : std::string("(null)")});
}

}  // namespace kelvra
