/*
 * Runs the offers filter screen inside a window and a navigation stack, and tests the builder
 * behind its form separately. The fixture gives the screen a listener and a default filter before
 * pushing it; the tests then change form rows by tag and read back titles, shown texts and the
 * reported filter. The radius is stored in kilometres whatever unit is shown. That unit belongs to
 * the shared session, so set-up puts it back to kilometres. The builder test turns a filter into
 * form sections and back without a screen.
 */
#include <gtest/gtest.h>

#include "app/core/yq_session.h"
#include "app/offers/klv_form_rows.h"
#include "app/offers/klv_offers_filter_module.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "ui/shown_texts.h"

namespace kelvra {
namespace {

// Keeps a copy of every reported filter in order, so the tests can check both how often the screen
// reported and what.
class FilterListener final : public KLVOffersFilterModuleOutput {
public:
    void offersFilterModuleDidChangeFilter(KLVOffersFilterModuleInput&, const KLVSpecialOfferFilter& filter) override {
        filters.push_back(filter);
    }
    std::vector<KLVSpecialOfferFilter> filters;
};

class OffersFilterModule : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected titles, such as "Radius 50 km", are put together from these strings, so the
        // table is installed before the screen is created. TearDown removes it again.
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(
            LocalizedStrings::fromJson({{"Localizable",
                                         {{"flea_set_radius_of_search", "Radius"},
                                          {"unit_km_short", "km"},
                                          {"unit_miles_short", "mi"}}}})));
        YQSession::session()->setDistanceUnit(YQDistanceUnitKm);
        window = View::create<Window>(Rect(0, 0, 375, 667));
        // An empty controller lies at the bottom of the stack, so that popping the filter screen
        // has somewhere to return to.
        nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        screen = KLVOffersFilterAssembly().viewOffersFilter();
        // The screen exposes its module input as a weak pointer; it is locked and checked before
        // use.
        auto module = screen->moduleInput.lock();
        ASSERT_TRUE(module);
        // The listener and the filter are set before the push, so the screen is configured by the
        // time it is first laid out.
        module->setModuleOutput(listener);
        module->configureWithFilter(filter);
        nav->pushViewController(screen, false);
        window->layoutIfNeeded();
        pump();
    }
    void TearDown() override { LocalizedStrings::install(nullptr); }

    std::shared_ptr<FormRowDescriptor> row(const char* tag) const { return screen->form()->formRowWithTag(tag); }
    // Pops the top controller without animation. It counts as leaving the filter screen only when
    // no other screen covers it.
    void goBack() {
        nav->popViewControllerAnimated(false);
        window->layoutIfNeeded();
        pump();
    }

    KLVSpecialOfferFilter filter = KLVSpecialOfferFilter::defaultFilterForCoordinate({54.7, 20.5});
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<KLVOffersFilterViewController> screen;
    std::shared_ptr<FilterListener> listener = std::make_shared<FilterListener>();
};

TEST_F(OffersFilterModule, DefaultFilterOpensWithNothingTickedAndFiftyKilometres) {
    ASSERT_TRUE(screen->form());
    // An empty selection is how the form shows a filter without a restriction on types or sports.
    EXPECT_TRUE(KLVFormSelectedOptionIdentifiers(*row(KLVOfferFilterServiceRowTag)).empty());
    EXPECT_TRUE(KLVFormSelectedOptionIdentifiers(*row(KLVOfferFilterSportRowTag)).empty());
    EXPECT_EQ(row(KLVOfferFilterRadiusRowTag)->title(), "Radius 50 km");

    row(KLVOfferFilterRadiusRowTag)->setValue(120.0);
    EXPECT_EQ(row(KLVOfferFilterRadiusRowTag)->title(), "Radius 120 km") << "the title follows the slider";
}

TEST_F(OffersFilterModule, RadiusIsShownInTheSessionsDistanceUnit) {
    const auto session = YQSession::session();
    const struct {
        std::int32_t unit;
        double km;
        const char* title;
    } cases[] = {{YQDistanceUnitMiles, 50, "Radius 31 mi"}, {YQDistanceUnitMiles, 0, "Radius 0 mi"},
                 {YQDistanceUnitKm, 3, "Radius 3 km"}};
    for (const auto& c : cases) {
        session->setDistanceUnit(c.unit);
        row(KLVOfferFilterRadiusRowTag)->setValue(c.km);
        // Read straight after setValue with no pump between them, so the title has to be rewritten
        // within that call.
        EXPECT_EQ(row(KLVOfferFilterRadiusRowTag)->title(), c.title);
        EXPECT_EQ(std::get<double>(row(KLVOfferFilterRadiusRowTag)->value()), c.km) << "kept in kilometres";
    }
    session->setDistanceUnit(YQDistanceUnitKm);
}

