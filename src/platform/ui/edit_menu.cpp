/*
 * Runs the shared edit menu, from choosing its items to sending the chosen action. showMenu
 * filters the standard and custom items by what the targets can perform, keeps the result in
 * shown_, and builds an overlay of buttons if the view has a window. Each button knows only its
 * index into shown_, so that list must stay as it is while the overlay is up. A tap returns
 * through performItemAtIndex, which hides the menu before it looks for a target.
 */
#include "platform/ui/edit_menu.h"

#include <algorithm>

#include "platform/ui/button.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace kelvra {

namespace {

constexpr double kBubbleHeight = 36;
// Also half the arrow's base, which is 2 * kArrowHeight wide.
constexpr double kArrowHeight = 8;
constexpr double kItemPadding = 12;
constexpr double kScreenMargin = 8;
constexpr Color kBubbleColor = Color(0.12, 0.12, 0.12, 0.95);

// Covers the window while the menu shows: the bubble of item buttons, and a touch anywhere else
// hides the menu.
class EditMenuOverlay : public View {
public:
    void touchesBegan(const TouchSet&, const Event*) override {
        // hide() drops the menu's reference and takes the overlay out of the window, so this may
        // be the last one keeping the object alive until the method returns.
        auto keep = sharedFromThis();
        EditMenu::shared().hide();
    }
    std::string debugName() const override { return "EditMenuOverlay"; }
};

// A filled triangle whose flat side meets the bubble and whose tip points at the target: down when
// the bubble is above it, up when below.
class EditMenuArrow : public View {
public:
    bool pointsDown = true;
    void drawRect(const Rect&) override {
        GraphicsContext* c = currentGraphicsContext();
        if (!c) return;
        const Size s = bounds().size;
        Path p;
        if (pointsDown) {
            p.moveTo(Point(0, 0));
            p.lineTo(Point(s.width, 0));
            p.lineTo(Point(s.width / 2, s.height));
        } else {
            p.moveTo(Point(0, s.height));
            p.lineTo(Point(s.width, s.height));
            p.lineTo(Point(s.width / 2, 0));
        }
        p.close();
        c->setFillColor(kBubbleColor);
        c->fillPath(p);
    }
    std::string debugName() const override { return "EditMenuArrow"; }
};

// Expects the target in window coordinates, because the overlay that holds the bubble fills the
// window's bounds.
std::shared_ptr<View> makeMenuView(Window& window, const Rect& target, const std::vector<EditMenuItem>& items) {
    auto overlay = View::create<EditMenuOverlay>();
    overlay->setFrame(window.bounds());
    overlay->setBackgroundColor(std::nullopt);

    auto bubble = View::create<View>();
    bubble->setBackgroundColor(kBubbleColor);
    bubble->layer().setCornerRadius(8);
    bubble->setClipsToBounds(true);
    double x = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            // The separator takes no room of its own: x is not advanced, so it shares its first
            // half point with the next button.
            auto line = View::create<View>();
            line->setBackgroundColor(Color::withWhite(1, 0.3));
            line->setFrame(Rect(x, 0, 0.5, kBubbleHeight));
            bubble->addSubview(line);
        }
        auto button = Button::withType(Button::Type::Custom);
        button->setTitle(items[i].title, ControlState::Normal);
        button->setTitleColor(Color::whiteColor(), ControlState::Normal);
        button->setTitleColor(Color::withWhite(1, 0.5), ControlState::Highlighted);
        button->titleLabel().setFont(Font::systemFont(14));
        const double w = button->sizeThatFits(Size(0, 0)).width + 2 * kItemPadding;
        button->setFrame(Rect(x, 0, w, kBubbleHeight));
        button->addAction([i](Control&, unsigned) { EditMenu::shared().performItemAtIndex(i); },
                          ControlEvent::TouchUpInside);
        bubble->addSubview(button);
        x += w;
    }

    // Above the target when there is room, else below it; kept inside the window.
    const Size win = window.bounds().size;
    const double width = std::min(x, win.width - 2 * kScreenMargin);
    // Needs the target's top at 52 or more (36 + 8 + 8). At 60 the bubble's top is 16 and the
    // arrow fills 52 to 60.
    const bool above = target.origin.y - kBubbleHeight - kArrowHeight >= kScreenMargin;
    // Centred on the target, then pushed inside the margins: in a window 320 wide, a bubble of 200
    // centred on 20 would start at -80 and is moved to 8. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    const double left = std::clamp(target.midX() - width / 2, kScreenMargin, std::max(kScreenMargin, win.width - kScreenMargin - width));
    const double top = above ? target.origin.y - kArrowHeight - kBubbleHeight
                             : std::min(target.maxY() + kArrowHeight, win.height - kBubbleHeight);
    bubble->setFrame(Rect(left, top, width, kBubbleHeight));

    auto arrow = View::create<EditMenuArrow>();
    arrow->pointsDown = above;
    arrow->setBackgroundColor(std::nullopt);
    // The tip follows the target's middle but stays 12 points inside the bubble's ends;
    // subtracting half the base turns the tip's position into the frame's left edge.
    const double arrowX = std::clamp(target.midX(), left + 12, std::max(left + 12, left + width - 12)) - kArrowHeight;
    arrow->setFrame(Rect(arrowX, above ? top + kBubbleHeight : top - kArrowHeight, 2 * kArrowHeight, kArrowHeight));

    overlay->addSubview(bubble);
    // The arrow lies outside the bubble's bounds, and the bubble clips, so it has to be the
    // overlay's child.
    overlay->addSubview(arrow);
    return overlay;
}

}  // namespace

