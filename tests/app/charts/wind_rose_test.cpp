// The wind rose: its records, the radial scale and angles, the arrows of a selected moment and
// how they are kept apart, the growth animation, what is drawn for each kind of data; and the
// touchable direction picker. Writes the roses to screens/wind_roses.png.

#include "app/charts/touchable_wind_rose_view.h"
#include "app/charts/wind_rose_view.h"
#include "app/settings/klv_color_profile_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "screens.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

constexpr double kPi = std::numbers::pi;

std::shared_ptr<YQWindRoseSectorValue> share(double power, std::optional<Color> color) {
    auto v = std::make_shared<YQWindRoseSectorValue>();
    v->power = power;
    v->color = color;
    return v;
}

// 16 sectors; the wind mostly from the south-west, three speed classes.
std::shared_ptr<YQWindRoseData> distribution(double scale = 1) {
    const Color classes[] = {Color::fromHex(0x7FD1FF), Color::fromHex(0x3DBE6B), Color::fromHex(0xF2A33A)};
    auto data = std::make_shared<YQWindRoseData>();
    for (int i = 0; i < 16; ++i) {
        auto sector = std::make_shared<YQWindRoseSector>();
        sector->angle = i * 22.5;
        sector->angleWidth = 22.5;
        // The weight peaks at sector 10, bearing 225, where it is 0.15 + 0.85 = 1, and falls off
        // to a floor of 0.15. The shares there add up to 0.35 + 0.4 + 0.25 = 1, the full radius at
        // the default scale.
        const double weight = scale * (0.15 + 0.85 * std::exp(-std::pow((i - 10) / 2.5, 2)));
        sector->addSectorValue(share(0.35 * weight, classes[0]));
        sector->addSectorValue(share(0.4 * weight, classes[1]));
        // Each third sector gets a larger top class, so its shares sum to 1.1 times the weight. At
        // the default scale that still stays below 1: sector 9 has a weight of about 0.874 and a
        // length of about 0.96.
        sector->addSectorValue(share(0.25 * weight * (i % 3 == 0 ? 1.4 : 1), classes[2]));
        data->sectors.push_back(sector);
    }
    return data;
}

std::shared_ptr<YQWindRoseData> moment(double wind, double swell) {
    auto data = distribution();
    YQWindRoseDataSelectedData selected;
    selected.windDirection = wind;
    selected.windDescMarkdown = "**12** kn";
    selected.swellDirection = swell;
    selected.swellDescrMarkdown = "**1.5** m 9s";
    data->selectedData = selected;
    return data;
}

// The point in the rose where an arrow's pivot (the middle of its right edge) sits.
Point pivotOf(const YQWindRoseArrow& arrow, const View& rose) {
    // The arrow is laid out pointing left, with its tip at x = 0 and its pivot at the right edge.
    // Converting the point to the rose applies the arrow's transform, so the result is where the
    // pivot really appears.
    const Rect b = arrow.bounds();
    return arrow.convertPointToView(Point(b.maxX(), b.midY()), &rose);
}

class WindRoseTest : public ::testing::Test {
protected:
    void SetUp() override { graphics::setScreenScale(2); }
    // Each test gets its own virtual clock, so the arrows' glide moves on only when the test
    // advances it.
    testing::ScopedVirtualClock clock;
};

TEST_F(WindRoseTest, SectorRecords) {
    YQWindRoseSector sector;
    EXPECT_EQ(sector.sectorLengthInAbsolute(), 0);
    sector.addSectorValue(nullptr);
    sector.addSectorValue(share(0.25, Color::redColor()));
    sector.addSectorValue(share(0.5, std::nullopt));
    EXPECT_DOUBLE_EQ(sector.sectorLengthInAbsolute(), 0.75);
    auto copy = sector.sectorValues();
    copy.clear();
    // Two, not three: the null share was dropped when added, while the one without a colour was
    // kept.
    EXPECT_EQ(sector.sectorValues().size(), 2u);
}

