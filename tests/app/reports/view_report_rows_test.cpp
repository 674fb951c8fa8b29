// The report screen's rows (which rows, in which order, with what identifiers) and its footer row.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/text/klv_formatted_label_cell.h"
#include "app/reports/klv_report_copyright_cell.h"
#include "app/reports/klv_view_report_view_models_builder.h"
#include "app/styles/text_cell_styles.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

// Marks the footer row in the expected lists. The footer's own identifier differs from one build
// of the rows to the next, so no constant could name it.
constexpr const char* kCopyrightRow = "copyright";

// Lists the rows in screen order, so comparing the result with an expected list checks presence
// and order at once. The footer is recognised by its type through the cast, and other rows by
// their identifier.
std::vector<std::string> rowNames(const KLVViewModelArray& rows) {
    std::vector<std::string> names;
    for (const auto& vm : *rows) {
        names.push_back(std::dynamic_pointer_cast<KLVReportCopyrightViewModel>(vm) ? kCopyrightRow : vm->identifier());
    }
    return names;
}

// The barest report these tests use: no gust, kite size, text or position, so the optional rows
// stay away until a test fills a field. Copies of the returned report share one user object, while
// separate calls make separate ones.
KLVWeatherReport plainReport() {
    KLVWeatherReport report;
    report.reportID = "7";
    report.windSpeed = 6.2f;
    report.createdDate = Date(1700000000);  // 22:13 GMT
    auto user = std::make_shared<KLVWeatherReportUserLink>();
    user->firstName = "Ana";
    user->lastName = "Lopes";
    report.user = user;
    return report;
}

// Finds the first row with the identifier and casts it to the wanted type. Null means either that
// no such row exists or that it has another type, so one ASSERT_TRUE on the result covers both.
// The returned pointer shares ownership, so the row stays valid even when the array passed in was
// a temporary.
template <class VM>
std::shared_ptr<VM> rowWithID(const KLVViewModelArray& rows, const std::string& id) {
    for (const auto& vm : *rows) {
        if (vm->identifier() == id) return std::dynamic_pointer_cast<VM>(vm);
    }
    return nullptr;
}

// Each case fixes the complete list, so an extra, missing or moved row fails it. Gust, kite size
// and details belong between the wind speed and the first line, the spot comes just before the
// date, and the button follows the footer only when sharing is on.
TEST(ViewReportRows, RowsFollowTheReportsFields) {
    KLVWeatherReport full = plainReport();
    full.windGust = KLVWeatherReportWindGustGusty;
    full.kiteSize = 9;
    full.reportDesc = "Clean waves";
    struct Case {
        const char* name;
        KLVWeatherReport report;
        std::optional<std::string> spotName;
        bool sharing;
        std::vector<std::string> rows;
    };
    // The first two cases differ only in the sharing flag, which must add or remove the button and
    // touch nothing else. The third fills the optional fields and passes a spot name: 7 rows grow
    // to 11.
    const std::vector<Case> cases = {
        {"bare, sharing", plainReport(), std::nullopt, true,
         {KLVViewReportViewModelTopSpaceID, KLVViewReportViewModelWindSpeedID, KLVViewReportViewModelLine1ID,
          KLVViewReportViewModelDateDescID, KLVViewReportViewModelLine2ID, kCopyrightRow,
          KLVViewReportViewModelActionButtonID}},
        {"bare, no sharing", plainReport(), std::nullopt, false,
         {KLVViewReportViewModelTopSpaceID, KLVViewReportViewModelWindSpeedID, KLVViewReportViewModelLine1ID,
          KLVViewReportViewModelDateDescID, KLVViewReportViewModelLine2ID, kCopyrightRow}},
        {"every field", full, std::string("Tarifa"), true,
         {KLVViewReportViewModelTopSpaceID, KLVViewReportViewModelWindSpeedID, KLVViewReportViewModelWindGustID,
          KLVViewReportViewModelKiteSizeID, KLVViewReportViewModelDetailsID, KLVViewReportViewModelLine1ID,
          KLVViewReportViewModelSpotID, KLVViewReportViewModelDateDescID, KLVViewReportViewModelLine2ID, kCopyrightRow,
          KLVViewReportViewModelActionButtonID}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowNames(KLVViewReportViewModelsBuilder().viewModelsForReport(c.report, c.spotName, c.sharing)), c.rows);
    }

    KLVWeatherReport emptyText = plainReport();
    emptyText.reportDesc = "";
    // Asking for the base type keeps a row of an unexpected class from being mistaken for an
    // absent one.
    EXPECT_FALSE(rowWithID<KLVBaseViewModel>(
        KLVViewReportViewModelsBuilder().viewModelsForReport(emptyText, std::nullopt, false),
        KLVViewReportViewModelDetailsID))
        << "an empty text has no row";
}

