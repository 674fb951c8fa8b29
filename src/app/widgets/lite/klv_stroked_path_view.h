#pragma once
// A view that strokes one path over its bounds and fills nothing: the stand-in of a shape layer
// for the head widgets' arc and dashed separators. It takes no touches, so it may lie over
// buttons. Another shape may be nested in it as a subview (drawn above it).

#include <string>
#include <vector>

#include "platform/graphics/path.h"
#include "platform/ui/view.h"

namespace kelvra {

class KlvStrokedPathView : public View {
public:
    // `path` in the view's own coordinates; `dashPattern` on/off lengths, empty for a solid line.
    KlvStrokedPathView(Path path, Color strokeColor, double lineWidth, std::vector<double> dashPattern = {});

    const Path& path() const { return path_; }
    Color strokeColor() const { return strokeColor_; }
    double lineWidth() const { return lineWidth_; }
    const std::vector<double>& dashPattern() const { return dashPattern_; }

    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "KlvStrokedPathView"; }

private:
    Path path_;
    Color strokeColor_;
    double lineWidth_;
    std::vector<double> dashPattern_;
};

}  // namespace kelvra
