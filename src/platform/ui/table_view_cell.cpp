/*
 * Builds a table row from stacked subviews and places them from a few flags. The setters for
 * editing, swiping and selection store their state first and then apply it, inside an animation
 * block when asked to. layoutSubviews turns the editing flags and the swipe offset into frames and
 * control opacity, while updateSelectionLook decides the opacity of the selected background. From
 * back to front the row holds the background, the selected background and the content, with the
 * separator, editing controls and swipe actions added above. The editing controls are made on the
 * first switch to editing and kept afterwards.
 */
#include "platform/ui/table_view_cell.h"

#include <algorithm>

#include "platform/ui/animation.h"

namespace kelvra {

namespace {

// The round control at the leading edge while editing: a white bar (minus) or cross (plus).
class EditingControlView : public View {
public:
    // A plain field, so writing it does not redraw; whoever changes it must call setNeedsDisplay,
    // as setEditing and setEditingValues do.
    TableViewCellEditingStyle style = TableViewCellEditingStyle::Delete;
    // The ellipse leaves the corners of the bounds unpainted, so the view cannot claim to be
    // opaque.
    EditingControlView() { setOpaque(false); }
    void drawRect(const Rect&) override {
        GraphicsContext* c = currentGraphicsContext();
        if (!c || style == TableViewCellEditingStyle::None) return;
        const Rect b = bounds();
        c->setFillColor(style == TableViewCellEditingStyle::Delete ? Color::systemRedColor() : Color::systemGreenColor());
        c->fillEllipse(b);
        c->setFillColor(Color::whiteColor());
        // The bar is half the control's width: at 22 points it is 11 long and 2 thick, starting at
        // x 5.5 and y 10.
        const double w = b.size.width * 0.5, t = 2;
        c->fillRect(Rect(b.midX() - w / 2, b.midY() - t / 2, w, t));
        // The same bar with its sides swapped turns the minus into a plus.
        if (style == TableViewCellEditingStyle::Insert) c->fillRect(Rect(b.midX() - t / 2, b.midY() - w / 2, t, w));
    }
    std::string debugName() const override { return "TableViewCellEditingControl"; }
};

// The reorder handle: three grey lines.
class ReorderControlView : public View {
public:
    ReorderControlView() { setOpaque(false); }
    void drawRect(const Rect&) override {
        GraphicsContext* c = currentGraphicsContext();
        if (!c) return;
        const Rect b = bounds();
        c->setFillColor(Color(0.6, 0.6, 0.62, 1));
        const double w = 18, h = 1.5;
        // The middle line sits on the vertical centre and the others 5 points away. In a row 44
        // high their tops are at 16.25, 21.25 and 26.25.
        for (int i = -1; i <= 1; ++i) c->fillRect(Rect(b.midX() - w / 2, b.midY() + i * 5 - h / 2, w, h));
    }
    std::string debugName() const override { return "TableViewCellReorderControl"; }
};

}  // namespace

TableViewCell::TableViewCell() { setUpCell(); }

TableViewCell::TableViewCell(std::string reuseIdentifier) : reuseIdentifier_(std::move(reuseIdentifier)) { setUpCell(); }

// contentView_ must be added before the selected background, because setSelectedBackgroundView
// inserts its view below it.
void TableViewCell::setUpCell() {
    // Controls are parked outside the edges and the content slides past the leading edge; clipping
    // keeps those parts from showing beyond the row.
    setClipsToBounds(true);
    setBackgroundColor(Color::whiteColor());
    contentView_ = View::create();
    addSubview(contentView_);
    auto selected = View::create();
    selected->setBackgroundColor(Color(0.82, 0.82, 0.84, 1));
    // Going through the setter also gives the view its opacity at once, so a new cell does not
    // start out grey.
    setSelectedBackgroundView(selected);
    separator_ = View::create();
    separator_->setBackgroundColor(Color(0.78, 0.78, 0.8, 1));
    separator_->setHidden(true);
    addSubview(separator_);
}

Label& TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = View::create<Label>();
        contentView_->addSubview(textLabel_);
        // The label has no frame until layoutSubviews gives it one.
        setNeedsLayout();
    }
    return *textLabel_;
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 puts it behind the selected background too, so a selection still covers a custom
    // background. Passing null just removes the old view.
    if (backgroundView_) insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    if (selectedBackgroundView_) insertSubviewBelow(selectedBackgroundView_, contentView_.get());
    // The new view arrives with its own opacity, which has to be matched to the current selection
    // state.
    updateSelectionLook();
    setNeedsLayout();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
    selectionStyle_ = style;
    updateSelectionLook();
}