TEST(ViewReportRows, ContentOfTheRows) {
    KLVWeatherReport report = plainReport();
    report.windGust = KLVWeatherReportWindGustSteady;
    const auto rows = KLVViewReportViewModelsBuilder().viewModelsForReport(report, "Tarifa", true);

    const auto gust = rowWithID<KLVFormattedLabelViewModel>(rows, KLVViewReportViewModelWindGustID);
    ASSERT_TRUE(gust && gust->title);
    // The expected text is built with the same style function and localized string, so a change of
    // wording or language does not break the test; only the choice of gust text is checked.
    EXPECT_EQ(gust->title->string(), KLVFormattedLabelCellStyle::reportStyleViewGust(
                                         localizedString("report_gust_steady")).string());
    EXPECT_TRUE(gust->icon);

    const auto share = rowWithID<KLVButtonViewModel>(rows, KLVViewReportViewModelActionButtonID);
    ASSERT_TRUE(share);
    EXPECT_EQ(share->title, "SHARE REPORT");

    // With sharing on, the button is last and the footer stands just before it. Here the gust and
    // the spot name make 9 rows, so the footer is at index 7.
    const auto copyright = std::dynamic_pointer_cast<KLVReportCopyrightViewModel>((*rows)[rows->size() - 2]);
    ASSERT_TRUE(copyright);
    EXPECT_EQ(copyright->appName, localizedString("app_name"));
    // A missing address is turned into an empty one, so both count as a failure.
    EXPECT_FALSE(copyright->url.value_or("").empty());

    // A gust class the tables do not know keeps its row, without text or icon.
    report.windGust = 9;
    const auto unknown = rowWithID<KLVFormattedLabelViewModel>(
        KLVViewReportViewModelsBuilder().viewModelsForReport(report, std::nullopt, true), KLVViewReportViewModelWindGustID);
    // The title object itself must still exist, since the next check dereferences it; only its
    // string is empty.
    ASSERT_TRUE(unknown && unknown->title);
    EXPECT_EQ(unknown->title->string(), "");
    EXPECT_FALSE(unknown->icon);
}

TEST(ViewReportRows, EveryCallMakesNewRowsWithANewFooterIdentifier) {
    const KLVWeatherReport report = plainReport();
    const auto first = KLVViewReportViewModelsBuilder().viewModelsForReport(report, std::nullopt, true);
    const auto second = KLVViewReportViewModelsBuilder().viewModelsForReport(report, std::nullopt, true);
    ASSERT_EQ(first->size(), second->size());
    // Without optional fields the order is space, wind speed, line, date, line, footer, which puts
    // the footer at index 5.
    const auto a = std::dynamic_pointer_cast<KLVReportCopyrightViewModel>((*first)[5]);
    const auto b = std::dynamic_pointer_cast<KLVReportCopyrightViewModel>((*second)[5]);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->identifier(), b->identifier());
    EXPECT_EQ(a->appName, b->appName);
    EXPECT_EQ(a->url, b->url);
    // This compares pointers, not contents: two equal rows still have to be separate objects.
    EXPECT_NE((*first)[0], (*second)[0]) << "no row object is reused";
}

TEST(ViewReportRows, TheDateIsTheTimeAtTheReportsPosition) {
    KLVWeatherReport report = plainReport();
    report.lat = 35.68;  // Tokyo: GMT+9 all year
    report.lon = 139.69;
    // Offsets are in seconds, so GMT+9 is 32400.
    EXPECT_EQ(KLVViewReportViewModelsBuilder::timezoneOffsetForReport(report), 9 * 3600);
    const auto row = rowWithID<KLVFormattedLabelViewModel>(
        KLVViewReportViewModelsBuilder().viewModelsForReport(report, std::nullopt, false),
        KLVViewReportViewModelDateDescID);
    ASSERT_TRUE(row && row->title);
    // 22:13 GMT is 07:13 on the next day in Tokyo, so the two expected texts differ. The name
    // joins the first and last name of the report's user.
    const auto tokyo = KLVFormattedLabelCellStyle::reportStyleViewDate(report.createdDate, 9 * 3600, "Ana Lopes");
    const auto gmt = KLVFormattedLabelCellStyle::reportStyleViewDate(report.createdDate, 0, "Ana Lopes");
    EXPECT_EQ(row->title->string(), tokyo.string());
    // Guards the check above: if the style ignored the offset, both texts would be equal and the
    // comparison with the Tokyo text would prove nothing.
    EXPECT_NE(row->title->string(), gmt.string());
}

TEST(ViewReportRows, ErrorRowsAreTheFreeSpaceAndARetryBanner) {
    const auto rows = KLVViewReportViewModelsBuilder().viewModelsForError(Error::make("net", 1, "Server unreachable"));
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0]->identifier(), KLVViewReportViewModelTopSpaceID);
    const auto banner = std::dynamic_pointer_cast<KLVInfoBannerViewModel>((*rows)[1]);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->identifier(), KLVViewReportViewModelErrorBannerID);
    EXPECT_EQ(banner->details, "Server unreachable");
    EXPECT_EQ(banner->actionTitle, "RETRY");
    EXPECT_FALSE(banner->title);
    EXPECT_FALSE(banner->image);

    // The array is cut off after the comma, so parsing fails and yields a real reader error.
    // Unlike the network error above, its description must not reach the banner.
    const auto unreadable = KLVViewReportViewModelsBuilder().viewModelsForError(parseJson("[1,").error());
    const auto userText = std::dynamic_pointer_cast<KLVInfoBannerViewModel>((*unreadable)[1]);
    ASSERT_TRUE(userText);
    EXPECT_EQ(userText->details, localizedString("cant_parse_server_response")) << "the reader's words go to the log";
}

