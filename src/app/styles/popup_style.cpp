/*
 * Builds the two fixed popup looks and prints a look as text. Each builder fills a background
 * description of its own and then moves it into the record, so two records do not share one. The
 * printer branches on the background's kind, which decides whether the gradient fields are read at
 * all.
 */
#include "app/styles/popup_style.h"

#include <ostream>

namespace kelvra {

std::shared_ptr<PopUpViewControllerStyle> PopUpViewControllerStyle::lightStyle() {
    auto style = std::make_shared<PopUpViewControllerStyle>();
    style->closeButtonTintColor = colorRefWithHex(0x0F0F10);
    style->titleLabelColor = colorRefWithHex(0x27465A);
    auto background = std::make_shared<KLVBackgroundViewDescription>();
    background->kind = KLVBackgroundViewDescription::Kind::Plain;
    background->backgroundColor = makeColor(Color::whiteColor());
    style->bgView = std::move(background);
    style->needToFitToContentSize = false;
    return style;
}

std::shared_ptr<PopUpViewControllerStyle> PopUpViewControllerStyle::darkBlueStyle() {
    auto style = std::make_shared<PopUpViewControllerStyle>();
    style->closeButtonTintColor = makeColor(Color::whiteColor());
    style->titleLabelColor = makeColor(Color::whiteColor());
    auto background = std::make_shared<KLVBackgroundViewDescription>();
    background->kind = KLVBackgroundViewDescription::Kind::Gradient;
    background->backgroundColor = makeColor(Color::clearColor());
    // x stays at 0.5 while y runs from 0 to 1, so the colour changes along the height only.
    background->gradientStart = Point(0.5, 0);
    background->gradientEnd = Point(0.5, 1);
    // Locations and colours pair up by index, so both lists must grow together.
    background->gradientLocations = {0, 1};
    background->gradientColors = {makeColor(Color::fromHex(0x2C5D72, 0.95)), makeColor(Color::fromHex(0x27465A, 0.95))};
    background->layerOpacity = 1;
    style->bgView = std::move(background);
    style->needToFitToContentSize = false;
    return style;
}

std::ostream& operator<<(std::ostream& os, const PopUpViewControllerStyle& s) {
    using styles::describe;
    os << "  needToFitToContentSize " << (s.needToFitToContentSize ? "yes" : "no") << "\n";
    os << "  closeButtonTintColor " << describe(s.closeButtonTintColor) << "\n";
    os << "  titleLabelColor " << describe(s.titleLabelColor) << "\n";
    os << "  bgView ";
    // A default-made record has no background; returning here keeps the dereference below away
    // from null.
    if (!s.bgView) {
        os << "none\n";
        return os;
    }
    const auto& bg = *s.bgView;
    if (bg.kind == KLVBackgroundViewDescription::Kind::Plain) {
        os << "plain view, background " << describe(bg.backgroundColor);
    } else {
        os << "gradient view, background " << describe(bg.backgroundColor) << ", from (" << describe(bg.gradientStart.x)
           << ", " << describe(bg.gradientStart.y) << ") to (" << describe(bg.gradientEnd.x) << ", "
           << describe(bg.gradientEnd.y) << "), stops";
        // Runs over the colours, so a colour without a location still prints, with "?" in its
        // place: three colours and two locations end in "?" and the third colour. Surplus
        // locations are not printed.
        for (std::size_t i = 0; i < bg.gradientColors.size(); ++i) {
            os << " " << (i < bg.gradientLocations.size() ? describe(bg.gradientLocations[i]) : "?") << " "
               << describe(bg.gradientColors[i]);
        }
    }
    // Both branches leave the line open; this ends it for either kind.
    os << ", opacity " << describe(bg.layerOpacity) << "\n";
    return os;
}

}  // namespace kelvra
