/*
 * Turns view models into list sections. A builder looks up the exact class of a view model and
 * makes a section controller that carries the cell class it found. The view model stored in that
 * controller then feeds both the sizing prototype and the real cell through p_configureCell, so
 * the measured and the displayed row have the same content. Controllers made by one builder share
 * its prototype cache, so a prototype can still hold another row's content and is configured again
 * before each measurement.
 */
#include "app/form/klv_form_section_controller_builder.h"

#include <limits>
#include <vector>

#include "app/form/klv_form_cell.h"

namespace kelvra {

// --- KLVBaseSectionController

KLVBaseSectionController::KLVBaseSectionController(KLVPrototypeCachePtr prototypeCache, CellClass cellClass)
    : prototypeCache_(std::move(prototypeCache)), cellClass_(std::move(cellClass)) {}

// An object that is not a KLVBaseViewModel leaves viewModel_ null, and the next configured cell is
// given that null.
void KLVBaseSectionController::didUpdateToObject(const ListObject& object) {
    ListSectionController::didUpdateToObject(object);
    viewModel_ = std::dynamic_pointer_cast<KLVBaseViewModel>(object);
}

// The cache key is the class name, so two cell classes under one name would share a prototype. A
// null result is not stored, so the next call tries again.
std::shared_ptr<CollectionViewCell> KLVBaseSectionController::prototypeCellForClass(const CellClass& cellClass) {
    if (!cellClass) return nullptr;
    if (prototypeCache_) {
        if (auto cached = prototypeCache_->object(cellClass.name); cached && *cached) return *cached;
    }
    auto prototype = cellClass.make();
    if (prototypeCache_ && prototype) prototypeCache_->setObject(cellClass.name, prototype);
    return prototype;
}

Size KLVBaseSectionController::sizeForItemAtIndex(long /*index*/) {
    if (!cellClass_) return {};
    auto prototype = prototypeCellForClass(cellClass_);
    if (!prototype) return {};
    if (auto* prototyping = dynamic_cast<KLVPrototypingCellInterface*>(prototype.get())) {
        prototyping->setIsPrototypeCell(true);
    }
    p_configureCell(prototype);
    auto* context = collectionContext();
    if (!context) return {};
    const double width = context->containerSize().width;
    // The height is unbounded and only the fitted height is kept: a container width of 320 and a
    // fit of 200 x 44 give 320 x 44.
    const Size fitting = prototype->sizeThatFits(Size(width, std::numeric_limits<double>::max()));
    return {width, fitting.height};
}

std::shared_ptr<CollectionViewCell> KLVBaseSectionController::cellForItemAtIndex(long index) {
    if (!cellClass_ || !collectionContext()) return nullptr;
    auto cell = collectionContext()->dequeueReusableCellOfClass(cellClass_, *this, index);
    if (cell) p_configureCell(cell);
    return cell;
}

// A cell that is not a KLVViewModelConfigurableCell leaves early, so configureCell runs only after
// the view model is set and can override what that did.
void KLVBaseSectionController::p_configureCell(const std::shared_ptr<CollectionViewCell>& cell) {
    auto* configurable = dynamic_cast<KLVViewModelConfigurableCell*>(cell.get());
    if (!configurable) return;
    configurable->setViewModel(viewModel_);
    if (configureCell()) configureCell()(cell);
}

// --- KLVFormSectionControllerBuilder

namespace {
// A function-local static is built on first use, so other files may register even during their own
// static initialisation.
std::vector<KLVFormSectionControllerBuilder::Registration>& defaultRegistrations() {
    static std::vector<KLVFormSectionControllerBuilder::Registration> registrations;
    return registrations;
}
}  // namespace

KLVFormSectionControllerBuilder::KLVFormSectionControllerBuilder()
    : prototypeCache_(std::make_shared<KLVPrototypeCache>()) {}

std::shared_ptr<KLVFormSectionControllerBuilder> KLVFormSectionControllerBuilder::defaultSectionControllerBuilder() {
    auto builder = std::make_shared<KLVFormSectionControllerBuilder>();
    KLVFormRegisterKitRows(*builder);
    // Features run after the kit, so a feature's row for the same view-model class replaces the
    // kit's.
    for (const auto& registration : defaultRegistrations()) {
        if (registration) registration(*builder);
    }
    return builder;
}

void KLVFormSectionControllerBuilder::addDefaultRegistration(Registration registration) {
    defaultRegistrations().push_back(std::move(registration));
}

void KLVFormSectionControllerBuilder::registerCellClass(const CellClass& cellClass, KLVViewModelClass viewModelClass) {
    map_.insert_or_assign(viewModelClass, cellClass);
}

void KLVFormSectionControllerBuilder::registerSectionControlerClass(const KLVSectionControllerClass& controllerClass,
                                                                   KLVViewModelClass viewModelClass) {
    mapSectionControllers_.insert_or_assign(viewModelClass, controllerClass);
}

std::shared_ptr<ListSectionController> KLVFormSectionControllerBuilder::sectionControllerForViewModel(
    const KLVBaseViewModelPtr& viewModel) {
    CellClass cellClass;
    std::optional<KLVViewModelClass> key;
    if (viewModel) {
        key = klvViewModelClassOf(*viewModel);
        if (auto it = map_.find(*key); it != map_.end()) {
            cellClass = it->second;
        } else {
            cellClass = viewModel->defaultCellClass();
        }
    }
    // The controller row is independent of the cell row: a KLVThrobberViewModel finds
    // KLVThrobberCell above and hands it to KLVThrobberSectionController here. A null view model
    // skips both lookups and gets a base controller of zero size.
    if (key) {
        if (auto it = mapSectionControllers_.find(*key); it != mapSectionControllers_.end() && it->second) {
            return it->second.make(prototypeCache_, cellClass);
        }
    }
    return std::make_shared<KLVBaseSectionController>(prototypeCache_, cellClass);
}

}  // namespace kelvra
