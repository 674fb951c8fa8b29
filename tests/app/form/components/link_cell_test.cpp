// The link row: its four factories, the diff that never reloads it, its height rule and its tap.

#include <limits>

#include "../form_fixture.h"
#include "app/form/cells/components/klv_link_cell.h"

namespace kelvra {
namespace {


TEST(LinkFactoriesTest, AddressesAndTitles) {
    struct Case {
        const char* name;
        std::shared_ptr<KLVLinkViewModel> vm;
        std::optional<std::string> title;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"phone keeps its spaces in the title", KLVLinkViewModel::phoneLink("+34 956 68 12 34", "p"),
         "+34 956 68 12 34", "tel://+34956681234"},
        {"https kept, spaces trimmed", KLVLinkViewModel::webLink("  https://kite.example.com/school \n", "w"),
         "kite.example.com/school", "https://kite.example.com/school"},
        {"bare host gets http", KLVLinkViewModel::webLink("www.example.com", "w"), "www.example.com",
         "http://www.example.com"},
        {"another scheme gets http too", KLVLinkViewModel::webLink("ftp://files.example.com", "w"),
         "ftp://files.example.com", "http://ftp://files.example.com"},
        {"text that is no address", KLVLinkViewModel::webLink("not an address", "w"), std::nullopt, std::nullopt},
        {"e-mail", KLVLinkViewModel::emailLink("school@example.com", "e"), "school@example.com",
         "mailto:school@example.com"},
        {"e-mail with a space has no address", KLVLinkViewModel::emailLink("a b@example.com", "e"), "a b@example.com",
         std::nullopt},
        {"navigation, latitude first with six decimals", KLVLinkViewModel::navigateLink(43.5, -1.25, "Spot", "n"),
         "Spot", "navigation://43.500000,-1.250000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.vm->title, c.title);
        EXPECT_EQ(c.vm->url, c.url);
        EXPECT_TRUE(c.vm->iconImage);
        // The factories set an icon but neither style nor callback: in a list the section
        // controller supplies the style, and the caller adds the callback.
        EXPECT_FALSE(c.vm->style);
        EXPECT_FALSE(c.vm->didPressCallback);
    }
    EXPECT_EQ(KLVLinkViewModel::phoneLink("1", "id-1")->identifier(), "id-1");
}

TEST(LinkCellTest, HeightFollowsTheTallerOfIconAndTitle) {
    auto vm = KLVLinkViewModel::emailLink("school@example.com", "e");
    // Outside a list nobody fills in the style, so the test has to.
    vm->style = KLVLinkCellStyle::defaultStyle();
    KLVLinkCell cell;
    cell.setViewModel(vm);
    // The icon is taller than one line of title here: 8 + 20 + 8 = 36.
    EXPECT_EQ(cell.sizeThatFits(Size(320, kUnbounded)).height, 36);

    // Three lines in a narrow row: the title's height decides, the icon is centred beside it.
    vm = KLVLinkViewModel::navigateLink(0, 0, "Playa de los Lances Norte, Tarifa, Cadiz, Andalucia, Spain", "n");
    vm->style = KLVLinkCellStyle::defaultStyle();
    cell.setViewModel(vm);
    // The title's width in a 160-point row: 32 goes to the side insets and 36 to the icon (20)
    // with its gap (16), which leaves 92.
    const double lh = cell.titleLabel()->sizeThatFits(Size(160 - 32 - 36, kUnbounded)).height;
    // Makes sure the title is well above the icon's 20 points, so that it really decides the
    // height.
    ASSERT_GT(lh, 40);
    const double h = cell.sizeThatFits(Size(160, kUnbounded)).height;
    EXPECT_EQ(h, 8 + lh + 8);
    cell.setFrame(Rect(0, 0, 160, h));
    cell.layoutIfNeeded();
    // The title starts after the left inset, the icon and the gap, at x = 52.
    EXPECT_EQ(cell.titleLabel()->frame().origin, (Point{16 + 20 + 16, 8}));
    EXPECT_EQ(cell.iconImageView()->frame().center().y, cell.titleLabel()->frame().center().y);
    // Template rendering draws the image's shape in the tint colour, so the tint below is what the
    // user sees.
    EXPECT_EQ(cell.iconImageView()->renderingMode(), ImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(cell.iconImageView()->tintColor(), Color::fromHex(0x2A4559));
}

class LinkListTest : public formtest::DDMFixture {
protected:
    void SetUp() override {
        DDMFixture::SetUp();
        builder = KLVFormSectionControllerBuilder::defaultSectionControllerBuilder();
        // Ties the link row to the section controller that gives it a style; the height of 36 in
        // the test below depends on it.
        builder->registerSectionControlerClass<KLVLinkSectionController, KLVLinkViewModel>();
        ddm->setSectionControllerBuilder(builder);
    }
    std::shared_ptr<KLVLinkCell> linkCell() {
        return std::dynamic_pointer_cast<KLVLinkCell>(collectionView->cellForItemAtIndexPath({0, 0}));
    }
};

TEST_F(LinkListTest, SameIdentifierIsNeverReloadedAndTheControllerSuppliesTheStyle) {
    auto first = KLVLinkViewModel::phoneLink("111", "phone");
    ddm->setViewModels(KLVMakeViewModelArray({first}));
    settle();
    auto cell = linkCell();
    ASSERT_TRUE(cell);
    EXPECT_EQ(frameAt(0).size.height, 36);  // defaultStyle from the section controller
    EXPECT_EQ(cell->titleLabel()->text(), "111");

    // A new object with another number but the same identifier: the list treats it as the same row
    // and keeps showing "111". A changed link therefore needs a new identifier to appear.
    ddm->setViewModels(KLVMakeViewModelArray({KLVLinkViewModel::phoneLink("222", "phone")}));
    settle();
    EXPECT_EQ(linkCell()->titleLabel()->text(), "111");
}

TEST_F(LinkListTest, TapCallsTheCallbackAndACancelledTapDoesNot) {
    auto vm = KLVLinkViewModel::webLink("example.com", "web");
    int calls = 0;
    std::optional<std::string> url;
    vm->didPressCallback = [&](const std::shared_ptr<KLVLinkViewModel>& pressed, KLVLinkCell&) {
        ++calls;
        url = pressed->url;
    };
    ddm->setViewModels(KLVMakeViewModelArray({vm}));
    settle();
    const Point at = frameAt(0).center();
    tap(at);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(url, "http://example.com");

    // Pointer down and cancelled at the same point, 0.05 apart, so only the cancellation sets this
    // apart from a tap; the count stays at the 1 from before.
    window->handlePointer(PointerPhase::Down, at);
    clock.advance(0.05);
    window->handlePointer(PointerPhase::Cancelled, at);
    pump();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kelvra
