// Keeping text input above the keyboard: the bottom insets of a scroll view follow the covered
// part without adding up, and a collection view scrolls to the cell that holds the editor.

#include "app/ui_foundation/transitions/keyboard_scroll_managers.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/text_field.h"
#include "screen_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace kelvra {
namespace {

using testing::ScreenFixture;

void postKeyboard(const std::string& name, const Rect& end) {
    NotificationCenter::defaultCenter().post(name, {{KeyboardNotification::FrameEndKey, rectToJson(end)}});
}

TEST(ScrollViewKeyboardManagerTest, InsetsFollowTheCoveredPartWithoutAddingUp) {
    ScreenFixture screen(Size(375, 667));
    auto holder = View::create(Rect(0, 100, 375, 567));  // the scroll view's superview sits 100 down
    screen.root->view()->addSubview(holder);
    auto list = View::create<ScrollView>(Rect(0, 0, 375, 500));  // ends at 600 in the window
    list->setContentInset(EdgeInsets(0, 0, 12, 0));              // the screen's own inset
    list->setScrollIndicatorInsets(EdgeInsets(0, 0, 12, 0));
    holder->addSubview(list);
    auto manager = KLVScrollViewKeyboardManager::initWithScrollView(list);

    postKeyboard(KeyboardNotification::WillShow, Rect(0, 451, 375, 216));
    EXPECT_EQ(list->contentInset().bottom, 12) << "nothing observed before startObserving";
    manager->startObserving();

    struct Step {
        const std::string* name;
        double keyboardTop;
        double expectedBottom;
    } steps[] = {
        {&KeyboardNotification::WillHide, 667, 12},   // a hide without a show changes nothing
        {&KeyboardNotification::WillShow, 700, 12},   // below the list: no overlap
        {&KeyboardNotification::WillShow, 451, 161},  // covers 149 points
        {&KeyboardNotification::WillShow, 400, 212},  // taller: the second overlap, not the sum
        {&KeyboardNotification::WillHide, 667, 12},
    };
    for (const auto& s : steps) {
        postKeyboard(*s.name, Rect(0, s.keyboardTop, 375, 216));
        EXPECT_EQ(list->contentInset().bottom, s.expectedBottom) << *s.name << " " << s.keyboardTop;
        EXPECT_EQ(list->scrollIndicatorInsets().bottom, s.expectedBottom);
        EXPECT_EQ(manager->currentBottomInset(), s.expectedBottom - 12);
    }
    manager->stopObserving();
    postKeyboard(KeyboardNotification::WillShow, Rect(0, 451, 375, 216));
    EXPECT_EQ(list->contentInset().bottom, 12);
}

// Forty rows; row 30 holds a text field.
class Rows : public CollectionViewDataSource {
public:
    long numberOfItemsInSection(CollectionView&, long) override { return 40; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& view, const IndexPath& path) override {
        auto cell = view.dequeueReusableCell("row", path);
        cell->contentView().setBackgroundColor(Color::withWhite(path.item % 2 ? 0.9 : 1.0, 1));
        if (path.item == 30 && !field) {
            field = View::create<TextField>(Rect(10, 5, 300, 40));
        }
        if (path.item == 30) cell->contentView().addSubview(field);
        for (const auto& sub : cell->contentView().subviews()) {
            if (dynamic_cast<Button*>(sub.get())) sub->removeFromSuperview();
        }
        if (buttonRows.contains(path.item)) {
            auto button = View::create<Button>();
            button->setFrame(Rect(10, 5, 300, 40));
            cell->contentView().addSubview(button);
        }
        return cell;
    }
    std::shared_ptr<TextField> field;
    std::set<long> buttonRows;
};

// The forty rows of 50 points in a full-screen list, watched by a started scroll manager.
struct WatchedList {
    explicit WatchedList(ScreenFixture& screen, std::set<long> buttonRows = {}) {
        auto layout = std::make_shared<CollectionViewFlowLayout>();
        layout->setItemSize(Size(375, 50));
        list = View::create<CollectionView>(Rect(0, 0, 375, 667), layout);
        list->registerClass(CellClass::of<CollectionViewCell>(), "row");
        rows->buttonRows = std::move(buttonRows);
        list->setDataSource(rows);
        screen.root->view()->addSubview(list);
        manager = KLVCollectionViewFirstResponderScrollManager::initWithCollectionView(list);
        manager->startObserving();
    }
    std::shared_ptr<CollectionView> list;
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<KLVCollectionViewFirstResponderScrollManager> manager;
};

TEST(FirstResponderScrollManagerTest, ScrollsToTheEditingCellWithAMargin) {
    ScreenFixture screen(Size(375, 667));
    WatchedList watched(screen);
    auto& list = watched.list;
    auto& rows = watched.rows;
    screen.run(0.1);

    // No visible cell holds the editor: nothing scrolls.
    postKeyboard(KeyboardNotification::WillShow, Rect(0, 451, 375, 216));
    screen.run(0.5);
    EXPECT_EQ(list->contentOffset().y, 0);

    list->setContentOffset(Point(0, 1200), false);  // rows of 50 + 10 spacing: 20 to 31 show
    screen.run(0.1);
    ASSERT_TRUE(rows->field);
    ASSERT_TRUE(rows->field->becomeFirstResponder());
    const double offsetAtShow = list->contentOffset().y;
    screen.run(0.04);
    EXPECT_EQ(list->contentOffset().y, offsetAtShow) << "waits 0.05 s";
    screen.run(1);
    // Row 30 spans 1800 to 1850; with 40 points below it ends on screen.
    EXPECT_NEAR(list->contentOffset().y, 1890 - 667, 1e-6);
}

// The form's button under the field comes into view with it when both fit above the keyboard.
TEST(FirstResponderScrollManagerTest, BringsTheButtonUnderTheFieldAlongWhenBothFit) {
    struct Case {
        std::set<long> buttonRows;
        double offset;
    };
    // Rows sit every 60 points; the field's row 30 spans 1800 to 1850, 451 points show above the keyboard.
    for (const Case& c : {Case{{32}, 1970 - 451.0},        // the button ends at 1970
                          Case{{31, 32}, 1970 - 451.0},    // the lowest of the buttons that fit
                          Case{{}, 1890 - 451.0},          // no button: the field with its margin
                          Case{{28}, 1890 - 451.0}}) {     // a button above the field does not count
        SCOPED_TRACE(c.offset);
        ScreenFixture screen(Size(375, 667));
        WatchedList watched(screen, c.buttonRows);
        auto& list = watched.list;
        auto& rows = watched.rows;
        list->setContentInset(EdgeInsets(0, 0, 216, 0));
        list->setContentOffset(Point(0, 1300), false);  // rows 22 to 32 on screen, 29 to 32 behind the keyboard
        screen.run(0.1);
        ASSERT_TRUE(rows->field && rows->field->becomeFirstResponder());
        screen.run(1);
        EXPECT_NEAR(list->contentOffset().y, c.offset, 1e-6);
    }
}

}  // namespace
}  // namespace kelvra
