#pragma once
// The look of the feedback button row (a 50-point button on the theme's substrate colour with
// rounded corners, centred), as the spot information screen's no-information page shows it. A new
// record on every call.

#include "app/styles/button_style.h"

namespace kelvra {

class KLVFeedbackButtonCellStyle {
public:
    KLVFeedbackButtonCellStyle() = delete;
    static KLVButtonCellStyle::Ref feedbackStyle();
};

}  // namespace kelvra
