#pragma once
// The form display manager: the engine of every list screen.
//
// It holds the screen's ordered list of view models (section i shows element i), feeds them to the
// diffing list adapter (one section and one cell per view model), refills its action bus from the
// view models' actions whenever it is given a new list, turns row taps and appear / disappear
// events into actions ("didSelect", "willDisplay", "didEndDisplay") and lets cells send their own
// actions through it. Every cell it configures (sizing prototypes included) runs the configurator
// chain: the actions configurator gives cells their actions delegate (this manager), the tips
// configurator gives cells that show one-time tips the tips drawer.
//
// Identity gates the work: the array object already stored is ignored (no reload, no change of the
// bus, no completion); a new array always rebuilds the bus, and the adapter's diff matches rows by
// identifier and compares view models by identity.
//
// Create with `create` (or `defaultDDMWithCollectionView`); keep it in a shared_ptr. Main thread
// only.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_action.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/list_adapter.h"

namespace kelvra {

class KLVTip;
class KLVTipsQueue;
class ViewController;
class View;

// --- Cell configurators.
class KLVFormDDMCellConfigurator {
public:
    virtual ~KLVFormDDMCellConfigurator() = default;
    virtual void configureCell(const std::shared_ptr<CollectionViewCell>& cell, const KLVBaseViewModelPtr& viewModel) = 0;
};
using KLVFormDDMCellConfiguratorPtr = std::shared_ptr<KLVFormDDMCellConfigurator>;

// Runs its configurators in order.
class KLVFormDDMCompoundCellConfigurator : public KLVFormDDMCellConfigurator {
public:
    using Array = std::shared_ptr<const std::vector<KLVFormDDMCellConfiguratorPtr>>;
    const Array& configurators() const { return configurators_; }
    // Appends (the same one twice runs twice).
    void addConfigurator(const KLVFormDDMCellConfiguratorPtr& configurator);
    // Removes every occurrence of that object.
    void removeConfigurator(const KLVFormDDMCellConfiguratorPtr& configurator);
    void configureCell(const std::shared_ptr<CollectionViewCell>& cell, const KLVBaseViewModelPtr& viewModel) override;

private:
    Array configurators_ = std::make_shared<const std::vector<KLVFormDDMCellConfiguratorPtr>>();
};

// Gives cells that send actions their actions delegate.
class KLVFormDDMActionsCellConfigurator : public KLVFormDDMCellConfigurator {
public:
    explicit KLVFormDDMActionsCellConfigurator(std::weak_ptr<KLVFormCellActionsDelegate> actionsHandler = {})
        : actionsHandler_(std::move(actionsHandler)) {}
    std::shared_ptr<KLVFormCellActionsDelegate> actionsHandler() const { return actionsHandler_.lock(); }
    void setActionsHandler(std::weak_ptr<KLVFormCellActionsDelegate> handler) { actionsHandler_ = std::move(handler); }
    void configureCell(const std::shared_ptr<CollectionViewCell>& cell, const KLVBaseViewModelPtr& viewModel) override;

private:
    std::weak_ptr<KLVFormCellActionsDelegate> actionsHandler_;
};

// --- Tips.
class KLVTipsDrawerI {
public:
    virtual ~KLVTipsDrawerI() = default;
    virtual void showTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view) = 0;
    virtual void showTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view,
                         const std::shared_ptr<View>& superview) = 0;
    virtual void dismissTip(const std::shared_ptr<KLVTip>& tip) = 0;
    virtual void dismissTipWithId(const std::string& tipId) = 0;
};

// Cells that can show a one-time tip.
class KLVFormCellWithTipsI {
public:
    virtual ~KLVFormCellWithTipsI() = default;
    virtual void setTipsDrawer(std::shared_ptr<KLVTipsDrawerI> drawer) = 0;
    virtual void showTips() {}
};

class KLVFormDDMTipsCellConfigurator : public KLVFormDDMCellConfigurator,
                                       public KLVTipsDrawerI,
                                       public std::enable_shared_from_this<KLVFormDDMTipsCellConfigurator> {
public:
    explicit KLVFormDDMTipsCellConfigurator(std::shared_ptr<KLVTipsQueue> queue) : queue_(std::move(queue)) {}
    const std::shared_ptr<KLVTipsQueue>& queue() const { return queue_; }

    void configureCell(const std::shared_ptr<CollectionViewCell>& cell, const KLVBaseViewModelPtr& viewModel) override;
    void showTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view) override;
    void showTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view,
                 const std::shared_ptr<View>& superview) override;
    void dismissTip(const std::shared_ptr<KLVTip>& tip) override;
    // Does nothing.
    void dismissTipWithId(const std::string& tipId) override;

private:
    std::shared_ptr<KLVTipsQueue> queue_;
};

// Forwards every collection-view delegate call to the outside delegate but the row tap, which goes
// to the display manager alone. Both are held weakly.
class KLVFormDDMDelegateProxy;
class KLVCollectionViewFirstResponderScrollManager;

