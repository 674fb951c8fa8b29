// The today and weekly weather cells laid out at a phone's width: which column each parameter block
// goes to and where the gaps fall, when the today side counts as present, the substrate's shadow,
// and the equal day columns of the week strip.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/form/cells/klv_card_shadow.h"
#include "app/styles/images.h"
#include "app/widgets/today/cells/klv_today_weather_cell.h"
#include "app/widgets/today/cells/klv_weekly_weather_cell.h"

namespace kelvra {
namespace {

constexpr double kWidth = 375;

// Insets are in the order top, left, bottom, right. Only the bottom inset of the substrate varies,
// because the shadow's shape depends on it.
KLVTodayWeatherCellStyle::Ref todayStyle(double bottomInset = 0) {
    auto s = std::make_shared<KLVTodayWeatherCellStyle>();
    s->bgContentInsets = {0, 8, bottomInset, 8};
    s->contentInsets = {12, 16, 12, 16};
    s->dropBgShadow = true;
    s->minimumVerticalGap = 10;
    s->minimumHorizontalGap = 6;
    s->temperatureVerticalGap = 5;
    s->conditionImageSize = {50, 50};
    s->parametersVerticalGap = 10;
    s->todayLabelAttributes = textAttributes(Font::systemFont(10), nullptr);
    s->currentTempAttributes = textAttributes(Font::systemFont(30), nullptr);
    s->minMaxTempAttributes = textAttributes(Font::systemFont(14), nullptr);
    return s;
}

// The details and fonts are the same for each block, so blocks have equal natural heights and any
// difference in a frame comes from the padding the cell adds.
KLVTodayWeatherParameterViewModelPtr parameter(std::string title) {
    auto p = std::make_shared<KLVTodayWeatherParameterViewModel>();
    p->title = std::move(title);
    p->details = "12 mm";
    p->style = std::make_shared<KLVTodayWeatherParameterStyle>();
    p->style->titleAttributes = textAttributes(Font::systemFont(10), nullptr);
    p->style->detailsAttributes = textAttributes(Font::systemFont(14), nullptr);
    p->style->verticalGap = 5;
    return p;
}

// Fills every field of the today side, so that side is present whatever the number of parameters;
// zero leaves the list empty.
std::shared_ptr<KLVTodayWeatherViewModel> todayRow(int parameters) {
    auto vm = std::make_shared<KLVTodayWeatherViewModel>();
    vm->todayLabelText = "TODAY";
    vm->currentTemperature = "+12°C";
    vm->minMaxTemperature = "+14°/+6°";
    vm->conditionImage = imageWithColor(Color::blackColor(), Size(10, 10));
    for (int i = 0; i < parameters; ++i) vm->parameterViewModels.push_back(parameter("P" + std::to_string(i)));
    vm->style = todayStyle();
    return vm;
}

// The order matters: the content must be set before the cell is measured, and the frame must have
// the measured height before layout. The height offered is unlimited, so the cell reports what it
// needs at this width. Layout is forced at once so that the tests can read frames straight away.
template <class Cell, class VM>
std::shared_ptr<Cell> laidOutWeatherCell(const std::shared_ptr<VM>& vm) {
    auto cell = View::create<Cell>();
    cell->setViewModel(vm);
    const double height = cell->sizeThatFits(Size(kWidth, std::numeric_limits<double>::max())).height;
    cell->setFrame(Rect(0, 0, kWidth, height));
    cell->layoutIfNeeded();
    return cell;
}

TEST(TodayWeatherCell, ParametersAlternateColumnsAndOnlyTheFirstOfThreeIsPaddedBelow) {
    auto cell = laidOutWeatherCell<KLVTodayWeatherCell>(todayRow(3));
    // Even positions go left and odd ones right, so three blocks split into 0 and 2 against 1. The
    // gap is part of the upper block's own height: block 0 is 10 taller, and block 2 starts
    // exactly where it ends. A block with nothing under it in its column gets no padding.
    const auto& views = cell->parameterViews();
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(cell->leftParametersColumnContainerView()->subviews(),
              (std::vector<std::shared_ptr<View>>{views[0], views[2]}));
    EXPECT_EQ(cell->rightParametersColumnContainerView()->subviews(), (std::vector<std::shared_ptr<View>>{views[1]}));
    // Same texts in each block: only the first is taller, by the gap.
    EXPECT_DOUBLE_EQ(views[0]->frame().height() - views[1]->frame().height(), 10);
    EXPECT_DOUBLE_EQ(views[2]->frame().height(), views[1]->frame().height());
    EXPECT_DOUBLE_EQ(views[2]->frame().minY(), views[0]->frame().maxY());
    EXPECT_GT(views[0]->titleLabel()->frame().height(), 0);
    EXPECT_GT(views[0]->dataLabel()->frame().minY(), views[0]->titleLabel()->frame().maxY());
}

TEST(TodayWeatherCell, ColumnsShareTheWidthOnlyWhenBothSidesAreThere) {
    // 32 is the left and right content insets of 16 each, and 12 is two horizontal gaps of 6
    // between three columns. That leaves 331, so each column may take between 331 / 6, about 55,
    // and 331 / 3, about 110. The half point in the checks allows for rounding.
    const double W = kWidth - 32 - 12;
    auto both = laidOutWeatherCell<KLVTodayWeatherCell>(todayRow(4));
    for (const auto& column : {both->todayForecastContainerView(), both->leftParametersColumnContainerView(),
                               both->rightParametersColumnContainerView()}) {
        EXPECT_LE(column->frame().width(), W / 3 + 0.5);
        EXPECT_GE(column->frame().width(), W / 6 - 0.5);
    }
    EXPECT_LE(both->rightParametersColumnContainerView()->frame().maxX(), kWidth - 16 + 0.5);

    // With no parameters the today side stands by itself at the left inset. The bound of about 170
    // is loose, but well below the full content width, so it would catch a column that stretches.
    auto alone = laidOutWeatherCell<KLVTodayWeatherCell>(todayRow(0));
    EXPECT_FALSE(alone->existsParameters());
    EXPECT_DOUBLE_EQ(alone->todayForecastContainerView()->frame().minX(), 16);
    EXPECT_LT(alone->todayForecastContainerView()->frame().width(), W / 3 + 60) << "its natural width, no limits";
}

TEST(TodayWeatherCell, TodaySideNeedsCaptionMinMaxOrIcon) {
    // Only the current temperature is set on the today side. That is not enough for the side to
    // count as present, even though parameters are.
    auto vm = std::make_shared<KLVTodayWeatherViewModel>();
    vm->currentTemperature = "+12°C";
    vm->parameterViewModels = {parameter("P")};
    vm->style = todayStyle();
    auto cell = laidOutWeatherCell<KLVTodayWeatherCell>(vm);
    EXPECT_FALSE(cell->existsTodayData());
    EXPECT_TRUE(cell->existsParameters());
    // Without an icon there is no gap before the temperatures.
    EXPECT_DOUBLE_EQ(cell->conditionImageView()->frame().maxX() + 0, cell->currentTempLabel()->superview()->frame().minX());

    // todayRow sets the caption, the min/max text and the icon together, so this covers the side
    // with all three in place.
    auto withCaption = todayRow(1);
    EXPECT_TRUE(laidOutWeatherCell<KLVTodayWeatherCell>(withCaption)->existsTodayData());
}

TEST(TodayWeatherCell, SameViewModelAgainKeepsTheBlocks) {
    auto vm = todayRow(2);
    auto cell = laidOutWeatherCell<KLVTodayWeatherCell>(vm);
    // Plain auto copies the list, so the comparison is with the views as they were and not with
    // whatever the cell holds after the second call.
    const auto before = cell->parameterViews();
    cell->setViewModel(vm);
    EXPECT_EQ(cell->parameterViews(), before);
}

TEST(WeatherCellShadow, ReachesTenBelowTheSubstrateOnlyWithoutABottomInset) {
    struct Case {
        double bottomInset;
        double extraHeight;
    };
    // The shadow rises 10 above the substrate in both cases. With no bottom inset it also reaches
    // 10 below, adding 20 to the height; with an inset of 5 it stops at the substrate's lower edge
    // and adds only 10.
    for (const auto& c : {Case{0, 20}, Case{5, 10}}) {
        SCOPED_TRACE(c.bottomInset);
        auto vm = todayRow(2);
        vm->style = todayStyle(c.bottomInset);
        auto cell = laidOutWeatherCell<KLVTodayWeatherCell>(vm);
        const Rect bg = cell->bgView()->frame();
        EXPECT_EQ(bg, cell->bounds().inset(vm->style->bgContentInsets));
        const auto& path = KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath();
        ASSERT_TRUE(path);
        EXPECT_EQ(path->bounds(), Rect(bg.minX(), bg.minY() - 10, bg.width(), bg.height() + c.extraHeight));
    }

    auto week = std::make_shared<KLVWeeklyWeatherViewModel>();
    week->style = std::make_shared<KLVWeeklyWeatherCellStyle>();
    week->style->bgContentInsets = {0, 8, 0, 8};
    // With the shadow switched off no path may be set, and the cached substrate frame must keep
    // its empty initial value.
    week->style->dropBgShadow = false;
    auto cell = laidOutWeatherCell<KLVWeeklyWeatherCell>(week);
    EXPECT_FALSE(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath());
    EXPECT_EQ(cell->cachedBgViewFrame(), Rect());
}

std::shared_ptr<KLVWeeklyWeatherViewModel> weekRow(int days) {
    auto vm = std::make_shared<KLVWeeklyWeatherViewModel>();
    for (int i = 0; i < days; ++i) {
        auto day = std::make_shared<KLVWeeklyWeatherDayItem>();
        day->title = "MON, 1" + std::to_string(i);
        day->temp = "+5°";
        day->conditionImage = imageWithColor(Color::blackColor(), Size(10, 10));
        day->style = KLVWeeklyWeatherDayItemCellStyle::mainStyle();
        vm->dayItems.push_back(day);
    }
    vm->style = std::make_shared<KLVWeeklyWeatherCellStyle>();
    // Left and right insets differ here, 36 and 16, and together they take 52 from the width.
    vm->style->contentInsets = {8, 36, 7, 16};
    return vm;
}

TEST(WeeklyWeatherCell, DaysShareTheWidthEqually) {
    // 323 points remain. Five days get 64.6 each, so the third starts at 129.2; three days get
    // about 107.7.
    const double W = kWidth - 36 - 16;
    // Zero days is a case of its own: the container still has to span the full width, and the loop
    // body, which divides by days, does not run.
    for (int days : {5, 3, 0}) {
        SCOPED_TRACE(days);
        auto cell = laidOutWeatherCell<KLVWeeklyWeatherCell>(weekRow(days));
        ASSERT_EQ(cell->dayViews().size(), static_cast<std::size_t>(days));
        EXPECT_NEAR(cell->dayViewsContainer()->frame().width(), W, 0.5);
        for (int i = 0; i < days; ++i) {
            EXPECT_NEAR(cell->dayViews()[i]->frame().width(), W / days, 0.5);
            EXPECT_NEAR(cell->dayViews()[i]->frame().minX(), i * W / days, 0.5);
        }
        if (days > 0) {
            EXPECT_GT(cell->dayViews()[0]->tempLabel()->frame().minY(), cell->dayViews()[0]->imageView()->frame().maxY());
        }
    }
}

TEST(WeeklyWeatherCell, SameViewModelAgainKeepsTheDays) {
    auto vm = weekRow(5);
    auto cell = laidOutWeatherCell<KLVWeeklyWeatherCell>(vm);
    const auto before = cell->dayViews();
    cell->setViewModel(vm);
    EXPECT_EQ(cell->dayViews(), before);
    // A new view model with equal content still replaces the day views, so it is the object's
    // identity that decides, not what it says.
    cell->setViewModel(weekRow(5));
    EXPECT_NE(cell->dayViews(), before);
}

}  // namespace
}  // namespace kelvra
