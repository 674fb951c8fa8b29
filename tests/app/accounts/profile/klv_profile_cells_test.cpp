/*
 * Lays out the compact profile cell and the business information view at fixed widths and checks
 * frames, visibility, shadow and avatar handling. The fixture installs a shared image manager that
 * holds downloads until a test answers them, row() builds view models with the fixture's style,
 * and place() sizes the cell. Frames are read only after the view model is set and place() has
 * run, because the height depends on the content.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/accounts/screens/klv_business_info_view.h"
#include "app/form/cells/accounts/klv_profile_compact_cell.h"
#include "app/ui_foundation/web_image.h"
#include "platform/foundation/error.h"
#include "platform/foundation/localized_strings.h"
#include "platform/graphics/image.h"
#include "pump.h"

namespace kelvra {
namespace {

// Answers avatar downloads only when told.
class HeldAvatars : public KLVWebImageManager {
public:
    void loadImage(const void* target, const std::string& url, Completion completion) override {
        // There is one slot per target: a new load for the same view replaces the earlier one,
        // whose completion is then dropped uncalled.
        pending[target] = {url, std::move(completion)};
    }
    void cancelLoading(const void* target) override { pending.erase(target); }
    // Answers every pending load of the URL.
    void answer(const std::string& url, Result<Image> result) {
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->second.first == url) {
                // The completion is moved out and its entry erased before it runs, so a completion
                // that starts a new load for the same target does not have its entry erased
                // afterwards.
                auto completion = std::move(it->second.second);
                it = pending.erase(it);
                completion(result);
            } else {
                ++it;
            }
        }
    }
    std::map<const void*, std::pair<std::string, Completion>> pending;
};

class ProfileCompactCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        KLVWebImageManager::setShared(avatars);
        style->placeholderImage = Image::withColor(Color::redColor(), Size(4, 4));
    }
    void TearDown() override { KLVWebImageManager::setShared(nullptr); }

    std::shared_ptr<KLVProfileCompactViewModel> row(bool canLogin, std::optional<std::string> url = std::nullopt) {
        auto vm = std::make_shared<KLVProfileCompactViewModel>();
        vm->fullname = "Ana";
        vm->details = "Business";
        vm->canLogin = canLogin;
        vm->imageURL = std::move(url);
        vm->style = style;
        return vm;
    }
    // Does a parent's part: asks for the height that fits the width, sets the frame and lays out
    // at once, so frames can be read without running any display frames.
    void place(double width) {
        const Size fit = cell->sizeThatFits(Size(width, 1000));
        cell->setFrame(Rect(0, 0, width, fit.height));
        cell->layoutIfNeeded();
    }

    std::shared_ptr<HeldAvatars> avatars = std::make_shared<HeldAvatars>();
    std::shared_ptr<KLVProfileCompactCellStyle> style = KLVProfileCompactCellStyle::menuStyle();
    std::shared_ptr<KLVProfileCompactCell> cell = View::create<KLVProfileCompactCell>();
};

TEST_F(ProfileCompactCellTest, LogInRowReplacesTheLabelsAndFillsTheSpaceRightOfTheAvatar) {
    cell->setViewModel(row(true));
    place(320);
    EXPECT_TRUE(cell->labelsContainer()->isHidden());
    EXPECT_FALSE(cell->loginContainer()->isHidden());
    const Rect avatar = cell->avatarImageView()->frame();
    const Rect login = cell->loginContainer()->frame();
    EXPECT_EQ(avatar.size, Size(60, 60));
    EXPECT_DOUBLE_EQ(avatar.origin.x, style->contentInsets.left);
    EXPECT_DOUBLE_EQ(login.origin.x, avatar.maxX() + style->imageRightGap);
    EXPECT_DOUBLE_EQ(login.maxX(), 320 - style->contentInsets.right);
    // Half of the 60-point side, which makes the avatar a circle.
    EXPECT_DOUBLE_EQ(cell->avatarImageView()->layer().cornerRadius(), 30);

    // The same cell is given the other kind of row, so the containers must swap visibility both
    // ways. The avatar frame from the first layout still serves as reference for the labels.
    cell->setViewModel(row(false));
    place(320);
    EXPECT_TRUE(cell->loginContainer()->isHidden());
    EXPECT_FALSE(cell->labelsContainer()->isHidden());
    EXPECT_DOUBLE_EQ(cell->labelsContainer()->frame().origin.x, avatar.maxX() + style->imageRightGap);
}

TEST_F(ProfileCompactCellTest, LineStaysAtTheBottomAsLongDetailsGrowTheCell) {
    auto vm = row(false);
    cell->setViewModel(vm);
    place(320);
    const double shortHeight = cell->frame().size.height;
    // The line is one point high and spans the full width, so its top is the cell height minus 1.
    EXPECT_EQ(cell->line()->frame(), Rect(0, shortHeight - 1, 320, 1));

    vm = row(false);
    std::string words;
    // Sixty repeats make 480 characters, far more than one line holds at width 320, so the details
    // have to wrap.
    for (int i = 0; i < 60; ++i) words += "details ";
    vm->details = words;
    cell->setViewModel(vm);
    place(320);
    const double tallHeight = cell->frame().size.height;
    EXPECT_GT(tallHeight, shortHeight);
    EXPECT_EQ(cell->line()->frame(), Rect(0, tallHeight - 1, 320, 1));
}

TEST_F(ProfileCompactCellTest, AvatarFallsBackToThePlaceholderAndAReusedCellDropsTheStaleLoad) {
    cell->setViewModel(row(false));
    EXPECT_TRUE(cell->avatarImageView()->image()->isSameImage(*style->placeholderImage));

    cell->setViewModel(row(false, "https://example.com/old.png"));
    cell->setViewModel(row(false, "https://example.com/broken.png"));
    ASSERT_EQ(avatars->pending.size(), 1u);  // the old load was cancelled
    const Image stale = Image::withColor(Color::blueColor(), Size(4, 4));
    // No pending entry has this address any more, so the answer reaches nobody and the blue image
    // must not appear.
    avatars->answer("https://example.com/old.png", stale);
    // The failed download has to leave the placeholder showing, not an empty view.
    avatars->answer("https://example.com/broken.png", Error::make(Error::kURLDomain, -1100, "broken"));
    pump();
    ASSERT_TRUE(cell->avatarImageView()->image());
    EXPECT_TRUE(cell->avatarImageView()->image()->isSameImage(*style->placeholderImage));
}

TEST_F(ProfileCompactCellTest, ShadowOnlyUnderALogInRowWhenTheStyleAsksForIt) {
    const struct {
        bool canLogin;
        bool drop;
        bool shadow;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        // Each row needs a new style, set before row() reads it, and a new cell, so that no shadow
        // frame cached for an earlier case remains.
        style = KLVProfileCompactCellStyle::menuStyle();
        style->dropBgShadow = c.drop;
        cell = View::create<KLVProfileCompactCell>();
        cell->setViewModel(row(c.canLogin));
        place(320);
        // An empty rectangle stands for no shadow. Both conditions are needed: a log-in row and a
        // style that asks for it.
        EXPECT_EQ(cell->cachedBgViewFrame() != Rect(), c.shadow) << c.canLogin << c.drop;
        if (c.shadow) {
            EXPECT_EQ(cell->cachedBgViewFrame(), cell->loginContainer()->frame());
        }
    }
}

TEST(BusinessInfoView, HeaderIsCappedAndCentredAboveASingleLineTitle) {
    auto view = View::create<KLVBusinessInfoView>();
    EXPECT_EQ(view->titleLabel()->numberOfLines(), 1);
    for (double width : {320.0, 200.0}) {
        // The height offered is large enough not to limit the result, so the fit depends on the
        // width alone.
        const Size fit = view->sizeThatFits(Size(width, 10000));
        view->setFrame(Rect(0, 0, width, fit.height));
        view->layoutIfNeeded();
        const Rect header = view->headerImageView()->frame();
        const Rect title = view->titleLabel()->frame();
        EXPECT_LE(header.size.height, 100) << width;
        // The space above the header equals the space between header and title. With the title at
        // 140 and a header 100 high, the header would start at 20.
        EXPECT_DOUBLE_EQ(header.origin.y, (title.origin.y - header.size.height) / 2) << width;
        EXPECT_LE(title.maxX(), width) << width;
        EXPECT_GT(view->descriptionLabel()->frame().origin.y, title.origin.y) << width;
    }
    // A narrower view wraps the description over more lines and grows.
    EXPECT_GT(view->sizeThatFits(Size(200, 10000)).height, view->sizeThatFits(Size(320, 10000)).height);
}

}  // namespace
}  // namespace kelvra
