// The error and loading builders, and the built rows in a list: the banner's forced height (a lone
// error row fills its list), its upper-cased retry button and the handler run through "infoBannerButtonDidPress".

#include "../form_fixture.h"
#include "app/form/cells/components/klv_form_components.h"
#include "app/form/cells/components/klv_info_banner_cell.h"

namespace kelvra {
namespace {

// Unwraps the single row a builder returns; the result is null if that row is of another type.
std::shared_ptr<KLVInfoBannerViewModel> banner(const KLVViewModelArray& rows) {
    EXPECT_EQ(rows->size(), 1u);
    return std::dynamic_pointer_cast<KLVInfoBannerViewModel>(rows->front());
}

TEST(ErrorComponentTest, RetryFromErrorAndReset) {
    KLVFormErrorComponentBuilder builder;
    // The title is set first to show that the retry default clears it: the error's message goes to
    // the details, and its domain and code appear in neither text.
    builder.setTitle(std::string("old title"));
    builder.setDefaultWithRetryFromError(Error::make("net", -1009, "The Internet connection appears to be offline."));
    builder.setActionHandler([](const KLVFormActionOptionsPtr&) {});
    EXPECT_FALSE(builder.title());
    EXPECT_EQ(builder.details(), "The Internet connection appears to be offline.");
    EXPECT_EQ(builder.actionTitle(), "RETRY");

    auto style = KLVInfoBannerCellStyle::mainStyle();
    builder.setStyle(style);
    builder.setIdentifier(std::string("error-row"));
    // reset() clears what belongs to one error, the texts and the handler, but keeps style and
    // identifier, so a configured builder can be used for the next error.
    builder.reset();
    EXPECT_FALSE(builder.title() || builder.details() || builder.actionTitle());
    EXPECT_FALSE(builder.actionHandler());
    EXPECT_EQ(builder.style(), style);
    EXPECT_EQ(builder.identifier(), "error-row");

    // A missing error leaves no text.
    builder.setTitleAndDetailsFromError(std::nullopt);
    EXPECT_FALSE(builder.details());
}

TEST(ErrorComponentTest, BuiltBannerHasForcedHeightAndKeepsTheIdentifier) {
    KLVFormErrorComponentBuilder builder;
    auto withoutStyle = banner(builder.build());
    ASSERT_TRUE(withoutStyle && withoutStyle->style);
    // With no style set, the builder supplies one and gives it the forced height of 180. With no
    // handler, the row has no actions at all.
    EXPECT_EQ(withoutStyle->style->forcedHeight, 180);
    EXPECT_FALSE(withoutStyle->actions());
    // Without an identifier every build is a new row.
    EXPECT_NE(banner(builder.build())->identifier(), withoutStyle->identifier());

    auto own = KLVInfoBannerCellStyle::mainStyle();
    // Starts at 50 to show that build() overwrites it. The 180 is written into the very object
    // passed in, so everyone holding that style sees the change.
    own->forcedHeight = 50;
    builder.setStyle(own);
    builder.setIdentifier(std::string("error"));
    builder.setActionHandler([](const KLVFormActionOptionsPtr&) {});
    auto built = banner(builder.build());
    EXPECT_EQ(built->style, own);
    EXPECT_EQ(own->forcedHeight, 180);
    EXPECT_EQ(built->identifier(), "error");
    // A set identifier survives repeated builds, so a rebuilt error still counts as the same row.
    EXPECT_EQ(banner(builder.build())->identifier(), "error");
    ASSERT_TRUE(built->actions());
    ASSERT_EQ(built->actions()->size(), 1u);
}

TEST(ThrobberComponentTest, DefaultWhiteStyleAndNewRowsEachBuild) {
    KLVFormThrobberComponentBuilder builder;
    auto rows = builder.build();
    ASSERT_EQ(rows->size(), 1u);
    auto vm = std::dynamic_pointer_cast<KLVThrobberViewModel>(rows->front());
    ASSERT_TRUE(vm && vm->style);
    EXPECT_FALSE(vm->activityDescription);
    EXPECT_TRUE(vm->style->throbberColor);  // the white variant

    // A style that was set reaches the row as the same object, and the details become its
    // activityDescription. The identifier still differs from the first build's, as none can be
    // carried over from one throbber row to the next here.
    auto style = KLVThrobberCellStyle::spotInfoStyle();
    builder.setStyle(style);
    builder.setDetails(std::string("Loading"));
    auto second = std::dynamic_pointer_cast<KLVThrobberViewModel>(builder.build()->front());
    EXPECT_EQ(second->style, style);
    EXPECT_EQ(second->activityDescription, "Loading");
    EXPECT_NE(second->identifier(), vm->identifier());
    // As with the error builder, reset() drops the text and keeps the style.
    builder.reset();
    EXPECT_FALSE(builder.details());
    EXPECT_EQ(builder.style(), style);
}

// Puts real banner rows into a list. The row type is registered before the section controller
// builder is handed to ddm, and both happen before a test sets view models, so the list knows how
// to show the row.
class ErrorRowInListTest : public formtest::DDMFixture {
protected:
    void SetUp() override {
        DDMFixture::SetUp();
        builder = KLVFormSectionControllerBuilder::defaultSectionControllerBuilder();
        KLVInfoBannerCell::registerRow(*builder);
        ddm->setSectionControllerBuilder(builder);
    }
};

TEST_F(ErrorRowInListTest, RetryButtonPressRunsTheHandler) {
    KLVFormErrorComponentBuilder error;
    error.setIdentifier(std::string("error"));
    error.setDefaultWithRetryFromError(Error::make("net", 1, "Could not load the forecast."));
    std::shared_ptr<KLVBaseViewModel> pressedRow;
    std::shared_ptr<CollectionViewCell> pressedCell;
    // The handler stores what it receives in locals captured by reference, which is fine because
    // the press happens before the test returns.
    error.setActionHandler([&](const KLVFormActionOptionsPtr& options) {
        pressedRow = options->viewModel();
        pressedCell = options->cell();
    });
    auto rows = error.build();
    // The built row carries a forced height of 180, yet alone in the list it gets the full 600:
    // filling the list takes precedence over the forced height.
    ddm->setViewModels(rows);
    settle();
    // The main preset fits the screen: alone in its list the error row fills it.
    EXPECT_EQ(frameAt(0).size.height, 600);
    auto cell = std::dynamic_pointer_cast<KLVInfoBannerCell>(collectionView->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->actionButton()->isHidden());
    ASSERT_TRUE(cell->actionButton()->attributedTitleForState(0));
    EXPECT_EQ(cell->actionButton()->attributedTitleForState(0)->string(), "RETRY");

    // The press travels from the button through the cell and the list to the handler given to the
    // error builder. Both results are compared as pointers, so the handler must get the row and
    // cell themselves and not copies.
    cell->actionButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    pump();
    EXPECT_EQ(pressedRow, rows->front());
    EXPECT_EQ(pressedCell, cell);
}

}  // namespace
}  // namespace kelvra