class KLVFormDDM : public ListAdapterDataSource,
                   public ListAdapterDelegate,
                   public CollectionViewDelegate,
                   public KLVFormCellActionsDelegate,
                   public std::enable_shared_from_this<KLVFormDDM> {
public:
    using Completion = std::function<void(bool finished)>;

    // A manager with the adapter (wired to it), the bus and the configurator chain [actions].
    static std::shared_ptr<KLVFormDDM> create(std::weak_ptr<ViewController> viewController = {});
    // `create`, then the collection view, a default registry and the tips configurator on the
    // application's tips queue: the chain is [actions, tips].
    static std::shared_ptr<KLVFormDDM> defaultDDMWithCollectionView(const std::shared_ptr<CollectionView>& collectionView,
                                                                    std::weak_ptr<ViewController> viewController = {});
    struct Key {};
    explicit KLVFormDDM(Key);
    ~KLVFormDDM() override;

    // --- Rows.
    // Animated diff update. The array object already stored (or the one last passed, unchanged)
    // does nothing.
    void setViewModels(const KLVViewModelArray& viewModels);
    void setViewModels(std::vector<KLVBaseViewModelPtr> viewModels);
    // Full reload without a diff; `completion` runs when the reload is done (never for the stored
    // array).
    void setViewModels(const KLVViewModelArray& viewModels, Completion completion);
    void setViewModels(std::vector<KLVBaseViewModelPtr> viewModels, Completion completion);
    // The stored array (never null; empty at first).
    const KLVViewModelArray& viewModels() const { return viewModels_; }
    // The view model of the section; null when the section is not below the count.
    KLVBaseViewModelPtr viewModelForIndexPath(const IndexPath& indexPath) const;

    // --- Reloading.
    void reloadData();
    void reloadDataWithoutAnimation();
    // Re-applies the stored view model of that identifier to its visible cell (no sizing, no
    // configurators); nothing when absent or off screen.
    void forcedReloadViewModel(const KLVBaseViewModelPtr& viewModel);
    void forcedReloadViewModelWithIdentifier(const std::string& identifier);
    // Replaces the stored view model with the same identifier, then reloads fully / with the diff.
    // The bus is left as it is.
    void replaceAndReloadViewModel(const KLVBaseViewModelPtr& viewModel);
    void replaceAndReloadWithAnimation(const KLVBaseViewModelPtr& viewModel);

    // --- Wiring.
    const std::shared_ptr<KLVFormSectionControllerBuilderInterface>& sectionControllerBuilder() const {
        return sectionControllerBuilder_;
    }
    // A different object is stored and the list updated; the same object does nothing.
    void setSectionControllerBuilder(std::shared_ptr<KLVFormSectionControllerBuilderInterface> builder);
    const std::shared_ptr<KLVFormDDMCompoundCellConfigurator>& cellConfigurator() const { return cellConfigurator_; }
    const std::shared_ptr<KLVFormActionBus>& actionBus() const { return actionBus_; }
    const std::shared_ptr<ListAdapter>& listAdapter() const { return listAdapter_; }

    std::shared_ptr<CollectionView> collectionView() const { return listAdapter_->collectionView(); }
    // Also keeps the row being typed in visible above the keyboard while a collection view is set.
    void setCollectionView(const std::shared_ptr<CollectionView>& collectionView);
    const std::shared_ptr<KLVCollectionViewFirstResponderScrollManager>& autoscrollManager() const {
        return autoscrollManager_;
    }
    // Every delegate call but the row tap reaches `delegate`; null makes this manager the adapter's
    // collection-view delegate again.
    std::shared_ptr<CollectionViewDelegate> collectionViewDelegate() const;
    void setCollectionViewDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate);
    const std::shared_ptr<KLVFormDDMDelegateProxy>& collectionViewDelegateProxy() const { return proxy_; }
    std::shared_ptr<ScrollViewDelegate> scrollViewDelegate() const { return listAdapter_->scrollViewDelegate(); }
    void setScrollViewDelegate(std::weak_ptr<ScrollViewDelegate> delegate);

    // --- Binding (on the bus; gone at the next setViewModels).
    void on(const std::string& actionName, const std::string& viewModelID, KLVFormActionBlock block) {
        actionBus_->on(actionName, viewModelID, std::move(block));
    }

    // --- ListAdapterDataSource / ListAdapterDelegate.
    std::vector<ListObject> objectsForListAdapter(ListAdapter& adapter) override;
    std::shared_ptr<ListSectionController> sectionControllerForObject(ListAdapter& adapter, const ListObject& object) override;
    void willDisplayObject(ListAdapter& adapter, const ListObject& object, long index) override;
    void didEndDisplayingObject(ListAdapter& adapter, const ListObject& object, long index) override;

    // --- CollectionViewDelegate: the row tap (onSelect, "didSelect", then deselect).
    void didSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) override;

    // --- KLVFormCellActionsDelegate.
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                    const KLVBaseViewModelPtr& viewModel, std::any userData) override;

    // Sends an event action for a section: the cell only when the row is among the visible ones.
    void p_sendAction(const std::string& action, long section, std::any userData);

private:
    void initWithViewController(std::weak_ptr<ViewController> viewController);
    void takeViewModels(const KLVViewModelArray& viewModels);
    bool isStoredArray(const KLVViewModelArray& viewModels) const;
    long indexOfIdentifier(const std::string& identifier) const;
    bool replaceStored(const KLVBaseViewModelPtr& viewModel);
    void p_reload();

    std::shared_ptr<KLVFormSectionControllerBuilderInterface> sectionControllerBuilder_;
    std::shared_ptr<KLVFormDDMCompoundCellConfigurator> cellConfigurator_;
    std::shared_ptr<KLVFormActionBus> actionBus_;
    KLVViewModelArray viewModels_;
    KLVViewModelArray lastPassed_;
    std::shared_ptr<ListAdapter> listAdapter_;
    std::shared_ptr<KLVFormDDMDelegateProxy> proxy_;
    std::shared_ptr<KLVCollectionViewFirstResponderScrollManager> autoscrollManager_;
};

}  // namespace kelvra
