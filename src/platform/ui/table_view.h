#pragma once
// The table view, as the phone's toolkit has it: a vertical scroll view that shows the rows of a
// data source's sections one under another, with a cell for every row in view and cell reuse.
//
// - Rows are `rowHeight` high (44) unless the delegate gives a height for the row; heights are
//   asked again on reloadData and on updates. Sections follow each other without headers.
// - Cells are made by the data source: dequeued by reuse identifier (from the pool, prepared for
//   reuse, or new from a registered factory) or made by hand. Cells leaving the bounds go back to
//   the pool.
// - Selection: a tap selects the row (willSelect may redirect or refuse it); while editing only
//   with allowsSelectionDuringEditing. selectRow / deselectRow from code tell no delegate.
// - Editing (setEditing): every visible cell shows the editing control of its row's editing style
//   (delegate; Delete by default), indents when the delegate lets it, and shows a reorder handle
//   when the data source lets the row move. Tapping a delete control opens the row's swipe
//   actions; tapping an insert control commits the insertion (commitEditingStyle).
// - Reordering: dragging a reorder handle while editing, or a long press on a movable row while
//   reordersOnLongPress is set, lifts the row; it follows the finger within its section while the
//   other rows make room; on release it drops where it is (the delegate's
//   targetIndexPathForMove may change the place) and, when the place changed, the data source
//   hears moveRowAtIndexPath with the old and the new index path.
// - Trailing swipe actions: a leftward drag on a row slides its content over the actions of the
//   delegate's configuration (without one: a destructive "Delete" when the row's editing style is
//   Delete and the data source commits edits and lets the row be edited, committing the deletion).
//   A drag on a row without actions is left to others (an enclosing table's row, say). Released past half
//   their width they stay open; tapping one calls its handler, whose completion closes them; a
//   tap elsewhere or a scroll closes them. A full swipe (past 60 % of the width) performs the
//   first action when the configuration allows it.
// - Updates: insertRows / deleteRows / reloadRows (optionally grouped in performBatchUpdates,
//   deletions by old and insertions by new index paths) are checked against the data source's
//   new counts (a mismatch is logged and reloads); rows then slide to their places, deleted rows
//   leave and new ones come in as the row animation says (0.3 s); the completion runs once
//   afterwards on the main queue, with true when the animations ran to their end.
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/index_path.h"
#include "platform/ui/reuse_pool.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view_cell.h"

namespace kelvra {

class TableView;
class Button;

// One swipe action: a title on a coloured button. The handler gets the action, the button and a
// completion to call with whether the action was performed.
class ContextualAction {
public:
    enum class Style { Normal, Destructive };
    using Completion = std::function<void(bool performed)>;
    using Handler = std::function<void(ContextualAction& action, View& sourceView, Completion completion)>;

    ContextualAction(Style style, std::string title, Handler handler)
        : style_(style), title_(std::move(title)), handler_(std::move(handler)) {}
    static std::shared_ptr<ContextualAction> make(Style style, std::string title, Handler handler) {
        return std::make_shared<ContextualAction>(style, std::move(title), std::move(handler));
    }

    Style style() const { return style_; }
    const std::string& title() const { return title_; }
    // Red for destructive actions, grey for others unless set.
    Color backgroundColor() const;
    void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = color; }
    const Handler& handler() const { return handler_; }

private:
    Style style_;
    std::string title_;
    std::optional<Color> backgroundColor_;
    Handler handler_;
};

struct SwipeActionsConfiguration {
    // From the trailing edge inwards (the first sits at the far right).
    std::vector<std::shared_ptr<ContextualAction>> actions;
    bool performsFirstActionWithFullSwipe = true;
};

enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewSeparatorStyle { None, SingleLine };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual long numberOfSections(TableView& /*tableView*/) { return 1; }
    virtual long numberOfRowsInSection(TableView& tableView, long section) = 0;
    // Null gets an empty cell (and a log line).
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
    virtual bool canEditRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) { return true; }
    virtual bool canMoveRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) { return false; }
    virtual void commitEditingStyle(TableView& /*tableView*/, TableViewCellEditingStyle /*style*/,
                                    const IndexPath& /*indexPath*/) {}
    // Whether this data source commits edits (overrides commitEditingStyle): only then does a row
    // without swipe actions of the delegate's get the default "Delete" one.
    virtual bool commitsEditingStyles() const { return false; }
    // The user moved a row: the data source changes its order to match (the table already shows it).
    virtual void moveRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*from*/, const IndexPath& /*to*/) {}
};

// The table view's delegate: also its scroll view delegate.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // Nothing: the table's rowHeight.
    virtual std::optional<double> heightForRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
        return std::nullopt;
    }
    // The row to select instead, or nothing to select none.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& indexPath) {
        return indexPath;
    }
    virtual void didSelectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
    virtual void didDeselectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
    virtual void willDisplayCell(TableView& /*tableView*/, TableViewCell& /*cell*/, const IndexPath& /*indexPath*/) {}
    virtual void didEndDisplayingCell(TableView& /*tableView*/, TableViewCell& /*cell*/, const IndexPath& /*indexPath*/) {}

    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
        return TableViewCellEditingStyle::Delete;
    }
    virtual bool shouldIndentWhileEditingRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
        return true;
    }
    virtual IndexPath targetIndexPathForMove(TableView& /*tableView*/, const IndexPath& /*from*/, const IndexPath& proposed) {
        return proposed;
    }
    // Nothing: the default (see above); an empty configuration: no actions.
    virtual std::optional<SwipeActionsConfiguration> trailingSwipeActionsConfiguration(TableView& /*tableView*/,
                                                                                        const IndexPath& /*indexPath*/) {
        return std::nullopt;
    }
};

