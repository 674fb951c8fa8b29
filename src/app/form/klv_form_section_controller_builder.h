#pragma once
// The cell registry and the section controllers of list screens.
//
// A list shows one section per view model with exactly one cell. The registry maps the exact class
// of a view model (no walk up the class tree) to a cell class, and optionally to a section
// controller class; a view model without a row gets its `defaultCellClass`. Each section controller
// sizes its row on a sizing prototype of its cell class (one per class and registry, kept in a
// purgeable cache), configured exactly like a real cell, at the list's container width; nothing is
// cached between size requests, so changed content measures anew on the next layout pass.
//
// Registering a row kind:
//     builder->registerCellClass<KLVMyCell, KLVMyViewModel>();
//     builder->registerSectionControlerClass<KLVMySectionController, KLVMyViewModel>();   // rare
// The kit's own rows are listed in klv_form_default_rows.cpp (one line per cell kind); features
// outside the kit add theirs at start-up with `addDefaultRegistration`.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "app/form/klv_base_view_model.h"
#include "platform/store/memory_cache.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/section_controller.h"

namespace kelvra {

class KLVBaseSectionController;

// One sizing prototype per cell class name; may be emptied at any time (memory pressure).
using KLVPrototypeCache = store::MemoryCache<std::shared_ptr<CollectionViewCell>>;
using KLVPrototypeCachePtr = std::shared_ptr<KLVPrototypeCache>;

// A view-model class key: the exact dynamic class.
using KLVViewModelClass = std::type_index;
template <class VM>
KLVViewModelClass klvViewModelClass() {
    return std::type_index(typeid(VM));
}
inline KLVViewModelClass klvViewModelClassOf(const KLVBaseViewModel& viewModel) {
    return std::type_index(typeid(viewModel));
}

// A section controller class: a name and a factory (prototype cache, cell class, which may be
// empty).
struct KLVSectionControllerClass {
    std::string name;
    std::function<std::shared_ptr<KLVBaseSectionController>(KLVPrototypeCachePtr, CellClass)> make;

    template <class T>
    static KLVSectionControllerClass of(std::string name = typeid(T).name()) {
        return {std::move(name), [](KLVPrototypeCachePtr cache, CellClass cellClass) -> std::shared_ptr<KLVBaseSectionController> {
                    return std::make_shared<T>(std::move(cache), std::move(cellClass));
                }};
    }
    explicit operator bool() const { return static_cast<bool>(make); }
};

class KLVFormSectionControllerBuilderInterface {
public:
    virtual ~KLVFormSectionControllerBuilderInterface() = default;
    // A new section controller for the view model on every call.
    virtual std::shared_ptr<ListSectionController> sectionControllerForViewModel(const KLVBaseViewModelPtr& viewModel) = 0;
};

class KLVFormSectionControllerConfigurable {
public:
    using ConfigureCell = std::function<void(const std::shared_ptr<CollectionViewCell>& cell)>;
    virtual ~KLVFormSectionControllerConfigurable() = default;
    const ConfigureCell& configureCell() const { return configureCell_; }
    void setConfigureCell(ConfigureCell configureCell) { configureCell_ = std::move(configureCell); }

private:
    ConfigureCell configureCell_;
};

// The default section controller: one item, sized on a prototype at the container width, a cell of
// `cellClass` configured with the current view model.
class KLVBaseSectionController : public ListSectionController, public KLVFormSectionControllerConfigurable {
public:
    explicit KLVBaseSectionController(KLVPrototypeCachePtr prototypeCache, CellClass cellClass = {});

    const CellClass& cellClass() const { return cellClass_; }
    // The section's current object (replaced on every update).
    const KLVBaseViewModelPtr& viewModel() const { return viewModel_; }
    void setViewModel(KLVBaseViewModelPtr viewModel) { viewModel_ = std::move(viewModel); }
    const KLVPrototypeCachePtr& prototypeCache() const { return prototypeCache_; }

    long numberOfItems() override { return 1; }
    // (container width, the prototype's height at that width); zero without a cell class.
    Size sizeForItemAtIndex(long index) override;
    // A reusable cell of `cellClass`, configured; null without a cell class.
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index) override;
    void didUpdateToObject(const ListObject& object) override;

    // The cache's prototype of the class, created (zero frame) on a miss.
    std::shared_ptr<CollectionViewCell> prototypeCellForClass(const CellClass& cellClass);
    // Gives the cell the view model (when it takes one), then runs `configureCell`.
    void p_configureCell(const std::shared_ptr<CollectionViewCell>& cell);

private:
    KLVPrototypeCachePtr prototypeCache_;
    CellClass cellClass_;
    KLVBaseViewModelPtr viewModel_;
};

class KLVFormSectionControllerBuilder : public KLVFormSectionControllerBuilderInterface {
public:
    KLVFormSectionControllerBuilder();

    // A new builder with every default row (the kit's, then those added by features).
    static std::shared_ptr<KLVFormSectionControllerBuilder> defaultSectionControllerBuilder();
    // Rows that features outside the kit add to every default builder made afterwards (call at
    // start-up, main thread).
    using Registration = std::function<void(KLVFormSectionControllerBuilder& builder)>;
    static void addDefaultRegistration(Registration registration);

    // A later call for the same view-model class replaces the row.
    void registerCellClass(const CellClass& cellClass, KLVViewModelClass viewModelClass);
    template <class Cell, class VM>
    void registerCellClass(std::string cellName = typeid(Cell).name()) {
        registerCellClass(CellClass::of<Cell>(std::move(cellName)), klvViewModelClass<VM>());
    }
    void registerSectionControlerClass(const KLVSectionControllerClass& controllerClass, KLVViewModelClass viewModelClass);
    template <class Controller, class VM>
    void registerSectionControlerClass() {
        registerSectionControlerClass(KLVSectionControllerClass::of<Controller>(), klvViewModelClass<VM>());
    }

    std::shared_ptr<ListSectionController> sectionControllerForViewModel(const KLVBaseViewModelPtr& viewModel) override;

    const std::unordered_map<KLVViewModelClass, CellClass>& map() const { return map_; }
    const std::unordered_map<KLVViewModelClass, KLVSectionControllerClass>& mapSectionControllers() const {
        return mapSectionControllers_;
    }
    const KLVPrototypeCachePtr& prototypeCache() const { return prototypeCache_; }

private:
    std::unordered_map<KLVViewModelClass, CellClass> map_;
    std::unordered_map<KLVViewModelClass, KLVSectionControllerClass> mapSectionControllers_;
    KLVPrototypeCachePtr prototypeCache_;
};

// The kit's own rows, in the registry's order (klv_form_default_rows.cpp).
void KLVFormRegisterKitRows(KLVFormSectionControllerBuilder& builder);

}  // namespace kelvra
