// The pin popup: loading and loaded states of one callout, the value line's text, the favourite
// and add-spot button, the flipped balloon and the fitted size.

#include "app/map/views/klv_map_spot_detail_view.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

#include "../../form/form_fixture.h"
#include "app/analytics/klv_ab_testing_service.h"
#include "app/core/yq_session.h"
#include "app/styles/images.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra::formtest {
namespace {

// Shows a callout for a sample wind point, then reads back its text, frames and button states.
// Tests take the view model from windPoint(), change the fields they care about and pass it to
// showCallout(), which sizes the view, places it in the window and lays it out. Some tests then
// set a second view model on the same view, to prove that nothing of the former state remains.
// Expected wind and precipitation texts are built from the shared session's formatting, so they
// follow its units.
std::shared_ptr<KLVMapSpotDetailViewModel> windPoint(bool loading = false) {
    auto vm = std::make_shared<KLVMapSpotDetailViewModel>();
    vm->spotTitle = "Tarifa";
    vm->coordinates = "N 36, W 5.6";
    vm->spotId = "1";
    vm->isLoading = loading;
    vm->dataType = KLVMapSpotDetailViewModel::kDataTypeWind;
    vm->windSpeed = 7.5;
    vm->windDirectionTo = 540;  // wind from the north, as the map passes it
    vm->dateStr = "10 min ago";
    vm->hintString = "Tap for details";
    return vm;
}

// Missing attributed text reads as an empty string. That differs from the single space the value
// line shows when it has no value.
std::string lineOf(const KLVMapSpotDetailView& view) {
    const auto& text = view.windView()->dataLabel()->labelView()->attributedText();
    return text ? text->string() : std::string();
}

class MapSpotDetailViewTest : public FormFixture {
protected:
    // The reader is static and outlives a test. TearDown also runs after a failed ASSERT, so a
    // variant can't leak into the next test.
    void TearDown() override { KLVABTestingService::setConfigValueReader({}); }

