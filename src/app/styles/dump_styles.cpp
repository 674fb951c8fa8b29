/*
 * Writes the style catalogue to a stream once the device profile and the theme are in place for
 * the given size. Each style block is a title line followed by the record's own stream output.
 */
#include "app/styles/dump_styles.h"

#include <ostream>

#include "app/styles/app_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/popup_style.h"
#include "platform/foundation/device_profile.h"

namespace kelvra::styles {

void dumpStyles(std::ostream& os, double width, double height) {
    const DeviceProfile device = DeviceProfile::forWindowSize(width, height);
    // The profile goes in before the theme is reset, so the theme read below belongs to the new
    // size; the popup styles and presets are asked for after that.
    DeviceProfile::install(device);
    KLVAppTheme::resetDefaultTheme();
    const auto theme = KLVAppTheme::defaultTheme();
    const auto colors = theme->currentColorTheme();

    os << "device " << (device.isPad() ? "tablet" : "phone") << " " << describe(device.screenWidth) << "x"
       << describe(device.screenHeight) << "\n\n";
    os << "KLVAppTheme\n" << *theme << "\n";
    os << "KLVColorTheme (current, " << (colors->type == KLVColorThemeType::Light ? "light" : "main") << ")\n"
       << *colors << "\n";
    os << "PopUpViewControllerStyle.lightStyle\n" << *PopUpViewControllerStyle::lightStyle() << "\n";
    os << "PopUpViewControllerStyle.darkBlueStyle\n" << *PopUpViewControllerStyle::darkBlueStyle() << "\n";
    for (const auto& preset : KLVDetailedLabelCellStyle::presets()) {
        os << "KLVDetailedLabelCellStyle." << preset.name << "\n" << *preset.make() << "\n";
    }
}

}  // namespace kelvra::styles
