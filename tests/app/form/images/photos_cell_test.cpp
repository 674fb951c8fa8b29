// The photos row: taps reported with index 0, and the photo's parallax.

#include <gtest/gtest.h>

#include "../form_fixture.h"
#include "app/form/cells/images/klv_photos_cell.h"

namespace kelvra {
namespace {

// Checks that a photo row reports its tap through the view model's callback, that its picture
// moves with the row's place in the window, and that view models with one identifier are equal
// even when their URLs differ.
class PhotosCellTest : public formtest::FormFixture {};

TEST_F(PhotosCellTest, TapReportsIndexZeroAndThePhotoSinksAtHalfTheScroll) {
    auto vm = std::make_shared<KLVPhotosViewModel>();
    vm->identifier = "p";
    long pressed = -1;
    vm->didPressOnImage = [&](const std::shared_ptr<KLVPhotosViewModel>& model, KLVPhotosCell&, long index) {
        EXPECT_EQ(model, vm);
        pressed = index;
    };
    auto holder = View::create<View>(Rect(0, -100, 375, 400));
    window->addSubview(holder);
    auto cell = View::create<KLVPhotosCell>();
    cell->setFrame(Rect(0, 0, 375, 300));
    holder->addSubview(cell);
    cell->setViewModel(vm);
    // The row starts 100 points above the window's top, and half of that, 50, becomes the
    // picture's y.
    cell->updateOffset();
    EXPECT_EQ(cell->imageView().frame(), Rect(0, 50, 375, 300));

    holder->setFrame(Rect(0, 20, 375, 400));
    // Now the row lies 20 below the top; the offset stops at 0 instead of becoming -10.
    cell->updateOffset();
    EXPECT_EQ(cell->imageView().frame().origin.y, 0);

    cell->handleTap();
    EXPECT_EQ(pressed, 0);
}

TEST(PhotosViewModel, SameIdentifierAlwaysEqual) {
    KLVPhotosViewModel a, b;
    a.identifier = b.identifier = "x";
    b.imageURLs = {"https://img.example/new"};
    EXPECT_TRUE(a.isEqualToDiffableObject(b));
    EXPECT_EQ(a.diffIdentifier(), "x");
}

}  // namespace
}  // namespace kelvra
