#pragma once
// A row of a table view (table_view.h), as the phone's toolkit has it: content goes into
// contentView; a text label is made on first use. While the table edits, the cell shows an editing
// control at its leading edge (a red minus for delete, a green plus for insert, nothing for none),
// indents its content when told to, and shows a reorder handle at its trailing edge when its row
// can move. While its trailing swipe actions are open the content slides left over them.
// Main thread only.

#include <memory>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

class TableView;

enum class TableViewCellEditingStyle { None, Delete, Insert };
enum class TableViewCellSelectionStyle { None, Default };

class TableViewCell : public View {
public:
    static constexpr double kEditingIndent = 38;
    static constexpr double kEditingControlSize = 22;
    static constexpr double kReorderControlWidth = 44;

    TableViewCell();
    explicit TableViewCell(std::string reuseIdentifier);

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    View& contentView() { return *contentView_; }
    // Made on first use, laid out in the content view with a 16-point margin.
    Label& textLabel();

    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    // Shown while selected or highlighted when the selection style is Default (a light grey
    // by default).
    const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    // --- Editing (set by the table view).
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);
    TableViewCellEditingStyle editingStyle() const { return editingStyle_; }
    bool showsReorderControl() const { return showsReorderControl_; }
    bool shouldIndentWhileEditing() const { return shouldIndent_; }
    // The editing control and the reorder handle, in the cell's coordinates (empty when hidden).
    Rect editingControlFrame() const;
    Rect reorderControlFrame() const;
    // Whether the trailing swipe actions are open (or opening).
    bool isShowingDeleteConfirmation() const { return swipeOffset_ > 0; }
    double swipeOffset() const { return swipeOffset_; }

    // A line along the bottom edge (the table's separators), inset from the leading edge.
    bool showsSeparator() const { return showsSeparator_; }
    void setShowsSeparator(bool shows);

    // Called when the cell is taken from the reuse pool, before the data source configures it.
    virtual void prepareForReuse();
    void layoutSubviews() override;
    std::string debugName() const override { return "TableViewCell"; }

private:
    friend class TableView;
    template <class>
    friend class ReusePool;
    void setUpCell();
    void updateSelectionLook();
    void setEditingValues(TableViewCellEditingStyle style, bool showsReorder, bool indent);
    // Slides the content (and the action view that the table placed in the cell) left.
    void setSwipeOffset(double offset);
    void setActionsView(std::shared_ptr<View> view);

    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    std::shared_ptr<View> editingControl_;
    std::shared_ptr<View> reorderControl_;
    std::shared_ptr<View> separator_;
    std::shared_ptr<View> actionsView_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
    TableViewCellEditingStyle editingStyle_ = TableViewCellEditingStyle::Delete;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    bool showsReorderControl_ = false;
    bool shouldIndent_ = true;
    bool showsSeparator_ = false;
    double swipeOffset_ = 0;
};

}  // namespace kelvra
