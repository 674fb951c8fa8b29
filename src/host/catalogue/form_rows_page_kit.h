#pragma once
// Shared pieces of the catalogue pages that lay list-kit rows out by hand on a scrolling page.

#include <memory>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_action.h"
#include "app/form/klv_form_cell.h"
#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace kelvra::catalogue {

// The page's root: keeps the action bus that the rows send to, and lays captions and rows out one
// under another, across its whole width, from `y` down.
class FormRowsPageView : public ScrollView {
public:
    explicit FormRowsPageView(const Rect& frame) : ScrollView(frame) {}
    std::shared_ptr<KLVFormActionBus> bus = std::make_shared<KLVFormActionBus>();
    std::string debugName() const override { return "FormRowsPageView"; }

    double y = 44;                       // where the next caption or row goes
    Color ink = Color::whiteColor();     // the captions' colour (drawn at 60 %)

    void caption(const std::string& text) {
        auto label = View::create<Label>();
        label->setFont(ztmMediumFontOfSize(12).value_or(Font::systemFont(12)));
        label->setTextColor(ink.withAlpha(0.6));
        label->setText(text);
        label->setFrame(Rect(16, y + 8, bounds().size.width - 32, 16));
        addSubview(label);
        y += 26;
    }

    // The row gets its model and the bus (which takes the model's actions); it is as high as it
    // fits, or `height` when given.
    void place(const std::shared_ptr<KLVFormBaseCell>& cell, const KLVBaseViewModelPtr& vm, double height = 0) {
        const double width = bounds().size.width;
        if (vm && vm->actions()) {
            for (const auto& action : *vm->actions()) bus->addAction(action);
        }
        cell->setActionsDelegate(bus);
        cell->setViewModel(vm);
        const double h = height > 0 ? height : cell->sizeThatFits(Size(width, 1e300)).height;
        cell->setFrame(Rect(0, y, width, h));
        addSubview(cell);
        cell->layoutIfNeeded();
        y += h;
    }
};

// A colour of the current colour theme, or `fallback` where the theme leaves it unset.
inline Color themeColor(ColorRef KLVColorTheme::*field, Color fallback) {
    auto theme = KLVAppTheme::colorTheme();
    return theme && (*theme).*field ? *((*theme).*field) : fallback;
}

}  // namespace kelvra::catalogue
