#pragma once
// A phone-sized window on a virtual clock, a text row kind (view model + cell measured from its
// label) and helpers to step frames and tap, for the form kit's tests.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_ddm.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/font.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

namespace kelvra::formtest {

struct TextRowStyle {
    double padding = 12;
};

struct TextRowViewModel : KLVBaseViewModel {
    explicit TextRowViewModel(std::string text_ = "row") : text(std::move(text_)) {}
    std::string text;
    std::shared_ptr<TextRowStyle> style;
};

struct SelectableRowViewModel : TextRowViewModel, KLVSelectableViewModelInterface {
    using TextRowViewModel::TextRowViewModel;
};

// A subclass that nobody registers: the registry must not walk up to TextRowViewModel.
struct TextRowSubclassViewModel : TextRowViewModel {
    using TextRowViewModel::TextRowViewModel;
};

struct TextRowCell : KLVFormCell<TextRowViewModel, TextRowStyle> {
    TextRowCell() {
        label = View::create<Label>();
        label->setNumberOfLines(0);
        label->setFont(Font::systemFont(15));
        contentView().addSubview(label);
        ++made;
    }
    double padding() const {
        auto s = style();
        return s ? s->padding : 12;
    }
    void reload() override {
        ++reloads;
        label->setText(viewModel() ? viewModel()->text : "");
        prototypeAtLastReload = isPrototypeCell();
    }
    Size sizeThatFits(Size size) const override {
        const double p = padding();
        const Size text = label->sizeThatFits(Size(size.width - 2 * p, size.height));
        return {size.width - 7, std::ceil(text.height) + 2 * p};  // the width is not used by the list
    }
    void layoutSubviews() override {
        KLVFormCell::layoutSubviews();
        const double p = padding();
        label->setFrame(Rect(p, p, bounds().size.width - 2 * p, bounds().size.height - 2 * p));
    }
    std::shared_ptr<Label> label;
    int reloads = 0;
    bool prototypeAtLastReload = false;
    static inline int made = 0;
};

inline std::shared_ptr<TextRowViewModel> textRow(const std::string& text = "row") {
    return std::make_shared<TextRowViewModel>(text);
}

// A copy of `vm` as a new instance carrying the very same identifier object.
inline std::shared_ptr<TextRowViewModel> sameRow(const std::shared_ptr<TextRowViewModel>& vm, const std::string& text) {
    auto copy = std::make_shared<TextRowViewModel>(text);
    copy->setIdentifier(vm->identifierObject());
    return copy;
}

class FormFixture : public ::testing::Test {
protected:
    static void pump() {
        while (RunLoop::runPending() > 0) {
        }
    }
    void step(double seconds) {
        const int frames = static_cast<int>(std::ceil(seconds * 60 - 1e-9));
        for (int i = 0; i < frames; ++i) {
            clock.advance(1.0 / 60);
            pump();
        }
    }
    void tap(Point at) {
        window->handlePointer(PointerPhase::Down, at);
        clock.advance(0.05);
        window->handlePointer(PointerPhase::Up, at);
        pump();
    }
    // Lets pending list updates and their animations run to the end.
    void settle() {
        pump();
        step(0.5);
        window->layoutIfNeeded();
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
};

// A display manager on a collection view in the window, with the text row registered.
class DDMFixture : public FormFixture {
protected:
    void SetUp() override {
        collectionView = View::create<CollectionView>(Rect(0, 0, 375, 600), std::make_shared<CollectionViewFlowLayout>());
        window->addSubview(collectionView);
        ddm = KLVFormDDM::defaultDDMWithCollectionView(collectionView);
        builder = std::make_shared<KLVFormSectionControllerBuilder>();
        builder->registerCellClass<TextRowCell, TextRowViewModel>("TextRowCell");
        builder->registerCellClass<TextRowCell, SelectableRowViewModel>("TextRowCell");
        ddm->setSectionControllerBuilder(builder);
        settle();
    }
    std::shared_ptr<TextRowCell> cellAt(long section) {
        return std::dynamic_pointer_cast<TextRowCell>(collectionView->cellForItemAtIndexPath({section, 0}));
    }
    Rect frameAt(long section) {
        auto attributes = collectionView->layoutAttributesForItemAtIndexPath({section, 0});
        return attributes ? attributes->frame : Rect();
    }
    std::vector<std::string> shownIds() {
        std::vector<std::string> ids;
        for (const auto& o : ddm->listAdapter()->objects()) ids.push_back(o->diffIdentifier());
        return ids;
    }

    std::shared_ptr<CollectionView> collectionView;
    std::shared_ptr<KLVFormDDM> ddm;
    std::shared_ptr<KLVFormSectionControllerBuilder> builder;
};

// The direct subviews of `root` that are rows of type T, top to bottom as added.
template <class T>
std::vector<std::shared_ptr<T>> rowsOf(const View& root) {
    std::vector<std::shared_ptr<T>> rows;
    for (const auto& view : root.subviews()) {
        if (auto row = std::dynamic_pointer_cast<T>(view)) rows.push_back(row);
    }
    return rows;
}

}  // namespace kelvra::formtest