    // The view model has to come first, because the fitted size depends on its content. The height
    // is unbounded while the width is limited to 230. The origin of (40, 100) makes window and
    // callout coordinates differ, so a forgotten conversion would show.
    std::shared_ptr<KLVMapSpotDetailView> showCallout(std::shared_ptr<KLVMapSpotDetailViewModel> vm) {
        auto view = View::create<KLVMapSpotDetailView>();
        view->setViewModel(std::move(vm));
        const Size size = view->sizeThatFits(Size(230, DBL_MAX));
        view->setFrame(Rect(40, 100, size.width, size.height));
        window->addSubview(view);
        window->layoutIfNeeded();
        return view;
    }
};

TEST_F(MapSpotDetailViewTest, ShowsTheSpinnerWhileLoadingThenTheValueLine) {
    auto view = showCallout(windPoint(true));
    EXPECT_FALSE(view->activityIndicator()->isHidden());
    EXPECT_TRUE(view->activityIndicator()->isAnimating());
    // Visibility and layout are checked separately: a view that is only hidden would still take up
    // room in the Yoga layout.
    EXPECT_TRUE(view->activityIndicator()->yoga().isIncludedInLayout());
    EXPECT_TRUE(view->windView()->isHidden());
    EXPECT_FALSE(view->windView()->yoga().isIncludedInLayout());
    const double loadingHeight = view->sizeThatFits(Size(230, DBL_MAX)).height;

    // The same callout is reused, as when data arrives for an open pin, so the spinner has to
    // stop, hide and leave the layout.
    view->setViewModel(windPoint(false));
    window->layoutIfNeeded();
    EXPECT_TRUE(view->activityIndicator()->isHidden());
    EXPECT_FALSE(view->activityIndicator()->isAnimating());
    EXPECT_FALSE(view->activityIndicator()->yoga().isIncludedInLayout());
    EXPECT_FALSE(view->windView()->isHidden());
    EXPECT_TRUE(view->windView()->yoga().isIncludedInLayout());
    EXPECT_NE(lineOf(*view), "");
    // The coordinates sit below the value line.
    EXPECT_GE(view->nCoordinateLabel()->frame().minY(), view->windView()->frame().maxY());
    EXPECT_GT(loadingHeight, 0);
}

TEST_F(MapSpotDetailViewTest, ValueLineJoinsItsPartsWithCommas) {
    const auto style = KLVMapSpotDetailStyle::defaultStyle()->windStyle;
    // The separator belongs to the part that follows it. When the direction or the date is missing
    // its comma goes too, so no case ends in a comma or holds two in a row.
    struct Case {
        std::optional<std::string> direction;
        std::optional<std::string> date;
        std::string expected;
    } cases[] = {
        {"N", "10 min ago", "12 kts, N, 10 min ago"},
        {"N", std::nullopt, "12 kts, N"},
        {std::nullopt, "10 min ago", "12 kts, 10 min ago"},
        {std::nullopt, std::nullopt, "12 kts"},
    };
    for (const auto& c : cases) {
        KLVMapDetailWindViewModel vm;
        vm.value = "12";
        vm.units = "kts";
        vm.directionString = c.direction;
        vm.dateStr = c.date;
        EXPECT_EQ(KLVMapDetailWindView::textFor(vm, *style).string(), c.expected);
    }
    // A missing value keeps only the separating space.
    EXPECT_EQ(KLVMapDetailWindView::textFor(KLVMapDetailWindViewModel(), *style).string(), " ");
}

TEST_F(MapSpotDetailViewTest, WindReadsSpeedUnitCompassPointAndDate) {
    auto view = showCallout(windPoint());
    const auto session = YQSession::session();
    // The direction of 540 is one full turn plus 180, so the wind blows towards the south and
    // therefore comes from N.
    EXPECT_EQ(lineOf(*view), session->windSpeedString(7.5f) + " " + session->windSpeedUnitStringShort() + ", N, 10 min ago");
    EXPECT_TRUE(view->windView()->dataLabel()->imageView().image().has_value());

    // Dropping the date must also remove the comma before it.
    auto noDate = windPoint();
    noDate->dateStr.reset();
    view->setViewModel(noDate);
    EXPECT_EQ(lineOf(*view), session->windSpeedString(7.5f) + " " + session->windSpeedUnitStringShort() + ", N");
}

TEST_F(MapSpotDetailViewTest, PrecipitationShowsItsAmountAndUnitWithoutArrow) {
    auto vm = windPoint();
    vm->dataType = KLVMapSpotDetailViewModel::kDataTypePrecipitation;
    vm->precipitationsMM = 2.5;
    auto view = showCallout(vm);
    const auto session = YQSession::session();
    // The view model still carries the wind's speed and direction, but neither a compass point nor
    // an arrow may appear for precipitation.
    EXPECT_EQ(lineOf(*view),
              session->prateString(2.5f) + " " + session->prateUnitsStringShort().value_or("") + ", 10 min ago");
    EXPECT_FALSE(view->windView()->dataLabel()->imageView().image().has_value());

    vm = windPoint();
    // Data type 7 must give the same single space as an empty view model, not the precipitation
    // text left from before.
    vm->dataType = 7;
    view->setViewModel(vm);
    EXPECT_EQ(lineOf(*view), " ");
}

TEST_F(MapSpotDetailViewTest, FreePointShowsTheAddSpotImageAndStillRunsTheFavouriteBlock) {
    for (const bool abVariant : {false, true}) {
        // The reader is installed before the callout is built, so the view finds the variant
        // whenever it asks. Other keys read 0 in both rounds.
        KLVABTestingService::setConfigValueReader(
            [abVariant](std::string_view key) -> int64_t { return key == "ab_add_spot_map" && abVariant ? 1 : 0; });
        auto vm = windPoint();
        // Without a spot id the point counts as free, and the button offers to add a spot instead
        // of marking a favourite.
        vm->spotId.reset();
        auto view = showCallout(vm);
        EXPECT_EQ(view->favButtonTitleABTest(), abVariant);
        const auto expected = imageNamed(abVariant ? "plus_icon_mint" : "icon_plus", std::nullopt);
        ASSERT_TRUE(expected);
        const auto shown = view->favoriteButton()->imageForState(ControlState::Normal);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isSameImage(*expected)) << abVariant;

        int runs = 0;
        view->setTapOnFavoriteBlock([&] { ++runs; });
        const Rect button = view->favoriteButton()->convertRectToView(view->favoriteButton()->bounds(), window.get());
        tap(Point(button.midX(), button.midY()));
        EXPECT_EQ(runs, 1);
        // Both rounds use the same origin, so the first callout leaves the window before the
        // second one takes its place.
        view->removeFromSuperview();
    }
}