class TableView : public ScrollView {
public:
    static constexpr double kDefaultRowHeight = 44;
    static constexpr double kUpdateAnimationDuration = 0.3;
    static constexpr double kFullSwipeFraction = 0.6;
    using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;

    explicit TableView(const Rect& frame = Rect());
    ~TableView() override;

    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }
    // Also the scroll view delegate.
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    TableViewSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewSeparatorStyle style);

    // --- Cells.
    template <class T>
    void registerClass(const std::string& reuseIdentifier) {
        registerFactory([] { return std::make_shared<T>(); }, reuseIdentifier);
    }
    void registerFactory(CellFactory factory, const std::string& reuseIdentifier);
    // A pooled cell (prepared for reuse) or a new one of the registered factory; null when neither.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    // The same, but never null: an unregistered identifier gets a plain cell (and a log line).
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& indexPath);

    // --- Data.
    void reloadData();
    long numberOfSections();
    long numberOfRowsInSection(long section);
    Rect rectForRowAtIndexPath(const IndexPath& indexPath);
    // The row under a point in content coordinates.
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);

    // --- What is on screen.
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    void scrollToRowAtIndexPath(const IndexPath& indexPath, bool animated);

    // --- Selection.
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

    // --- Editing and reordering.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    bool reordersOnLongPress() const { return reordersOnLongPress_; }
    void setReordersOnLongPress(bool reorders) { reordersOnLongPress_ = reorders; }
    // The row being dragged, if any.
    std::optional<IndexPath> reorderingIndexPath() const;

    // --- Swipe actions.
    // The row whose trailing actions are open (or being revealed).
    std::optional<IndexPath> swipedIndexPath() const;
    // The buttons of the open actions, in the configuration's order.
    std::vector<std::shared_ptr<Button>> swipeActionButtons() const;
    void closeSwipeActions(bool animated);

    // --- Updates.
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion = {});
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    bool isPerformingUpdates() const { return updateAnimations_ > 0; }

    void layoutSubviews() override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    std::string debugName() const override { return "TableView"; }

protected:
    void contentOffsetDidChange() override;

private:
    struct Updates {
        std::vector<IndexPath> inserted, deleted, reloaded;
        TableViewRowAnimation insertAnimation = TableViewRowAnimation::Automatic;
        TableViewRowAnimation deleteAnimation = TableViewRowAnimation::Automatic;
    };
    struct Reorder;
    struct Swipe;

    void loadIfNeeded();
    void tileCells();
    std::shared_ptr<TableViewCell> makeCell(const IndexPath& indexPath);
    void configureForEditing(TableViewCell& cell, const IndexPath& indexPath, bool animated);
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    void endDisplaying(const std::shared_ptr<TableViewCell>& cell, const IndexPath& path);
    // The frame of a row, allowing for the gap of a row being dragged.
    Rect displayedRect(const IndexPath& indexPath) const;
    Rect modelRect(const IndexPath& indexPath) const;
    bool validPath(const IndexPath& indexPath) const;

    void handleTap(GestureRecognizer& tap);
    void handleSwipePan(GestureRecognizer& pan);
    void handleReorderPan(GestureRecognizer& pan);
    void handleReorderPress(GestureRecognizer& press);
    bool beginReorder(const IndexPath& indexPath, Point location);
    void moveReorder(Point location);
    void endReorder();
    // The row's trailing actions: the delegate's, else the default; nothing when there are none.
    std::optional<SwipeActionsConfiguration> swipeConfiguration(const IndexPath& indexPath);
    bool beginSwipe(const IndexPath& indexPath);
    void setSwipeOffset(double offset, bool animated, std::function<void(bool)> completion = {});
    void performAction(std::size_t index);
    std::optional<IndexPath> movableRowWithHandleAt(Point contentPoint);

    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    ReusePool<TableViewCell> cells_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    // Row heights and the y of every section's first row.
    std::vector<std::vector<double>> heights_;
    std::vector<std::vector<double>> tops_;
    bool loaded_ = false;
    double rowHeight_ = kDefaultRowHeight;
    TableViewSeparatorStyle separatorStyle_ = TableViewSeparatorStyle::SingleLine;
    bool allowsSelection_ = true;
    bool allowsSelectionDuringEditing_ = false;
    bool editing_ = false;
    bool reordersOnLongPress_ = false;
    std::optional<IndexPath> selected_;
    std::unique_ptr<Updates> batch_;
    int updateAnimations_ = 0;
    std::unique_ptr<Reorder> reorder_;
    std::unique_ptr<Swipe> swipe_;
    std::shared_ptr<GestureRecognizer> tap_;
    std::shared_ptr<PanGestureRecognizer> swipePan_;
    std::shared_ptr<PanGestureRecognizer> reorderPan_;
    std::shared_ptr<LongPressGestureRecognizer> reorderPress_;
};

}  // namespace kelvra
