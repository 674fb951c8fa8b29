/*
 * Hosts the wind table inside a form list cell. reload creates the table view on first use and
 * passes it the parts of the view model, layoutSubviews fits it between two hairlines, and the
 * delegate methods turn its scroll, selection and period-button events into form actions. Setting
 * the view model that is already shown only moves the scroll position, so the table is not
 * refilled.
 */
#include "app/table/view/klv_forecast_table_cell.h"

#include "app/form/klv_form_section_controller_builder.h"
#include "app/table/klv_wind_table_row_drawing.h"

namespace kelvra {

std::shared_ptr<KLVFormActionHandler> KLVForecastTableActions::actionDidSelect(KLVFormActionBlock block) {
    return KLVFormActionHandler::handlerWithBlock(std::move(block));
}

std::shared_ptr<KLVFormActionHandler> KLVForecastTableActions::actionDidDeselect(KLVFormActionBlock block) {
    return KLVFormActionHandler::handlerWithBlock(std::move(block));
}

std::shared_ptr<KLVFormActionHandler> KLVForecastTableActions::actionScroll(KLVFormActionBlock block) {
    return KLVFormActionHandler::handlerWithBlock(std::move(block));
}

KLVForecastTableCell::KLVForecastTableCell(const Rect& frame) : KLVFormCell(frame) {
    const Color line = table_drawing::mainTintColor().withAlpha(0.14);
    bottomLine_ = View::create();
    bottomLine_->setBackgroundColor(line);
    topLine_ = View::create();
    topLine_->setBackgroundColor(line);
    contentView().addSubview(bottomLine_);
    contentView().addSubview(topLine_);
}

void KLVForecastTableCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KLVForecastTableCell, KLVForecastTableViewModel>("KLVForecastTableCell");
}

void KLVForecastTableCell::registerDefaultRow() {
    KLVFormSectionControllerBuilder::addDefaultRegistration(&KLVForecastTableCell::registerRow);
}

void KLVForecastTableCell::setViewModel(const KLVBaseViewModelPtr& viewModel) {
    // Compares the pointers and not the contents, so changes made inside the same object are not
    // picked up here, apart from its selection range. A null view model takes the normal path.
    if (viewModel && viewModel == baseViewModel()) {
        scrollToSelectionRange();
        return;
    }
    KLVFormCell::setViewModel(viewModel);
}

void KLVForecastTableCell::reload() {
    if (!windTableView_ && !isPrototypeCell()) {
        windTableView_ = View::create<KLVWindTableView>(contentView().bounds());
        // The pointer shares the cell's existing reference count but points at its delegate base.
        // sharedFromThis needs a cell already owned by a shared_ptr, which is why this cannot move
        // into the constructor.
        windTableView_->setDelegate(
            std::shared_ptr<KLVWindTableViewDelegate>(sharedFromThis(), static_cast<KLVWindTableViewDelegate*>(this)));
        // Index 0 puts the table beneath the two lines added in the constructor, which would
        // otherwise be covered.
        contentView().insertSubview(windTableView_, 0);
    }
    if (windTableView_) {
        const auto vm = viewModel();
        // Without a view model every part is reset to empty, null, 0 or false, so a reused cell
        // does not keep showing the previous table.
        windTableView_->setDayViews(vm ? vm->dayViews : std::vector<std::shared_ptr<KLVWindTableDayView>>());
        windTableView_->setColumns(vm ? vm->columns : std::vector<std::shared_ptr<KLVWindTableColumn>>(),
                                   vm ? vm->legendViewModel : nullptr);
        windTableView_->setTideView(vm ? vm->tideView : nullptr);
        windTableView_->setPeriod(vm ? vm->period : 0);
        windTableView_->setAvailableChangePeriod(vm && vm->availableChangePeriod);
    }
    scrollToSelectionRange();
    setNeedsLayout();
}

void KLVForecastTableCell::scrollToSelectionRange() {
    const auto vm = viewModel();
    // Does nothing until both the table view and a view model exist, so it can be called at any
    // time.
    if (windTableView_ && vm) windTableView_->scrollToPositionPercent(vm->selectionRange.from);
}

void KLVForecastTableCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const Rect bounds = contentView().bounds();
    if (windTableView_) windTableView_->setFrame(bounds);
    bottomLine_->setFrame(Rect(0, bounds.height() - 1, bounds.width(), 1));
    topLine_->setFrame(Rect(0, 0, bounds.width(), 1));
}

Size KLVForecastTableCell::sizeThatFits(Size size) const {
    const auto vm = viewModel();
    // Works from the view model alone, so a prototype cell, for which reload makes no table view,
    // can be measured too.
    if (!vm || vm->columns.empty()) return Size(size.width, 0);
    return Size(size.width, vm->columns.front()->frame().maxY());
}

void KLVForecastTableCell::windTableViewDidScrollToPosition(KLVWindTableView&, double from, double to) {
    sendAction(KLVForecastTableActions::scrollActionType(), KLVDoubleRangeValue(from, to));
}

void KLVForecastTableCell::windTableViewDidSelectColumnWithIndex(KLVWindTableView&, long index) {
    sendAction(KLVForecastTableActions::didSelectActionType(), index);
}

void KLVForecastTableCell::windTableViewDidDeselectColumnWithIndex(KLVWindTableView&, long) {
    sendAction(KLVForecastTableActions::didDeselectActionType());
}

void KLVForecastTableCell::windTableViewDidPressOnPeriodButton(KLVWindTableView&) {
    sendAction(KLVForecastTableActions::didPressOnPeriodButton());
}

}  // namespace kelvra
