/*
 * Draws the shadow of a row's card with two nested views, an outer one that clips to the row and
 * an inner one whose layer casts, and rebuilds it only when the card's frame changes.
 */
#include "app/form/cells/labels_buttons/klv_card_shadow.h"

#include "app/styles/app_theme.h"
#include "platform/ui/view.h"

namespace kelvra::KLVCardShadow {

Rect pathRect(const Rect& card, const Edges& edges) {
    return Rect(card.origin.x, card.origin.y + edges.top, card.size.width,
                card.size.height - edges.top - edges.bottom);
}

View& caster(View& shadowView) {
    if (shadowView.subviews().empty()) {
        auto view = View::create();
        view->setUserInteractionEnabled(false);
        shadowView.addSubview(view);
    }
    return *shadowView.subviews().front();
}

void update(View& shadowView, const Rect& cellBounds, const Rect& card, bool drops, const Edges& edges,
            Rect& cachedFrame) {
    // Only the card frame is compared, so a caller whose edges or theme changed must zero the
    // cached frame to get a rebuild.
    if (drops && card != cachedFrame) {
        auto theme = KLVAppTheme::colorTheme();
        View& casting = caster(shadowView);
        Layer& layer = casting.layer();
        layer.setShadowPath(Path::rect(pathRect(card, edges)));
        layer.setShadowRadius(theme ? theme->substrateShadowRadius : 0);
        layer.setShadowOffset(Size(0, 0));
        layer.setShadowOpacity(static_cast<float>(theme ? theme->substrateShadowOpacity : 0));
        if (theme && theme->substrateShadowColor) layer.setShadowColor(*theme->substrateShadowColor);
        // The clip belongs on the outer view: on the casting layer it would cut off the shadow
        // itself.
        shadowView.setClipsToBounds(true);
        shadowView.setFrame(cellBounds);
        casting.setFrame(Rect(Point(), cellBounds.size));
    }
    if (drops) {
        cachedFrame = card;
    } else {
        caster(shadowView).layer().setShadowPath(std::nullopt);
        cachedFrame = Rect();
    }
}

}  // namespace kelvra::KLVCardShadow
