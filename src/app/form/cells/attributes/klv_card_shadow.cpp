/*
 * Draws a card's shadow by giving the layer of a separate view an explicit path, rebuilt only when
 * the card's frame differs from the cached one. The returned rectangle serves as `cached` in the
 * next call, and klvSubstrateShadow() supplies the look from the current theme.
 */
#include "app/form/cells/attributes/klv_card_shadow.h"

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "platform/graphics/path.h"
#include "platform/ui/view.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

Rect klvUpdateCardShadow(View& shadowView, const Rect& bounds, const Rect& card, const Rect& cached, bool drop,
                         double top, double bottom, const KLVCardShadow& shadow) {
    if (!drop) {
        shadowView.layer().setShadowPath(std::nullopt);
        shadowView.layer().setShadowOpacity(0);
        // Forgetting the frame makes a later call with a non-zero card rebuild the path removed
        // here.
        return Rect();
    }
    if (card != cached) {
        // With a card at y 8, 100 high, and both offsets -10, the path starts at -2 and is 120
        // high.
        const Rect path(card.origin.x, card.origin.y + top, card.size.width, card.size.height - (bottom + top));
        Layer& layer = shadowView.layer();
        layer.setShadowPath(Path::rect(path));
        layer.setShadowRadius(shadow.radius);
        layer.setShadowOffset(Size(0, 0));
        layer.setShadowOpacity(shadow.opacity);
        if (shadow.color) layer.setShadowColor(*shadow.color);
        shadowView.setClipsToBounds(true);
        shadowView.setFrame(bounds);
    }
    return card;
}

KLVCardShadow klvSubstrateShadow() {
    KLVCardShadow shadow;
    auto theme = KLVAppTheme::colorTheme();
    if (!theme) return shadow;
    shadow.radius = theme->substrateShadowRadius;
    shadow.opacity = theme->substrateShadowOpacity;
    if (theme->substrateShadowColor) shadow.color = *theme->substrateShadowColor;
    return shadow;
}

}  // namespace kelvra
