// The rows of the spot information screen built from a spot's attributes.
#include "app/spot_info/klv_spot_info_view_models_builder.h"

#include <gtest/gtest.h>

#include "app/categories/localized_string.h"
#include "app/core/yq_session.h"
#include "app/form/cells/attributes/klv_attributes_collection_cell.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/locale.h"

namespace kelvra {
namespace {

namespace Ids = KLVSpotInfoIdentifiers;

// Puts "ski-resort-" before each field name and keeps every value as text, numbers included, so
// the builder has to do the parsing. For example, {"lift_alt_top", "2100"} becomes the attribute
// "ski-resort-lift_alt_top".
KLVSpotAttributesStorage resort(std::vector<std::pair<std::string, std::string>> fields) {
    std::vector<KLVEntityAttribute> attributes;
    for (auto& [field, value] : fields) attributes.emplace_back("ski-resort-" + field, value);
    return KLVSpotAttributesStorage(std::move(attributes));
}

// A missing block gives an empty list and an item without a title gives an empty string, so a test
// can compare titles without checking for null first.
std::vector<std::string> titles(const KLVSpotInfoViewModelsBuilder::Block& block) {
    std::vector<std::string> out;
    if (block) {
        for (const auto& item : block->itemViewModels) out.push_back(item->title.value_or(""));
    }
    return out;
}

// The builder is called directly, block by block or for the whole screen, with no view involved.
// What it reads from outside, the locale and the device, is installed for the test and taken away
// afterwards.
class KLVSpotInfoViewModelsBuilderTest : public ::testing::Test {
protected:
    // Expected texts such as "December - April" are English, so the locale must not depend on the
    // machine.
    void SetUp() override { Locale::installCurrent(Locale("en_US")); }
    // Both overrides are global. The device is reset here and not in the one test that installs
    // it, so that it is also cleared when that test stops early.
    void TearDown() override {
        Locale::installCurrent(std::nullopt);
        DeviceProfile::install(std::nullopt);
    }
    KLVSpotInfoViewModelsBuilder builder;
};

TEST_F(KLVSpotInfoViewModelsBuilderTest, SlopesInTheUsersDistanceUnitAndOnlyAboveZero) {
    // Kilometres arrive as text and are formatted from metres: "12.5" becomes 12500. The zero
    // length is left out, so two titles remain from three fields.
    const auto slopes = builder.p_slopesAttributesForSpotInfo(
        resort({{"slopes_easy_km", "12.5"}, {"slopes_difficult_km", "0"}, {"freeride_km", "2"}}));
    // The expected texts come from the same session the user's unit is kept in, so the test holds
    // for whichever unit is set.
    EXPECT_EQ(titles(slopes), (std::vector<std::string>{YQSession::session()->distanceWithUnitString(12500),
                                                        YQSession::session()->distanceWithUnitString(2000)}));
    // The column count stays at three even though there are two items.
    EXPECT_EQ(slopes->numberOfColumns, 3);
    // With nothing to list the result is null and not an empty block.
    EXPECT_FALSE(builder.p_slopesAttributesForSpotInfo(resort({})));
}

TEST_F(KLVSpotInfoViewModelsBuilderTest, LiftsAndWorkingHours) {
    // One storage serves two checks: the chairlift count of zero is dropped from the lifts, and an
    // opening time alone is not enough for working hours.
    const auto info = resort({{"lift_count_gondola", "3"}, {"lift_count_chairlift", "0"}, {"lift_time_open", "8:30"}});
    EXPECT_EQ(titles(builder.p_liftsAttributesForSpotInfo(info)), std::vector<std::string>{"3"});
    EXPECT_FALSE(builder.p_liftsWorkingHoursForSpotInfo(info)) << "no closing time";
    const auto hours = builder.p_liftsWorkingHoursForSpotInfo(
        resort({{"lift_time_open", "8:30"}, {"lift_time_close", "16:45"}}));
    EXPECT_EQ(titles(hours), std::vector<std::string>{"8:30 - 16:45"});
}

TEST_F(KLVSpotInfoViewModelsBuilderTest, TicketCurrencyAndPrices) {
    // EUR is shown by its sign, and the children's price of zero adds no item.
    const auto eur = builder.p_ticketAttributesForSpotInto(
        resort({{"skipass_price_currency", "EUR"}, {"skipass_price_adults", "45"}, {"skipass_price_children", "0"}}));
    ASSERT_TRUE(eur);
    const auto eurTitles = titles(eur);
    ASSERT_EQ(eurTitles.size(), 2u) << "the heading and the adults' price";
    EXPECT_EQ(eurTitles[1], "€ 45");
    // A code without a sign of its own is put before the price just as it was received, here in
    // lower case. Index 1 skips the heading.
    EXPECT_EQ(titles(builder.p_ticketAttributesForSpotInto(
                  resort({{"skipass_price_currency", "chf"}, {"skipass_price_adults", "60"}})))[1],
              "chf 60");
    EXPECT_FALSE(builder.p_ticketAttributesForSpotInto(resort({{"skipass_price_adults", "45"}})))
        << "no currency, no block";
}

TEST_F(KLVSpotInfoViewModelsBuilderTest, TicketColumnsFollowTheDevice) {
    // The phone cases differ by size: a longer side of 667 gives one column, 736 and 812 give
    // three, and 812 is the width, so a phone on its side counts too. The pad gets one column
    // although it is larger than all the phones.
    const struct {
        UserInterfaceIdiom idiom;
        double width, height;
        long columns;
    } cases[] = {{UserInterfaceIdiom::Phone, 375, 667, 1},
                 {UserInterfaceIdiom::Phone, 414, 736, 3},
                 {UserInterfaceIdiom::Phone, 812, 375, 3},
                 {UserInterfaceIdiom::Pad, 768, 1024, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        DeviceProfile device;
        device.idiom = c.idiom;
        device.screenWidth = c.width;
        device.screenHeight = c.height;
        DeviceProfile::install(device);
        EXPECT_EQ(KLVSpotInfoViewModelsBuilder::ticketColumnsForCurrentDevice(), c.columns);
    }
}

TEST_F(KLVSpotInfoViewModelsBuilderTest, Season) {
    // The first case runs across the new year, from month 12 to month 4. Months 13 and 0 lie
    // outside 1 to 12 and give no block, while "0" and "no" both read as not year-round. The last
    // case shows that the year-round flag wins even when the start month is unusable.
    const struct {
        const char* start;
        const char* end;
        const char* yearRound;
        const char* expected;  // a text or a text key; nullptr: no block
    } cases[] = {{"12", "4", "0", "December - April"},
                 {"13", "4", "0", nullptr},
                 {"0", "4", "no", nullptr},
                 {"13", "4", "yes", "spot_info_all_year_round"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const auto block = builder.p_seasonAttributesWithSpotInfo(
            resort({{"season_start_month", c.start}, {"season_end_month", c.end}, {"season_year_round", c.yearRound}}));
        if (!c.expected) {
            EXPECT_FALSE(block);
        } else {
            // An entry beginning with "spot_info_" is looked up as a text key; the others are
            // compared as written.
            const std::string expected = std::string(c.expected).starts_with("spot_info_")
                                             ? YQLocalizedString::stringForKey(c.expected)
                                             : std::string(c.expected);
            EXPECT_EQ(titles(block), std::vector<std::string>{expected});
        }
    }
}

TEST_F(KLVSpotInfoViewModelsBuilderTest, ContactsWithOnlyAnEmail) {
    // One contact field is enough for a block, and the fields that are absent leave no empty items
    // behind.
    const auto contacts = builder.p_contactsAttributesForSpotInfo(resort({{"info_center_email", "a@b.example"}}));
    ASSERT_TRUE(contacts);
    EXPECT_EQ(contacts->identifier(), Ids::kContacts);
    ASSERT_EQ(contacts->itemViewModels.size(), 1u);
    EXPECT_EQ(contacts->itemViewModels[0]->identifier, Ids::kContactsEmail);
    EXPECT_EQ(contacts->itemViewModels[0]->title, "a@b.example");
}

TEST_F(KLVSpotInfoViewModelsBuilderTest, BrandOnlyStorageGivesPhotoLineSeparatorAndZeroAltitudes) {
    // The attribute belongs to another entity type, so every resort field is missing while the
    // storage itself is not empty.
    const KLVSpotAttributesStorage brand({KLVEntityAttribute("brand-spot-line_text", std::string("Sponsor"))});
    const auto rows = builder.viewModelsForSpotInfo(brand);
    ASSERT_EQ(rows.size(), 4u);
    const auto photos = std::dynamic_pointer_cast<KLVImagesViewModel>(rows[0]);
    ASSERT_TRUE(photos);
    EXPECT_EQ(photos->identifier(), Ids::kImages);
    ASSERT_EQ(photos->images.size(), 1u) << "the default photo";
    // The default photo is an entry without an address; that is how it differs from a photo to be
    // loaded.
    EXPECT_FALSE(photos->images[0]->imageUrl());
    const auto flat = std::dynamic_pointer_cast<KLVLineViewModel>(rows[1]);
    ASSERT_TRUE(flat);
    // The line directly under the photos is there but has no height, so it takes a place in the
    // row order without being seen.
    EXPECT_EQ(flat->style->lineHeight, 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVLineViewModel>(rows[2]));
    const auto heights = std::dynamic_pointer_cast<KLVAttributesCollectionViewModel>(rows[3]);
    // Missing altitudes are shown as zero. There are two items here, against three in
    // ResortContentInOrder, because no difference is added.
    const std::string zero = YQSession::session()->heightWithUnitStringSeparated(0);
    EXPECT_EQ(titles(heights), (std::vector<std::string>{zero, zero}));
}

TEST_F(KLVSpotInfoViewModelsBuilderTest, PhotosKeepOnlyWebAddresses) {
    // Two of the four entries stay, http as well as https, in their original order, so the fourth
    // input ends up at index 1.
    const auto row = builder.p_imagesViewModelForImagesUrls(
        std::vector<std::string>{"https://x.example/1.jpg", "file:///etc/passwd", "not a url", "http://x.example/2"});
    ASSERT_EQ(row->images.size(), 2u);
    EXPECT_EQ(row->images[1]->imageUrl(), "http://x.example/2");
    // A list was given, so the default photo does not step in as it does for a storage without any
    // photos.
    EXPECT_TRUE(builder.p_imagesViewModelForImagesUrls(std::vector<std::string>{"ftp://x.example/1"})->images.empty())
        << "a list without a usable address stays empty";
}

TEST_F(KLVSpotInfoViewModelsBuilderTest, ResortContentInOrder) {
    // The photos field holds text that is not an array; the photo row must still come first. The
    // field order here differs from the row order, which the builder decides by itself.
    const auto rows = builder.viewModelsForSpotInfo(resort({{"region_name", "Savoie"},
                                                            {"resort_trail_map_url", "https://x.example/map.png"},
                                                            {"photos", "not an array"},
                                                            {"lift_count_gondola", "2"},
                                                            {"lift_alt_top", "2100"},
                                                            {"lift_alt_bottom", "1200"},
                                                            {"info_center_tel", "+33450"}}));
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(row->identifier());
    // Stops the test before the fixed indexes below could reach past the end.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(ids[0], Ids::kImages);
    const auto name = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(rows[1]);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->identifier(), Ids::kSpotName);
    EXPECT_EQ(name->title, "Savoie") << "the region stands in for a missing resort name";
    EXPECT_FALSE(name->details);
    EXPECT_EQ(ids[2], Ids::kTrailMapButton);
    EXPECT_EQ(ids.back(), Ids::kContacts);
    // separator, title, lifts; separator, altitudes with the difference; separator, title, contacts
    EXPECT_EQ(rows.size(), 3u + 3u + 2u + 3u);
    // Row 7 is the altitude block: photos, name and trail map take 0 to 2, the lifts section 3 to
    // 5 and the next separator 6. Its three items are the top, the bottom and the difference, 2100
    // - 1200 = 900.
    EXPECT_EQ(titles(std::dynamic_pointer_cast<KLVAttributesCollectionViewModel>(rows[7])).size(), 3u);
}

TEST_F(KLVSpotInfoViewModelsBuilderTest, NoInfoRowsMarkTheirFreeSpace) {
    const auto rows = builder.viewModelsForNoInfo();
    ASSERT_EQ(rows.size(), 5u);
    // The identifiers are searched and not compared, because each space has its own identifier
    // that merely contains the common part. The screen reports the same two positions as its free
    // space indexes.
    for (std::size_t i : {0u, 3u}) EXPECT_NE(rows[i]->identifier().find(Ids::kFreeSpace), std::string::npos);
    EXPECT_NE(rows[0]->identifier(), rows[3]->identifier());
    const auto feedback = std::dynamic_pointer_cast<KLVButtonViewModel>(rows[4]);
    ASSERT_TRUE(feedback);
    EXPECT_EQ(feedback->identifier(), Ids::kFeedbackButton);
    ASSERT_TRUE(feedback->style);
}

}  // namespace
}  // namespace kelvra
