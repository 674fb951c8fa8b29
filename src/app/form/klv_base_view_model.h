#pragma once
// The root of every list row's view model.
//
// A view model is a shared object (std::shared_ptr) and its identity is the object: the list
// matches rows by `identifier` (the diff identifier) and counts two view models as equal only when
// they are the very same instance, so a new instance that carries an old identifier is always an
// update of that row (configured and measured again).
//
// `identifier` is held as a shared string object, because "the same identifier" means the same
// object here: setting the very object already held does nothing; any other object, even with an
// equal text, counts as a change and moves the bound actions over to it.
//
// Handlers bound with `on` follow the row through identifier changes and are copied into the
// screen's action bus each time the display manager is given a new list.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/collection_view.h"
#include "platform/ui/list_diff.h"

namespace kelvra {

class KLVFormAction;
class KLVFormActionOptions;
class KLVBaseViewModel;

using KLVFormActionOptionsPtr = std::shared_ptr<KLVFormActionOptions>;
// What an action runs: it takes the action's options (never null when sent by the kit).
using KLVFormActionBlock = std::function<void(const KLVFormActionOptionsPtr& options)>;
using KLVFormActionPtr = std::shared_ptr<KLVFormAction>;
// An immutable array of actions, replaced as a whole.
using KLVFormActionArray = std::shared_ptr<const std::vector<KLVFormActionPtr>>;
using KLVIdentifier = std::shared_ptr<const std::string>;
using KLVBaseViewModelPtr = std::shared_ptr<KLVBaseViewModel>;
// An immutable array of view models, as screens hand them over; its identity gates reloads.
using KLVViewModelArray = std::shared_ptr<const std::vector<KLVBaseViewModelPtr>>;

// Makes an immutable array from a list of view models (for callers building rows).
KLVViewModelArray KLVMakeViewModelArray(std::vector<KLVBaseViewModelPtr> viewModels);

class KLVBaseViewModel : public ListDiffable, public std::enable_shared_from_this<KLVBaseViewModel> {
public:
    // A new random identifier in the standard 36-character upper-case UUID form; no actions.
    KLVBaseViewModel();
    ~KLVBaseViewModel() override;

    template <class T, class... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    // --- Identity.
    const std::string& identifier() const { return *identifier_; }
    const KLVIdentifier& identifierObject() const { return identifier_; }
    // The very same object again does nothing; any other object (even an equal text) replaces the
    // identifier and rebuilds every action under the new sender id. A null object is ignored.
    void setIdentifier(KLVIdentifier identifier);
    // A new string object: always a change.
    void setIdentifier(const std::string& identifier);

    // --- Actions bound on the row.
    // Null until the first binding.
    const KLVFormActionArray& actions() const { return actions_; }
    void setActions(KLVFormActionArray actions) { actions_ = std::move(actions); }
    // Appends one action (sender id = the current identifier, type = actionName) running `block`.
    void on(const std::string& actionName, KLVFormActionBlock block);

    // --- Diffing (the list package's interface).
    std::string diffIdentifier() const override { return *identifier_; }
    // Identity: only the very same instance is equal.
    bool isEqualToDiffableObject(const ListDiffable& other) const override { return this == &other; }

    // The cell class used when the registry has no row for this view model's exact class: the plain
    // collection-view cell. Concrete view models override it or are registered.
    virtual CellClass defaultCellClass() const;

private:
    KLVIdentifier identifier_;
    KLVFormActionArray actions_;
};

// View models that want a callback when their row is tapped (run before the "didSelect" actions).
class KLVSelectableViewModelInterface {
public:
    using OnSelect = std::function<void(const KLVBaseViewModelPtr& viewModel)>;
    virtual ~KLVSelectableViewModelInterface() = default;
    const OnSelect& onSelect() const { return onSelect_; }
    void setOnSelect(OnSelect onSelect) { onSelect_ = std::move(onSelect); }

private:
    OnSelect onSelect_;
};

}  // namespace kelvra
