// A side-menu row: 60 points at any width, the frames of its content box, icon, title and dot, the
// pressed look (only the background changes with the default style), touches that end off the row,
// and remote icons (placeholder first, tinted image later, a reused row drops the stale download).
#include "app/side_menu/klv_menu_cell.h"
#include "app/styles/app_theme.h"
#include "app/styles/style_values.h"
#include "app/ui_foundation/web_image.h"
#include "platform/foundation/run_loop.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <map>

namespace kelvra {
namespace {

// Loads answer when the test says so.
class ManualWebImages : public KLVWebImageManager {
public:
    // Keeps the request instead of answering it. A second load for the same target replaces the
    // first entry, so there is at most one pending load per target.
    void loadImage(const void* target, const std::string& url, Completion completion) override {
        pending[target] = {url, std::move(completion)};
    }
    // Counts a cancellation only if a load was pending for the target; cancelling an idle target
    // leaves the count alone.
    void cancelLoading(const void* target) override {
        if (pending.erase(target) > 0) ++cancelled;
    }
    std::map<const void*, std::pair<std::string, Completion>> pending;
    int cancelled = 0;
};

// Builds rows against a hand-driven image loader and a virtual clock, so downloads and animations
// advance only when a test makes them.
class MenuCell : public ::testing::Test {
protected:
    void SetUp() override { KLVWebImageManager::setShared(images); }
    // The shared manager is global; clearing it keeps later tests from using this fixture's
    // loader.
    void TearDown() override { KLVWebImageManager::setShared(nullptr); }

