// The carousel row: snapping to the card nearest the middle, the scroll position kept in the view
// model, the actions of cards and their top-right buttons, the title's width limit, and the
// background picture's load.

#include <any>
#include <string>
#include <vector>

#include "../form/form_fixture.h"
#include "app/ui_foundation/web_image.h"
#include "app/widgets/klv_carousel_cell.h"

namespace kelvra {
namespace {

std::shared_ptr<KLVCarouselItemViewModel> card(const std::string& id, const std::string& title = "Title") {
    auto item = std::make_shared<KLVCarouselItemViewModel>();
    item->setIdentifier(id);
    item->titleText = title;
    item->detailText = "Details";
    // The picture is given as a finished image, so these cards need nothing from the web image
    // manager.
    item->backgroundImageRef =
        KLVImageRef_Deprecated::initWithImage(Image::withColor(Color(0.2, 0.4, 0.6), Size(4, 4)));
    item->style = KLVCarouselItemCellStyle::mainStoriesStyle();
    return item;
}

// Cards are named `card-0` to `card-(n-1)`, and each strip has its own style object. A 104-point
// card with 8 points above and below makes a row 120 points high.
std::shared_ptr<KLVCarouselCellViewModel> strip(int cards) {
    auto vm = std::make_shared<KLVCarouselCellViewModel>();
    for (int i = 0; i < cards; ++i) vm->itemViewModels.push_back(card("card-" + std::to_string(i)));
    vm->style = std::make_shared<KLVCarouselCellStyle>();
    vm->style->itemCellWidth = 104;
    vm->style->itemCellHeight = 104;
    vm->style->itemCellInsets = {0, 16, 0, 16};
    vm->style->contentInsets = {8, 0, 8, 0};
    vm->style->hideShadow = true;
    return vm;
}

struct RecordingCarouselDelegate : KLVFormCellActionsDelegate {
    struct Sent {
        std::string action;
        std::shared_ptr<CollectionViewCell> cell;
        KLVBaseViewModelPtr viewModel;
        std::any userData;
    };
    std::vector<Sent> sent;
    // `userData` stays an empty `std::any` when a card has no identifier, so tests check
    // `has_value()` before expecting a string in it.
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                    const KLVBaseViewModelPtr& viewModel, std::any userData) override {
        sent.push_back({action, cell, viewModel, std::move(userData)});
    }
};

class CarouselCellTest : public formtest::FormFixture {
protected:
    // The view model goes in first because the row's height is measured from it. The cell must be
    // in the window before a test taps, since taps are given in window coordinates.
    void show(const std::shared_ptr<KLVCarouselCellViewModel>& vm) {
        cell->setViewModel(vm);
        cell->setFrame(Rect(0, 100, 375, cell->sizeThatFits(Size(375, 0)).height));
        window->addSubview(cell);
        cell->setActionsDelegate(delegate);
        settle();
    }
    // Gives null when the collection view has no cell at that index or one of another type, so
    // callers check the result before use.
    std::shared_ptr<KLVCarouselItemCell> cardAt(long index) {
        return std::dynamic_pointer_cast<KLVCarouselItemCell>(
            cell->collectionView()->cellForItemAtIndexPath({0, index}));
    }

    std::shared_ptr<KLVCarouselCell> cell = View::create<KLVCarouselCell>();
    std::shared_ptr<RecordingCarouselDelegate> delegate = std::make_shared<RecordingCarouselDelegate>();
};

TEST_F(CarouselCellTest, SnapsTheCardNearestTheMiddleToTheCentre) {
    show(strip(8));
    EXPECT_EQ(cell->collectionView()->frame().size, Size(375, 104));
    auto& layout = *cell->flowLayout();
    // Takes the middles from the layout itself, so the expected targets below hold whatever the
    // spacing between cards is.
    const auto midX = [&](long item) { return layout.layoutAttributesForItemAtIndexPath({0, item})->frame.midX(); };
    // The first card starts after the 16-point left inset, and half of its 104 points is 52, so
    // its middle is at 68.
    ASSERT_EQ(midX(0), 16 + 52);
    const double half = 375 / 2.0;
    // An offset plus `half` is the content position under the middle of the view. Subtracting
    // 187.5 from the midpoint between two cards gives the offset at which both are equally near.
    const double between = (midX(1) + midX(2)) / 2 - half;  // a drag ending right between cards 1 and 2
    struct Case {
        double proposed;
        long expectedCard;
    };
    // At offset 0 the middle of the view is at 187.5, which is 119.5 away from card 0, so even an
    // unmoved strip snaps to card 1. One point either side of the tie decides between cards 1 and
    // 2.
    for (const auto& c : {Case{0, 1}, Case{between - 1, 1}, Case{between, 1} /* a tie: the first found */,
                          Case{between + 1, 2}, Case{200, 3}}) {
        SCOPED_TRACE(c.proposed);
        const Point target = layout.targetContentOffsetForProposedContentOffset(Point(c.proposed, 7), Point());
        // A card's middle minus half the width is the offset that centres it. Only x is adjusted;
        // the proposed y of 7 must come back as it was.
        EXPECT_DOUBLE_EQ(target.x, midX(c.expectedCard) - half);
        EXPECT_EQ(target.y, 7);
    }
}

TEST_F(CarouselCellTest, ARowKeepsItsScrollPositionInItsViewModel) {
    auto first = strip(8);
    show(first);
    cell->collectionView()->setContentOffset(Point(150, 0));
    EXPECT_EQ(first->cachedScrollOffset, Point(150, 0));

    // Reused for another row: it shows where that one was left.
    auto second = strip(8);
    second->cachedScrollOffset = Point(80, 0);
    // Taking over the second row moves the collection view to 80. That move must not be written
    // into the first row's view model, which is checked last.
    cell->setViewModel(second);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->collectionView()->contentOffset(), Point(80, 0));
    EXPECT_EQ(first->cachedScrollOffset, Point(150, 0));
}

