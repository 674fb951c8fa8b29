#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/offers/klv_special_offer.h"
#include "app/offers/klv_special_offer_service.h"

namespace kelvra {
namespace {

using nlohmann::json;

TEST(SpecialOfferModel, OnlyAnIdLeavesEverythingElseEmpty) {
    const auto offer = KLVSpecialOffer::fromDict(json{{"offerId", 42}});
    EXPECT_EQ(offer.offerID, "42");
    KLVSpecialOffer expected;
    expected.offerID = "42";
    EXPECT_EQ(offer, expected);
    EXPECT_EQ(offer.description(), "SpecOffer: 42, (null), (null)");
}

TEST(SpecialOfferModel, ReadsValuesTolerantly) {
    const auto offer = KLVSpecialOffer::fromDict(json{{"businessName", nullptr},
                                                      {"businessLat", "52.5"},
                                                      {"discount", json::array()},
                                                      {"isVerified", "1"},
                                                      {"offerDetails", "  Rent  a   kite  "},
                                                      {"businessType", {"RENT", "RENT", "SHOP"}},
                                                      {"businessSport", "KITE"},
                                                      {"imageUrls", {"[]", "x", 5, " y z "}}});
    EXPECT_EQ(offer.name, "");
    EXPECT_DOUBLE_EQ(offer.businessLat, 52.5);
    EXPECT_EQ(offer.discount, 0);
    EXPECT_TRUE(offer.isVerified);
    EXPECT_EQ(offer.offerDetails, "Rent a kite");
    EXPECT_EQ(offer.types(), (std::set<std::string>{"RENT", "SHOP"}));
    EXPECT_TRUE(offer.sports().empty());
    EXPECT_EQ(offer.imageUrls(), (std::vector<std::string>{"x", "y%20z"}));
}

TEST(SpecialOfferModel, PreparesAddresses) {
    const struct {
        std::optional<std::string> in;
        std::optional<std::string> out;
    } cases[] = {
        {" a b ", "a%20b"},   {"[]", std::nullopt}, {" [] \n", std::nullopt}, {"50%", "50%25"},
        {"", ""},             {std::nullopt, std::nullopt},
        {"http://x.example/p?q=1&r=2", "http://x.example/p?q=1&r=2"}, {"é", "%C3%A9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KLVSpecialOfferPreparedAddress(c.in), c.out) << c.in.value_or("(none)");
    }
}

TEST(SpecialOfferModel, WritesSetValuesAndAlwaysTheCollectionsNumbersAndFlags) {
    const auto offer = KLVSpecialOffer::fromDict(json{{"businessName", nullptr}, {"businessUrl", "[]"},
                                                      {"businessSport", {"KITE"}}, {"isPartner", true}});
    const json written = offer.dictionaryRepresentation();
    EXPECT_EQ(written.at("businessName"), "");
    for (const char* absent : {"businessUrl", "contactName", "offerId", "userId"}) {
        EXPECT_FALSE(written.contains(absent)) << absent;
    }
    EXPECT_EQ(written.at("businessType"), json::array());
    EXPECT_EQ(written.at("businessSport"), json({"KITE"}));
    EXPECT_EQ(written.at("imageUrls"), json::array());
    for (const char* number : {"businessLat", "businessLon", "discount", "discount_pro", "spotLat", "spotLon"}) {
        EXPECT_TRUE(written.at(number).is_number_float()) << number;
    }
    EXPECT_EQ(written.at("isPartner"), true);
    EXPECT_EQ(written.at("isActive"), false);
    EXPECT_EQ(written.at("isVerified"), false);
}

TEST(SpecialOfferModel, WrittenAddressesAreNotEncodedAgain) {
    KLVSpecialOffer offer;
    offer.url = "a%20b";
    offer.addImageURL("x%20y");
    const json written = offer.dictionaryRepresentation();
    EXPECT_EQ(written.at("businessUrl"), "a%20b");
    EXPECT_EQ(written.at("imageUrls"), json({"x%20y"}));
}

TEST(SpecialOfferModel, PagingRecordReadsNumbersAndFlags) {
    const auto response = KLVSpecialOfferResponse::fromDict(
        json{{"numberOfElements", "3"}, {"totalElements", 43}, {"number", -1}, {"totalPages", nullptr}, {"last", true}});
    EXPECT_EQ(response.offersCount, 3u);
    EXPECT_EQ(response.totalOffersCount, 43u);
    EXPECT_EQ(response.currentPage, 0u);
    EXPECT_EQ(response.totalPagesCount, 0u);
    EXPECT_FALSE(response.isFirstPage);
    EXPECT_TRUE(response.isLastPage);
}

TEST(SpecialOfferCodes, TablesAndTitles) {
    const auto& sports = KLVSpecialOfferHelper::sportByTypes();
    const auto& types = KLVSpecialOfferHelper::serviceByTypes();
    EXPECT_EQ(sports.size(), 24u);
    EXPECT_EQ(types.size(), 10u);
    EXPECT_EQ(sports.at("SUP"), "Sup");
    EXPECT_EQ(sports.at("CROSSCOUNTRY"), "Crosscountry");
    EXPECT_EQ(types.at("ACCOMMODATION"), "Accommodation");
    const KLVFormSelectableOption option("KITE", sports.at("KITE"));
    EXPECT_EQ(option.formValue(), "KITE");
    EXPECT_EQ(option.formDisplayText(), "Kite");
}

TEST(SpecialOfferFilter, DefaultIsFiftyKilometresWithoutRestrictions) {
    const auto filter = KLVSpecialOfferFilter::defaultFilterForCoordinate({52.52, 13.405});
    EXPECT_EQ(filter.radiusKM(), 50);
    EXPECT_EQ(filter.coordinate().latitude, 52.52);
    EXPECT_FALSE(filter.businessTypes());
    EXPECT_FALSE(filter.businessSports());
}

}  // namespace
}  // namespace kelvra