    // The layout pass at the end is what gives the subviews their frames, so the row can be
    // measured as soon as it is returned.
    std::shared_ptr<KLVMenuCell> cellWith(const std::shared_ptr<KLVMenuViewModel>& vm, double width = 325) {
        auto cell = std::make_shared<KLVMenuCell>();
        cell->setViewModel(vm);
        cell->setFrame(Rect(0, 0, width, 60));
        cell->layoutIfNeeded();
        return cell;
    }
    static std::shared_ptr<KLVMenuViewModel> item(const std::string& title = "Settings") {
        return KLVMenuViewModel::menuWithID(std::nullopt, "menu_settings", title);
    }
    // Advances in steps of 0.02 s and empties the run loop after each one, including work queued
    // by the work just run. pump(0.3) takes about fifteen steps.
    void pump(double seconds) {
        for (double t = 0; t < seconds; t += 0.02) {
            clock.advance(0.02);
            while (RunLoop::runPending() > 0) {
            }
        }
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<ManualWebImages> images = std::make_shared<ManualWebImages>();
};

TEST_F(MenuCell, RowIs60PointsAtAnyWidthWithTheContentFrames) {
    KLVMenuCell cell;
    // The offered height of 1e9 is ignored, and a width of 0 still gives 60.
    for (double w : {0.0, 120.0, 325.0, 1000.0}) EXPECT_EQ(cell.sizeThatFits(Size(w, 1e9)), Size(w, 60)) << w;

    auto vm = item();
    EXPECT_EQ(vm->identifier(), "settings");
    EXPECT_EQ(vm->title, "SETTINGS");
    auto c = cellWith(vm);
    auto& v = *c->itemView();
    EXPECT_EQ(v.frame(), Rect(0, 0, 325, 60));
    // With a 325-point row the content box loses 15 at each side (295) and 11 above and below
    // (38). Icon and label frames are relative to that box: the label starts at 15 + 18 + 20 = 53
    // and fills the remaining 242.
    EXPECT_EQ(v.containerView()->frame(), Rect(15, 11, 295, 38));
    EXPECT_EQ(v.iconImageView()->frame(), Rect(15, 9, 18, 18));
    EXPECT_EQ(v.label()->frame(), Rect(53, 0, 242, 38));
    EXPECT_EQ(v.button()->frame(), Rect(0, 0, 325, 60));
    // Ends 15 points before the right edge (25 + 285 = 310) and sits half a point above the
    // bottom. It keeps its frame while hidden; only alpha turns it on.
    EXPECT_EQ(v.bottomLineView()->frame(), Rect(25, 59.5, 285, 1));
    EXPECT_DOUBLE_EQ(v.bottomLineView()->alpha(), 0);
    ASSERT_TRUE(v.label()->attributedText());
    EXPECT_EQ(v.label()->attributedText()->string(), "SETTINGS");
}

TEST_F(MenuCell, HairlineAndBadgeFollowTheStyleAndTheViewModel) {
    auto vm = item();
    // The style is changed before the cell is made, because the cell applies it when the view
    // model is set and laid out.
    vm->style = KLVMenuCellStyle::defaultStyle();
    vm->style->showBottomLine = true;
    vm->style->contentInsets = {0, 0, 0, 0};
    vm->showBadge = true;
    auto c = cellWith(vm);
    auto& v = *c->itemView();
    EXPECT_DOUBLE_EQ(v.bottomLineView()->alpha(), 1);
    // The badge is in the view tree only while it is wanted, so its superview is checked before
    // its geometry.
    ASSERT_TRUE(v.badge()->superview());
    EXPECT_EQ(v.badge()->superview(), v.containerView().get());
    EXPECT_EQ(v.badge()->frame().size, Size(10, 10));
    // Centred on the icon's top-right corner (33, 9), moved by (-1, 2).
    EXPECT_EQ(v.badge()->center(), Point(32, 11));

    auto plain = item("Offline");
    c->setViewModel(plain);
    c->layoutIfNeeded();
    // Reusing the row for an item without a badge has to take the old badge out of the tree.
    EXPECT_FALSE(v.badge()->superview());
}

TEST_F(MenuCell, TheContentLookIsAppliedForEachNewStyleAndNeverByALayout) {
    auto vm = item();
    vm->style->contentBackgroundColor = makeColor(Color::redColor());
    vm->style->contentBorderColor = makeColor(Color::blueColor());
    vm->style->contentBorderWidth = 2;
    vm->style->contentCornerRadius = 6;
    auto c = cellWith(vm);
    auto& v = *c->itemView();
    EXPECT_EQ(v.contentStyleApplications(), 1);
    // Each width differs from the one before (325, 300, 250, 325), so each pass is a real layout,
    // yet the application count stays at 1.
    for (double width : {300.0, 250.0, 325.0}) {
        c->setFrame(Rect(0, 0, width, 60));
        c->layoutIfNeeded();
    }
    c->setViewModel(vm);  // the same row again
    c->layoutIfNeeded();
    EXPECT_EQ(v.contentStyleApplications(), 1);
    EXPECT_EQ(v.containerView()->backgroundColor(), Color::redColor());
    EXPECT_EQ(v.containerView()->layer().borderColor(), Color::blueColor());
    EXPECT_DOUBLE_EQ(v.containerView()->layer().borderWidth(), 2);
    EXPECT_DOUBLE_EQ(v.containerView()->layer().cornerRadius(), 6);
    EXPECT_TRUE(v.containerView()->clipsToBounds());

    // The new item brings its own style object, which raises the count to 2. The earlier border
    // has to be reset explicitly: width 2 becomes 0 and the blue turns clear, or the reused row
    // would keep it.
    c->setViewModel(item("Offline"));  // a rebuilt list: a new default style
    c->layoutIfNeeded();
    EXPECT_EQ(v.contentStyleApplications(), 2);
    EXPECT_DOUBLE_EQ(v.containerView()->layer().borderWidth(), 0);
    EXPECT_EQ(v.containerView()->layer().borderColor(), Color::clearColor());
}

TEST_F(MenuCell, PressedLookChangesOnlyTheBackgroundAndDragOffRestores) {
    auto vm = item();
    int taps = 0;
    // Captures the local counter by reference, so the callback must not run after this test
    // returns.
    vm->didPressCallback = [&](const std::shared_ptr<KLVMenuViewModel>&, KLVMenuCell*) { ++taps; };
    auto c = cellWith(vm);
    auto& v = *c->itemView();
    const auto theme = KLVAppTheme::colorTheme();
    // Kept from the resting state, to show that pressing leaves the title untouched.
    const auto restTitle = v.label()->attributedText();
    EXPECT_EQ(v.backgroundColor(), Color::clearColor());

    v.button()->sendActionsForControlEvents(ControlEvent::TouchDown);
    EXPECT_EQ(v.backgroundColor(), *theme->substrateColor);
    EXPECT_EQ(v.label()->attributedText(), restTitle);
    EXPECT_EQ(v.iconImageView()->tintColor(), *theme->mainTintColor);
    // Releasing outside restores the background without the clock advancing and reports no tap.
    v.button()->sendActionsForControlEvents(ControlEvent::TouchUpOutside);
    EXPECT_EQ(v.backgroundColor(), Color::clearColor());
    EXPECT_EQ(taps, 0);

    v.button()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(taps, 1) << "the press is reported at once, not after the animation";
    EXPECT_TRUE(v.selected());
    // The row stays selected while the animation runs; 0.3 s of virtual time is enough for it to
    // end and clear the selection.
    pump(0.3);
    EXPECT_FALSE(v.selected());
    EXPECT_EQ(v.backgroundColor(), Color::clearColor());
}

TEST_F(MenuCell, RemoteIconShowsThePlaceholderThenTheTintedImageAndAReusedRowDropsIt) {
    auto remote = item("Shop");
    remote->iconURL = "https://img.example/shop.png";
    auto c = cellWith(remote);
    auto& icon = *c->itemView()->iconImageView();
    ASSERT_EQ(images->pending.size(), 1u);
    EXPECT_EQ(images->pending.begin()->second.first, "https://img.example/shop.png");
    ASSERT_TRUE(icon.image());
    EXPECT_TRUE(icon.image()->isSameImage(*remote->icon));

    const Image downloaded = Image::withColor(Color::fromHex(0xFF0000), Size(18, 18));
    // The completion is copied out before the map is cleared, as clearing destroys the stored one.
    // An empty map also marks the load as finished, so the later reuse does not count it as
    // cancelled.
    auto completion = images->pending.begin()->second.second;
    images->pending.clear();
    completion(downloaded);
    EXPECT_TRUE(icon.image()->isSameImage(downloaded));
    // Template rendering is what lets the tint colour replace the red of the downloaded image.
    EXPECT_EQ(icon.renderingMode(), ImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(icon.tintColor(), *KLVAppTheme::colorTheme()->mainTintColor);

    // Reuse for another remote item: the running download of the row is dropped first.
    auto next = item("School");
    next->iconURL = "https://img.example/school.png";
    c->setViewModel(remote);  // same object: nothing happens
    EXPECT_EQ(images->cancelled, 0);
    // The earlier load has finished, so the one pending entry belongs to the new item.
    c->setViewModel(next);
    ASSERT_EQ(images->pending.size(), 1u);
    // This item has no icon address, so the running download is cancelled and none takes its
    // place.
    c->setViewModel(item("Local"));
    EXPECT_TRUE(images->pending.empty());
    EXPECT_GE(images->cancelled, 1);

    // A failed download keeps the placeholder; a style without icon colour keeps the image's colours.
    auto failing = item("Fails");
    failing->iconURL = "https://img.example/missing.png";
    failing->style = KLVMenuCellStyle::defaultStyle();
    // With no icon colour there is nothing to tint with, and the image is rendered as it is.
    failing->style->normalIconColor = nullptr;
    c->setViewModel(failing);
    auto fail = images->pending.begin()->second.second;
    images->pending.clear();
    // Failure arrives through the same completion as success, with an error in place of the image.
    fail(Error::make("test", 404, "missing"));
    EXPECT_TRUE(icon.image()->isSameImage(*failing->icon));
    EXPECT_EQ(icon.renderingMode(), ImageRenderingMode::AlwaysOriginal);
}

TEST_F(MenuCell, SizingCopiesDownloadNothing) {
    auto remote = item("Shop");
    remote->iconURL = "https://img.example/shop.png";
    KLVMenuCell prototype;
    // Set before the view model, because setting a view model is what starts the icon download.
    prototype.setIsPrototypeCell(true);
    prototype.setViewModel(remote);
    EXPECT_TRUE(images->pending.empty());
}

}  // namespace
}  // namespace kelvra