TEST_F(WindRoseTest, AnglesAndRadialScale) {
    // Whole turns in either direction fold into the range from 0 up to but not including 360: -30
    // becomes 330, and 360, 720 and -360 all become 0. A NaN becomes 0 too instead of passing
    // through.
    const struct {
        double in, out;
    } angles[] = {{-30, 330}, {720, 0}, {360, 0}, {359.5, 359.5}, {-360, 0}, {45, 45}, {NAN, 0}};
    for (const auto& a : angles) EXPECT_DOUBLE_EQ(YQWindRoseView::normalizeAngle(a.in), a.out) << a.in;

    auto rose = View::create<YQWindRoseView>(Rect(0, 0, 182, 182));
    // The outer radius is the side divided by 2.2: 182 / 2.2 = 82.727 for a value of 1. A value of
    // 0 already lies a quarter of the way out, at 20.68, which leaves the hole in the middle.
    EXPECT_NEAR(rose->pixelValueFromValueNotFromCenter(1), 82.727, 0.001);
    EXPECT_NEAR(rose->pixelValueFromValueNotFromCenter(0), 82.727 / 4, 0.001);
    // Angles here are radians, clockwise from straight up, so a quarter turn lands to the right of
    // the centre at the same height.
    const Point east = rose->pixelPointWithAngle(kPi / 2, 1, Point(91, 91));
    EXPECT_NEAR(east.x, 91 + 82.727, 0.001);
    EXPECT_NEAR(east.y, 91, 1e-9);
    // The rose never takes a touch: the map beneath gets it.
    EXPECT_EQ(rose->hitTest(Point(91, 91), nullptr), nullptr);
    rose->setWindAngle(-30);
    EXPECT_EQ(rose->windAngle(), 330);
    rose->setWaveAngle(std::nullopt);
    EXPECT_FALSE(rose->waveAngle().has_value());
}