void TableViewCell::setSelected(bool selected, bool animated) {
    // The flag changes immediately, so isSelected already gives the new answer while the fade is
    // still running.
    selected_ = selected;
    if (animated) {
        ViewAnimation::animate(0.25, [&] { updateSelectionLook(); });
    } else {
        ViewAnimation::performWithoutAnimation([&] { updateSelectionLook(); });
    }
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    highlighted_ = highlighted;
    if (animated) {
        ViewAnimation::animate(0.25, [&] { updateSelectionLook(); });
    } else {
        ViewAnimation::performWithoutAnimation([&] { updateSelectionLook(); });
    }
}

void TableViewCell::updateSelectionLook() {
    if (!selectedBackgroundView_) return;
    // Either flag is enough: ending a highlight on a selected row leaves the background showing. A
    // style of None wins over both.
    const bool shows = selectionStyle_ != TableViewCellSelectionStyle::None && (selected_ || highlighted_);
    // Opacity is used rather than the hidden flag so that the animated setters can fade it.
    selectedBackgroundView_->setAlpha(shows ? 1 : 0);
}

void TableViewCell::setEditing(bool editing, bool animated) {
    // Written before any layout below, since layoutSubviews reads it.
    editing_ = editing;
    // A cell that never edits never pays for these views. Once made they stay in the cell, and
    // layoutSubviews makes them transparent when editing ends.
    if (editing && !editingControl_) {
        auto control = View::create<EditingControlView>();
        editingControl_ = control;
        addSubview(editingControl_);
        reorderControl_ = View::create<ReorderControlView>();
        addSubview(reorderControl_);
        ViewAnimation::performWithoutAnimation([&] {
            editingControl_->setAlpha(0);
            reorderControl_->setAlpha(0);
            layoutSubviews();
        });
    }
    if (editingControl_) {
        // The cast relies on editingControl_ holding nothing but the EditingControlView made
        // above. The style is copied again here because setEditingValues may have run before the
        // control existed.
        static_cast<EditingControlView&>(*editingControl_).style = editingStyle_;
        editingControl_->setNeedsDisplay();
    }
    // Lays out directly instead of calling setNeedsLayout, so the frames change inside the
    // animation block and not in a later pass.
    auto apply = [&] { layoutSubviews(); };
    if (animated) {
        ViewAnimation::animate(0.3, apply);
    } else {
        ViewAnimation::performWithoutAnimation(apply);
    }
}

// Can be called before or after setEditing: without a control the style just waits in
// editingStyle_. The new frames wait for the next layout pass, so nothing is animated here.
void TableViewCell::setEditingValues(TableViewCellEditingStyle style, bool showsReorder, bool indent) {
    editingStyle_ = style;
    showsReorderControl_ = showsReorder;
    shouldIndent_ = indent;
    if (editingControl_) {
        static_cast<EditingControlView&>(*editingControl_).style = style;
        editingControl_->setNeedsDisplay();
    }
    setNeedsLayout();
}

Rect TableViewCell::editingControlFrame() const {
    if (!editing_ || editingStyle_ == TableViewCellEditingStyle::None) return Rect();
    const Size b = bounds().size;
    const double s = kEditingControlSize;
    // Centred in the indent: (38 - 22) / 2 gives x 8, and in a row 44 high y is 11.
    return Rect((kEditingIndent - s) / 2, (b.height - s) / 2, s, s);
}

Rect TableViewCell::reorderControlFrame() const {
    if (!editing_ || !showsReorderControl_) return Rect();
    const Size b = bounds().size;
    // Takes the full row height at the trailing edge; in a row 320 wide it starts at x 276.
    return Rect(b.width - kReorderControlWidth, 0, kReorderControlWidth, b.height);
}

void TableViewCell::setShowsSeparator(bool shows) {
    showsSeparator_ = shows;
    separator_->setHidden(!shows);
}

