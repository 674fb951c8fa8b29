/*
 * Strokes the stored path each time the view is drawn, saving and restoring the context so that
 * its colour, width and dashes do not leak into later drawing.
 */
#include "app/widgets/lite/klv_stroked_path_view.h"

#include "platform/graphics/graphics_context.h"

namespace kelvra {

KlvStrokedPathView::KlvStrokedPathView(Path path, Color strokeColor, double lineWidth, std::vector<double> dashPattern)
    : path_(std::move(path)), strokeColor_(strokeColor), lineWidth_(lineWidth), dashPattern_(std::move(dashPattern)) {
    setUserInteractionEnabled(false);
    // With no background, whatever lies beneath shows around the stroke.
    setBackgroundColor(std::nullopt);
}

void KlvStrokedPathView::drawRect(const Rect&) {
    GraphicsContext* context = currentGraphicsContext();
    if (!context) return;
    context->save();
    context->setStrokeColor(strokeColor_);
    context->setLineWidth(lineWidth_);
    context->setLineDash(0, dashPattern_);
    context->strokePath(path_);
    context->restore();
}

}  // namespace kelvra
