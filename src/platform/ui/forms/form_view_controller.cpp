/*
 * Shows a form as a table and lets the user pick a multiple selector's options on a second screen.
 * Each controller has an Adapter that answers its table from the controller's form or row. A tap
 * on a selector row makes its screen, hands it the row and pushes it. The option list writes a
 * toggle into that shared row, whose form then tells the form screen's adapter. The form table is
 * reloaded when its screen reappears. A titled section takes one extra table row, so table and
 * form positions differ by one there.
 */
#include "platform/ui/forms/form_view_controller.h"

#include <algorithm>
#include <map>

#include "platform/foundation/text.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

namespace {
// A titled section's first row, as a grouped table shows a section's title: upper case, small and
// grey on the table's background, 8 points above the section's first row.
class FormSectionHeaderCell : public TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "FormSectionHeaderCell";
    void setTitle(const std::string& title) {
        textLabel().setText(text::uppercase(title));
        textLabel().setFont(Font::systemFont(13));
        textLabel().setTextColor(Color::fromHex(0x6D6D72));
        setBackgroundColor(Color::clearColor());
        contentView().setBackgroundColor(Color::clearColor());
        setSelectionStyle(TableViewCellSelectionStyle::None);
    }
    void layoutSubviews() override {
        TableViewCell::layoutSubviews();
        const Size size = contentView().bounds().size;
        // The label is 18 high and ends 8 above the bottom: in a cell 40 high it spans 14 to 32.
        // The width is held at zero when the cell is narrower than both margins.
        textLabel().setFrame(Rect(16, size.height - 26, std::max(0.0, size.width - 32), 18));
    }
    std::string debugName() const override { return "FormSectionHeaderCell"; }
};
}  // namespace

// ---- form screen

class FormViewController::Adapter : public TableViewDataSource, public TableViewDelegate, public FormDescriptorDelegate {
public:
    explicit Adapter(FormViewController* owner) : owner_(owner) {}

    long numberOfSections(TableView&) override {
        return owner_->form_ ? static_cast<long>(owner_->form_->formSections().size()) : 0;
    }
    long numberOfRowsInSection(TableView&, long section) override {
        if (!owner_->form_ || section < 0 || section >= numberOfSectionsNow()) return 0;
        return headerRows(section) +
               static_cast<long>(owner_->form_->formSections()[static_cast<std::size_t>(section)]->formRows().size());
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) override {
        auto row = formRowAt(indexPath);
        if (!row) {
            auto header = std::make_shared<FormSectionHeaderCell>();
            header->setTitle(sectionTitle(indexPath.section));
            return header;
        }
        auto cell = FormCellRegistry::makeCell(*row);
        cell->setRowDescriptor(row);
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
        auto row = formRowAt(indexPath);
        if (!row) return FormViewController::kSectionHeaderHeight;
        auto& cell = sizingCell(*row);
        // The row is set before measuring, because the sizing cell may still hold another row of
        // the same class.
        cell->setRowDescriptor(row);
        return cell->formDescriptorCellHeight(tableView.bounds().size.width);
    }
    std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) override {
        if (!formRowAt(indexPath)) return std::nullopt;
        return indexPath;
    }
    void willDisplayCell(TableView&, TableViewCell& cell, const IndexPath&) override {
        if (dynamic_cast<FormSectionHeaderCell*>(&cell)) cell.setShowsSeparator(false);
    }
    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
        tableView.deselectRowAtIndexPath(indexPath, true);
        if (auto row = formRowAt(indexPath)) owner_->didSelectFormRow(row);
    }
    void formRowDescriptorValueHasChanged(const std::shared_ptr<FormRowDescriptor>& row, const FormValue& oldValue,
                                          const FormValue& newValue) override {
        owner_->formRowDescriptorValueHasChanged(row, oldValue, newValue);
    }

    // A titled section shows its title in a first row of its own.
    long headerRows(long section) const { return sectionTitle(section).empty() ? 0 : 1; }

