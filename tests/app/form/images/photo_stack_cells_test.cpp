// The photo preview row (height from its flexbox, the action) and the image stack's emphasis.

#include <gtest/gtest.h>

#include "../form_fixture.h"
#include "../labels_buttons/cells_fixture.h"
#include "app/form/cells/images/klv_photo_stack_cells.h"

namespace kelvra {
namespace {

using labelstest::RecordingDelegate;

// Fills a view model, hands it to a fresh cell, gives the cell a frame and reads back frames,
// alphas, transforms or the actions sent. Two of the tests first ask sizeThatFits for the height
// at width 375 and then use it as the frame's height, so the measured size is also the one laid
// out. The emphasis test puts its cell in the fixture's window and calls step() before it reads
// the end values.
class PhotoStackCells : public formtest::FormFixture {};

TEST_F(PhotoStackCells, PhotoPreviewIsPictureHighPlusPaddingAndSendsItsAction) {
    auto vm = std::make_shared<KLVPhotoPreviewViewModel>();
    vm->image = Image::withColor(Color::blackColor(), Size(80, 60));
    vm->title = "Taken at 10:15";
    vm->details = "Today";
    vm->actionTitle = "Delete";
    vm->style = KLVPhotoPreviewCellStyle::reportsStyle();
    auto cell = View::create<KLVPhotoPreviewCell>();
    auto delegate = std::make_shared<RecordingDelegate>();
    cell->setActionsDelegate(delegate);
    cell->setViewModel(vm);
    // The height is left open, so the cell must take the offered width and choose its own height.
    // 70 is a lower bound: the picture's 50 points plus 20.
    const Size size = cell->sizeThatFits(Size(375, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(size.width, 375);
    EXPECT_GE(size.height, 70);
    cell->setFrame(Rect(0, 0, 375, size.height));
    cell->layoutIfNeeded();
    // The image is 80 x 60, so the 50 x 50 view shows that the picture's own size does not decide
    // the layout.
    EXPECT_EQ(cell->imageView().frame().size, Size(50, 50));
    EXPECT_EQ(cell->imageView().frame().origin.x, vm->style->contentInsets.left);

    cell->actionButton().sendActionsForControlEvents(ControlEvent::TouchUpInside);
    ASSERT_EQ(delegate->sent.size(), 1u);
    EXPECT_EQ(delegate->sent[0].name, "photoPreviewActionDidPress");
    EXPECT_FALSE(delegate->sent[0].hasUserData);
}

TEST_F(PhotoStackCells, ImageStackEmphasisesTheTappedPictureOnce) {
    auto vm = std::make_shared<KLVImageStackViewModel>();
    for (int i = 0; i < 3; ++i) vm->images.push_back(Image::withColor(Color::whiteColor(), Size(100, 60)));
    auto cell = View::create<KLVImageStackCell>();
    cell->setViewModel(vm);
    const double h = cell->sizeThatFits(Size(375, std::numeric_limits<double>::infinity())).height;
    cell->setFrame(Rect(0, 0, 375, h));
    window->addSubview(cell);
    window->layoutIfNeeded();
    const auto& views = cell->imageViews();
    ASSERT_EQ(views.size(), 3u);

    // Frames are set by the layout above, so the centre can be read only after it.
    const Point second = views[1]->frame().center();
    cell->tapAt(second);
    EXPECT_EQ(cell->selectedIndex(), 1);
    // The end state is 1 and no transform for the tapped picture, 0.4 and a scale of 0.85 for the
    // two others.
    step(1.0);
    EXPECT_EQ(views[1]->alpha(), 1);
    EXPECT_TRUE(views[1]->transform().isIdentity());
    for (int i : {0, 2}) {
        EXPECT_NEAR(views[static_cast<std::size_t>(i)]->alpha(), 0.4, 1e-9);
        EXPECT_NEAR(views[static_cast<std::size_t>(i)]->transform().a, 0.85, 1e-9);
    }
    // A second tap on the emphasised picture, or outside every picture, changes nothing.
    views[0]->setAlpha(0.4);
    cell->tapAt(second);
    // The cell's bounds start at (0, 0), so this point misses them altogether.
    cell->tapAt(Point(-50, -50));
    EXPECT_EQ(cell->selectedIndex(), 1);
    EXPECT_NEAR(views[0]->alpha(), 0.4, 1e-9);
}

TEST_F(PhotoStackCells, ImageStackWithOnePictureIgnoresTaps) {
    auto vm = std::make_shared<KLVImageStackViewModel>();
    vm->images = {Image::withColor(Color::whiteColor(), Size(100, 60))};
    auto cell = View::create<KLVImageStackCell>();
    cell->setViewModel(vm);
    cell->setFrame(Rect(0, 0, 375, 200));
    cell->layoutIfNeeded();
    // The tap lands on the picture itself, so it is the lone picture, not a miss, that leaves
    // index 0 and full alpha.
    cell->tapAt(cell->imageViews()[0]->frame().center());
    EXPECT_EQ(cell->selectedIndex(), 0);
    EXPECT_EQ(cell->imageViews()[0]->alpha(), 1);
}

}  // namespace
}  // namespace kelvra
