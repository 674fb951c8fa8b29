// The home screen's search cell (height, the tap's flash, press and tip) and the search screen's
// coordinates row.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/search/klv_search_cell.h"
#include "app/ui_foundation/search_bar.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {
namespace {

// A recogniser put straight into a state, as the window would after a touch sequence.
class SettledTap : public TapGestureRecognizer {
public:
    static std::shared_ptr<SettledTap> in(GestureRecognizerState state) {
        auto tap = std::make_shared<SettledTap>();
        tap->setState(state);
        return tap;
    }
};

// Records the drawer calls in order as plain words. Both showTip overloads write "show" and both
// dismiss methods write "dismiss", so a test sees that a tip went away but not through which
// method.
class TipCalls : public KLVTipsDrawerI {
public:
    std::vector<std::string> calls;
    void showTip(const std::shared_ptr<KLVTip>&, const std::shared_ptr<View>&) override { calls.push_back("show"); }
    void showTip(const std::shared_ptr<KLVTip>&, const std::shared_ptr<View>&, const std::shared_ptr<View>&) override {
        calls.push_back("show");
    }
    void dismissTip(const std::shared_ptr<KLVTip>&) override { calls.push_back("dismiss"); }
    void dismissTipWithId(const std::string&) override { calls.push_back("dismiss"); }
};

TEST(SearchCell, IsTheBarHeightPlusTheStyleInsetsForAnyWidth) {
    auto cell = View::create<KLVSearchCell>();
    const auto style = KLVSearchCellStyle::defaultStyle();
    for (double width : {320.0, 768.0}) {
        const Size size = cell->sizeThatFits(Size(width, 1000));
        EXPECT_EQ(size.width, width);
        // The bar itself is 37 points tall and only the top and bottom insets add to it; the 1000
        // points on offer are not taken up.
        EXPECT_DOUBLE_EQ(size.height, 37 + style->contentInsets.top + style->contentInsets.bottom);
    }
    // The style is copied before its insets change, so the object that defaultStyle() returned
    // keeps its own values.
    auto own = std::make_shared<KLVSearchCellStyle>(*style);
    own->contentInsets = {4, 0, 6, 0};
    auto vm = std::make_shared<KLVSearchViewModel>();
    vm->style = own;
    cell->setViewModel(vm);
    // 4 above, 37 for the bar and 6 below make 47.
    EXPECT_DOUBLE_EQ(cell->sizeThatFits(Size(320, 1000)).height, 47) << "the view model's style wins";
    cell->setFrame(Rect(0, 0, 320, 47));
    cell->layoutIfNeeded();
    // The top inset of 4 moves the bar down, and the zero side insets let it span the full 320.
    EXPECT_EQ(cell->searchBar()->frame(), Rect(0, 4, 320, 37));
    EXPECT_EQ(cell->bgOnSearchBar()->frame(), cell->searchBar()->frame());
}

TEST(SearchCell, OnlyAnEndedTapFlashesPressesAndDismissesTheTip) {
    auto cell = View::create<KLVSearchCell>();
    auto tips = std::make_shared<TipCalls>();
    cell->setTipsDrawer(tips);
    auto vm = std::make_shared<KLVSearchViewModel>();
    vm->tip = KLVTip::klv_mainSearchBar();
    int presses = 0;
    View* pressed = nullptr;
    vm->onDidPress = [&](View* from) {
        ++presses;
        pressed = from;
    };
    cell->setViewModel(vm);

    auto cancelled = SettledTap::in(GestureRecognizerState::Cancelled);
    cell->handleTap(*cancelled);
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(cell->bgOnSearchBar()->hasAnimations());
    // The recorder is in place before setViewModel, so an empty list also shows that receiving a
    // view model with a tip called nothing on the drawer.
    EXPECT_TRUE(tips->calls.empty());

    auto ended = SettledTap::in(GestureRecognizerState::Ended);
    cell->handleTap(*ended);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(pressed, cell.get());
    // The flash is recognised by its animation key alone, so the test need not wait for it to run.
    EXPECT_EQ(cell->bgOnSearchBar()->animationKeys(), std::vector<std::string>{"backgroundColor"});
    // Comparing the whole list means one dismissal exactly: a second one, or a "show" beside it,
    // would fail.
    EXPECT_EQ(tips->calls, std::vector<std::string>{"dismiss"});
}

TEST(SearchViewModelsBuilder, CoordinatesRowPrintsFourDecimals) {
    // Both numbers are padded to four decimals, 46.5 to 46.5000 and 6.25 to 6.2500, in the order
    // they were given.
    const auto row = KLVSearchViewModelsBuilder().showForecastButtonForLocation(Location(46.5, 6.25));
    EXPECT_EQ(row->identifier(), "KLVSearchOpenCoordinatesButtonViewModelID");
    EXPECT_EQ(row->title, localizedString("show_forecast_for_coordinates") + " 46.5000, 6.2500");
    EXPECT_TRUE(row->style);
}

}  // namespace
}  // namespace kelvra
