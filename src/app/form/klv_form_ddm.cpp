/*
 * Drives a list screen from an array of view models, with the array position serving as the
 * section number throughout. A new list is copied, its actions are loaded into the bus, and only
 * then is the adapter told to update; the adapter calls back for the objects and for a section
 * controller per object, whose cells run through the configurator chain. Taps, display events and
 * cell messages all end in the action bus, addressed by view model identifier. The manager owns
 * the adapter and hands itself out weakly, so it must live in a shared_ptr.
 */
#include "app/form/klv_form_ddm.h"

#include <algorithm>

#include "app/form/klv_form_cell.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/ui_foundation/delegate_proxies.h"
#include "app/ui_foundation/transitions/keyboard_scroll_managers.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

// --- Configurators

void KLVFormDDMCompoundCellConfigurator::addConfigurator(const KLVFormDDMCellConfiguratorPtr& configurator) {
    // Builds a new vector instead of changing the current one, so arrays handed out by
    // configurators() and a configureCell pass in progress keep the chain they started with.
    auto next = std::make_shared<std::vector<KLVFormDDMCellConfiguratorPtr>>(*configurators_);
    next->push_back(configurator);
    configurators_ = std::move(next);
}

// A configurator removed in the middle of a pass still runs for that cell: with the chain [A, B],
// if A removes B, B configures this cell and is skipped from the next one on.
void KLVFormDDMCompoundCellConfigurator::removeConfigurator(const KLVFormDDMCellConfiguratorPtr& configurator) {
    auto next = std::make_shared<std::vector<KLVFormDDMCellConfiguratorPtr>>(*configurators_);
    next->erase(std::remove(next->begin(), next->end(), configurator), next->end());
    configurators_ = std::move(next);
}

void KLVFormDDMCompoundCellConfigurator::configureCell(const std::shared_ptr<CollectionViewCell>& cell,
                                                       const KLVBaseViewModelPtr& viewModel) {
    const auto configurators = configurators_;  // a configurator may change the chain
    for (const auto& configurator : *configurators) {
        if (configurator) configurator->configureCell(cell, viewModel);
    }
}

// The cast is made on the live object, so a cell that doesn't adopt the actions feature is passed
// over, and so is a null cell.
void KLVFormDDMActionsCellConfigurator::configureCell(const std::shared_ptr<CollectionViewCell>& cell,
                                                      const KLVBaseViewModelPtr& /*viewModel*/) {
    if (auto* feature = dynamic_cast<KLVFormConfigurableActionsFeature*>(cell.get())) {
        feature->setActionsDelegate(actionsHandler_);
    }
}

// The cell receives a shared pointer to this configurator as its drawer, so the configurator must
// itself be owned by a shared_ptr.
void KLVFormDDMTipsCellConfigurator::configureCell(const std::shared_ptr<CollectionViewCell>& cell,
                                                   const KLVBaseViewModelPtr& /*viewModel*/) {
    if (auto* withTips = dynamic_cast<KLVFormCellWithTipsI*>(cell.get())) withTips->setTipsDrawer(shared_from_this());
}

void KLVFormDDMTipsCellConfigurator::showTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view) {
    showTip(tip, view, nullptr);
}

void KLVFormDDMTipsCellConfigurator::showTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view,
                                             const std::shared_ptr<View>& superview) {
    // Without a queue the request is dropped silently; the two-argument overload arrives here with
    // a null superview.
    if (queue_) queue_->scheduleTip(tip, view, superview);
}

void KLVFormDDMTipsCellConfigurator::dismissTip(const std::shared_ptr<KLVTip>& tip) {
    if (queue_) queue_->dismissTip(tip);
}

void KLVFormDDMTipsCellConfigurator::dismissTipWithId(const std::string& /*tipId*/) {}

// --- The intercepting delegate

class KLVFormDDMDelegateProxy : public CollectionViewDelegate {
public:
    // proxy_ is declared before ddm_ and so is initialised first, copying `ddm` before ddm_ moves
    // from it. Swapping the two member declarations would hand proxy_ an already emptied pointer.
    KLVFormDDMDelegateProxy(std::weak_ptr<CollectionViewDelegate> target, std::weak_ptr<KLVFormDDM> ddm)
        : proxy_(std::move(target), std::weak_ptr<CollectionViewDelegate>(ddm)), ddm_(std::move(ddm)) {}

