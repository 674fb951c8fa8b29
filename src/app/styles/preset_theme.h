#pragma once
// What a style preset reads while it runs: the application theme's metrics (L, R, T, CT, CB, r)
// and the current colour theme, taken once when the preset starts.

#include <memory>

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"

namespace kelvra {

struct KLVPresetTheme {
    std::shared_ptr<KLVAppTheme> app = KLVAppTheme::defaultTheme();
    std::shared_ptr<const KLVColorTheme> colors = app->currentColorTheme();
    double L = app->screenLeftPadding();
    double R = app->screenRightPadding();
    double T = app->topPadding();
    double CT = app->contentTopPadding();
    double CB = app->contentBottomPadding();
    double r = app->contentCornerRadius();

    bool isLight() const { return colors->type == KLVColorThemeType::Light; }
    bool isDark() const { return colors->type == KLVColorThemeType::Main; }
    bool shadow() const { return colors->dropSubstrateShadow; }
    // The main tint, with its alpha replaced unless `alpha` is 1.
    ColorRef tint(double alpha = 1) const {
        return alpha == 1 ? colors->mainTintColor : colorWithAlpha(colors->mainTintColor, alpha);
    }
};

}  // namespace kelvra
