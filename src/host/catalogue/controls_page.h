#pragma once
// The catalogue page of controls: every control of the platform in its states, a text view with a
// placeholder and a text field that takes the keys when the page is shown.

#include <memory>

#include "platform/geometry/geometry.h"

namespace kelvra {

class View;
class TextField;

struct ControlsPage {
    std::shared_ptr<View> root;
    // The field to focus (becomeFirstResponder) once the page is in a window.
    std::shared_ptr<TextField> focusField;
};

// The page laid out for a screen of `size` points (a phone: 375 x 812).
ControlsPage makeControlsPage(Size size = Size(375, 812));

}  // namespace kelvra
