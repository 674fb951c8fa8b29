#pragma once
// A view drawn for a file: what the headless renderer writes, for callers that encode it themselves.

#include <optional>

#include "platform/foundation/error.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/image.h"

namespace kelvra {

class View;

// Lays out `view` (a window or any view; a view without a superview is first given `size` when one
// is given) and draws it at `scale` (0: the screen's). Fails with a described error for a size out
// of range or a view with no size.
Result<Image> renderViewForFile(View& view, std::optional<Size> size = std::nullopt, double scale = 0);

}  // namespace kelvra