TEST_F(MapSpotDetailViewTest, FavouriteButtonFlipsBeforeTheBlockRunsAndTheCalloutTapRunsTheDetailBlock) {
    auto view = showCallout(windPoint());
    EXPECT_FALSE(view->favoriteButton()->isSelected());
    std::vector<bool> selectedWhenRun;
    int details = 0;
    // The block stores the button's state at the moment it runs. Reading the state after the tap
    // could not show which came first.
    view->setTapOnFavoriteBlock([&] { selectedWhenRun.push_back(view->favoriteButton()->isSelected()); });
    view->setTapOnDetailBlock([&] { ++details; });

    const Rect button = view->favoriteButton()->convertRectToView(view->favoriteButton()->bounds(), window.get());
    tap(Point(button.midX(), button.midY()));
    EXPECT_EQ(selectedWhenRun, std::vector<bool>{true});
    EXPECT_EQ(details, 0);
    // The tap changes only the button. The view model keeps its value, so storing the favourite is
    // left to the block.
    EXPECT_FALSE(view->viewModel()->isFavorited);

    // The title has no action of its own here, so a tap on it counts as a tap on the callout and
    // must not run the favourite block again.
    const Rect title = view->spotTitleLabel()->convertRectToView(view->spotTitleLabel()->bounds(), window.get());
    tap(Point(title.midX(), title.midY()));
    EXPECT_EQ(details, 1);
    EXPECT_EQ(selectedWhenRun.size(), 1u);
}

TEST_F(MapSpotDetailViewTest, ArrowUpTurnsTheBalloonAndMovesTheContentDown) {
    auto view = showCallout(windPoint());
    EXPECT_EQ(view->contentView()->frame().minY(), 10);
    const Rect down = view->contentView()->frame();

    view->setArrowToBottom(false);
    view->layoutIfNeeded();
    const AffineTransform turned = view->backgroundImageView()->transform();
    const AffineTransform halfTurn = AffineTransform::rotation(std::numbers::pi);
    // For a rotation, a and b are its cosine and sine, so they fix the angle. The tolerance is
    // needed because the sine of a rounded pi is not exactly 0.
    EXPECT_NEAR(turned.a, halfTurn.a, 1e-9);
    EXPECT_NEAR(turned.b, halfTurn.b, 1e-9);
    // The content moves from 10 to 25, making room for the arrow now at the top, and keeps its
    // size.
    EXPECT_EQ(view->contentView()->frame().minY(), down.minY() + 15);
    EXPECT_EQ(view->contentView()->frame().size, down.size);
    // The turned balloon still covers the callout.
    const Rect balloon = view->backgroundImageView()->frame();
    EXPECT_NEAR(balloon.minX(), 0, 1e-9);
    EXPECT_NEAR(balloon.minY(), 0, 1e-9);
    EXPECT_NEAR(balloon.size.width, view->bounds().size.width, 1e-9);
    EXPECT_NEAR(balloon.size.height, view->bounds().size.height, 1e-9);

    view->setArrowToBottom(true);
    view->layoutIfNeeded();
    EXPECT_EQ(view->contentView()->frame(), down);
}

TEST_F(MapSpotDetailViewTest, FittedSizeIsTheContentPlusTheBalloonInsets) {
    auto view = showCallout(windPoint());
    // The content gets 230 - 20 = 210 points of width. The vertical insets total 35, of which 10
    // lie above the content while the arrow points down, leaving 25 below.
    const Size content = view->contentSizeThatFits(Size(210, DBL_MAX));
    const Size fitted = view->sizeThatFits(Size(230, DBL_MAX));
    EXPECT_EQ(fitted.width, content.width + 20);
    EXPECT_EQ(fitted.height, content.height + 35);
    EXPECT_EQ(fitted.width, 230);
    // The data column leaves 30 points of the content for the button.
    EXPECT_LE(view->dataContentView()->frame().size.width, 210 - 30);
    EXPECT_EQ(view->favoriteButton()->frame().size, Size(18, 18));
}

}  // namespace
}  // namespace kelvra::formtest
