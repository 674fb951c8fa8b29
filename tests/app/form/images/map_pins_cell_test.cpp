// The map pins row: lazy map set-up, camera framing within the zoom limits, the top-right button,
// the information panel, diffing by pins, and the section's row height.

#include <gtest/gtest.h>

#include "../form_fixture.h"
#include "../labels_buttons/cells_fixture.h"
#include "app/form/cells/images/klv_map_pins_cell.h"

namespace kelvra {
namespace {

using labelstest::RecordingDelegate;

// Exercises the map row alone in a window, its view model's diffing without any view, and its
// height inside a real list. Pins are made from an identifier and a coordinate; the identifiers
// feed the diff and the coordinates feed the markers and the camera. The map comes into being some
// time after the cell, so the cell helper steps the clock past that delay before a test touches
// the map.
std::shared_ptr<KLVMapPinViewModel> pin(std::string id, double lat, double lon) {
    auto p = std::make_shared<KLVMapPinViewModel>();
    p->identifier = std::move(id);
    p->coordinate = {lat, lon};
    return p;
}

class MapPinsCellTest : public formtest::FormFixture {
protected:
    // The view model is set before the cell enters the window, and the 0.25 s step then outlasts
    // the map's delay. Without that step mapView() would still be null when the camera tests
    // dereference it.
    std::shared_ptr<KLVMapPinsCell> show(const std::shared_ptr<KLVMapPinsViewModel>& vm,
                                         KLVMapPinsCellStyle::Ref style = std::make_shared<KLVMapPinsCellStyle>()) {
        auto cell = View::create<KLVMapPinsCell>();
        cell->setActionsDelegate(delegate);
        cell->setFrame(Rect(0, 0, 375, 300));
        cell->setStyle(style);
        cell->setViewModel(vm);
        window->addSubview(cell);
        step(0.25);
        window->layoutIfNeeded();
        return cell;
    }
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(MapPinsCellTest, MapIsMadeOnlyAfterTheDelayAndTakesTheViewModelSetBefore) {
    auto vm = std::make_shared<KLVMapPinsViewModel>();
    vm->pins = {pin("a", 10, 20)};
    auto cell = View::create<KLVMapPinsCell>();
    cell->setFrame(Rect(0, 0, 375, 300));
    cell->setViewModel(vm);
    window->addSubview(cell);
    // Nine frames are too few and six more are enough, so the delay must end between 0.15 s and
    // 0.25 s. Changing it beyond that range also breaks show(), which waits 0.25 s.
    step(0.15);
    EXPECT_FALSE(cell->mapView());
    step(0.1);
    ASSERT_TRUE(cell->mapView());
    // The pin was handed over while no map existed, so the cell has to keep the view model and
    // place its marker once the map is made.
    ASSERT_EQ(cell->markers().size(), 1u);
    EXPECT_EQ(cell->markers()[0]->groundAnchor(), Point(0.5, 0.95));
    EXPECT_EQ(cell->mapView()->maxZoom(), 20);
}

TEST_F(MapPinsCellTest, CameraFramingRespectsZoomLimits) {
    auto none = show(std::make_shared<KLVMapPinsViewModel>());
    EXPECT_EQ(none->mapView()->camera().target.latitude, 0);
    EXPECT_EQ(none->mapView()->camera().target.longitude, 0);

    auto one = std::make_shared<KLVMapPinsViewModel>();
    one->pins = {pin("a", 48.2, 16.4)};
    // A single pin has no extent to fit, so without an upper limit nothing would stop the camera
    // from zooming right in. The cap of 10 bounds it while the pin stays the target.
    one->maxAutoZoom = 10;
    auto cell = show(one);
    EXPECT_LE(cell->mapView()->camera().zoom, 10.0f);
    EXPECT_NEAR(cell->mapView()->camera().target.latitude, 48.2, 1e-6);
    EXPECT_NEAR(cell->mapView()->camera().target.longitude, 16.4, 1e-6);

    auto pair = std::make_shared<KLVMapPinsViewModel>();
    // The pins lie about 0.05 degrees apart, so a close zoom still holds both; the two checks
    // together rule out a camera that is too far out or too near.
    pair->pins = {pin("a", 36.01, -5.60), pin("b", 36.06, -5.66)};
    auto both = show(pair);
    EXPECT_GT(both->mapView()->camera().zoom, 8.0f);
    for (const auto& p : pair->pins) EXPECT_TRUE(both->mapView()->projection().containsCoordinate(p->coordinate));

    auto far = std::make_shared<KLVMapPinsViewModel>();
    // These pins are 90 degrees of latitude and 220 of longitude apart, which would call for a
    // zoom below 5. The minimum wins over showing both pins.
    far->pins = {pin("a", 60, -100), pin("b", -30, 120)};
    far->minAutoZoom = 5;
    EXPECT_EQ(show(far)->mapView()->camera().zoom, 5.0f);
}

TEST_F(MapPinsCellTest, TopRightButtonShowsWithAnImageAndSendsItsAction) {
    auto vm = std::make_shared<KLVMapPinsViewModel>();
    auto plain = show(vm);
    EXPECT_TRUE(plain->topRightButton()->isHidden());

    auto style = std::make_shared<KLVMapPinsCellStyle>();
    style->topRightButtonImage = Image::withColor(Color::blackColor(), Size(16, 16));
    auto cell = show(std::make_shared<KLVMapPinsViewModel>(), style);
    ASSERT_FALSE(cell->topRightButton()->isHidden());
    // The button is 35 points square and 10 from the top and right edges, so x is 375 - 35 - 10 =
    // 330.
    EXPECT_EQ(cell->topRightButton()->frame(), Rect(375 - 35 - 10, 10, 35, 35));
    cell->topRightButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    ASSERT_EQ(delegate->sent.size(), 1u);
    EXPECT_EQ(delegate->sent[0].name, "topRightButtonDidPressed");
    EXPECT_FALSE(delegate->sent[0].hasUserData);
}

TEST_F(MapPinsCellTest, InfoPanelHidesWhenEmptyAndSitsOnTheMapsBottomInset) {
    auto style = std::make_shared<KLVMapPinsCellStyle>();
    style->infoBgInsets = {0, 10, 12, 10};
    style->infoLabelInsets = {4, 6, 4, 6};
    auto empty = show(std::make_shared<KLVMapPinsViewModel>(), style);
    EXPECT_TRUE(empty->infoContainerView()->isHidden());

    auto vm = std::make_shared<KLVMapPinsViewModel>();
    vm->infoText = "Harbour road 4";
    auto cell = show(vm, style);
    ASSERT_FALSE(cell->infoContainerView()->isHidden());
    const Rect panel = cell->infoContainerView()->frame();
    EXPECT_EQ(panel.origin.x, 10);
    // The side insets of 10 leave 375 - 20 = 355, and the bottom inset of 12 puts the lower edge
    // at 288.
    EXPECT_EQ(panel.size.width, 355);
    EXPECT_DOUBLE_EQ(panel.origin.y + panel.size.height, 300 - 12);
    // The label's top and bottom insets alone make 8, so anything above that is the height of the
    // text.
    EXPECT_GT(panel.size.height, 8);
}

// Coordinates and the information text differ here, yet the models count as equal. A new model
// with the same pin identifiers therefore looks unchanged to the diff, even when its text is new.
TEST(MapPinsViewModel, DiffsByPinIdentifiersOnly) {
    auto a = std::make_shared<KLVMapPinsViewModel>();
    a->pins = {pin("x", 1, 1), pin("y", 2, 2)};
    auto b = std::make_shared<KLVMapPinsViewModel>();
    b->pins = {pin("x", 5, 5), pin("y", 6, 6)};
    b->infoText = "changed";
    EXPECT_EQ(a->diffIdentifier(), "x-y");
    EXPECT_TRUE(a->isEqualToDiffableObject(*b));
    EXPECT_EQ(KLVMapPinsViewModel().diffIdentifier(), "");
}

class MapPinsSection : public formtest::DDMFixture {};

TEST_F(MapPinsSection, RowIs300InPortraitAnd180InLandscapeAndOnlyTheFirstHasParallax) {
    builder->registerSectionControlerClass<KLVMapPinsSectionController, KLVMapPinsViewModel>();
    auto first = std::make_shared<KLVMapPinsViewModel>();
    first->pins = {pin("a", 1, 1)};
    auto second = std::make_shared<KLVMapPinsViewModel>();
    // A different pin identifier keeps the two rows apart, since the row's diff identifier is
    // built from its pins.
    second->pins = {pin("b", 2, 2)};
    ddm->setViewModels(KLVMakeViewModelArray({first, second}));
    settle();
    EXPECT_EQ(frameAt(0).size, Size(375, 300));
    auto cell0 = std::dynamic_pointer_cast<KLVMapPinsCell>(collectionView->cellForItemAtIndexPath({0, 0}));
    auto cell1 = std::dynamic_pointer_cast<KLVMapPinsCell>(collectionView->cellForItemAtIndexPath({1, 0}));
    ASSERT_TRUE(cell0);
    ASSERT_TRUE(cell1);
    EXPECT_TRUE(cell0->useParallax());
    EXPECT_FALSE(cell1->useParallax());

    // Only the collection view becomes wider than it is high; the window stays at 375 by 812, so
    // the row height follows the list's shape.
    collectionView->setFrame(Rect(0, 0, 700, 400));
    ddm->setViewModels(KLVMakeViewModelArray({first}));
    settle();
    // The remaining row is the same object as before, so the diff gives no reason to measure it
    // again; invalidating the layout makes the list ask for its size at the new width.
    collectionView->collectionViewLayout().invalidateLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(frameAt(0).size, Size(700, 180));
}

}  // namespace
}  // namespace kelvra