private:
    long numberOfSectionsNow() const { return static_cast<long>(owner_->form_->formSections().size()); }
    const std::string& sectionTitle(long section) const {
        // The function returns a reference, so an out-of-range section needs an empty string that
        // outlives the call.
        static const std::string none;
        if (!owner_->form_ || section < 0 || section >= numberOfSectionsNow()) return none;
        return owner_->form_->formSections()[static_cast<std::size_t>(section)]->title();
    }
    // The form row shown at the path; none for a section's title row.
    std::shared_ptr<FormRowDescriptor> formRowAt(const IndexPath& indexPath) const {
        if (!owner_->form_) return nullptr;
        // In a titled section item 0 gives -1 and so no form row, and item 1 gives form row 0; in
        // an untitled one item 0 is already form row 0.
        const long item = indexPath.item - headerRows(indexPath.section);
        if (item < 0) return nullptr;
        return owner_->form_->formRowAt(indexPath.section, item);
    }
    std::shared_ptr<FormBaseCell>& sizingCell(const FormRowDescriptor& row) {
        // Uses the resolved class name as the key, so rows that name a class and rows that get it
        // by default share one sizing cell.
        std::string name = row.cellClass().empty() ? FormCellRegistry::defaultCellClassForRowType(row.rowType())
                                                   : row.cellClass();
        auto& cell = sizingCells_[name];
        if (!cell) cell = FormCellRegistry::makeCell(row);
        return cell;
    }

    FormViewController* owner_;
    std::map<std::string, std::shared_ptr<FormBaseCell>> sizingCells_;
};

// Made here and not in loadView, because setForm may need the adapter as the form's delegate
// before the view exists.
FormViewController::FormViewController() : adapter_(std::make_shared<Adapter>(this)) {}
FormViewController::~FormViewController() = default;

void FormViewController::loadView() {
    auto root = std::make_shared<View>();
    tableView_ = std::make_shared<TableView>();
    tableView_->setDataSource(adapter_);
    tableView_->setDelegate(adapter_);
    tableView_->setBackgroundColor(Color::fromHex(0xEFEFF4));
    root->addSubview(tableView_);
    setView(root);
}

void FormViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    // The table starts below the bars over the screen's top.
    const Rect bounds = view()->bounds();
    // Limits the inset to the view's height, so the table's height can't go negative: 600 high
    // with an inset of 88 gives a table at 88, 512 high.
    const double top = std::min(bounds.size.height, view()->safeAreaInsets().top);
    tableView_->setFrame(Rect(0, top, bounds.size.width, bounds.size.height - top));
}

void FormViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // A row screen may have changed a value while it covered this one.
    if (tableView_) tableView_->reloadData();
}

void FormViewController::setForm(std::shared_ptr<FormDescriptor> form) {
    form_ = std::move(form);
    // A form has room for one delegate and holds it weakly, so its changes now go to this screen's
    // adapter and no longer to a former delegate.
    if (form_) form_->setDelegate(adapter_);
    if (tableView_) tableView_->reloadData();
}

std::vector<FormValidationStatus> FormViewController::formValidationErrors() const {
    return form_ ? form_->formValidationErrors() : std::vector<FormValidationStatus>{};
}

void FormViewController::reloadFormRow(const std::shared_ptr<FormRowDescriptor>& row) {
    if (!tableView_ || !form_ || !row) return;
    const auto& sections = form_->formSections();
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const auto& rows = sections[s]->formRows();
        auto it = std::find(rows.begin(), rows.end(), row);
        if (it == rows.end()) continue;
        const long section = static_cast<long>(s);
        // Reverses the shift of the adapter's formRowAt: form row 0 of a titled section is table
        // item 1.
        IndexPath indexPath{section, adapter_->headerRows(section) + static_cast<long>(it - rows.begin())};
        // Updates only a cell the table hands back; without one nothing is done here, and the
        // row's data is read when its cell is next made.
        if (auto cell = std::dynamic_pointer_cast<FormBaseCell>(tableView_->cellForRowAtIndexPath(indexPath))) {
            cell->setRowDescriptor(row);
        }
        return;
    }
}

std::shared_ptr<ViewController> FormViewController::screenForRow(const std::shared_ptr<FormRowDescriptor>& row) {
    std::shared_ptr<ViewController> screen;
    if (row->screenFactory()) {
        screen = row->screenFactory()();
    } else if (row->rowType() == FormRowType::MultipleSelector) {
        screen = std::make_shared<FormOptionsViewController>();
    }
    if (!screen) return nullptr;
    // The row is handed over before the screen is pushed. A screen without this interface is still
    // returned, but gets no row.
    if (auto* rowScreen = dynamic_cast<FormRowDescriptorViewController*>(screen.get())) rowScreen->setRowDescriptor(row);
    if (row->rowType() == FormRowType::MultipleSelector) {
        // Set last, so it replaces a title the factory gave; with no selector title the row's own
        // is used.
        screen->setTitle(row->selectorTitle().empty() ? row->title() : row->selectorTitle());
    }
    return screen;
}

