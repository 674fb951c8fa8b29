#pragma once
// The look of the feedback button row (a capsule outlined in the theme's tint, centred), as the
// spot information screen's no-information page shows it. A new record on every call.

#include "app/styles/button_style.h"

namespace kelvra {

class KLVFeedbackButtonCellStyle {
public:
    KLVFeedbackButtonCellStyle() = delete;
    static KLVButtonCellStyle::Ref feedbackStyle();
};

}  // namespace kelvra