// ---- The footer row

class ReportCopyrightCellTest : public ::testing::Test {
protected:
    // Leaves the style unset, so that a test can put it either on the view model or on the cell.
    std::shared_ptr<KLVReportCopyrightViewModel> footer(std::optional<std::string> url) {
        auto vm = std::make_shared<KLVReportCopyrightViewModel>();
        vm->appName = "KelvraPRO";
        vm->url = std::move(url);
        vm->appIconImage = Image::withColor(Color::whiteColor(), Size(30, 30));
        return vm;
    }
    // Shows a footer the way a list would: style and content go in first, because the height is
    // measured from them, and the layout is forced last so that the subviews' frames can be read
    // at once.
    std::shared_ptr<KLVReportCopyrightCell> host(const std::shared_ptr<KLVReportCopyrightViewModel>& vm, double width,
                                                 bool styleOnCell = false) {
        auto cell = View::create<KLVReportCopyrightCell>();
        if (styleOnCell) cell->setStyle(KLVReportCopyrightCellStyle::reportsStyle());
        cell->setViewModel(vm);
        // The width is fixed and the height practically unlimited, so the cell reports the height
        // it wants.
        cell->setFrame(Rect(0, 0, width, cell->sizeThatFits(Size(width, 1e9)).height));
        window->addSubview(cell);
        cell->layoutIfNeeded();
        return cell;
    }
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 800, 200));
};

// Runs each width with the style on the view model and on the cell, and expects the same layout.
// At width 320 the fixed parts work out from the right edge: one badge spans 280 to 300, the other
// 245 to 265, and the address ends at 230. The name starts at 58 and fills what is left.
TEST_F(ReportCopyrightCellTest, TheNameTakesTheFreeWidthAndTheIconsKeepTheirSizes) {
    for (const bool styleOnCell : {false, true}) {
        for (const double width : {320.0, 600.0}) {
            SCOPED_TRACE(::testing::Message() << "width " << width << (styleOnCell ? ", style on the cell" : ""));
            auto vm = footer("www.kelvrapro.example");
            if (!styleOnCell) vm->style = KLVReportCopyrightCellStyle::reportsStyle();
            auto cell = host(vm, width, styleOnCell);
            const Rect icon = cell->appImageView()->frame();
            const Rect name = cell->appNameLabel()->frame();
            const Rect url = cell->urlLabel()->frame();
            const Rect google = cell->googleIconImageView()->frame();
            const Rect apple = cell->appleIconImageView()->frame();
            EXPECT_EQ(cell->frame().size.height, 17 + 30 + 17);
            EXPECT_EQ(icon, Rect(20, 17, 30, 30));
            EXPECT_EQ(name.origin.x, icon.maxX() + 8);
            EXPECT_NEAR(url.origin.x, name.maxX(), 0.5);
            EXPECT_NEAR(google.origin.x, url.maxX() + 15, 0.5);
            EXPECT_EQ(google.size, Size(20, 20));
            EXPECT_NEAR(apple.origin.x, google.maxX() + 15, 0.5);
            EXPECT_EQ(apple.size, Size(20, 20));
            EXPECT_NEAR(apple.maxX(), width - 20, 0.5);
            EXPECT_TRUE(cell->googleIconImageView()->image()) << "the badges come from the style";
            EXPECT_EQ(cell->urlLabel()->text(), "www.kelvrapro.example");
        }
    }
}

TEST_F(ReportCopyrightCellTest, OnlyANewViewModelObjectRefills) {
    auto vm = footer("a.example");
    vm->style = KLVReportCopyrightCellStyle::reportsStyle();
    auto cell = host(vm, 375);
    vm->appName = "Changed in place";
    // The cell already holds this very object, so setting it again must leave the old text,
    // although the object's name has changed.
    cell->setViewModel(vm);
    EXPECT_EQ(cell->appNameLabel()->text(), "KelvraPRO");
    // The copy has equal fields but another address, which is what makes the cell fill itself
    // again.
    auto copy = std::make_shared<KLVReportCopyrightViewModel>(*vm);
    cell->setViewModel(copy);
    EXPECT_EQ(cell->appNameLabel()->text(), "Changed in place");
}

TEST_F(ReportCopyrightCellTest, WithoutAnAddressTheLabelIsEmptyAndTheBadgesStay) {
    auto vm = footer(std::nullopt);
    vm->style = KLVReportCopyrightCellStyle::reportsStyle();
    auto cell = host(vm, 375);
    EXPECT_EQ(cell->urlLabel()->text(), "");
    EXPECT_EQ(cell->googleIconImageView()->frame().size, Size(20, 20));
    // The badge still ends at 355, so an empty address does not shift the right side of the row.
    EXPECT_NEAR(cell->appleIconImageView()->frame().maxX(), 375 - 20, 0.5);
}

}  // namespace
}  // namespace kelvra
