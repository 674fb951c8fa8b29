#pragma once
// Shared pieces of the catalogue pages that lay list-kit rows out by hand on a scrolling page.

#include <memory>
#include <string>

#include "app/form/klv_form_action.h"
#include "app/styles/app_theme.h"
#include "platform/ui/scroll_view.h"

namespace kelvra::catalogue {

// The page's root: keeps the action bus that the rows send to.
class FormRowsPageView : public ScrollView {
public:
    explicit FormRowsPageView(const Rect& frame) : ScrollView(frame) {}
    std::shared_ptr<KLVFormActionBus> bus = std::make_shared<KLVFormActionBus>();
    std::string debugName() const override { return "FormRowsPageView"; }
};

// A colour of the current colour theme, or `fallback` where the theme leaves it unset.
inline Color themeColor(ColorRef KLVColorTheme::*field, Color fallback) {
    auto theme = KLVAppTheme::colorTheme();
    return theme && (*theme).*field ? *((*theme).*field) : fallback;
}

}  // namespace kelvra::catalogue
