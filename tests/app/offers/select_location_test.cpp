/*
 * Tests the form value that holds a map pick, the text made from it and the picker that edits it.
 * A row carries a centre, a zoom and a selected coordinate. Handing it to the picker writes the
 * centre into it if nothing is selected yet, and each time the map comes to rest the new map
 * centre is written. A picker can also be built from a bare value, without a row; it then tells a
 * delegate its pick when it is about to disappear.
 */
#include <gtest/gtest.h>

#include "app/offers/klv_add_offer_module.h"
#include "app/offers/klv_select_location_view_controller.h"
#include "platform/map/view/map_view.h"

namespace kelvra {
namespace {

constexpr KLVCoordinate2D kSpot{54.7104, 20.4522};

// Builds a row with zoom 10. A selected coordinate of {0, 0} stands for no pick yet.
std::shared_ptr<FormRowDescriptor> locationRow(KLVCoordinate2D center, KLVCoordinate2D selected) {
    auto row = FormRowDescriptor::formRowDescriptorWithTag("place", FormRowType::SelectorPush, "Place");
    auto value = std::make_shared<KLVSelectLocationValue>(center, 10);
    value->setSelectedCoordinate(selected);
    row->setValue(FormObjectPtr(value));
    return row;
}

// std::get throws if the row holds another kind of value, while an object of a different class
// gives a null pointer.
std::shared_ptr<const KLVSelectLocationValue> pickedValue(const FormRowDescriptor& row) {
    return std::dynamic_pointer_cast<const KLVSelectLocationValue>(std::get<FormObjectPtr>(row.value()));
}

// The row is set before the view is first asked for, so the map opens on the row's value. There is
// no window, so the frame, the layout pass and the layout callback are all driven by hand.
std::shared_ptr<KLVSelectLocationViewController> openPicker(const std::shared_ptr<FormRowDescriptor>& row) {
    auto picker = std::make_shared<KLVSelectLocationViewController>();
    picker->setRowDescriptor(row);
    picker->view()->setFrame(Rect(0, 0, 320, 480));
    picker->view()->layoutIfNeeded();
    picker->viewDidLayoutSubviews();
    return picker;
}

TEST(SelectLocationTransformer, ShowsAPickUnlessBothComponentsAreZero) {
    struct Case {
        KLVCoordinate2D selected;
        std::optional<std::string> text;
    };
    // Four decimals, rounded: 20.45229 becomes 20.4523. A single zero component is still a pick
    // and is shown, as with "0.0000, -3.5000".
    const Case cases[] = {
        {{0, 0}, std::nullopt},
        {{54.71041, 20.45229}, "54.7104, 20.4523"},
        {{0, -3.5}, "0.0000, -3.5000"},
        {{51.5, 0}, "51.5000, 0.0000"},
    };
    const KLVSelectLocationValueTransformer transformer;
    for (const auto& c : cases) {
        auto value = std::make_shared<KLVSelectLocationValue>(kSpot, 10);
        value->setSelectedCoordinate(c.selected);
        EXPECT_EQ(transformer.transformedValue(FormObjectPtr(value)), c.text) << c.text.value_or("none");
    }
    // A value that is not a location gives no text instead of an error.
    EXPECT_EQ(transformer.transformedValue(std::string("54, 20")), std::nullopt);
    EXPECT_FALSE(transformer.allowsReverseTransformation());
}

TEST(SelectLocationPicker, NewOfferPicksTheSpotAtOnceAtZoomTen) {
    auto row = locationRow(kSpot, {0, 0});
    // Built without openPicker, so that the row can be checked before the view is loaded.
    auto picker = std::make_shared<KLVSelectLocationViewController>();
    picker->setRowDescriptor(row);
    // Handing over the row already writes the centre into it: going straight back keeps it.
    auto picked = pickedValue(*row);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->selectedCoordinate(), kSpot);
    EXPECT_EQ(picked->zoom(), 10);
    EXPECT_EQ(KLVSelectLocationValueTransformer().transformedValue(row->value()), "54.7104, 20.4522");

