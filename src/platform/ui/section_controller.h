#pragma once
// Section controllers of the list adapter (list_adapter.h): one per object of the list, answering
// for the section that shows it (its items, their sizes and cells) and hearing what happens to it.
// A section controller lives as long as the adapter keeps a section for its object's identifier: a
// new instance of an object with the same identifier goes to the same controller through
// didUpdateToObject.
//
// Through its collection context it reaches the list: the container size (for sizing cells at the
// list's width), dequeuing cells by class, its visible cells, selection, reloads and scrolling.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/collection_view.h"
#include "platform/ui/list_diff.h"

namespace kelvra {

class ListSectionController;
class ViewController;

// What a section controller may ask of the list that shows it (the list adapter).
class ListCollectionContext {
public:
    virtual ~ListCollectionContext() = default;
    // The collection view's size less its adjusted content inset.
    virtual Size containerSize() const = 0;
    virtual EdgeInsets containerInset() const = 0;
    // A reusable cell of the class (registered on first use under the class's name, or under the
    // class's name and `reuseIdentifier`) for the item at `index` of the section controller.
    virtual std::shared_ptr<CollectionViewCell> dequeueReusableCellOfClass(const CellClass& cellClass,
                                                                           ListSectionController& sectionController,
                                                                           long index) = 0;
    virtual std::shared_ptr<CollectionViewCell> dequeueReusableCellOfClass(const CellClass& cellClass,
                                                                           const std::string& reuseIdentifier,
                                                                           ListSectionController& sectionController,
                                                                           long index) = 0;
    // The visible cell of an item; null when it is not on screen.
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index,
                                                                   const ListSectionController& sectionController) const = 0;
    virtual std::optional<long> indexForCell(const CollectionViewCell& cell,
                                             const ListSectionController& sectionController) const = 0;
    virtual std::vector<std::shared_ptr<CollectionViewCell>> visibleCellsForSectionController(
        const ListSectionController& sectionController) const = 0;
    virtual void selectItemAtIndex(long index, ListSectionController& sectionController, bool animated,
                                   unsigned scrollPosition) = 0;
    virtual void deselectItemAtIndex(long index, ListSectionController& sectionController, bool animated) = 0;
    // Item changes of one section (the section controller's item count has already changed).
    virtual void reloadInSectionController(ListSectionController& sectionController, const std::vector<long>& indexes) = 0;
    virtual void insertInSectionController(ListSectionController& sectionController, const std::vector<long>& indexes) = 0;
    virtual void deleteInSectionController(ListSectionController& sectionController, const std::vector<long>& indexes) = 0;
    // Sizes are asked again at the next layout pass.
    virtual void invalidateLayoutForSectionController(ListSectionController& sectionController) = 0;
    virtual void scrollToSectionController(ListSectionController& sectionController, long index,
                                           unsigned scrollPosition, bool animated) = 0;
};

class ListSectionController : public std::enable_shared_from_this<ListSectionController> {
public:
    ListSectionController() = default;
    virtual ~ListSectionController() = default;
    ListSectionController(const ListSectionController&) = delete;
    ListSectionController& operator=(const ListSectionController&) = delete;

    // --- Questions of the list.
    virtual long numberOfItems() { return 1; }
    virtual Size sizeForItemAtIndex(long /*index*/) { return {}; }
    // Null shows an empty cell.
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long /*index*/) { return nullptr; }

    // --- What happens to the section.
    // The section's object: the first one, and every new instance (not equal) after an update.
    virtual void didUpdateToObject(const ListObject& /*object*/) {}
    virtual void didSelectItemAtIndex(long /*index*/) {}
    virtual void didDeselectItemAtIndex(long /*index*/) {}
    // The first of the section's cells appears / the last one leaves the screen.
    virtual void willDisplaySectionController() {}
    virtual void didEndDisplayingSectionController() {}
    virtual void willDisplayCell(CollectionViewCell& /*cell*/, long /*index*/) {}
    virtual void didEndDisplayingCell(CollectionViewCell& /*cell*/, long /*index*/) {}

    // --- Where it is.
    ListCollectionContext* collectionContext() const { return context_; }
    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }
    // The section index now; -1 while the controller shows no section.
    long section() const { return section_; }
    bool isFirstSection() const { return firstSection_; }
    bool isLastSection() const { return lastSection_; }

    // --- Section metrics, as the flow layout asks for them.
    EdgeInsets inset() const { return inset_; }
    void setInset(const EdgeInsets& inset) { inset_ = inset; }
    double minimumLineSpacing() const { return minimumLineSpacing_; }
    void setMinimumLineSpacing(double spacing) { minimumLineSpacing_ = spacing; }
    double minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(double spacing) { minimumInteritemSpacing_ = spacing; }

    // A row as wide as the container, as high as `prototype` would like to be at that width (its
    // size-that-fits for the width and an unbounded height); zero without a collection context.
    Size sizeOfPrototypeAtContainerWidth(View& prototype) const;

private:
    friend class ListAdapter;
    ListCollectionContext* context_ = nullptr;
    std::weak_ptr<ViewController> viewController_;
    long section_ = -1;
    bool firstSection_ = false;
    bool lastSection_ = false;
    EdgeInsets inset_;
    double minimumLineSpacing_ = 0;
    double minimumInteritemSpacing_ = 0;
};

}  // namespace kelvra