EditMenuActions::EditMenuActions(CanPerform canPerform, Perform perform)
    : canPerform_(std::move(canPerform)), perform_(std::move(perform)) {}

std::shared_ptr<EditMenuActions> EditMenuActions::make(CanPerform canPerform, Perform perform) {
    return std::make_shared<EditMenuActions>(std::move(canPerform), std::move(perform));
}

bool EditMenuActions::canPerformAction(std::string_view action) const { return canPerform_ && canPerform_(action); }

// An empty function is skipped, since calling an empty std::function throws.
void EditMenuActions::performAction(std::string_view action) {
    if (perform_) perform_(action);
}

EditMenu& EditMenu::shared() {
    static EditMenu menu;
    return menu;
}

const std::vector<EditMenuItem>& EditMenu::standardItems() {
    static const std::vector<EditMenuItem> items = {
        {"Cut", EditMenuAction::Cut},       {"Copy", EditMenuAction::Copy},
        {"Paste", EditMenuAction::Paste},   {"Select", EditMenuAction::Select},
        {"Select All", EditMenuAction::SelectAll}, {"Delete", EditMenuAction::Delete},
    };
    return items;
}

// A menu already showing keeps its items, because shown_ holds copies; the new ones count from the
// next showMenu.
void EditMenu::setMenuItems(std::vector<EditMenuItem> items) { custom_ = std::move(items); }

bool EditMenu::showMenu(View& view, const Rect& rect, std::vector<std::weak_ptr<EditMenuTarget>> targets) {
    hide();
    std::vector<EditMenuItem> shown;
    const auto anyCan = [&targets](const std::string& action) {
        return std::any_of(targets.begin(), targets.end(), [&action](const std::weak_ptr<EditMenuTarget>& t) {
            auto target = t.lock();
            return target && target->canPerformAction(action);
        });
    };
    // The cast gives both pointers one type, as the braced list requires. Standard items come
    // first, and a custom item that repeats a standard action appears as a second entry.
    for (const std::vector<EditMenuItem>* list : {&standardItems(), static_cast<const std::vector<EditMenuItem>*>(&custom_)}) {
        for (const EditMenuItem& item : *list) {
            if (anyCan(item.action)) shown.push_back(item);
        }
    }
    if (shown.empty()) return false;

    shown_ = std::move(shown);
    targets_ = std::move(targets);
    view_ = view.sharedFromThis();
    rect_ = rect;
    visible_ = true;
    // Without a window the menu still counts as visible and can be performed, but menuView_ stays
    // null.
    if (Window* window = view.window()) {
        menuView_ = makeMenuView(*window, view.convertRectToView(rect, window), shown_);
        window->addSubview(menuView_);
    }
    return true;
}

// May be called when nothing shows. It leaves view_ and rect_ alone, so the last target can still
// be asked for; reset() clears those.
void EditMenu::hide() {
    visible_ = false;
    shown_.clear();
    targets_.clear();
    // The overlay may be the view handling the touch that hides it: keep it alive until done.
    if (auto menuView = std::move(menuView_)) menuView->removeFromSuperview();
}

bool EditMenu::perform(std::string_view action) {
    // The first match wins if two shown items carry the same action.
    const auto it = std::find_if(shown_.begin(), shown_.end(), [action](const EditMenuItem& i) { return i.action == action; });
    if (it == shown_.end()) return false;
    return performItemAtIndex(static_cast<std::size_t>(it - shown_.begin()));
}

bool EditMenu::performItemAtIndex(std::size_t index) {
    if (!visible_ || index >= shown_.size()) return false;
    // Both are copied because hide() clears shown_ and targets_.
    const std::string action = shown_[index].action;
    const auto targets = targets_;
    // The menu goes away before the action runs (which may show it again).
    hide();
    for (const auto& t : targets) {
        auto target = t.lock();
        // Asked again, since a target's answer may have changed while the menu was up. The locked
        // pointer keeps the target alive through the action. If none accepts, the result is false
        // and the menu stays hidden.
        if (target && target->canPerformAction(action)) {
            target->performAction(action);
            return true;
        }
    }
    return false;
}

void EditMenu::reset() {
    hide();
    custom_.clear();
    view_.reset();
    rect_ = Rect();
}

}  // namespace kelvra