    picker->loadViewIfNeeded();
    ASSERT_TRUE(picker->mapView());
    EXPECT_EQ(picker->mapView()->camera().target.latitude, kSpot.latitude);
    EXPECT_EQ(picker->mapView()->camera().zoom, 10);
    EXPECT_FALSE(picker->mapView()->settings().rotateGestures);
    EXPECT_FALSE(picker->mapView()->settings().tiltGestures);
    EXPECT_EQ(picker->mapView()->minZoom(), 1);
    EXPECT_EQ(picker->mapView()->maxZoom(), 20);

    // Handing the same row again changes nothing.
    picker->selectCoordinate({1, 2}, true);
    picker->setRowDescriptor(row);
    EXPECT_EQ(pickedValue(*row)->selectedCoordinate(), (KLVCoordinate2D{1, 2}));
}

TEST(SelectLocationPicker, OpensOnTheSelectionUnlessOneComponentIsZero) {
    const KLVCoordinate2D shop{54.9, 20.1};
    auto picker = openPicker(locationRow(kSpot, shop));
    EXPECT_EQ(picker->mapView()->camera().target.latitude, shop.latitude);

    // The picker is stricter than the text: one zero component already counts as no selection, so
    // {0, 20.1} is replaced by the centre, in the row as well as on the map.
    auto equator = locationRow(kSpot, {0, 20.1});
    auto onEquator = openPicker(equator);
    EXPECT_EQ(onEquator->mapView()->camera().target.latitude, kSpot.latitude) << "opens on the centre";
    EXPECT_EQ(pickedValue(*equator)->selectedCoordinate(), kSpot);
}

TEST(SelectLocationPicker, PinSitsOnTheCentreAndIdleKeepsTheValuesZoom) {
    auto row = locationRow(kSpot, {0, 0});
    auto picker = openPicker(row);
    // The frame is (130, 180, 60, 60), so the middle of its bottom edge lies at (160, 240), the
    // centre of the 320 by 480 map.
    EXPECT_EQ(picker->markerImageView()->frame(), Rect(320 / 2 - 30, 480 / 2 - 60, 60, 60));
    EXPECT_EQ(picker->mapView()->frame(), picker->view()->bounds());

    // The user zooms in and pans; the rest picks the centre but the stored zoom stays.
    picker->mapView()->setCamera(map::CameraPosition::cameraWithLatitude(55.0, 21.0, 15));
    // Called by hand in place of the map's own idle event; this is the step that writes the camera
    // centre into the row.
    picker->mapViewDidBecomeIdle();
    auto picked = pickedValue(*row);
    EXPECT_NEAR(picked->selectedCoordinate().latitude, 55.0, 1e-6);
    EXPECT_NEAR(picked->selectedCoordinate().longitude, 21.0, 1e-6);
    // Only the coordinate is taken from the map: the row keeps zoom 10 although the camera is at
    // 15.
    EXPECT_EQ(picked->zoom(), 10);
    EXPECT_EQ(picked->center(), kSpot);
    EXPECT_EQ(picker->mapView()->camera().zoom, 15) << "a pick from the user leaves the camera alone";
}

TEST(SelectLocationPicker, DelegateHearsThePickWhenThePickerGoesAway) {
    struct Recorder : KLVSelectLocationViewControllerDelegate {
        std::vector<KLVCoordinate2D> picks;
        void selectLocationController(KLVSelectLocationViewController&, KLVCoordinate2D coordinate) override {
            picks.push_back(coordinate);
        }
    };
    auto start = std::make_shared<KLVSelectLocationValue>(kSpot, 12);
    auto picker = std::make_shared<KLVSelectLocationViewController>(start);
    auto recorder = std::make_shared<Recorder>();
    picker->setDelegate(recorder);
    std::weak_ptr<Recorder> weakRecorder = recorder;
    // Drops the test's own reference, so the recorder lives on only if the picker owns it.
    recorder.reset();
    ASSERT_FALSE(weakRecorder.expired()) << "the picker holds its delegate";
    picker->loadViewIfNeeded();
    EXPECT_EQ(picker->mapView()->camera().zoom, 12);
    picker->selectCoordinate({0, 0}, false);  // ignored
    picker->viewWillDisappear(false);
    ASSERT_EQ(weakRecorder.lock()->picks.size(), 1u);
    // The value started without a selection, so the reported pick is its centre; the {0, 0} handed
    // in before did not replace it.
    EXPECT_EQ(weakRecorder.lock()->picks[0], kSpot);
}

}  // namespace
}  // namespace kelvra
