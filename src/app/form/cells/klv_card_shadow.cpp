/*
 * Draws a card's shadow with two nested views, the outer one clipping and the inner one carrying
 * the path. The short update() fetches the theme's look and passes it to the long one, which does
 * the work. `cachedFrame` belongs to the caller and must stay paired with one shadow view, as it
 * is the record of what the path was built for.
 */
#include "app/form/cells/klv_card_shadow.h"

#include "app/styles/app_theme.h"
#include "platform/ui/view.h"

namespace kelvra::KLVCardShadow {

// A card at y 10 with height 50 and edges {3, -10} gives y 13 and height 57, ending at 70, ten
// past the card's bottom.
Rect pathRect(const Rect& card, const Edges& edges) {
    return Rect(card.origin.x, card.origin.y + edges.top, card.size.width,
                card.size.height - edges.top - edges.bottom);
}

View& caster(View& shadowView) {
    // The first subview is taken to be the caster, so no other view may be put in front of it in
    // the list.
    if (shadowView.subviews().empty()) {
        auto view = View::create();
        view->setUserInteractionEnabled(false);
        shadowView.addSubview(view);
    }
    return *shadowView.subviews().front();
}

Appearance substrate() {
    Appearance appearance;
    auto theme = KLVAppTheme::colorTheme();
    if (!theme) return appearance;
    appearance.radius = theme->substrateShadowRadius;
    appearance.opacity = theme->substrateShadowOpacity;
    if (theme->substrateShadowColor) appearance.color = *theme->substrateShadowColor;
    return appearance;
}

void update(View& shadowView, const Rect& cellBounds, const Rect& card, bool drops, const Edges& edges,
            Rect& cachedFrame) {
    update(shadowView, cellBounds, card, drops, edges, cachedFrame, substrate());
}

void update(View& shadowView, const Rect& cellBounds, const Rect& card, bool drops, const Edges& edges,
            Rect& cachedFrame, const Appearance& appearance) {
    if (drops && card != cachedFrame) {
        View& casting = caster(shadowView);
        Layer& layer = casting.layer();
        layer.setShadowPath(Path::rect(pathRect(card, edges)));
        layer.setShadowRadius(appearance.radius);
        layer.setShadowOffset(Size(0, 0));
        layer.setShadowOpacity(static_cast<float>(appearance.opacity));
        if (appearance.color) layer.setShadowColor(*appearance.color);
        shadowView.setClipsToBounds(true);
        shadowView.setFrame(cellBounds);
        casting.setFrame(Rect(Point(), cellBounds.size));
    }
    if (drops) {
        cachedFrame = card;
    } else {
        caster(shadowView).layer().setShadowPath(std::nullopt);
        // The zero rectangle differs from a real card's frame, so the next request for a shadow
        // rebuilds the path.
        cachedFrame = Rect();
    }
}

}  // namespace kelvra::KLVCardShadow
