// A small table in editing mode, headless: delete and insert controls, reorder handles on the
// movable rows and one row with its swipe actions open. Written as
// $KELVRA_BINARY_DIR/screens/table_view.png, and docs/screens/table_view.png of the source tree
// when KELVRA_UPDATE_DOCS_SCREENS=1.

#include "platform/ui/table_view.h"

#include "../lists/lists_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifndef KELVRA_SOURCE_DIR
#define KELVRA_SOURCE_DIR ""
#endif

namespace kelvra {
namespace {

void writePng(const Image& image, const std::filesystem::path& target) {
    std::filesystem::create_directories(target.parent_path());
    const auto png = image.pngData();
    std::ofstream out(target, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

struct Rows : TableViewDataSource, TableViewDelegate {
    std::vector<std::string> names{"Wind speed", "Wind gusts", "Wind direction", "Temperature", "Rain", "Add a row"};
    long numberOfRowsInSection(TableView&, long) override { return static_cast<long>(names.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& p) override {
        auto cell = tv.dequeueReusableCell("row", p);
        cell->textLabel().setText(names[static_cast<std::size_t>(p.item)]);
        cell->textLabel().setFont(Font::systemFont(15));
        return cell;
    }
    bool canMoveRowAtIndexPath(TableView&, const IndexPath& p) override { return p.item < 4; }
    TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath& p) override {
        if (p.item == 5) return TableViewCellEditingStyle::Insert;
        if (p.item == 4) return TableViewCellEditingStyle::None;
        return TableViewCellEditingStyle::Delete;
    }
    std::optional<SwipeActionsConfiguration> trailingSwipeActionsConfiguration(TableView&, const IndexPath&) override {
        SwipeActionsConfiguration c;
        c.actions.push_back(ContextualAction::make(ContextualAction::Style::Destructive, "Delete", {}));
        auto more = ContextualAction::make(ContextualAction::Style::Normal, "More", {});
        more->setBackgroundColor(Color::systemBlueColor());
        c.actions.push_back(more);
        return c;
    }
};

class TableViewRenderTest : public ListsFixture {};

TEST_F(TableViewRenderTest, WritesASmallTableInEditingMode) {
    auto rows = std::make_shared<Rows>();
    auto tv = View::create<TableView>(Rect(0, 0, 320, 6 * 44));
    tv->registerClass<TableViewCell>("row");
    tv->setDataSource(rows);
    tv->setDelegate(rows);
    window->addSubview(tv);
    window->layoutIfNeeded();
    tv->setEditing(true, true);
    step(0.5);
    tap(Point(19, 44 + 22));  // the delete control of the second row opens its actions
    step(0.5);
    ASSERT_EQ(tv->swipedIndexPath(), (IndexPath{0, 1}));

    const Image image = renderViewToImage(*tv, 2);
    ASSERT_EQ(image.pixelWidth(), 640);
    // The first row's delete control is red; the fourth row's handle and the sixth row's green plus.
    const Color control = *image.pixelColor(2 * 11, 2 * 16);
    EXPECT_TRUE(control.nearlyEquals(Color::systemRedColor(), 0.05)) << control;
    const Color plus = *image.pixelColor(2 * 11, 2 * (5 * 44 + 16));
    EXPECT_TRUE(plus.nearlyEquals(Color::systemGreenColor(), 0.05)) << plus;
    // The open row shows the Delete action at its trailing edge.
    const Color action = *image.pixelColor(2 * 318, 2 * (44 + 4));
    EXPECT_TRUE(action.nearlyEquals(Color::systemRedColor(), 0.05)) << action;

    if (const char* build = std::getenv("KELVRA_BINARY_DIR")) writePng(image, std::filesystem::path(build) / "screens" / "table_view.png");
    if (const char* update = std::getenv("KELVRA_UPDATE_DOCS_SCREENS"); update && std::string(update) == "1") {
        writePng(image, std::filesystem::path(KELVRA_SOURCE_DIR) / "docs" / "screens" / "table_view.png");
    }
}

}  // namespace
}  // namespace kelvra
