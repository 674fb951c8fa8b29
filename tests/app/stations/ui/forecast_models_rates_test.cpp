// The model accuracy row: item placement on phone and tablet, the rate text, the tag colour and
// what a new or removed view model leaves behind.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/data/klv_meteostation_data.h"
#include "app/stations/klv_forecast_models_rates.h"
#include "app/table/charts/klv_forecast_charts_builder.h"
#include "app/ui_foundation/gradient_views.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {
namespace {

// Checks the model accuracy row from rates to pixels. A rates source is filtered into a view
// model, the cell builds one item view per item view model, and each item lays out a coloured tag
// followed by its rate. Placement depends on the installed device profile, which is global, so it
// is set before a cell is created and cleared after each fixture test. Frames mean something only
// after layoutIfNeeded(), which the tests call before reading them. The builder here gives items
// short names, M0, M1 and so on, which fit the fixed places.
std::shared_ptr<KlvForecastModelsRatesViewModel> ratesViewModel(int items) {
    auto vm = std::make_shared<KlvForecastModelsRatesViewModel>();
    vm->style = KlvForecastModelsRatesStyle::modelForecastType();
    for (int i = 0; i < items; ++i) {
        auto item = std::make_shared<KlvForecastModelsRatesItemViewModel>("M" + std::to_string(i),
                                                                          Color::redColor(), 80 + i);
        item->style = KlvForecastModelsRatesItemViewStyle::defaultStyle();
        vm->itemViewModels.push_back(item);
    }
    return vm;
}

class ModelsRatesCell : public ::testing::Test {
protected:
    // The installed profile outlives a test, so without this reset a tablet case would leak into
    // whatever runs next.
    void TearDown() override { DeviceProfile::install(std::nullopt); }

