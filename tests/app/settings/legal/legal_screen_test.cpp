// The legal information screen headless in a navigation stack: the card rows and their insets, the
// document rows opening their pages (the logo and the text do nothing), the card on a tablet and
// the portrait presentation on a phone.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/settings/gdpr/klv_gdpr_assembly.h"
#include "app/settings/legal/klv_legal_assembly.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/locale.h"
#include "../settings_screen_window.h"

namespace kelvra {
namespace {

class LegalScreenTest : public ::testing::Test {
protected:
    // The device profile and the locale are process-wide, so both overrides are removed even when
    // a test stops early.
    void TearDown() override {
        DeviceProfile::install(std::nullopt);
        Locale::installCurrent(std::nullopt);
    }
    // Builds a new screen on each call, so a device profile or locale has to be installed first to
    // take effect on it.
    void open(Rect frame = Rect(0, 0, 375, 812)) {
        screen = KLVLegalAssembly::viewLegal();
        shown.show(screen, frame);
    }
    // Gives nullptr if the row is of another type, while at() throws on an index past the end.
    std::shared_ptr<KLVDetailedLabelViewModel> label(std::size_t index) const {
        return std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(screen->viewModels()->at(index));
    }

    settingstest::SettingsScreenWindow shown;
    std::shared_ptr<KLVLegalViewController> screen;
};

TEST_F(LegalScreenTest, TheDocumentRowsFormOneCardAndOpenTheirPages) {
    // The language decides the end of the page addresses, "/en" in the cases below.
    Locale::installCurrent(Locale("en_GB"));
    open();
    const auto rows = screen->viewModels();
    ASSERT_EQ(rows->size(), 4u);
    EXPECT_EQ(rows->at(0)->identifier(), KLVGDPRLogoTag);
    EXPECT_EQ(rows->at(1)->identifier(), KLVGDPRHeaderTag);
    struct Case {
        std::size_t index;
        const char* id;
        EdgeInsets bg, content;
        unsigned corners;
        const char* suffix;
    };
    // The content insets are the background's plus padding: 23 + 20 = 43 at the sides, and 4 + 19
    // = 23 and 1 + 19 = 20 for the first value. The corner masks 3 and 12 share no bit, so each
    // row rounds different corners of the one card.
    const Case cases[] = {
        {2, KLVGDPRPrivacyPolicyTag, {4, 23, 0, 23}, {23, 43, 19, 43}, 3, "/CustomMenuItems/26/en"},
        {3, KLVGDPRTermsOfUseTag, {1, 23, 12, 23}, {20, 43, 32, 43}, 12, "/CustomMenuItems/34/en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto row = label(c.index);
        EXPECT_EQ(row->identifier(), c.id);
        EXPECT_EQ(row->style->bgContentInsets, c.bg);
        EXPECT_EQ(row->style->contentInsets, c.content);
        EXPECT_EQ(row->contentBGCornerType, c.corners);
        ASSERT_TRUE(row->onSelect());
        row->onSelect()(row);
        // The page has to be on the stack before the top controller is read.
        shown.settle();
        auto page = std::dynamic_pointer_cast<WebViewViewController>(shown.navigation->topViewController());
        ASSERT_TRUE(page);
        const std::string& url = page->urlRequest().url;
        // Only the ending is compared, so the test does not depend on the base address.
        EXPECT_EQ(url.substr(url.size() - std::string(c.suffix).size()), c.suffix);
        // Goes back to the legal screen, so the next case can't mistake this page for its own.
        shown.navigation->popViewControllerAnimated(false);
        shown.settle();
    }
    // The text row is not a link.
    EXPECT_FALSE(label(1)->onSelect());
    // Rows 3 and 4 are styled apart: the preset object is not shared.
    EXPECT_NE(label(2)->style, label(3)->style);
}

TEST_F(LegalScreenTest, APhoneShowsItInPortraitAndATabletBoundsTheCard) {
    DeviceProfile::install(DeviceProfile::forWindowSize(812, 375));
    open(Rect(0, 0, 812, 375));
    EXPECT_EQ(screen->supportedInterfaceOrientations(), static_cast<InterfaceOrientationMask>(6));
    EXPECT_EQ(screen->preferredInterfaceOrientationForPresentation(), InterfaceOrientation::Portrait);

    DeviceProfile::install(DeviceProfile::forWindowSize(1024, 768));
    open(Rect(0, 0, 1024, 768));
    EXPECT_EQ(screen->supportedInterfaceOrientations(), InterfaceOrientationMask::All);
    // The card keeps a fixed size on the tablet instead of filling the window, and its middle is
    // at 1024 / 2 = 512.
    const Rect card = screen->collectionViewContainerView()->frame();
    EXPECT_EQ(card.size.width, 450);
    EXPECT_EQ(card.size.height, 600);
    EXPECT_DOUBLE_EQ(card.midX(), 512);
    const double top = shown.navigation->navigationBar().frame().maxY();
    const double bottom = 768 - screen->view()->safeAreaInsets().bottom - 11;
    EXPECT_DOUBLE_EQ(card.midY(), (top + bottom) / 2);
}

}  // namespace
}  // namespace kelvra