TEST_F(WindRoseTest, ArrowsPointFromTheCentreAndMoveApartWhenTheyWouldMeet) {
    auto rose = View::create<YQWindRoseView>(Rect(0, 0, 230, 230));
    const Point centre(115, 115);
    // Wind 10 and swell 190: both arrows lie along bearing 190, moved 15 points apart.
    rose->setData(moment(10, 190));
    rose->layoutIfNeeded();
    // The wind arrow points where the wind goes, 10 + 180 = 190, while the swell arrow lies along
    // its own value, 190. Without the shift the two would cover each other.
    const Point wind = pivotOf(*rose->windArrow(), *rose), wave = pivotOf(*rose->waveArrow(), *rose);
    EXPECT_NEAR(std::hypot(wind.x - centre.x, wind.y - centre.y), 15, 1e-6);
    EXPECT_NEAR(std::hypot(wave.x - centre.x, wave.y - centre.y), 15, 1e-6);
    // The pivots adding up to twice the centre puts the centre midway between them: they moved to
    // opposite sides, and lie 30 points from each other.
    EXPECT_NEAR(wind.x + wave.x, 2 * centre.x, 1e-6);
    EXPECT_NEAR(wind.y + wave.y, 2 * centre.y, 1e-6);
    // A difference of −50 leaves both on the centre.
    rose->setData(moment(10, 240));
    rose->layoutIfNeeded();
    // Wind 10 points to 190 and the swell to 240; 190 - 240 = -50 is wide enough apart that no
    // shift is applied.
    EXPECT_NEAR(pivotOf(*rose->windArrow(), *rose).x, centre.x, 1e-6);
    EXPECT_NEAR(pivotOf(*rose->waveArrow(), *rose).y, centre.y, 1e-6);
    // Far apart they both start at the centre; a wind of 0 points down, a swell of 0 up.
    rose->setData(moment(0, 0));
    rose->layoutIfNeeded();
    for (const auto* arrow : {static_cast<YQWindRoseArrow*>(rose->windArrow().get()), static_cast<YQWindRoseArrow*>(rose->waveArrow().get())}) {
        const Point p = pivotOf(*arrow, *rose);
        EXPECT_NEAR(p.x, centre.x, 1e-6);
        EXPECT_NEAR(p.y, centre.y, 1e-6);
        EXPECT_FALSE(arrow->isHidden());
    }
    const Point windTip = rose->windArrow()->convertPointToView(Point(0, rose->windArrow()->bounds().midY()), rose.get());
    const Point waveTip = rose->waveArrow()->convertPointToView(Point(0, rose->waveArrow()->bounds().midY()), rose.get());
    EXPECT_GT(windTip.y, centre.y + 50);
    EXPECT_LT(waveTip.y, centre.y - 50);
    // A new step on the shown rose glides the arrows there over 0.4 s.
    clock.advance(0.41);
    rose->setData(moment(90, 0));
    rose->layoutIfNeeded();
    // The transform holds the target at once and the presentation transform trails it; with the
    // clock standing still the two must differ.
    EXPECT_NE(rose->windArrow()->presentationTransform(), rose->windArrow()->transform());
    clock.advance(0.41);
    EXPECT_EQ(rose->windArrow()->presentationTransform(), rose->windArrow()->transform());
    // Captions read upright: the wind's from the stern between 0 and 180, the wave's outside.
    const struct {
        double angle;
        bool windStern, waveStern;
    } sterns[] = {{90, true, false}, {270, false, true}, {0, false, true}, {180, false, true}};
    for (const auto& s : sterns) {
        rose->setWindAngle(s.angle);
        rose->setWaveAngle(s.angle);
        EXPECT_EQ(rose->windArrow()->drawFromStern(), s.windStern) << s.angle;
        EXPECT_EQ(rose->waveArrow()->drawFromStern(), s.waveStern) << s.angle;
    }
    // Without a selected moment both arrows are hidden.
    rose->setData(distribution());
    rose->layoutIfNeeded();
    EXPECT_TRUE(rose->windArrow()->isHidden());
    EXPECT_TRUE(rose->waveArrow()->isHidden());
}

TEST_F(WindRoseTest, ArrowSizeAndCaption) {
    YQWindRoseWindArrow arrow;
    // The picture is 200 × 40 pixels; a 182-point rose proposes 1.2 R.
    const double proposed = 182 / 2.2 * 1.2;
    // The width is the proposed 99.27 plus 5 points; the height is a fifth of the proposed width,
    // following the picture's 200 to 40.
    const Size size = arrow.sizeThatFits(Size(proposed, proposed));
    EXPECT_NEAR(size.width, 104.27, 0.01);
    EXPECT_NEAR(size.height, 19.85, 0.01);
    arrow.setValue(std::string("**12** kn"));
    EXPECT_EQ(arrow.value(), "12 kn");
    const AttributedString caption = *arrow.valueLabel()->attributedText();
    // Index 0 is in the bold number and index 3 is the k of kn, counted in the text after the
    // asterisks are gone.
    EXPECT_EQ(caption.attributesAt(0).font->pointSize(), 12);
    EXPECT_EQ(caption.attributesAt(3).font->pointSize(), 10);
    arrow.setFrame(Rect(0, 0, 110, 20));
    arrow.layoutIfNeeded();
    EXPECT_NEAR(arrow.valueLabel()->frame().minX(), 16, 1e-9);
}

