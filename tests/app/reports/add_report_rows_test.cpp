// The add-report form's rows built from a working report, and the form's values read back into a
// report (wind unit conversion, gust selection, kite size).

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/yq_session.h"
#include "app/forecast/units.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/images/klv_photo_stack_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/cells/segments/klv_slider_cell.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/reports/klv_add_report_module.h"
#include "app/styles/button_style.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// Checks the add-report form in both directions: a report and the session's wind unit become rows,
// and the values left in those rows become the report to send. The fixture keeps one report and
// one session that the tests change before they call build(), so rows built earlier do not show
// later changes to the expected values. Rows are then looked up by identifier and concrete type.
// The last test plays the user by writing into the rows and hands them, with the working report,
// to a mutator that uses the same session and so the same unit.
class AddReportRowsTest : public ::testing::Test {
protected:
    std::vector<std::string> ids(const KLVViewModelArray& rows) const {
        std::vector<std::string> found;
        for (const auto& row : *rows) found.push_back(row->identifier());
        return found;
    }
    // Stops at the first row with the id and casts it, so null means either that no row has the id
    // or that the row is of another type. Several tests use the result without a check, and a
    // missing row then crashes the test instead of failing an expectation.
    template <class T>
    std::shared_ptr<T> row(const KLVViewModelArray& rows, const std::string& id) const {
        for (const auto& vm : *rows) {
            if (vm->identifier() == id) return std::dynamic_pointer_cast<T>(vm);
        }
        return nullptr;
    }
    // Reads the fixture's report as it stands at the call, so a test sets the report and the
    // session's unit first and builds again after each change.
    KLVViewModelArray build(std::optional<Image> image = std::nullopt, std::optional<Date> date = std::nullopt) {
        return KLVAddReportViewModelsBuilder(session).buildViewModelsForReport(report, image, date);
    }

    // The order of these members matters: the defaults take their path from dir and the session
    // takes the defaults, so each must be constructed after the one it uses. Destruction runs the
    // other way, which keeps the directory until the other two are gone.
    testing::TempDir dir;
    UserDefaults defaults{dir / "user_defaults.json"};
    std::shared_ptr<YQSession> session = std::make_shared<YQSession>(defaults);
    KLVWeatherReport report;
};

TEST_F(AddReportRowsTest, RowsInOrderWithTheKiteSliderOnlyForKiters) {
    const std::vector<std::string> plain{KLVAddReportViewModelTopSpaceID,       KLVAddReportViewModelWindSliderID,
                                         KLVAddReportViewModelGustSelectorID,   "under-map-space",
                                         KLVAddReportViewModelTextID,           KLVAddReportViewModelAddPhotoButtonID,
                                         KLVAddReportViewModelSendButtonID};
    // Comparing the whole list checks the order and also that no kite row slips in while
    // showKiteSizeSlider has its initial value.
    EXPECT_EQ(ids(build()), plain);

    report.showKiteSizeSlider = true;
    auto withKite = plain;
    // Index 4 is just after the top space, wind slider, gust selector and under-map space, so the
    // kite slider is expected right before the text row.
    withKite.insert(withKite.begin() + 4, KLVAddReportViewModelKiteSizeSliderID);
    EXPECT_EQ(ids(build()), withKite);

    // Every call makes new rows.
    EXPECT_NE(build()->front(), build()->front());
}