    std::shared_ptr<CollectionViewDelegate> target() const { return proxy_.target(); }

    // The display manager alone answers the row tap.
    void didSelectItemAtIndexPath(CollectionView& cv, const IndexPath& path) override {
        // The outside delegate isn't told about the tap. Locking keeps the manager alive during
        // the call, and once it is gone the tap does nothing.
        if (auto ddm = ddm_.lock()) ddm->didSelectItemAtIndexPath(cv, path);
    }
    bool shouldSelectItemAtIndexPath(CollectionView& cv, const IndexPath& path) override {
        auto t = target();
        // With the target gone, rows stay selectable, so taps still reach the display manager.
        return t ? t->shouldSelectItemAtIndexPath(cv, path) : true;
    }
    void didDeselectItemAtIndexPath(CollectionView& cv, const IndexPath& path) override {
        if (auto t = target()) t->didDeselectItemAtIndexPath(cv, path);
    }
    void willDisplayCell(CollectionView& cv, CollectionViewCell& cell, const IndexPath& path) override {
        if (auto t = target()) t->willDisplayCell(cv, cell, path);
    }
    void didEndDisplayingCell(CollectionView& cv, CollectionViewCell& cell, const IndexPath& path) override {
        if (auto t = target()) t->didEndDisplayingCell(cv, cell, path);
    }
    std::optional<Size> sizeForItemAtIndexPath(CollectionView& cv, CollectionViewLayout& l, const IndexPath& p) override {
        auto t = target();
        // An empty optional means no answer was given, which is also the result when the target is
        // gone; the inset and spacing calls below follow the same rule.
        return t ? t->sizeForItemAtIndexPath(cv, l, p) : std::nullopt;
    }
    std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView& cv, CollectionViewLayout& l, long s) override {
        auto t = target();
        return t ? t->insetForSectionAtIndex(cv, l, s) : std::nullopt;
    }
    std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView& cv, CollectionViewLayout& l, long s) override {
        auto t = target();
        return t ? t->minimumLineSpacingForSectionAtIndex(cv, l, s) : std::nullopt;
    }
    std::optional<double> minimumInteritemSpacingForSectionAtIndex(CollectionView& cv, CollectionViewLayout& l,
                                                                   long s) override {
        auto t = target();
        return t ? t->minimumInteritemSpacingForSectionAtIndex(cv, l, s) : std::nullopt;
    }
    void scrollViewDidScroll(ScrollView& s) override {
        if (auto t = target()) t->scrollViewDidScroll(s);
    }
    void scrollViewWillBeginDragging(ScrollView& s) override {
        if (auto t = target()) t->scrollViewWillBeginDragging(s);
    }
    void scrollViewWillEndDragging(ScrollView& s, Point v, Point& o) override {
        // The offset goes through by reference, so the target can change where the scroll comes to
        // rest.
        if (auto t = target()) t->scrollViewWillEndDragging(s, v, o);
    }
    void scrollViewDidEndDragging(ScrollView& s, bool d) override {
        if (auto t = target()) t->scrollViewDidEndDragging(s, d);
    }
    void scrollViewWillBeginDecelerating(ScrollView& s) override {
        if (auto t = target()) t->scrollViewWillBeginDecelerating(s);
    }
    void scrollViewDidEndDecelerating(ScrollView& s) override {
        if (auto t = target()) t->scrollViewDidEndDecelerating(s);
    }
    void scrollViewDidEndScrollingAnimation(ScrollView& s) override {
        if (auto t = target()) t->scrollViewDidEndScrollingAnimation(s);
    }
    void scrollViewDidChangeAdjustedContentInset(ScrollView& s) override {
        if (auto t = target()) t->scrollViewDidChangeAdjustedContentInset(s);
    }
    // The raw pointer carries no ownership: it is null once the target is gone, and is otherwise
    // good only while another owner keeps the target alive.
    CollectionViewDelegate* forwardingTarget() const override { return proxy_.target().get(); }

private:
    KLVInterceptedProxy<CollectionViewDelegate> proxy_;
    std::weak_ptr<KLVFormDDM> ddm_;
};

// --- KLVFormDDM

KLVFormDDM::KLVFormDDM(Key) : viewModels_(KLVMakeViewModelArray({})) {}

KLVFormDDM::~KLVFormDDM() = default;

