#pragma once
// The developer catalogue's pages of prompts, hints and the small views: the modal prompt for
// naming a new spot over a map-like screen; the popup panel over a screen; and one page with the
// segment selector, round progress views, container buttons, the drop-down menu and a hint bubble.
// Each block is also made on its own (for pictures of one view).

#include <memory>

#include "platform/geometry/geometry.h"

namespace kelvra {

class View;
class YQModalPromptView;
class YQPopupView;

std::shared_ptr<View> segmentSelectorDemo(double width);
std::shared_ptr<View> roundProgressDemo(double width);
std::shared_ptr<View> containerButtonsDemo(double width);
std::shared_ptr<View> dropdownMenuDemo(double width);
std::shared_ptr<View> hintDemo(double width);
// Every block above under a heading of its own.
std::shared_ptr<View> smallViewsCataloguePage(Size size = Size(375, 812));

struct PromptCataloguePage {
    std::shared_ptr<View> root;
    // Not shown yet: set its window, then show it.
    std::shared_ptr<YQModalPromptView> prompt;
};
PromptCataloguePage makePromptCataloguePage(Size size = Size(375, 812));

// The panel shown (without animation) over a screen.
std::shared_ptr<View> popupPanelCataloguePage(Size size = Size(375, 812));

}  // namespace kelvra