TEST_F(WindRoseTest, GrowthAnimationTakes31StepsFromThePreviousData) {
    auto rose = View::create<YQWindRoseView>(Rect(0, 0, 182, 182));
    auto small = std::make_shared<YQWindRoseData>();
    auto one = std::make_shared<YQWindRoseSector>();
    one->addSectorValue(share(0.4, Color::redColor()));
    small->sectors.push_back(one);
    rose->setData(small);
    auto next = distribution();
    rose->setData(next, true);
    EXPECT_EQ(rose->previousData(), small);
    // Half-way: the first sector's first share from 0.4, the others and the extra shares from 0.
    const auto half = rose->intermediateWindRoseDataByProgress(0.5);
    ASSERT_EQ(half->sectors.size(), 16u);
    // Sectors and shares are matched by index. The old 0.4 fades to 0.2 and half of the new 0.0525
    // is added, about 0.226 in all; sector 5 has no counterpart in the old data, so it starts from
    // 0.
    EXPECT_DOUBLE_EQ(half->sectors[0]->sectorValues()[0]->power, 0.2 + 0.5 * next->sectors[0]->sectorValues()[0]->power);
    EXPECT_DOUBLE_EQ(half->sectors[5]->sectorValues()[1]->power, 0.5 * next->sectors[5]->sectorValues()[1]->power);
    // Progress is capped at 1, so 3 gives the full new length and not three times it.
    EXPECT_DOUBLE_EQ(rose->intermediateWindRoseDataByProgress(3)->sectors[5]->sectorLengthInAbsolute(),
                     next->sectors[5]->sectorLengthInAbsolute());
    int steps = 0;
    // The steps are called by hand, without the clock. The limit of 100 turns an animation that
    // never ends into a failed count rather than a hang.
    while (rose->isAnimating() && steps < 100) {
        rose->animationStep();
        ++steps;
    }
    EXPECT_EQ(steps, 31);
    EXPECT_EQ(rose->currentData(), next);
}

TEST_F(WindRoseTest, SectorsOrArrowsAreDrawnByTheKindOfData) {
    auto sectorAt = [](double bearing) {
        auto data = std::make_shared<YQWindRoseData>();
        auto sector = std::make_shared<YQWindRoseSector>();
        sector->angle = bearing;
        sector->angleWidth = 45;
        sector->addSectorValue(share(1, Color::redColor()));
        data->sectors.push_back(sector);
        return data;
    };
    auto rose = View::create<YQWindRoseView>(Rect(0, 0, 220, 220));
    auto redAt = [&](Point p) {
        // At scale 1 a point in the view is the pixel with the same numbers.
        const Color c = *renderViewToImage(*rose, 1).pixelColor(int(p.x), int(p.y));
        return c.red > 0.8 && c.green < 0.3 && c.alpha > 0.5;
    };
    // On the bearing of 90, between the inner and the outer circle (R = 100).
    const Point inSector(110 + 60, 110);
    rose->setData(sectorAt(90));
    EXPECT_TRUE(redAt(inSector));
    auto withMoment = sectorAt(90);
    // A selection left at its defaults is enough: its presence, not its content, switches the rose
    // from sectors to arrows.
    withMoment->selectedData = YQWindRoseDataSelectedData{};
    rose->setData(withMoment);
    EXPECT_FALSE(redAt(inSector));
    auto empty = sectorAt(90);
    // A sector without shares has length 0, so the same spot stays unpainted although the sector
    // is in the data and nothing is selected.
    empty->sectors[0] = std::make_shared<YQWindRoseSector>();
    rose->setData(empty);
    EXPECT_FALSE(redAt(inSector));
}

class Recorder : public TouchableWindRoseViewDelegate {
public:
    void anglesSelected() override { ++calls; }
    int calls = 0;
};