// Two steps are needed because weak_from_this is still empty inside the constructor; the wiring
// has to wait until make_shared has taken ownership.
std::shared_ptr<KLVFormDDM> KLVFormDDM::create(std::weak_ptr<ViewController> viewController) {
    auto ddm = std::make_shared<KLVFormDDM>(Key{});
    ddm->initWithViewController(std::move(viewController));
    return ddm;
}

void KLVFormDDM::initWithViewController(std::weak_ptr<ViewController> viewController) {
    listAdapter_ = ListAdapter::create(std::move(viewController));
    // The manager owns the adapter, so weak pointers back to it avoid an ownership cycle.
    listAdapter_->setDataSource(weak_from_this());
    listAdapter_->setCollectionViewDelegate(weak_from_this());
    listAdapter_->setDelegate(weak_from_this());
    actionBus_ = std::make_shared<KLVFormActionBus>();
    cellConfigurator_ = std::make_shared<KLVFormDDMCompoundCellConfigurator>();
    cellConfigurator_->addConfigurator(std::make_shared<KLVFormDDMActionsCellConfigurator>(weak_from_this()));
}

std::shared_ptr<KLVFormDDM> KLVFormDDM::defaultDDMWithCollectionView(const std::shared_ptr<CollectionView>& collectionView,
                                                                    std::weak_ptr<ViewController> viewController) {
    auto ddm = create(std::move(viewController));
    ddm->setCollectionView(collectionView);
    ddm->setSectionControllerBuilder(KLVFormSectionControllerBuilder::defaultSectionControllerBuilder());
    // Appended after the actions configurator, so a cell already has its actions delegate when it
    // receives the tips drawer.
    ddm->cellConfigurator()->addConfigurator(
        std::make_shared<KLVFormDDMTipsCellConfigurator>(KLVTipsQueue::sharedInstance()));
    return ddm;
}

bool KLVFormDDM::isStoredArray(const KLVViewModelArray& viewModels) const {
    if (viewModels == viewModels_) return true;
    // The array last handed over is the stored one as long as its content is what was copied.
    return viewModels && viewModels == lastPassed_ && *viewModels == *viewModels_;
}

// Stores a copy, so later changes to the caller's array don't alter the rows behind the adapter's
// back. A null array becomes an empty list, which keeps viewModels_ non-null for the code that
// dereferences it unchecked.
void KLVFormDDM::takeViewModels(const KLVViewModelArray& viewModels) {
    lastPassed_ = viewModels;
    viewModels_ = viewModels ? KLVMakeViewModelArray(*viewModels) : KLVMakeViewModelArray({});
    // The bus is refilled before the callers start the reload, since display events raised by the
    // reload are sent through it. Null rows and rows without actions add nothing.
    actionBus_->removeAllActions();
    for (const auto& viewModel : *viewModels_) {
        if (!viewModel || !viewModel->actions()) continue;
        for (const auto& action : *viewModel->actions()) actionBus_->addAction(action);
    }
}

void KLVFormDDM::setViewModels(const KLVViewModelArray& viewModels) {
    if (isStoredArray(viewModels)) return;
    takeViewModels(viewModels);
    p_reload();
}

void KLVFormDDM::setViewModels(std::vector<KLVBaseViewModelPtr> viewModels) {
    // The identity check sees the wrapping array, not the caller's vector, so equal content alone
    // doesn't count as the stored list.
    setViewModels(KLVMakeViewModelArray(std::move(viewModels)));
}

void KLVFormDDM::setViewModels(const KLVViewModelArray& viewModels, Completion completion) {
    if (isStoredArray(viewModels)) return;
    takeViewModels(viewModels);
    listAdapter_->reloadDataWithCompletion(std::move(completion));
}

void KLVFormDDM::setViewModels(std::vector<KLVBaseViewModelPtr> viewModels, Completion completion) {
    setViewModels(KLVMakeViewModelArray(std::move(viewModels)), std::move(completion));
}

KLVBaseViewModelPtr KLVFormDDM::viewModelForIndexPath(const IndexPath& indexPath) const {
    // Only the section is looked at. With two rows, sections 0 and 1 are found while 2 and -1 give
    // null.
    if (indexPath.section < 0 || indexPath.section >= static_cast<long>(viewModels_->size())) return nullptr;
    return (*viewModels_)[static_cast<std::size_t>(indexPath.section)];
}