void FormViewController::didSelectFormRow(const std::shared_ptr<FormRowDescriptor>& row) {
    if (row->rowType() != FormRowType::SelectorPush && row->rowType() != FormRowType::MultipleSelector) return;
    auto screen = screenForRow(row);
    // Without a navigation controller, or for a selector with no screen, the tap opens nothing.
    if (auto* navigation = navigationController(); navigation && screen) navigation->pushViewController(screen, true);
}

// Does nothing by itself: the row already holds the new value when this is called.
void FormViewController::formRowDescriptorValueHasChanged(const std::shared_ptr<FormRowDescriptor>&, const FormValue&,
                                                          const FormValue&) {}

// ---- option list

class FormOptionsViewController::Adapter : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Adapter(FormOptionsViewController* owner) : owner_(owner) {}

    long numberOfRowsInSection(TableView&, long) override {
        return owner_->row_ ? static_cast<long>(owner_->row_->selectorOptions().size()) : 0;
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) override {
        // Needs a row and a valid index; numberOfRowsInSection gives 0 while there is no row, so
        // the table has no cell to ask for.
        const auto& option = owner_->row_->selectorOptions()[static_cast<std::size_t>(indexPath.item)];
        auto cell = std::make_shared<TableViewCell>();
        cell->textLabel().setText((owner_->isOptionSelected(option) ? "\u2713  " : "     ") + formEntryDisplayText(option));
        return cell;
    }
    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
        tableView.deselectRowAtIndexPath(indexPath, false);
        owner_->toggleOptionAtIndex(static_cast<std::size_t>(indexPath.item));
    }

private:
    FormOptionsViewController* owner_;
};

FormOptionsViewController::FormOptionsViewController() : adapter_(std::make_shared<Adapter>(this)) {}
FormOptionsViewController::~FormOptionsViewController() = default;

void FormOptionsViewController::loadView() {
    tableView_ = std::make_shared<TableView>();
    tableView_->setDataSource(adapter_);
    tableView_->setDelegate(adapter_);
    setView(tableView_);
}

void FormOptionsViewController::setRowDescriptor(std::shared_ptr<FormRowDescriptor> row) {
    row_ = std::move(row);
    // The row can arrive before the view is loaded, as it does from screenForRow; the table then
    // reads it when it is first filled.
    if (tableView_) tableView_->reloadData();
}

bool FormOptionsViewController::isOptionSelected(const FormListEntry& option) const {
    if (!row_) return false;
    const auto* list = std::get_if<FormList>(&row_->value());
    if (!list) return false;
    const std::string code = formEntryValue(option);
    return std::any_of(list->begin(), list->end(), [&](const FormListEntry& e) { return formEntryValue(e) == code; });
}

void FormOptionsViewController::toggleOptionAtIndex(std::size_t index) {
    if (!row_ || index >= row_->selectorOptions().size()) return;
    const FormListEntry option = row_->selectorOptions()[index];
    const std::string code = formEntryValue(option);
    FormList list;
    // Starts from a copy, so the row keeps its old value until setValue. A value that isn't a list
    // counts as empty and is replaced.
    if (const auto* current = std::get_if<FormList>(&row_->value())) list = *current;
    auto it = std::find_if(list.begin(), list.end(), [&](const FormListEntry& e) { return formEntryValue(e) == code; });
    // With a and b chosen, toggling a leaves b, and toggling it again gives b, a: new picks go
    // last. Taking out the last one leaves an empty list, which still counts as a value.
    if (it != list.end()) {
        list.erase(it);
    } else {
        list.push_back(option);
    }
    // The value is stored first, since the reload reads the marks from the row and didToggleOption
    // should find it up to date.
    row_->setValue(std::move(list));
    if (tableView_) tableView_->reloadData();
    didToggleOption();
}

}  // namespace kelvra
