#pragma once
// The developer catalogue's page of the form kit's text rows: text input rows, text view rows with
// their placeholders and limits, and formatted label rows (report texts and badges, markdown
// notes, a right-hand icon on a card), stacked on the theme's background. The input rows take
// keyboard input; their actions go through one action bus kept by the page.

#include <memory>

#include "platform/geometry/geometry.h"

namespace kelvra {

class View;

// The page at the given size, laid out and ready to draw.
std::shared_ptr<View> textRowsCataloguePage(Size size = Size(375, 812));

}  // namespace kelvra