void KLVFormDDM::p_reload() { listAdapter_->performUpdatesAnimated(true); }

void KLVFormDDM::reloadData() { p_reload(); }

void KLVFormDDM::reloadDataWithoutAnimation() { listAdapter_->reloadDataWithCompletion(); }

// Linear search that skips null rows. With duplicate identifiers the first one wins, and -1 means
// absent.
long KLVFormDDM::indexOfIdentifier(const std::string& identifier) const {
    const auto& list = *viewModels_;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] && list[i]->identifier() == identifier) return static_cast<long>(i);
    }
    return -1;
}

void KLVFormDDM::forcedReloadViewModel(const KLVBaseViewModelPtr& viewModel) {
    // Only the identifier is used: the cell gets the stored object, even when the argument is
    // another object with the same identifier.
    if (viewModel) forcedReloadViewModelWithIdentifier(viewModel->identifier());
}

void KLVFormDDM::forcedReloadViewModelWithIdentifier(const std::string& identifier) {
    const long index = indexOfIdentifier(identifier);
    if (index < 0) return;
    auto cv = collectionView();
    if (!cv) return;
    auto cell = cv->cellForItemAtIndexPath(IndexPath{index, 0});
    if (!cell) return;
    if (auto* configurable = dynamic_cast<KLVViewModelConfigurableCell*>(cell.get())) {
        // Uses reloadWithViewModel because the cell normally holds this very object already, and
        // KLVFormBaseCell::setViewModel would then return without redrawing.
        configurable->reloadWithViewModel((*viewModels_)[static_cast<std::size_t>(index)]);
    }
}

bool KLVFormDDM::replaceStored(const KLVBaseViewModelPtr& viewModel) {
    if (!viewModel) return false;
    const long index = indexOfIdentifier(viewModel->identifier());
    if (index < 0) return false;
    // Works on a copy, so an array obtained earlier from viewModels() keeps its old row. Replacing
    // b in [a, b, c] swaps index 1 and leaves a and c as the same objects.
    auto next = *viewModels_;
    next[static_cast<std::size_t>(index)] = viewModel;
    viewModels_ = KLVMakeViewModelArray(std::move(next));
    // Forgetting the passed array makes handing it over again count as a new list, which rebuilds
    // the bus and updates the rows.
    lastPassed_.reset();
    return true;
}

void KLVFormDDM::replaceAndReloadViewModel(const KLVBaseViewModelPtr& viewModel) {
    if (replaceStored(viewModel)) reloadDataWithoutAnimation();
}

void KLVFormDDM::replaceAndReloadWithAnimation(const KLVBaseViewModelPtr& viewModel) {
    // The diff compares view models by identity, so this suits a new object under an old
    // identifier; a row changed in place calls for a forced or full reload.
    if (replaceStored(viewModel)) reloadData();
}

void KLVFormDDM::setSectionControllerBuilder(std::shared_ptr<KLVFormSectionControllerBuilderInterface> builder) {
    if (builder == sectionControllerBuilder_) return;
    sectionControllerBuilder_ = std::move(builder);
    p_reload();
}

void KLVFormDDM::setCollectionView(const std::shared_ptr<CollectionView>& collectionView) {
    listAdapter_->setCollectionView(collectionView);
    // Dropped before the null check, so clearing the collection view also lets go of the manager
    // tied to the previous one.
    autoscrollManager_.reset();
    if (!collectionView) return;
    autoscrollManager_ = KLVCollectionViewFirstResponderScrollManager::initWithCollectionView(collectionView);
    autoscrollManager_->startObserving();
}

std::shared_ptr<CollectionViewDelegate> KLVFormDDM::collectionViewDelegate() const {
    // Gives the outside delegate, not the proxy; null when none was set or when it has since been
    // destroyed.
    return proxy_ ? proxy_->target() : nullptr;
}

void KLVFormDDM::setCollectionViewDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate) {
    if (delegate) {
        // proxy_ is what owns the proxy, since the adapter is given its delegates as weak
        // pointers. The outside delegate is held weakly too, so the caller must keep it alive.
        proxy_ = std::make_shared<KLVFormDDMDelegateProxy>(delegate, weak_from_this());
        listAdapter_->setCollectionViewDelegate(proxy_);
    } else {
        proxy_.reset();
        listAdapter_->setCollectionViewDelegate(weak_from_this());
    }
}