// The open screen follows a change of the distance unit at once; the slider keeps its kilometres.
TEST_F(OffersFilterModule, TheOpenScreenRewritesTheRadiusWhenTheDistanceUnitChanges) {
    const auto session = YQSession::session();
    const struct {
        std::int32_t unit;
        const char* title;
    } cases[] = {{YQDistanceUnitMiles, "Radius 31 mi"}, {YQDistanceUnitKm, "Radius 50 km"}};
    for (const auto& c : cases) {
        // The row's value is not touched in this test, so a new title can come only from the
        // change of unit.
        session->setDistanceUnit(c.unit);
        pump();
        window->layoutIfNeeded();
        EXPECT_EQ(row(KLVOfferFilterRadiusRowTag)->title(), c.title);
        // Compares the whole list of matching texts, so an old title still on screen beside the
        // new one would fail as well.
        EXPECT_EQ(testing::shownTextsWith(*screen->view(), "Radius"), std::vector<std::string>{c.title});
        EXPECT_EQ(std::get<double>(row(KLVOfferFilterRadiusRowTag)->value()), 50);
    }
}

TEST_F(OffersFilterModule, LeavingReportsAFilterEvenUnchangedButAnOptionListDoesNot) {
    // The form supplies the options screen for the row. It is pushed on top and popped again,
    // which brings the filter screen back without removing it from the stack.
    auto options = screen->screenForRow(row(KLVOfferFilterSportRowTag));
    ASSERT_TRUE(std::dynamic_pointer_cast<KLVFormOptionsViewController>(options));
    nav->pushViewController(options, false);
    window->layoutIfNeeded();
    pump();
    nav->popViewControllerAnimated(false);
    window->layoutIfNeeded();
    pump();
    EXPECT_TRUE(listener->filters.empty()) << "covering the screen is not leaving";

    goBack();
    // Exactly one report, sent on leaving although nothing was edited.
    ASSERT_EQ(listener->filters.size(), 1u);
    const auto& reported = listener->filters[0];
    EXPECT_EQ(reported.coordinate(), filter.coordinate());
    EXPECT_EQ(reported.radiusKM(), 50);
    EXPECT_EQ(reported.businessTypes(), std::nullopt);
    EXPECT_EQ(reported.businessSports(), std::nullopt);
}

TEST(OffersFilterBuilder, AllOrNoneTickedMeansNoRestriction) {
    KLVOfferFilterViewModelsBuilder builder;
    builder.serviceByTypes = KLVSpecialOfferHelper::serviceByTypes();
    builder.sportByTypes = KLVSpecialOfferHelper::sportByTypes();
    std::vector<std::string> allTypes;
    // Collects every service code, so the second case ticks the full list whatever it contains.
    for (const auto& [code, title] : builder.serviceByTypes) allTypes.push_back(code);

    struct Case {
        std::vector<std::string> ticked;
        KLVSpecialOfferFilter::Codes expected;
    };
    // Ticking everything gives the same result as ticking nothing: no list at all, rather than a
    // list of all codes. Only a partial choice is stored as codes.
    const Case cases[] = {
        {{}, std::nullopt},
        {allTypes, std::nullopt},
        {{"BAR", "SHOP"}, std::vector<std::string>{"BAR", "SHOP"}},
    };
    // The starting filter has a restriction in both lists and a fractional radius, so a value that
    // is carried over can be told from one that is replaced.
    const auto start = KLVSpecialOfferFilter(KLVCoordinate2D{1, 2}, 75.9, std::vector<std::string>{"CLUB"},
                                             std::vector<std::string>{"KITE"});
    for (const auto& c : cases) {
        // The sections are built anew for each case, because the previous case changed their rows.
        auto sections = builder.viewModelsForFilter(start);
        auto types = sections[0]->formRows()[0];
        EXPECT_EQ(KLVFormSelectedOptionIdentifiers(*types), (std::set<std::string>{"CLUB"}));
        // The fraction is cut off: 75.9 becomes 75, where rounding would give 76. Row 0 of this
        // section holds the types and row 2 the radius.
        EXPECT_EQ(std::get<double>(sections[0]->formRows()[2]->value()), 75) << "whole kilometres";
        FormList value;
        for (const auto& code : c.ticked) value.emplace_back(code);
        types->setValue(value);
        sections[0]->formRows()[2]->setValue(0.0);
        const auto result = builder.mutateFilter(start, sections);
        EXPECT_EQ(result.businessTypes(), c.expected) << c.ticked.size();
        // The sports row was not edited, so its selection comes back unchanged.
        EXPECT_EQ(result.businessSports(), (std::vector<std::string>{"KITE"}));
        EXPECT_EQ(result.radiusKM(), 0) << "the slider reaches 0";
        EXPECT_EQ(result.coordinate(), start.coordinate());
    }
}

}  // namespace
}  // namespace kelvra
