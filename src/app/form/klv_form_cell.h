#pragma once
// What a list cell answers, and a base that answers it.
//
// The small interfaces (any cell may adopt them directly):
// - KLVViewModelConfigurableCell: `setViewModel` gives the cell its row. Section controllers call
//   it on every cell they configure, sizing prototypes included.
// - KLVPrototypingCellInterface: `isPrototypeCell` is true while the cell is used only for
//   measuring; it may then skip on-screen-only work (decorations, image loading, shadows).
// - KLVFormConfigurableActionsFeature (klv_form_action.h): the weak actions delegate.
//
// KLVFormCell<ViewModel, Style> adopts all three on a collection-view cell:
// - `viewModel()` is the typed row (null when none or of another class); `setViewModel` reloads
//   only when given a different object (identity): `reload()` then runs.
// - With a Style, `style()` is the view model's `style` field when it holds one, else the record
//   set on the cell with `setStyle` (a section controller may set a default preset there).
//   `setStyle` reloads only for a different object too. The view model class must then have a
//   member `std::shared_ptr<Style> style`.
// - `sendAction(name, userData)` sends through the actions delegate with this cell and its view
//   model; nothing happens without a delegate or a view model.
// - Measuring: override `sizeThatFits` (width given, unbounded height; answer that width and
//   the height) and lay out from the same arithmetic in `layoutSubviews`.
//
// Writing a row kind: a view model class deriving from KLVBaseViewModel, a cell deriving from
// KLVFormCell<ThatViewModel, ItsStyle> overriding reload / sizeThatFits / layoutSubviews, and a
// registry row (klv_form_section_controller_builder.h: `registerCellClass<Cell, ViewModel>()`).
// Main thread only.

#include <any>
#include <memory>
#include <string>
#include <type_traits>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_action.h"
#include "platform/ui/collection_view.h"

namespace kelvra {

class KLVViewModelConfigurableCell {
public:
    virtual ~KLVViewModelConfigurableCell() = default;
    virtual void setViewModel(const KLVBaseViewModelPtr& viewModel) = 0;
    // The display manager's forced reload: the content of the view model changed in place, so the
    // cell must redraw even when it is the object it already holds. By default `setViewModel`.
    virtual void reloadWithViewModel(const KLVBaseViewModelPtr& viewModel) { setViewModel(viewModel); }
};

class KLVPrototypingCellInterface {
public:
    virtual ~KLVPrototypingCellInterface() = default;
    bool isPrototypeCell() const { return isPrototypeCell_; }
    virtual void setIsPrototypeCell(bool isPrototype) { isPrototypeCell_ = isPrototype; }

private:
    bool isPrototypeCell_ = false;
};

// The common base of the kit's cells (untyped part).
class KLVFormBaseCell : public CollectionViewCell,
                        public KLVViewModelConfigurableCell,
                        public KLVFormConfigurableActionsFeature,
                        public KLVPrototypingCellInterface {
public:
    using CollectionViewCell::CollectionViewCell;

    // The row as given (any class).
    const KLVBaseViewModelPtr& baseViewModel() const { return baseViewModel_; }
    // Stores the object and reloads, unless it is the very object already held.
    void setViewModel(const KLVBaseViewModelPtr& viewModel) override;
    // Stores the object and reloads, also when it is the one already held.
    void reloadWithViewModel(const KLVBaseViewModelPtr& viewModel) override;

    // Sends `action` with this cell and its view model through the actions delegate.
    void sendAction(const std::string& action, std::any userData = {});

    std::string debugName() const override { return "KLVFormBaseCell"; }

protected:
    // Brings the cell's content up to date with its view model (and style). Called after every
    // change of either.
    virtual void reload() {}
    // Called from setViewModel before reload, for the typed base.
    virtual void viewModelDidChange() {}

private:
    KLVBaseViewModelPtr baseViewModel_;
};

namespace detail {
template <class VM, class Style, class = void>
struct HasStyleMember : std::false_type {};
template <class VM, class Style>
struct HasStyleMember<VM, Style, std::void_t<decltype(std::declval<VM&>().style)>>
    : std::is_convertible<decltype(std::declval<VM&>().style), std::shared_ptr<Style>> {};
}  // namespace detail

template <class ViewModel, class Style = void>
class KLVFormCell : public KLVFormBaseCell {
public:
    using KLVFormBaseCell::KLVFormBaseCell;
    using ViewModelType = ViewModel;
    using StyleType = Style;

    // The row when it is a ViewModel; null otherwise.
    const std::shared_ptr<ViewModel>& viewModel() const { return viewModel_; }

    // The view model's own style when it has one, else the one set on the cell.
    template <class S = Style, std::enable_if_t<!std::is_void_v<S>, int> = 0>
    std::shared_ptr<S> style() const {
        if constexpr (detail::HasStyleMember<ViewModel, S>::value) {
            if (viewModel_ && viewModel_->style) return viewModel_->style;
        }
        return ownStyle_;
    }
    template <class S = Style, std::enable_if_t<!std::is_void_v<S>, int> = 0>
    void setStyle(const std::shared_ptr<S>& style) {
        if (style == ownStyle_) return;
        ownStyle_ = style;
        reload();
    }

protected:
    void viewModelDidChange() override { viewModel_ = std::dynamic_pointer_cast<ViewModel>(baseViewModel()); }

private:
    std::shared_ptr<ViewModel> viewModel_;
    using StoredStyle = std::conditional_t<std::is_void_v<Style>, std::shared_ptr<void>, std::shared_ptr<Style>>;
    StoredStyle ownStyle_;
};

}  // namespace kelvra
