#pragma once
// The application's shared edit menu (the phone's long-press "Copy | …" bubble): standard actions
// and the custom items an owner sets, shown at a rectangle of a view for a list of targets that say
// which actions they can perform.
//
// Actions are selector-like names: the standard ones, in the order the menu shows them, are
// "cut:", "copy:", "paste:", "select:", "selectAll:" and "delete:" (titles "Cut", "Copy", "Paste",
// "Select", "Select All", "Delete"); custom items carry their own title and action (e.g. "abuse:")
// and follow the standard ones in the order set.
//
// showMenu(view, rect, targets): the shown items are the standard actions and the custom items
// that at least one target can perform (canPerformAction). Choosing an item hides the menu and
// sends its action to the first target, in the order given, that can perform it. With no item to
// show the menu does not show (and a shown menu hides). Targets are held weakly: a target gone by
// the time of the choice is skipped. The custom items stay set until replaced.
//
// Headless: the state (visibility, items, the target rectangle and view) is kept whatever the view
// is; when the view is in a window the menu also draws there, above everything, as a dark rounded
// bubble of the titles with an arrow, above the rectangle (below it when there is no room above),
// and a touch anywhere outside the bubble hides it. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry/geometry.h"

namespace kelvra {

class View;

struct EditMenuItem {
    std::string title;
    std::string action;
    friend bool operator==(const EditMenuItem&, const EditMenuItem&) = default;
};

namespace EditMenuAction {
inline const std::string Cut = "cut:";
inline const std::string Copy = "copy:";
inline const std::string Paste = "paste:";
inline const std::string Select = "select:";
inline const std::string SelectAll = "selectAll:";
inline const std::string Delete = "delete:";
}  // namespace EditMenuAction

// Something the menu's actions go to (a cell, a table's row, a text control).
class EditMenuTarget {
public:
    virtual ~EditMenuTarget() = default;
    virtual bool canPerformAction(std::string_view action) const = 0;
    virtual void performAction(std::string_view action) = 0;
};

// A target made of two functions (an empty canPerform allows nothing).
class EditMenuActions : public EditMenuTarget {
public:
    using CanPerform = std::function<bool(std::string_view action)>;
    using Perform = std::function<void(std::string_view action)>;
    EditMenuActions(CanPerform canPerform, Perform perform);
    static std::shared_ptr<EditMenuActions> make(CanPerform canPerform, Perform perform);
    bool canPerformAction(std::string_view action) const override;
    void performAction(std::string_view action) override;

private:
    CanPerform canPerform_;
    Perform perform_;
};

class EditMenu {
public:
    static EditMenu& shared();

    // The standard actions with their titles, in menu order.
    static const std::vector<EditMenuItem>& standardItems();

    const std::vector<EditMenuItem>& menuItems() const { return custom_; }
    void setMenuItems(std::vector<EditMenuItem> items);

    // See above; returns whether the menu shows. `rect` is in `view`'s coordinates.
    bool showMenu(View& view, const Rect& rect, std::vector<std::weak_ptr<EditMenuTarget>> targets);
    void hide();

    bool isVisible() const { return visible_; }
    // The items shown (empty while hidden).
    const std::vector<EditMenuItem>& visibleItems() const { return shown_; }
    Rect targetRect() const { return rect_; }
    // The view the menu was last shown for (nullptr when gone or never shown).
    std::shared_ptr<View> targetView() const { return view_.lock(); }
    // The bubble's view while it draws in a window, else nullptr.
    View* menuView() const { return menuView_.get(); }

    // Chooses the shown item with that action (as a tap on it): false when no such item is shown or
    // no target can perform it any more.
    bool perform(std::string_view action);
    bool performItemAtIndex(std::size_t index);

    // Hides and forgets the custom items (tests).
    void reset();

private:
    EditMenu() = default;
    std::vector<EditMenuItem> custom_;
    std::vector<EditMenuItem> shown_;
    std::vector<std::weak_ptr<EditMenuTarget>> targets_;
    std::weak_ptr<View> view_;
    Rect rect_;
    bool visible_ = false;
    std::shared_ptr<View> menuView_;
};

}  // namespace kelvra