void KLVFormDDM::setScrollViewDelegate(std::weak_ptr<ScrollViewDelegate> delegate) {
    listAdapter_->setScrollViewDelegate(std::move(delegate));
}

std::vector<ListObject> KLVFormDDM::objectsForListAdapter(ListAdapter& /*adapter*/) {
    // Order matters here: the position in this vector becomes the section index that later comes
    // back in taps and display events.
    return std::vector<ListObject>(viewModels_->begin(), viewModels_->end());
}

std::shared_ptr<ListSectionController> KLVFormDDM::sectionControllerForObject(ListAdapter& /*adapter*/,
                                                                              const ListObject& object) {
    auto viewModel = std::dynamic_pointer_cast<KLVBaseViewModel>(object);
    std::shared_ptr<ListSectionController> controller;
    if (sectionControllerBuilder_) controller = sectionControllerBuilder_->sectionControllerForViewModel(viewModel);
    // A plain base controller stands in when there is no builder or the builder returns none, so
    // the adapter still gets a controller for the object.
    if (!controller) controller = std::make_shared<KLVBaseSectionController>(nullptr);
    if (auto* configurable = dynamic_cast<KLVFormSectionControllerConfigurable*>(controller.get())) {
        std::weak_ptr<KLVFormDDM> weakSelf = weak_from_this();
        // The closure holds the manager weakly, so a controller that outlives it configures
        // nothing. The chain is read at call time, so configurators added later also apply to
        // controllers already created, while the view model stays the one this controller was made
        // for.
        configurable->setConfigureCell([weakSelf, viewModel](const std::shared_ptr<CollectionViewCell>& cell) {
            if (auto self = weakSelf.lock()) self->cellConfigurator_->configureCell(cell, viewModel);
        });
    }
    return controller;
}

void KLVFormDDM::willDisplayObject(ListAdapter& /*adapter*/, const ListObject& /*object*/, long index) {
    // The index is the section number; p_sendAction looks the row up again from it instead of
    // using the object passed in.
    p_sendAction(KLVFormActionEnum::willDisplay(), index, {});
}

void KLVFormDDM::didEndDisplayingObject(ListAdapter& /*adapter*/, const ListObject& /*object*/, long index) {
    p_sendAction(KLVFormActionEnum::didEndDisplay(), index, {});
}

void KLVFormDDM::didSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {
    auto self = shared_from_this();  // a handler may release the screen
    auto viewModel = std::dynamic_pointer_cast<KLVBaseViewModel>(listAdapter_->objectAtSection(indexPath.section));
    if (auto* selectable = dynamic_cast<KLVSelectableViewModelInterface*>(viewModel.get())) {
        // The handler is copied into a local and the view model is held by a shared pointer, so
        // both outlive the call even if the handler replaces the list.
        if (auto onSelect = selectable->onSelect()) onSelect(viewModel);
    }
    p_sendAction(KLVFormActionEnum::select(), indexPath.section, {});
    collectionView.deselectItemAtIndexPath(indexPath, true);
}

void KLVFormDDM::p_sendAction(const std::string& action, long section, std::any userData) {
    const IndexPath path{section, 0};
    std::shared_ptr<CollectionViewCell> cell;
    if (auto cv = collectionView()) {
        const auto visible = cv->indexPathsForVisibleItems();
        // An off-screen row is still reported, with a null cell in the options, so handlers have
        // to allow for that.
        if (std::find(visible.begin(), visible.end(), path) != visible.end()) cell = cv->cellForItemAtIndexPath(path);
    }
    auto viewModel = std::dynamic_pointer_cast<KLVBaseViewModel>(listAdapter_->objectAtSection(section));
    // The bus addresses actions by identifier, so a section that has no view model sends nothing.
    if (!viewModel) return;
    actionBus_->sendActionType(action, viewModel->identifier(),
                               std::make_shared<KLVFormActionOptions>(viewModel, cell, std::move(userData)));
}

// Takes the cell's own view model as given, with no section lookup. A null one is still sent,
// under an empty identifier, unlike in p_sendAction.
void KLVFormDDM::sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                            const KLVBaseViewModelPtr& viewModel, std::any userData) {
    auto options = std::make_shared<KLVFormActionOptions>(viewModel, cell, std::move(userData));
    actionBus_->sendActionType(action, viewModel ? viewModel->identifier() : std::string(), options);
}

}  // namespace kelvra