TEST_F(CarouselCellTest, CardsSendTheirIdentifierAsTheRowsActions) {
    auto vm = strip(3);
    // Emptied before `show`, so the cell is bound to a card without an identifier from the start.
    // Tapping such a card sends nothing, while its button still sends an action with empty user
    // data.
    vm->itemViewModels[1]->setIdentifier(std::string());  // a card without identifier
    show(vm);
    auto named = cardAt(0);
    auto unnamed = cardAt(1);
    ASSERT_TRUE(named && unnamed);

    // A null target view means window coordinates, which is what `tap` takes.
    tap(named->convertPointToView(named->bounds().center(), nullptr));
    ASSERT_EQ(delegate->sent.size(), 1u);
    EXPECT_EQ(delegate->sent[0].action, "carouselDidPressOnItem");
    EXPECT_EQ(delegate->sent[0].cell, cell);
    EXPECT_EQ(delegate->sent[0].viewModel, vm);
    EXPECT_EQ(std::any_cast<std::string>(delegate->sent[0].userData), "card-0");
    // The tapped card pulses on the clock and comes back.
    step(0.1);
    EXPECT_LT(named->presentationTransform().a, 1);
    // Half a second after the tap the scale is exactly 1 again and the selection is cleared, so
    // the card can be tapped anew.
    step(0.4);
    EXPECT_EQ(named->presentationTransform().a, 1);
    EXPECT_FALSE(named->isSelected());

    tap(unnamed->convertPointToView(unnamed->bounds().center(), nullptr));
    EXPECT_EQ(delegate->sent.size(), 1u);

    ASSERT_FALSE(unnamed->topRightButton()->isHidden());
    EXPECT_EQ(unnamed->topRightButton()->frame(), Rect(104 - 32, 0, 32, 32));
    // The unnamed card's button fires first, which fixes the order of `sent`: entry 1 has no user
    // data and entry 2 carries `card-0`.
    unnamed->topRightButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    named->topRightButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    ASSERT_EQ(delegate->sent.size(), 3u);
    EXPECT_EQ(delegate->sent[1].action, "carouselTopRightButtonDidPressed");
    EXPECT_EQ(delegate->sent[1].viewModel, vm);
    EXPECT_FALSE(delegate->sent[1].userData.has_value());
    EXPECT_EQ(std::any_cast<std::string>(delegate->sent[2].userData), "card-0");
}

TEST_F(CarouselCellTest, TitleWidthLimitAndTheButtonFollowTheStyle) {
    // Left-aligned, a wrapped title is as wide as its longest line, within its limit.
    struct Case {
        double maxTitleWidth;
        double atLeast, atMost;
    };
    const std::string longTitle = "A title long enough to need more than one line of the card";
    // A limit of 0 means no limit of its own: the title may then fill the card less 12 points on
    // each side, 247 - 24 = 223. A limit of 191 is narrower and wins. The lower bounds catch a
    // title that wraps far too early.
    for (const auto& c : {Case{0, 192, 247 - 24}, Case{191, 150, 191}}) {
        SCOPED_TRACE(c.maxTitleWidth);
        auto item = View::create<KLVCarouselItemCell>();
        auto vm = card("c", longTitle);
        vm->style->maxTitleWidth = c.maxTitleWidth;
        item->setViewModel(vm);
        item->setFrame(Rect(0, 0, 247, 120));
        item->layoutIfNeeded();
        EXPECT_GE(item->titleLabel()->frame().size.width, c.atLeast);
        EXPECT_LE(item->titleLabel()->frame().size.width, c.atMost);
        EXPECT_EQ(item->titleLabel()->frame().origin.x, 12);
    }
    // Without a button image there is no button; the gallery cards have none.
    auto gallery = View::create<KLVCarouselItemCell>();
    auto vm = card("g");
    vm->style = KLVCarouselItemCellStyle::spotPhotoGalleryStyle();
    gallery->setViewModel(vm);
    EXPECT_TRUE(gallery->topRightButton()->isHidden());
}

class RecordingWebImages : public KLVWebImageManager {
public:
    // The completion is dropped, so no picture ever arrives and only the requested addresses are
    // compared.
    void loadImage(const void*, const std::string& url, Completion) override { urls.push_back(url); }
    void cancelLoading(const void*) override {}
    std::vector<std::string> urls;
};

TEST(CarouselItemCellPicture, OnlyANonEmptyAddressIsLoaded) {
    auto images = std::make_shared<RecordingWebImages>();
    KLVWebImageManager::setShared(images);
    for (const std::string url : {"", "https://example.org/story.jpg"}) {
        auto item = View::create<KLVCarouselItemCell>();
        auto vm = card("c");
        vm->backgroundImageRef = KLVImageRef_Deprecated::initWithURL(url);
        item->setViewModel(vm);
    }
    // The shared manager is global, so the recording one is taken out again. `images` still holds
    // it for the comparison below.
    KLVWebImageManager::setShared(nullptr);
    EXPECT_EQ(images->urls, std::vector<std::string>{"https://example.org/story.jpg"});
}

}  // namespace
}  // namespace kelvra
