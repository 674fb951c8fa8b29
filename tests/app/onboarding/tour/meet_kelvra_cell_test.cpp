// The tour row: card widths and frames, reuse and removal of cards, ticked cards, the tap's pulse
// and report, and the height of an empty row.

#include <limits>
#include <string>
#include <vector>

#include "../../form/form_fixture.h"
#include "app/onboarding/tour/klv_meet_kelvra_cell.h"

namespace kelvra {
namespace {

// Checks the tour row by giving a real cell view models and reading back frames, visibility,
// colours and animation state. The helpers build the features and the row, and the fixture's
// show() sizes, places and lays out the one cell that each test works on. Within a test the same
// cell takes several view models in turn, so card reuse and leftover state are tested as well as a
// first build. The tap test also moves time forward in small steps, because the report comes later
// than the tap.
KLVMeetKelvraFeatureRef feature(const std::string& id) {
    auto f = std::make_shared<KLVMeetKelvraFeature>();
    f->identifier = id;
    f->title = "TITLE " + id;
    f->details = "Details of " + id + " that run over more than one line of the card";
    f->image = Image::withColor(Color(0.2, 0.4, 0.6), Size(8, 8));
    return f;
}

// All four insets differ, so an exchanged side shows up in a frame: the sides take 16 + 14 = 30 of
// the width, top and bottom 5 + 7 = 12 of the height.
std::shared_ptr<KLVMeetKelvraViewModel> row(const std::vector<std::string>& ids, std::set<std::string> checked = {}) {
    auto vm = std::make_shared<KLVMeetKelvraViewModel>();
    vm->setIdentifier("meet_kelvra");
    for (const auto& id : ids) vm->features.push_back(feature(id));
    vm->checkedFeatureIds = std::move(checked);
    vm->style = KLVMeetKelvraCellStyle::defaultStyle();
    vm->style->contentInsets = EdgeInsets{5, 16, 7, 14};
    return vm;
}

// Reads the colour at the first character only. It gives nullopt for a missing or empty title, so
// a card without text cannot match an expected colour.
std::optional<Color> titleColor(const KLVMeetKelvraFeatureView& card) {
    const auto& text = card.titleLabel()->attributedText();
    if (!text || text->empty()) return std::nullopt;
    return text->attributesAt(0).foregroundColor;
}

constexpr double kUnbounded = std::numeric_limits<double>::max();

class MeetKelvraCellTest : public formtest::FormFixture {
protected:
    // The view model goes in before the height is asked for, since the height depends on the
    // cards. The layout pass comes last, so that the tests read final frames. A test may call this
    // again to hand the same cell a new row.
    void show(const std::shared_ptr<KLVMeetKelvraViewModel>& vm) {
        cell->setViewModel(vm);
        cell->setFrame(Rect(0, 100, 375, cell->sizeThatFits(Size(375, kUnbounded)).height));
        window->addSubview(cell);
        window->layoutIfNeeded();
    }
    std::shared_ptr<KLVMeetKelvraCell> cell = View::create<KLVMeetKelvraCell>();
};

TEST_F(MeetKelvraCellTest, CardsShareTheWidthBetweenInsetsAndGaps) {
    show(row({"a", "b", "c"}));
    // (375 - 16 - 14 - 10 * 2) / 3
    const double w = 325.0 / 3;
    EXPECT_DOUBLE_EQ(cell->p_calculateMaxWidth(375), w);
    ASSERT_EQ(cell->featureViews().size(), 3u);
    // A card snaps its own frame to the pixel grid when it lays itself out.
    constexpr double kPixel = 0.25;
    for (std::size_t i = 0; i < 3; ++i) {
        // With w at about 108.33, the cards start at about 16, 134.33 and 252.67, and the last one
        // ends at 361, which is 375 less the right inset of 14.
        const Rect frame = cell->featureViews()[i]->frame();
        EXPECT_NEAR(frame.origin.x, 16 + static_cast<double>(i) * (w + 10), kPixel);
        EXPECT_NEAR(frame.size.width, w, kPixel);
        EXPECT_EQ(frame.origin.y, 5);
        EXPECT_NEAR(frame.size.height, cell->bounds().size.height - 12, kPixel);
    }
    // The card is a square picture above its texts; the row is as tall as its tallest card.
    const auto& card = *cell->featureViews()[0];
    EXPECT_NEAR(card.imageView()->frame().size.height, w, 0.5);
    EXPECT_NEAR(card.titleContainer()->frame().minY(), card.imageView()->frame().maxY() + 12, 0.5);
    EXPECT_GE(card.detailsLabel()->frame().minY(), card.titleContainer()->frame().maxY() + 6 - 0.5);
    // Measures the first card alone at the shared width and adds the 12 points of vertical insets.
    // It can stand for the tallest card because the three texts differ by one letter.
    EXPECT_NEAR(cell->bounds().size.height, card.sizeThatFits(Size(w, kUnbounded)).height + 12, 0.5);
}

TEST_F(MeetKelvraCellTest, CardsAreReusedAddedAndRemovedFromTheEnd) {
    show(row({"a", "b", "c"}));
    // This is a copy of the list, so it still names all three cards after the row has dropped one.
    const auto first = cell->featureViews();
    show(row({"x", "y"}));
    ASSERT_EQ(cell->featureViews().size(), 2u);
    EXPECT_EQ(cell->featureViews()[0], first[0]);
    EXPECT_EQ(cell->featureViews()[1], first[1]);
    EXPECT_EQ(first[2]->superview(), nullptr);
    EXPECT_EQ(cell->featureViews()[1]->viewModel()->identifier, "y");
    // Two cards share what the insets and a single gap leave: (375 - 30 - 10) / 2 = 167.5.
    EXPECT_NEAR(cell->featureViews()[1]->frame().size.width, (375.0 - 30 - 10) / 2, 0.25);

    show(row({"p", "q", "r", "s"}));
    ASSERT_EQ(cell->featureViews().size(), 4u);
    EXPECT_EQ(cell->featureViews()[0], first[0]);
    for (const auto& card : cell->featureViews()) EXPECT_EQ(card->superview(), &cell->contentView());
}

TEST_F(MeetKelvraCellTest, OnlyANewViewModelObjectRebuildsTheCards) {
    auto vm = row({"a", "b", "c"});
    show(vm);
    // Changes the object the cell already holds. The cell compares objects and not contents, so
    // its three cards stay although the model now lists two features.
    vm->features.pop_back();
    cell->setViewModel(vm);
    EXPECT_EQ(cell->featureViews().size(), 3u) << "the same object again changes nothing";

    // The copy is taken after the removal, so it has two features and a new identity, and the cell
    // rebuilds.
    auto copy = std::make_shared<KLVMeetKelvraViewModel>(*vm);
    cell->setViewModel(copy);
    EXPECT_EQ(cell->featureViews().size(), 2u);
}

TEST_F(MeetKelvraCellTest, ATickedCardShowsTheTickAndItsTitleInGreen) {
    show(row({"a", "b"}, {"b"}));
    const auto& plain = *cell->featureViews()[0];
    const auto& ticked = *cell->featureViews()[1];
    EXPECT_TRUE(plain.checkImageView()->isHidden());
    EXPECT_EQ(titleColor(plain), Color::whiteColor());
    EXPECT_FALSE(ticked.checkImageView()->isHidden());
    EXPECT_EQ(titleColor(ticked), Color::fromHex(0x00FEB5));
    EXPECT_TRUE(ticked.checked());
    // The tick sits 6 points inside the top-right corner.
    EXPECT_EQ(ticked.checkImageView()->frame(), Rect(ticked.bounds().size.width - 28 - 6, 6, 28, 28));

    // Moves the tick to the other card on the same two views. The second card must lose both its
    // tick and its green title, which fails if reuse leaves old state behind.
    show(row({"a", "b"}, {"a"}));
    EXPECT_FALSE(cell->featureViews()[0]->checkImageView()->isHidden());
    EXPECT_TRUE(cell->featureViews()[1]->checkImageView()->isHidden());
    EXPECT_EQ(titleColor(*cell->featureViews()[1]), Color::whiteColor());
}

TEST_F(MeetKelvraCellTest, AnEndedTapPulsesThenReportsTheFeatureOthersDoNothing) {
    auto vm = row({"a", "b", "c"});
    std::vector<std::string> pressed;
    // The block lives inside vm and captures it by reference. A captured shared_ptr copy would
    // make vm own itself and never be freed.
    vm->onDidPressOnFeature = [&](const std::shared_ptr<KLVMeetKelvraViewModel>& from, const std::string& id) {
        EXPECT_EQ(from, vm);
        pressed.push_back(id);
    };
    show(vm);
    auto& card = *cell->featureViews()[1];

    for (auto state : {GestureRecognizerState::Cancelled, GestureRecognizerState::Failed,
                       GestureRecognizerState::Possible}) {
        card.p_tap(state);
        // Half a second is longer than the 0.1 s delay of a real tap, so a late report from these
        // states would be caught by the check after the loop.
        step(0.5);
        EXPECT_EQ(card.imageView()->presentationTransform().a, 1) << toString(state);
    }
    EXPECT_TRUE(pressed.empty());

    card.p_tap(GestureRecognizerState::Ended);
    // One frame, about 0.017 s, is enough for the picture to start shrinking but is well before
    // the report. The next step brings the total to about 0.117 s, past the 0.1 s mark, and the
    // last one to about 0.52 s, when the pulse is over.
    step(1.0 / 60);
    EXPECT_LT(card.imageView()->presentationTransform().a, 1);
    EXPECT_TRUE(pressed.empty()) << "reported 0.1 s after the tap";
    step(0.1);
    EXPECT_EQ(pressed, std::vector<std::string>{"b"});
    step(0.4);
    EXPECT_EQ(card.imageView()->presentationTransform().a, 1);
}

TEST_F(MeetKelvraCellTest, WithoutFeaturesTheRowIsItsVerticalInsets) {
    show(row({}));
    EXPECT_TRUE(cell->featureViews().empty());
    EXPECT_EQ(cell->sizeThatFits(Size(375, kUnbounded)), Size(375, 12));
}

}  // namespace
}  // namespace kelvra