TEST_F(AddReportRowsTest, PhotoRowIsEitherTheAddButtonOrThePreview) {
    const auto without = build();
    const auto add = row<KLVButtonViewModel>(without, KLVAddReportViewModelAddPhotoButtonID);
    ASSERT_TRUE(add);
    EXPECT_FALSE(row<KLVBaseViewModel>(without, KLVAddReportViewModelAddPhotoViewID));
    // The expected value comes from a fresh call to the preset. With a non-zero inset this also
    // fails if the builder halves a shared preset in place, because the right-hand side would then
    // be halved twice.
    EXPECT_EQ(add->style->contentInsets.bottom, KLVButtonCellStyle::reportsGrayButtonStyle()->contentInsets.bottom / 2);
    const auto send = row<KLVButtonViewModel>(without, KLVAddReportViewModelSendButtonID);
    EXPECT_EQ(send->title, "SEND");
    EXPECT_EQ(send->style->contentInsets.top, KLVButtonCellStyle::reportsMainActionButtonStyle()->contentInsets.top / 2);

    const Image photo = Image::withColor(Color(0, 0, 1, 1), Size(30, 20));
    const auto dated = build(photo, Date(1'577'700'000));
    EXPECT_FALSE(row<KLVBaseViewModel>(dated, KLVAddReportViewModelAddPhotoButtonID));
    const auto preview = row<KLVPhotoPreviewViewModel>(dated, KLVAddReportViewModelAddPhotoViewID);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->image && preview->image->isSameImage(photo));
    // The expected title goes through the same session, so the test does not depend on the
    // machine's time zone or date format. The check for a non-empty title keeps two empty strings
    // from passing as equal.
    EXPECT_EQ(preview->title, session->dayAndTimeForDate(Date(1'577'700'000)));
    EXPECT_FALSE(preview->title.empty());
    EXPECT_EQ(preview->actionTitle, "DELETE PHOTO");

    // A photo without a date still gets its preview row, with an empty title.
    EXPECT_EQ(row<KLVPhotoPreviewViewModel>(build(photo), KLVAddReportViewModelAddPhotoViewID)->title, "");
}

TEST_F(AddReportRowsTest, WindSliderRangeFollowsTheUnit) {
    report.windSpeed = 10;
    struct Case {
        std::int32_t unit;
        float max;
    };
    // The 0 for knots is only a filler: the loop replaces it with 30 m/s converted by the session,
    // about 58.3 knots. The other two units have fixed tops of 30 and 12.
    for (const Case& c : {Case{KLVWindSpeedUnitMS, 30}, Case{KLVWindSpeedUnitKnots, 0},
                          Case{KLVWindSpeedUnitBeaufort, 12}}) {
        session->setWindSpeedUnit(c.unit);
        const auto wind = row<KLVSliderViewModel>(build(), KLVAddReportViewModelWindSliderID);
        ASSERT_TRUE(wind);
        SCOPED_TRACE(c.unit);
        const float max = c.unit == KLVWindSpeedUnitKnots ? session->windSpeedFromWindSpeedMS(30) : c.max;
        EXPECT_EQ(wind->minValue, 0);
        EXPECT_FLOAT_EQ(wind->maxValue, max);
        // The report holds its speed in m/s, so the slider has to stand at the converted value, on
        // the same scale as its maximum.
        EXPECT_FLOAT_EQ(wind->value, session->windSpeedFromWindSpeedMS(10));
        EXPECT_EQ(wind->step, 1);
        EXPECT_EQ(wind->unitsString, session->windSpeedUnitStringShort());
    }
    // Relies on Beaufort being the last case of the loop, since the session still has that unit
    // here.
    EXPECT_NEAR(row<KLVSliderViewModel>(build(), KLVAddReportViewModelWindSliderID)->maxValue, 12, 1e-6);
}

TEST_F(AddReportRowsTest, ValueTextsRoundTheWindUpAndTheKiteDown) {
    // "report_wind_title" is "%s %s": the number, then the empty text.
    EXPECT_EQ(KLVAddReportViewModelsBuilder::windValueText(12.2f), "13 ");
    // A whole number stays as it is: 12.2 goes up to 13, but 12.0 must not become 13.
    EXPECT_EQ(KLVAddReportViewModelsBuilder::windValueText(12.0f), "12 ");
    // The slider's lowest position, 3, reads as 0, and so does 2 below it. Above that the fraction
    // is dropped, so 3.7 reads as 3, and the top end 19 stays 19.
    const std::pair<float, std::string> kites[] = {{3, "0 "}, {3.7f, "3 "}, {19, "19 "}, {2, "0 "}};
    for (const auto& [value, text] : kites) EXPECT_EQ(KLVAddReportViewModelsBuilder::kiteValueText(value), text) << value;

    report.showKiteSizeSlider = true;
    report.kiteSize = 12;
    const auto kite = row<KLVSliderViewModel>(build(), KLVAddReportViewModelKiteSizeSliderID);
    EXPECT_EQ(kite->value, 12);
    EXPECT_EQ(kite->minValue, 3);
    EXPECT_EQ(kite->maxValue, 19);
    // The row carries its own formatter, which must round down like kiteValueText: 12.6 gives 12.
    EXPECT_EQ(kite->valueToString(12.6f), "12 ");
    // Sizes outside the slider stand at its nearest end.
    for (const auto& [size, value] : {std::pair<std::uint64_t, float>{0, 3}, {100, 19}}) {
        report.kiteSize = size;
        EXPECT_EQ(row<KLVSliderViewModel>(build(), KLVAddReportViewModelKiteSizeSliderID)->value, value) << size;
    }
}

TEST_F(AddReportRowsTest, GustSelectorSelectsTheReportsClass) {
    for (std::uint64_t gust : {0u, 1u, 2u, 3u, 7u}) {
        report.windGust = gust;
        const auto selector = row<KLVSegmentViewModel>(build(), KLVAddReportViewModelGustSelectorID);
        ASSERT_EQ(selector->items.size(), 3u);
        EXPECT_EQ(selector->items[1]->identifier(), "2");
        EXPECT_EQ(selector->items[1]->title(), "GUSTY WIND");
        EXPECT_FALSE(selector->allowMultiselect);
        // Segment ids are the gust classes written as decimal numbers, so class 2 selects "2".
        // Classes 0 and 7 have no segment and must leave the selection empty rather than fall back
        // to a neighbour.
        const std::set<std::string> expected =
            gust >= 1 && gust <= 3 ? std::set<std::string>{std::to_string(gust)} : std::set<std::string>{};
        EXPECT_EQ(selector->selectedItemIDs, expected) << gust;
    }
    const auto under = row<KLVLineViewModel>(build(), "under-map-space");
    EXPECT_EQ(under->style->contentInsets.top, 14);
    EXPECT_EQ(under->style->contentInsets.bottom, 0);
}

TEST_F(AddReportRowsTest, MutatorReadsTheFormBack) {
    session->setWindSpeedUnit(KLVWindSpeedUnitBeaufort);
    report.showKiteSizeSlider = true;
    report.kiteSize = 100;  // outside the slider: it stands at the top end
    report.windDirectionTo = 250;
    report.spotID = "12";
    // An old date on purpose: the mutator must put a new one on the report it returns, while the
    // direction and spot, which no row edits, have to come through unchanged.
    report.createdDate = Date(5);
    const auto rows = build();
    // Writes straight into the view models, where the mutator looks for the user's input. The 5 is
    // in Beaufort, the session's unit at this point.
    row<KLVSliderViewModel>(rows, KLVAddReportViewModelWindSliderID)->value = 5;
    row<KLVSegmentViewModel>(rows, KLVAddReportViewModelGustSelectorID)->selectedItemIDs = {"3"};
    row<KLVTextViewViewModel>(rows, KLVAddReportViewModelTextID)->text = "Cross-shore, clean";

    KLVAddReportMutator mutator(session);
    struct Case {
        float kite;
        std::uint64_t sent;
    };
    // The report still says 100 while its row was built at 19, so this shows that the size is
    // taken from the row.
    EXPECT_EQ(mutator.mutateReport(report, rows)->kiteSize, 19u) << "never a size the slider cannot show";
    // 100 is held to the top end 19 and 4.5 is cut to 4, while 3 and 3.9 are both sent as 0. NAN
    // needs its own handling because it fails every ordered comparison, so a plain clamp may let
    // it through, and converting it to an integer is undefined.
    for (const Case& c : {Case{100, 19}, Case{3, 0}, Case{3.9f, 0}, Case{4.5f, 4}, Case{19, 19}, Case{NAN, 0}}) {
        row<KLVSliderViewModel>(rows, KLVAddReportViewModelKiteSizeSliderID)->value = c.kite;
        const auto sent = mutator.mutateReport(report, rows);
        EXPECT_EQ(sent->kiteSize, c.sent) << c.kite;
    }
    const auto sent = mutator.mutateReport(report, rows);
    EXPECT_FLOAT_EQ(sent->windSpeed, session->windSpeedMSFromWindSpeedHZ(5));
    // Force 5 begins at about 8 m/s, so a mutator that sent the slider's number unconverted would
    // fail here.
    EXPECT_GT(sent->windSpeed, 5);
    EXPECT_EQ(sent->windGust, 3u);
    EXPECT_EQ(sent->reportDesc, "Cross-shore, clean");
    EXPECT_EQ(sent->windDirectionTo, 250);
    EXPECT_EQ(sent->spotID, "12");
    EXPECT_NE(sent->createdDate, Date(5));

    // No selection and no kite row: 0.
    row<KLVSegmentViewModel>(rows, KLVAddReportViewModelGustSelectorID)->selectedItemIDs.clear();
    report.showKiteSizeSlider = false;
    auto noKite = build();
    // The report's own kiteSize is still 100 here; without the slider row the size sent is 0, not
    // the old value.
    EXPECT_EQ(mutator.mutateReport(report, noKite)->kiteSize, 0u);
    row<KLVSegmentViewModel>(noKite, KLVAddReportViewModelGustSelectorID)->selectedItemIDs.clear();
    EXPECT_EQ(mutator.mutateReport(report, noKite)->windGust, 0u);
}

}  // namespace
}  // namespace kelvra