TEST_F(WindRoseTest, TouchableRoseTogglesTheTappedLeaf) {
    auto window = std::make_shared<Window>(Rect(0, 0, 300, 300));
    auto picker = View::create<TouchableWindRoseView>(Rect(0, 0, 300, 300));
    auto recorder = std::make_shared<Recorder>();
    picker->setDelegate(recorder);
    window->addSubview(picker);
    window->layoutIfNeeded();
    auto atBearing = [](double degrees, double distance) {
        const double a = degrees / 180 * kPi;
        // Bearing 0 is up and y grows downward, hence the minus before the cosine: 45 degrees at
        // 100 points gives about (220.7, 79.3).
        return Point(150 + std::sin(a) * distance, 150 - std::cos(a) * distance);
    };
    // A leaf spans 45 degrees around its direction, with the lower bound included: 22.5 is already
    // NE and 337.5 already N, while 337.4 is still NW. Distance only matters near the middle; the
    // corner at (2, 298) lies about 209 points out and still counts as SW.
    const struct {
        Point at;
        const char* leaf;
    } taps[] = {
        {atBearing(22.5, 100), "NE"},  {atBearing(337.5, 100), "N"}, {atBearing(337.4, 100), "NW"},
        {atBearing(180, 60), "S"},     {Point(2, 298), "SW"},        // a corner, outside the circle
        {atBearing(90, 29), ""},                                      // too near the centre
    };
    for (const auto& t : taps) EXPECT_EQ(picker->directionAtPoint(t.at), t.leaf) << t.at;

    auto tap = [&](Point p) {
        window->handlePointer(PointerPhase::Down, p);
        window->handlePointer(PointerPhase::Up, p);
        // Half a second on the clock, then the run loop is emptied, so that anything the tap left
        // to a timer or the queue has happened before the next check.
        clock.advance(0.5);
        while (RunLoop::runPending() > 0) {
        }
    };
    tap(atBearing(45, 100));
    EXPECT_EQ(picker->selectedAngles(), (std::set<std::string>{"NE"}));
    tap(atBearing(270, 100));
    EXPECT_EQ(picker->selectedAngles(), (std::set<std::string>{"NE", "W"}));
    tap(atBearing(45, 100));
    EXPECT_EQ(picker->selectedAngles(), (std::set<std::string>{"W"}));
    // One call for each tap on a leaf, the one that takes NE away included.
    EXPECT_EQ(recorder->calls, 3);
    tap(Point(150, 155));  // the hole in the middle
    EXPECT_EQ(recorder->calls, 3);
    EXPECT_EQ(picker->selectedAngles(), (std::set<std::string>{"W"}));
    // Names and arrows follow the selection; sizes on a 300-point view.
    window->layoutIfNeeded();
    // Eight directions with a name and an arrow each.
    EXPECT_EQ(picker->subviews().size(), 16u);
    EXPECT_DOUBLE_EQ(picker->radius(), 145);
}

TEST_F(WindRoseTest, WritesTheRoses) {
    KLVColorProfileManager::installForecastColorSources();
    auto window = std::make_shared<Window>(Rect(0, 0, 680, 240));
    window->setBackgroundColor(Color::fromHex(0xDDE7EE));
    auto sectors = View::create<YQWindRoseView>(Rect(5, 5, 230, 230));
    sectors->setData(distribution());
    auto arrows = View::create<YQWindRoseView>(Rect(250, 29, 182, 182));
    // With a selected moment this rose shows its arrows, while the one before it, without one,
    // shows sectors: the picture covers both looks.
    arrows->setData(moment(250, 300));
    auto picker = View::create<TouchableWindRoseView>(Rect(460, 20, 200, 200));
    picker->setLeafColor(Color::fromHex(0x29465A));
    picker->setSelectedLeafColor(Color::fromHex(0x1E88E5));
    picker->setSelectedAngles({"W", "SW", "NW"});
    for (const auto& v : std::vector<std::shared_ptr<View>>{sectors, arrows, picker}) window->addSubview(v);
    window->layoutIfNeeded();
    clock.advance(1);  // the arrows' move into place
    while (RunLoop::runPending() > 0) {
    }
    const Image image = window->renderImage(2);
    ASSERT_EQ(image.pixelWidth(), 1360);
    EXPECT_TRUE(testing::saveScreen("wind_roses.png", image.pngData()));
}

}  // namespace
}  // namespace kelvra
