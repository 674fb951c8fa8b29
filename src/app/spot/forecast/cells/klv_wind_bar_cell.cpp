/*
 * Hosts the wind summary strip in a form row. Data goes down in reload, which hands the strip its
 * style, colours, pages and marked range. Touches come back through the strip's delegate calls and
 * leave as form actions, with a new range worked out for a scroll. The strip is made at the first
 * reload, so code that uses it checks for null first.
 */
#include "app/spot/forecast/cells/klv_wind_bar_cell.h"

#include <algorithm>

#include "app/form/klv_form_section_controller_builder.h"

namespace kelvra {

CellClass KLVWindBarViewModel::defaultCellClass() const { return CellClass::of<KLVWindBarCell>("KLVWindBarCell"); }

KLVWindBarCell::KLVWindBarCell() = default;

KLVWindBarCell::~KLVWindBarCell() {
    // The strip is shared and can outlive the cell, so its pointer back to the cell is cleared
    // here.
    if (windSummaryView_) windSummaryView_->setDelegate(nullptr);
}

void KLVWindBarCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KLVWindBarCell, KLVWindBarViewModel>("KLVWindBarCell");
}

void KLVWindBarCell::setViewModel(const KLVBaseViewModelPtr& viewModel) { KLVFormCell::reloadWithViewModel(viewModel); }

void KLVWindBarCell::reload() {
    const auto s = style();
    contentView().setBackgroundColor(s && s->backgroundColor ? std::optional<Color>(*s->backgroundColor) : std::nullopt);
    // A prototype cell gets no strip; for the others, one strip serves all later reloads.
    if (!isPrototypeCell() && !windSummaryView_) {
        windSummaryView_ = View::create<KLVWindSummaryView>(contentView().bounds());
        windSummaryView_->setDelegate(this);
        contentView().addSubview(windSummaryView_);
    }
    const auto vm = viewModel();
    if (windSummaryView_) {
        windSummaryView_->setStyle(s);
        // A colour scale cannot be compared: the strip takes it once per view model. The screen
        // hands the same view model again on every move of the marker, with only the range moved.
        if (!vm || colorSourceFrom_.lock() != vm) {
            windSummaryView_->setColorSource(vm ? vm->colorSource : nullptr);
            // Held weakly: once the old view model is gone the lock gives null, so a new one at
            // the same address still counts as different.
            colorSourceFrom_ = vm;
        }
        if (!isPrototypeCell()) {
            static const std::vector<KLVWindSummaryPage> kNoPages;
            windSummaryView_->setPages(vm ? vm->pages : kNoPages,
                                       vm ? static_cast<std::int64_t>(vm->selectedPageIndex) : 0,
                                       vm ? vm->animationType : 0);
        }
        // One end above 0 is enough, so a marker at the left edge, 0 to 0.3, is still applied.
        if (vm && (vm->selectionRange.from > 0 || vm->selectionRange.to > 0)) {
            windSummaryView_->setVisibleFrom(vm->selectionRange.from, vm->selectionRange.to);
        }
    }
    setNeedsLayout();
}

void KLVWindBarCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    if (windSummaryView_) windSummaryView_->setFrame(contentView().bounds());
}

// Keeps the width and shifts the range at the edges. For a width of 0.2, position 0.05 gives 0 to
// 0.2 and position 0.95 gives 0.8 to 1.
KLVDoubleRange KLVWindBarCell::rangeForTouchAtPosition(double position, double width) {
    const double from = std::max(position - width / 2, 0.0);
    const double end = std::min(position + width / 2, 1.0);
    // The exact comparison works because std::min returns the 1.0 itself when the right end is cut
    // off.
    if (end == 1) return {1 - width, 1};
    return {from, from + width};
}

void KLVWindBarCell::summaryViewDidPressOnPrevButton(KLVWindSummaryView&) {
    sendAction(KLVWindBarActions::pressOnPrevButtonActionType());
}

void KLVWindBarCell::summaryViewDidPressOnNextButton(KLVWindSummaryView&) {
    sendAction(KLVWindBarActions::pressOnNextButtonActionType());
}

void KLVWindBarCell::didScrollToPosition(double position) {
    if (!windSummaryView_) return;
    // The width comes from the marker the strip shows now, so a drag moves it without resizing it.
    const double width = windSummaryView_->selectionTo() - windSummaryView_->selectionFrom();
    sendAction(KLVWindBarActions::scrollActionType(), KLVDoubleRangeValue(rangeForTouchAtPosition(position, width)));
}

}  // namespace kelvra