void TableViewCell::setSwipeOffset(double offset) {
    // Negative offsets become 0, so the content cannot be dragged right of its resting place.
    // There is no upper limit here.
    swipeOffset_ = std::max(0.0, offset);
    // Immediate layout keeps the frames in step with the offset when this returns.
    layoutSubviews();
}

void TableViewCell::setActionsView(std::shared_ptr<View> view) {
    if (actionsView_) actionsView_->removeFromSuperview();
    actionsView_ = std::move(view);
    // The view gets its frame from the next layoutSubviews, for example the one that
    // setSwipeOffset runs.
    if (actionsView_) addSubview(actionsView_);
}

// The flags are written directly, so overrides of setSelected and setHighlighted do not run. Text,
// editing state, separator and background views are kept, so whoever configures the cell next must
// overwrite what differs.
void TableViewCell::prepareForReuse() {
    selected_ = false;
    highlighted_ = false;
    setActionsView(nullptr);
    swipeOffset_ = 0;
    // Running animations are dropped before the opacity is reset, so an old fade does not carry
    // over to the new row.
    removeAllAnimations();
    ViewAnimation::performWithoutAnimation([&] {
        setAlpha(1);
        updateSelectionLook();
    });
}

// Derives the frames afresh from the flags, so it can run at any time and more than once. For a
// cell 320 by 44 that edits with indent and handle, the content gets x 38 and width 320 - 38 - 44
// = 238. A swipe offset of 80 moves that x to -42.
void TableViewCell::layoutSubviews() {
    const Size size = bounds().size;
    const Rect b(Point(), size);
    const bool indent = editing_ && shouldIndent_;
    const bool reorder = editing_ && showsReorderControl_;
    const double left = indent ? kEditingIndent : 0;
    const double right = reorder ? kReorderControlWidth : 0;
    const double shift = -swipeOffset_;
    contentView_->setFrame(Rect(left + shift, 0, std::max(0.0, size.width - left - right), size.height));
    if (backgroundView_) backgroundView_->setFrame(b.offsetBy(shift, 0));
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b.offsetBy(shift, 0));
    // Reads the content view's width, so it must come after that view's frame is set. The 32 is
    // the 16-point margin on both sides.
    if (textLabel_) textLabel_->setFrame(Rect(16, 0, std::max(0.0, contentView_->bounds().size.width - 32), size.height));
    // Half a point high on the bottom edge. It starts 16 points into the content but runs on to
    // the trailing edge, under the reorder handle.
    separator_->setFrame(Rect(16 + left + shift, size.height - 0.5, std::max(0.0, size.width - 16 - left), 0.5));
    if (editingControl_) {
        const double s = kEditingControlSize;
        // Without an indent the control waits at x -38; being 22 wide it ends at -16, wholly
        // outside the clipped row.
        const double x = indent ? (kEditingIndent - s) / 2 : -kEditingIndent;
        editingControl_->setFrame(Rect(x + shift, (size.height - s) / 2, s, s));
        editingControl_->setAlpha(editing_ && editingStyle_ != TableViewCellEditingStyle::None ? 1 : 0);
    }
    if (reorderControl_) {
        // When not in use the handle sits just past the trailing edge, so an animated change
        // slides it in or out.
        reorderControl_->setFrame(Rect(size.width - (reorder ? kReorderControlWidth : 0) + shift, 0, kReorderControlWidth, size.height));
        reorderControl_->setAlpha(reorder ? 1 : 0);
    }
    if (actionsView_) {
        // Fills exactly the strip that the shifted content uncovers, so it takes no shift of its
        // own.
        actionsView_->setFrame(Rect(size.width - swipeOffset_, 0, swipeOffset_, size.height));
        // Buttons share the revealed width in proportion to their natural widths.
        double natural = 0;
        // A button's tag carries its natural width.
        for (const auto& v : actionsView_->subviews()) natural += v->tag();
        double x = 0;
        for (const auto& v : actionsView_->subviews()) {
            // With tags 80 and 120 and an offset of 100 the buttons get 40 and 60. A total of 0
            // gives zero widths and avoids dividing by it.
            const double w = natural > 0 ? swipeOffset_ * static_cast<double>(v->tag()) / natural : 0;
            v->setFrame(Rect(x, 0, w, size.height));
            x += w;
        }
    }
}

}  // namespace kelvra
