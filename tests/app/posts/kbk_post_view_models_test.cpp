/*
 * Checks how a post becomes a list of table rows and how the post is found again from a row. The
 * builder turns the fields of a post into up to four view models and writes the post id into their
 * identifiers, and the helper reads that id back when a row is used. Photo height, badges and
 * missing parts are checked separately. Screen size and status bar orientation are global inputs
 * to the builder, so the fixture sets the first and resets both.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/posts/components/kbk_community_cells.h"
#include "app/posts/components/kbk_post_view_models.h"
#include "app/posts/model/kbk_post_parser.h"
#include "app/styles/app_theme.h"
#include "app/styles/images_cell_styles.h"
#include "platform/ui/application.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/screen.h"

namespace kelvra {
namespace {

// Gives null when the JSON has no usable id. The tests dereference the result at once, so their
// JSON must carry one.
KbkPostPtr post(const char* json) { return KbkPostParser().postFromJson(nlohmann::json::parse(json)); }

std::shared_ptr<KLVBaseViewModel> withIdentifier(const std::string& identifier) {
    auto vm = std::make_shared<KLVBaseViewModel>();
    vm->setIdentifier(identifier);
    return vm;
}

// The text after the last "&postId=" must be a number from start to end, so "17ab" gives nothing
// and not 17. One sign is allowed, which makes "+5" read as 5 and rejects "+-5". A number too
// large for 64 bits gives nothing instead of a capped value.
TEST(KbkPostViewModelHelperTest, ReadsTheIdAfterTheLastMarker) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"UUIDKbkPostFeedReporterViewModelID&postId=17", 17},
        {"UUIDKbkPostFeedReporterViewModelID&postId=", std::nullopt},
        {"UUIDKbkPostFeedReporterViewModelID&postId=17ab", std::nullopt},
        {"UUID&postId=3&postId=42", 42},
        {"UUID&postId=-5", -5},
        {"UUID&postId=+5", 5},
        {"UUID&postId=+-5", std::nullopt},
        {"UUID&postId=99999999999999999999", std::nullopt},
        {"UUIDKbkPostFeedReporterViewModelID", std::nullopt},
    };
    for (const auto& [identifier, id] : cases) {
        EXPECT_EQ(KbkPostViewModelHelper::postId(*withIdentifier(identifier)), id) << identifier;
    }
    // User ids follow the same last-marker rule but stay text, so "ab" is valid. An empty rest
    // counts as no id.
    EXPECT_EQ(KbkPostViewModelHelper::userId(*withIdentifier("UUIDrow&userId=1&userId=ab")), "ab");
    EXPECT_EQ(KbkPostViewModelHelper::userId(*withIdentifier("UUIDrow&userId=")), std::nullopt);
}

// Height is width times h / w: 375 * 500 / 1000 = 187.5. In portrait a narrow photo is treated as
// if its ratio were 0.66, so 500 x 1000, whose ratio is 0.5, gives 375 / 0.66 and not 750. In
// landscape the height is capped at 262.5, which is 0.7 of the width. A missing or zero side falls
// back to a square of 375, and the landscape cap still applies to it.
TEST(KbkPostViewModelsBuilderTest, PhotoHeightFollowsTheRatioAndTheOrientation) {
    const struct {
        std::optional<std::int64_t> w, h;
        bool landscape;
        double height;
    } cases[] = {
        {1000, 500, false, 187.5},
        {500, 1000, false, 375 / 0.66},
        {500, 1000, true, 262.5},
        {1000, 500, true, 187.5},
        {0, 500, false, 375},
        {1000, std::nullopt, false, 375},
        {1000, std::nullopt, true, 262.5},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(KbkPostViewModelsBuilder::photoHeight(c.w, c.h, 375, c.landscape), c.height, 1e-9)
            << c.w.value_or(-1) << " x " << c.h.value_or(-1) << (c.landscape ? " landscape" : "");
    }
    // States the portrait limit as a plain number, 568.18, so it doesn't rest on the same division
    // as the table.
    EXPECT_NEAR(KbkPostViewModelsBuilder::photoHeight(500, 1000, 375, false), 568.18, 0.01);
}

class KbkPostViewModelsBuilderRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::mainScreen().setBounds(Size(375, 812));
        // The lookup has three outcomes: 12 has a name, 13 has an empty one and other ids are
        // unknown. The empty name must be handled like an unknown one, with no spot line.
        builder.spotNameLookup = [](std::int64_t id) -> std::optional<std::string> {
            if (id == 12) return "Tarifa";
            if (id == 13) return "";
            return std::nullopt;
        };
    }
    // The screen and the application are shared objects, so the 375 width and a landscape
    // orientation would otherwise leak into later tests.
    void TearDown() override {
        Screen::mainScreen().reset();
        Application::shared().setStatusBarOrientation(std::nullopt);
    }
    KbkPostViewModelsBuilder builder;
};

// The rows come in a fixed order: photo, reporter, description, like. The casts below rely on that
// order, and a changed order would show up as a null cast.
TEST_F(KbkPostViewModelsBuilderRowsTest, AFeedPostHasFourRowsCarryingItsId) {
    auto rows = builder.viewModels(*post(R"({"id": 42, "image_url": "http://h/p.jpg", "image_width": 1000,
        "image_height": 500, "spot_id": 12, "created_at": 100, "description": "Windy",
        "reporter": {"user_id": "1", "chat_display_name": "Ann", "avatar_url": "http://h/a.png"},
        "likes_count": 3, "comments_count": 2})"));
    ASSERT_EQ(rows.size(), 4u);
    const char* suffixes[] = {"KbkPostPhotoViewModelID", "KbkPostFeedReporterViewModelID",
                              "KbkPostFeedCommentViewModelID", "KbkPostFeedLikeCommentButtonViewModelID"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& id = rows[i]->identifier();
        // An identifier is a 36-character prefix, the row's suffix and the marker with the id. For
        // the photo row that is 36 + 23 + 10 = 69, so extra text anywhere fails the test even
        // though the search below would still find the suffix.
        EXPECT_EQ(id.size(), 36 + std::string(suffixes[i]).size() + std::string("&postId=42").size()) << id;
        EXPECT_NE(id.find(std::string(suffixes[i]) + "&postId=42"), std::string::npos) << id;
        EXPECT_EQ(KbkPostViewModelHelper::postId(*rows[i]), 42);
    }

    auto photo = std::dynamic_pointer_cast<KLVImagesViewModel>(rows[0]);
    ASSERT_TRUE(photo && photo->style);
    // The height is held by both the view model and its style, and the two have to agree: 375 *
    // 500 / 1000 = 187.5.
    EXPECT_DOUBLE_EQ(photo->itemHeight, 187.5);
    EXPECT_DOUBLE_EQ(photo->style->itemHeight, 187.5);
    EXPECT_TRUE(photo->style->showThrobber);
    ASSERT_EQ(photo->images.size(), 1u);

    auto reporter = std::dynamic_pointer_cast<KlvKbkReporterViewModel>(rows[1]);
    ASSERT_TRUE(reporter);
    EXPECT_EQ(reporter->attributedTitle->string(), "Ann");
    EXPECT_EQ(reporter->imageURL, "http://h/a.png");
    // With an avatar URL the local picture goes into the placeholder slot and image stays empty.
    // Without a URL it is the other way round, as the test for missing parts shows.
    EXPECT_TRUE(reporter->placeholderImage && !reporter->image);
    EXPECT_EQ(reporter->onBottomDetails, "Tarifa");
    EXPECT_TRUE(reporter->onBottomImage);
    EXPECT_TRUE(reporter->onRightDetails && !reporter->onRightDetails->empty());

    auto description = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(rows[2]);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->title, "Windy");
    ASSERT_TRUE(description->details);
    EXPECT_TRUE(description->details->ends_with("..."));

    auto like = std::dynamic_pointer_cast<KlvKbkLikeCommentViewModel>(rows[3]);
    ASSERT_TRUE(like);
    // The JSON has no user_like, and the row keeps that as unset and does not turn it into false.
    EXPECT_EQ(like->liked, std::nullopt);
    EXPECT_EQ(like->likesCount, 3);
    EXPECT_EQ(like->style, KlvKbkLikeCommentStyle::defaultStyle());
}

TEST_F(KbkPostViewModelsBuilderRowsTest, BadgesFollowTheNameWithSpaces) {
    const auto titleOf = [&](const char* reporter) {
        // These posts have no photo, so the reporter row moves up to index 0. Using at() throws if
        // the list comes back empty instead of reading past its end.
        auto rows = builder.viewModels(*post((std::string(R"({"id": 1, "reporter": )") + reporter + "}").c_str()));
        return std::dynamic_pointer_cast<KlvKbkReporterViewModel>(rows.at(0))->attributedTitle.value();
    };
    const auto both = titleOf(R"({"chat_display_name": "Ann", "is_pro": true, "is_business": true})");
    // U+FFFC is the one-unit placeholder that an attachment occupies in the text. With "Ann" at 0
    // to 2 and a space at 3, the pro badge sits at 4, the next space at 5 and the business badge
    // at 6, which are the positions read below.
    EXPECT_EQ(both.utf16(), u"Ann \uFFFC \uFFFC");
    ASSERT_TRUE(both.attributesAt(4).attachment && both.attributesAt(6).attachment);
    EXPECT_EQ(both.attributesAt(4).attachment->bounds, Rect(0, -1, 25, 12));
    EXPECT_TRUE(both.attributesAt(4).attachment->image.isSameImage(Image::namedOrPlaceholder("kbk_pro_badge")));
    EXPECT_TRUE(both.attributesAt(6).attachment->image.isSameImage(Image::namedOrPlaceholder("kbk_biz_badge")));
    EXPECT_FALSE(both.attributesAt(3).font);  // the space carries no attributes
    EXPECT_EQ(titleOf(R"({"chat_display_name": "Ann"})").string(), "Ann");
}

TEST_F(KbkPostViewModelsBuilderRowsTest, MissingPartsDropTheirLines) {
    builder.type = KbkPostViewModelsBuilder::Type::viewPost;
    Application::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
    // Each value here is present but useless: time 0 gives no time text, spot 13 has an empty
    // name, and the photo has no sizes. With unknown sizes in landscape the photo takes the capped
    // height, 0.7 * 375 = 262.5.
    auto rows = builder.viewModels(*post(R"({"id": 5, "created_at": 0, "spot_id": 13, "image_url": "http://h/p.jpg"})"));
    ASSERT_EQ(rows.size(), 3u);  // no like row in the post's own screen
    EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<KLVImagesViewModel>(rows[0])->itemHeight, 262.5);

    auto reporter = std::dynamic_pointer_cast<KlvKbkReporterViewModel>(rows[1]);
    EXPECT_EQ(reporter->attributedTitle->string(), "");
    EXPECT_FALSE(reporter->onRightDetails);
    EXPECT_FALSE(reporter->onBottomDetails);
    EXPECT_TRUE(reporter->image && !reporter->imageURL);
    EXPECT_EQ(reporter->style->imageTintColor, reporter->style->placeholderImageTintColor);

    auto description = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(rows[2]);
    EXPECT_FALSE(description->title);
    EXPECT_FALSE(description->details);
    // A post without a description still gets its row, which then serves as a spacer exactly one
    // top padding high. The gap has to be 0, or it would add to that height.
    EXPECT_DOUBLE_EQ(description->style->forcedHeight, KLVAppTheme::defaultTheme()->topPadding());
    EXPECT_DOUBLE_EQ(description->style->verticalGap, 0);

    // Without an id the identifiers carry none.
    auto anonymous = builder.viewModels(KbkPost(KbkMutablePost()));
    for (const auto& row : anonymous) EXPECT_EQ(KbkPostViewModelHelper::postId(*row), std::nullopt);
}

// An author object without a name gets the localized anonymous title. A post with no author object
// at all has an empty title instead, so the two cases must not be merged.
TEST_F(KbkPostViewModelsBuilderRowsTest, AnAuthorWithoutNamesIsAnonymous) {
    auto rows = builder.viewModels(*post(R"({"id": 1, "reporter": {"user_id": "9"}})"));
    auto reporter = std::dynamic_pointer_cast<KlvKbkReporterViewModel>(rows.at(0));
    EXPECT_EQ(reporter->attributedTitle->string(), localizedString("kbk_anonym_title"));
}

}  // namespace
}  // namespace kelvra