    std::shared_ptr<KlvForecastModelsRatesCell> cellLaidOut(double width, bool pad, int items) {
        DeviceProfile::install(pad ? DeviceProfile::forWindowSize(1024, 768) : DeviceProfile::forWindowSize(375, 812));
        auto cell = View::create<KlvForecastModelsRatesCell>();
        cell->setFrame(Rect(0, 0, width, 64));
        cell->setViewModel(ratesViewModel(items));
        cell->layoutIfNeeded();
        return cell;
    }
};

TEST_F(ModelsRatesCell, PlacesItemsInARowUnderTheHeaderByDevice) {
    // Items start at 25 and step by their width plus a gap: 90 + 20 = 110 on the phone, 120 + 70 =
    // 190 on the tablet. The tablet case 600 wide keeps the same places, so the device decides and
    // not the row's width.
    const struct {
        bool pad;
        double width, itemWidth;
        std::vector<double> xs;
    } cases[] = {
        {false, 375, 90, {25, 135, 245}},
        {true, 1024, 120, {25, 215, 405}},
        {true, 600, 120, {25, 215, 405}},
    };
    for (const auto& c : cases) {
        const auto cell = cellLaidOut(c.width, c.pad, 3);
        const auto& items = cell->modelsRatesItemViews();
        ASSERT_EQ(items.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(items[i]->frame(), Rect(c.xs[i], 22, c.itemWidth, 19)) << c.pad << " " << c.width << " " << i;
            EXPECT_EQ(items[i]->superview(), &cell->contentView());
        }
        EXPECT_EQ(cell->headerLabel()->frame(), Rect(27, 0, c.width - 48, 14));
        // The height is fixed at 64 whatever height is offered.
        EXPECT_EQ(cell->sizeThatFits(Size(c.width, 1000)), Size(c.width, 64));
    }
}

// Real model names are wider than the phone's fixed places: each tag and its rate still show
// whole, clear of the next tag and inside the card, measured from the drawn labels; on the
// narrowest phone the third model is left out rather than shrunk past reading.
TEST_F(ModelsRatesCell, LongModelNamesKeepTheirRatesClearOfTheNextTag) {
    const struct {
        double width;
        bool pad;
        std::vector<const char*> names;
        std::size_t shown;
    } cases[] = {
        {375, false, {"GFS 27 km", "ECMWF ENS", "SKIRON 4 km"}, 3},
        {375, false, {"AROME 1.3 km", "ECMWF 9 km", "ICON 7 km"}, 3},
        {320, false, {"GFS 27 km", "ECMWF ENS", "SKIRON 4 km"}, 2},
        {414, false, {"ICON 7 km", "GFS 27 km"}, 2},
        {768, true, {"AROME 1.3 km", "ECMWF ENS", "SKIRON 4 km"}, 3},
    };
    for (const auto& c : cases) {
        // The profile chooses between phone and tablet; the width under test comes from the cell's
        // frame below.
        DeviceProfile::install(c.pad ? DeviceProfile::forWindowSize(1024, 768) : DeviceProfile::forWindowSize(375, 812));
        auto vm = std::make_shared<KlvForecastModelsRatesViewModel>();
        vm->style = KlvForecastModelsRatesStyle::modelForecastType();
        for (const char* name : c.names) {
            auto item = std::make_shared<KlvForecastModelsRatesItemViewModel>(name, Color::redColor(), 94);
            item->style = KlvForecastModelsRatesItemViewStyle::defaultStyle();
            vm->itemViewModels.push_back(item);
        }
        auto cell = View::create<KlvForecastModelsRatesCell>();
        cell->setFrame(Rect(0, 0, c.width, 64));
        cell->setViewModel(vm);
        cell->layoutIfNeeded();
        const auto& items = cell->modelsRatesItemViews();
        // An item that does not fit still has its view, which is hidden, so the views stay in step
        // with the names by index.
        ASSERT_EQ(items.size(), c.names.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto& item = *items[i];
            // The labels' frames are set by the item's own layout, so it has to run before they
            // are measured.
            item.layoutIfNeeded();
            const std::string where = std::to_string(c.width) + " " + c.names[i];
            EXPECT_EQ(item.isHidden(), i >= c.shown) << where;
            if (item.isHidden()) continue;
            EXPECT_GE(item.textScale(), 0.75) << where;
            const Label& rate = *item.modelRateLabel();
            // Compares the label with the width its text wants when given unlimited room; a
            // narrower frame would cut the rate off.
            EXPECT_GE(rate.frame().size.width, rate.sizeThatFits(Size(1e6, 1e6)).width - 0.01) << where;
            // The label's frame is relative to its item, so the item's offset is added to compare
            // it with the next item's frame in the row.
            const double rateEnd = item.frame().minX() + rate.frame().maxX();
            if (i + 1 < c.shown) {
                EXPECT_LE(rateEnd, items[i + 1]->frame().minX()) << where << ": the next tag covers the rate";
            } else {
                // The last shown item has no neighbour, so it is held to a right margin of 25,
                // equal to the left one: at width 375 its rate must end by 350, give or take half
                // a point.
                EXPECT_LE(rateEnd, c.width - 25 + 0.5) << where << ": past the card";
            }
        }
    }
}

TEST_F(ModelsRatesCell, RateTextShowsADashAndPercentWithZeroForNoRate) {
    EXPECT_EQ(KlvForecastModelsRatesItemView::rateText(85), "\u2014 85%");
    EXPECT_EQ(KlvForecastModelsRatesItemView::rateText(std::nullopt), "\u2014 0%");

    auto item = View::create<KlvForecastModelsRatesItemView>();
    EXPECT_EQ(item->modelNameLabel()->backgroundColor(), Color::grayColor()) << "no view model: a grey tag";
    EXPECT_EQ(item->modelRateLabel()->attributedText()->string(), "\u2014 0%");
    // No style is set on this view model, and the title and rate must show all the same.
    item->setViewModel(std::make_shared<KlvForecastModelsRatesItemViewModel>("GFS", std::nullopt, 85));
    EXPECT_EQ(item->modelNameLabel()->backgroundColor(), std::nullopt) << "no colour: no tag background";
    EXPECT_EQ(item->modelNameLabel()->attributedText()->string(), "GFS");
    EXPECT_EQ(item->modelRateLabel()->attributedText()->string(), "\u2014 85%");
}

TEST_F(ModelsRatesCell, TagGrowsAroundItsTextAndTheRateFollowsIt) {
    auto item = View::create<KlvForecastModelsRatesItemView>();
    auto vm = std::make_shared<KlvForecastModelsRatesItemViewModel>("ICON", Color::blueColor(), 40);
    vm->style = KlvForecastModelsRatesItemViewStyle::defaultStyle();
    item->setViewModel(vm);
    item->setFrame(Rect(0, 0, 90, 19));
    item->layoutIfNeeded();
    // A plain label with the same text gives the natural text size, so the expectation does not
    // depend on font metrics.
    auto bare = View::create<Label>();
    bare->setAttributedText(item->modelNameLabel()->attributedText());
    bare->sizeToFit();
    const Rect name = item->modelNameLabel()->frame();
    EXPECT_DOUBLE_EQ(name.size.width, bare->frame().size.width + 8);
    EXPECT_DOUBLE_EQ(name.size.height, bare->frame().size.height + 8);
    // The rate starts 12 to the right of the tag's width, and 4 below the tag's top, which is half
    // of the 8 added to the tag's height.
    EXPECT_EQ(item->modelRateLabel()->frame().origin, Point(name.size.width + 12, name.origin.y + 4));
}

TEST_F(ModelsRatesCell, ANewViewModelReplacesItemsAndNoneClearsThemAndTheBackground) {
    const auto cell = cellLaidOut(375, false, 3);
    // A copy of the list, which keeps the replaced views alive so that their missing superview can
    // be checked later.
    const auto first = cell->modelsRatesItemViews();
    const auto vm = std::static_pointer_cast<KlvForecastModelsRatesViewModel>(cell->baseViewModel());
    EXPECT_EQ(cell->headerLabel()->attributedText()->string(), "FORECAST MODELS ACCURACY");
    EXPECT_EQ(cell->bgView()->backgroundColor(), colorOf(vm->style->bgColor));

    cell->setViewModel(vm);  // the same again: nothing rebuilt
    // The lists hold pointers, so equality means the same view objects and not rebuilt
    // look-alikes.
    EXPECT_EQ(cell->modelsRatesItemViews(), first);

    cell->setViewModel(ratesViewModel(1));
    ASSERT_EQ(cell->modelsRatesItemViews().size(), 1u);
    for (const auto& old : first) EXPECT_EQ(old->superview(), nullptr);

    // Without a view model the header keeps its text, while the items and the background colour
    // go.
    cell->setViewModel(nullptr);
    EXPECT_TRUE(cell->modelsRatesItemViews().empty());
    EXPECT_EQ(cell->headerLabel()->attributedText()->string(), "FORECAST MODELS ACCURACY");
    EXPECT_EQ(cell->bgView()->backgroundColor(), std::nullopt);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->bgView()->frame(), cell->bounds()) << "no style: the card fills the row";
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

// Serves a prepared ranking, cut to the requested count, which must not be negative. It has no
// rate for a single model, so a view model built from it can take its figures from the ranking
// alone.
struct FixedRates : KlvForecastModelRates {
    std::vector<KlvForecastTopModels> top;
    std::optional<std::int64_t> rateForModel(KLVForecastModelType) const override { return std::nullopt; }
    std::vector<KlvForecastTopModels> topModelsForCount(std::int64_t count) const override {
        return {top.begin(), top.begin() + std::min<std::int64_t>(count, static_cast<std::int64_t>(top.size()))};
    }
};

// The cut to three comes before the range check, and dropped entries are not replaced: filtering
// first would leave 85 and 50, two items instead of one.
TEST(ModelsRatesViewModel, KeepsTheTopThreeRatesWithinOneToHundred) {
    FixedRates rates;
    const auto first = static_cast<KLVForecastModelType>(1), second = static_cast<KLVForecastModelType>(2);
    rates.top = {{first, 85}, {second, 101}, {second, 0}, {first, 50}};
    const auto vm = KlvForecastModelsRatesViewModel::viewModelForRates(rates);
    ASSERT_TRUE(vm);
    ASSERT_EQ(vm->itemViewModels.size(), 1u) << "101 and 0 dropped, the fourth model not asked for";
    const auto& item = *vm->itemViewModels[0];
    EXPECT_EQ(item.rate, 85);
    EXPECT_FALSE(item.title.empty());
    EXPECT_EQ(item.color, colorOf(KLVForecastChartsBuilder::defaultLegendColors().at(first)));
    EXPECT_TRUE(vm->style && item.style);

    rates.top = {{first, 0}, {second, 101}};
    // When no rate is left the result is null rather than a view model with an empty list.
    EXPECT_EQ(KlvForecastModelsRatesViewModel::viewModelForRates(rates), nullptr);
}

}  // namespace
}  // namespace kelvra
