#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api.h"
#include "app/data/klv_web_request.h"
#include "app/offers/klv_special_offer_api_service.h"

namespace kelvra {
namespace {

using nlohmann::json;

constexpr const char* kBase = "https://offers.test/api/offer";

// A client over a transport that records each request and answers with the reply set up.
class SpecialOfferAPITest : public ::testing::Test {
protected:
    std::shared_ptr<KLVSpecialOfferAPIService> client(std::optional<std::string> user = std::nullopt) {
        auto builder = std::make_shared<KLVSpecialOfferAPIRequestBuilder>(kBase, [user] { return user; });
        return std::make_shared<KLVSpecialOfferAPIService>(
            builder, [this](const net::URLRequest& request, KLVSpecialOfferAPIService::ReplyBlock reply,
                            KLVSpecialOfferAPIService::Failure failure) {
                sent.push_back(request);
                if (transportError) return failure(*transportError);
                reply(answer);
            });
    }
    void answerWith(std::optional<json> object, long status = 200) {
        answer = KLVAPIReply{};
        answer.object = std::move(object);
        answer.statusCode = status;
    }

    std::vector<net::URLRequest> sent;
    KLVAPIReply answer;
    std::optional<Error> transportError;
    const KLVSpecialOfferFilter berlin = KLVSpecialOfferFilter::defaultFilterForCoordinate({52.52, 13.405});
};

TEST_F(SpecialOfferAPITest, SearchAndCountParameters) {
    const struct {
        KLVSpecialOfferFilter filter;
        std::optional<KLVPagination> page;
        const char* query;
    } cases[] = {
        {berlin, KLVPagination(0, 20), "lat=52.520000&lon=13.405000&radius=50&page=0&size=20"},
        {{{52.52, 13.405}, 50, std::vector<std::string>{"RENT", "SHOP"}, std::vector<std::string>{"KITE"}},
         KLVPagination(0, 20), "lat=52.520000&lon=13.405000&radius=50&businessTypes=RENT,SHOP&businessSports=KITE&page=0&size=20"},
        {{{-1.5, 0}, 7.9, std::vector<std::string>{}, std::vector<std::string>{}}, std::nullopt,
         "lat=-1.500000&lon=0.000000&radius=7"},
        {{{0, 0}, std::nan(""), std::nullopt, std::nullopt}, KLVPagination(3, 20), "lat=0.000000&lon=0.000000&radius=0&page=3&size=20"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KLVSpecialOfferAPIRequestBuilder::p_searchParametersForFilter(c.filter, c.page), c.query);
    }
    auto api = client();
    api->loadSpecialOffersForFilter(berlin, KLVPagination(0, 20), nullptr, nullptr);
    api->loadSpecialOffersCountForFilter(berlin, nullptr, nullptr);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].url, std::string(kBase) + "/q?lat=52.520000&lon=13.405000&radius=50&page=0&size=20");
    EXPECT_EQ(sent[1].url, std::string(kBase) + "/count?lat=52.520000&lon=13.405000&radius=50");
}

TEST_F(SpecialOfferAPITest, EveryRequestCarriesTheHeaders) {
    auto api = client();
    answerWith(std::nullopt);
    api->loadSpecialOffersForFilter(berlin, std::nullopt, nullptr, nullptr);
    api->loadSpecialOffersCountForFilter(berlin, nullptr, nullptr);
    api->loadSpecialOffersByUserID("123", nullptr, nullptr);
    api->incrementViewCountForOfferID("77", nullptr, nullptr);
    api->uploadSpecialOffer(KLVSpecialOffer{}, nullptr, nullptr);
    ASSERT_EQ(sent.size(), 5u);
    for (const auto& request : sent) {
        EXPECT_EQ(request.headers.value("Authorization"), "Basic a2VsdnJhOnFvcHp1cnRl") << request.url;
        EXPECT_EQ(request.headers.value("Content-Type"), "application/json") << request.url;
    }
    EXPECT_EQ(sent[2].url, std::string(kBase) + "/user/123");
    EXPECT_EQ(sent[2].httpMethod, "GET");
    EXPECT_EQ(sent[3].url, std::string(kBase) + "/updateCount/77");
    EXPECT_EQ(sent[3].httpMethod, "POST");
    EXPECT_TRUE(sent[3].httpBody.empty());
    EXPECT_EQ(sent[4].url, kBase);
    EXPECT_EQ(sent[4].httpMethod, "POST");
}

TEST_F(SpecialOfferAPITest, IdentifiersAreOnePathSegment) {
    auto api = client();
    api->loadSpecialOffersByUserID("a/../b c", nullptr, nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url, std::string(kBase) + "/user/a%2F..%2Fb%20c");
    for (const char* bad : {"", ".", ".."}) {
        std::vector<Error> errors;
        api->loadSpecialOffersByUserID(bad, nullptr, [&](const Error& e) { errors.push_back(e); });
        api->incrementViewCountForOfferID(bad, nullptr, [&](const Error& e) { errors.push_back(e); });
        ASSERT_EQ(errors.size(), 2u) << bad;
        EXPECT_EQ(errors[0].domain, kKLVSpecialOfferErrorDomain);
    }
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(SpecialOfferAPITest, UploadSendsTheSessionUserAsUserAndBusiness) {
    KLVSpecialOffer offer;
    offer.userID = "someone";
    offer.businessID = "else";
    offer.name = "Kite shop";
    for (const auto& [user, expected] : {std::pair{std::optional<std::string>{}, ""}, {std::optional<std::string>{"u1"}, "u1"}}) {
        sent.clear();
        answerWith(std::nullopt);
        std::optional<KLVSpecialOffer> stored;
        client(user)->uploadSpecialOffer(offer, [&](const std::optional<KLVSpecialOffer>& o) { stored = o; }, nullptr);
        ASSERT_EQ(sent.size(), 1u);
        const json body = json::parse(net::stringFromData(sent[0].httpBody));
        EXPECT_EQ(body.at("userId"), expected);
        EXPECT_EQ(body.at("businessId"), expected);
        EXPECT_TRUE(body.at("updated").is_null());
        EXPECT_TRUE(body.at("viewsCount").is_null());
        EXPECT_EQ(body.at("businessName"), "Kite shop");
        // A 2xx reply without an offer object: the offer as sent.
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name, "Kite shop");
        EXPECT_EQ(stored->userID, expected);
    }
    answerWith(json{{"offerId", "9"}});
    std::optional<KLVSpecialOffer> stored;
    client()->uploadSpecialOffer(offer, [&](const std::optional<KLVSpecialOffer>& o) { stored = o; }, nullptr);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->offerID, "9");
}

TEST_F(SpecialOfferAPITest, ReadsCounts) {
    const struct {
        std::optional<json> reply;
        std::uint64_t count;
    } cases[] = {{json{{"count", "12"}}, 12}, {json{{"count", nullptr}}, 0}, {json{{"count", 5}}, 5},
                 {json{{"count", json::object()}}, 0}, {json::array(), 0}, {std::nullopt, 0}};
    auto api = client();
    for (const auto& c : cases) {
        answerWith(c.reply);
        std::optional<std::uint64_t> count;
        api->loadSpecialOffersCountForFilter(berlin, [&](std::uint64_t n) { count = n; }, nullptr);
        EXPECT_EQ(count, c.count) << (c.reply ? c.reply->dump() : "none");
    }
}

TEST_F(SpecialOfferAPITest, ReadsSearchAndUserReplies) {
    auto api = client();
    KLVSpecialOfferAPIService::Offers offers;
    KLVSpecialOfferAPIService::Paging paging;
    const auto keep = [&](const auto& o, const auto& p) {
        offers = o;
        paging = p;
    };
    answerWith(json{{"content", json::array({json{{"offerId", "1"}}, 7, json{{"offerId", "2"}}})}, {"last", true}});
    api->loadSpecialOffersForFilter(berlin, KLVPagination(0, 20), keep, nullptr);
    ASSERT_TRUE(offers && paging);
    ASSERT_EQ(offers->size(), 2u);
    EXPECT_EQ(offers->at(1).offerID, "2");
    EXPECT_TRUE(paging->isLastPage);

    answerWith(json{{"content", "none"}});
    api->loadSpecialOffersForFilter(berlin, std::nullopt, keep, nullptr);
    EXPECT_FALSE(offers);
    EXPECT_TRUE(paging);

    answerWith(json::array({json{{"offerId", "3"}}}));
    api->loadSpecialOffersForFilter(berlin, std::nullopt, keep, nullptr);
    EXPECT_FALSE(offers);
    EXPECT_FALSE(paging);
    api->loadSpecialOffersByUserID("u", keep, nullptr);
    ASSERT_TRUE(offers);
    EXPECT_EQ(offers->size(), 1u);
    EXPECT_FALSE(paging);

    answerWith(json{{"last", false}});
    api->loadSpecialOffersByUserID("u", keep, nullptr);
    EXPECT_FALSE(offers);
    EXPECT_TRUE(paging);
}

// A list longer than a page can be: the offers up to the bound are read and handed on with the
// page's record, nothing is built for the rest, and one line tells how many were left out.
TEST_F(SpecialOfferAPITest, AListPastTheBoundIsCutAndTheRestLoggedOnce) {
    auto log = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    struct Restore {
        ~Restore() { KlvLog::setDefault(nullptr); }
    } restore;
    constexpr std::size_t kBound = KLVSpecialOfferAPIService::kMaxOffersPerReply;
    std::string elements;
    for (std::size_t i = 0; i < 1'000'000; ++i) elements += i ? ",{}" : "{}";
    const auto body = [](const std::string& text) {
        KLVAPIReply reply;
        reply.data = net::dataFromString(text);
        reply.statusCode = 200;
        return reply;
    };
    json longTree = json::array();
    for (std::size_t i = 0; i < kBound + 3; ++i) longTree.push_back(json::object());
    const struct {
        const char* name;
        KLVAPIReply reply;
        bool byUser;
        std::size_t leftOut;
    } cases[] = {
        {"a search page's body", body(R"({"last":false,"content":[)" + elements + "]}"), false, 1'000'000 - kBound},
        {"a user's offers' body", body("[" + elements + "]"), true, 1'000'000 - kBound},
        {"a parsed search page", [&] {
             KLVAPIReply reply;
             reply.object = json{{"content", longTree}, {"last", false}};
             return reply;
         }(), false, 3},
    };
    auto api = client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        answer = c.reply;
        KLVSpecialOfferAPIService::Offers offers;
        KLVSpecialOfferAPIService::Paging paging;
        const auto keep = [&](const auto& o, const auto& p) {
            offers = o;
            paging = p;
        };
        if (c.byUser) api->loadSpecialOffersByUserID("u", keep, nullptr);
        else api->loadSpecialOffersForFilter(berlin, KLVPagination(0, 20), keep, nullptr);
        ASSERT_TRUE(offers);
        EXPECT_EQ(offers->size(), kBound);
        EXPECT_EQ(paging.has_value(), !c.byUser) << "the page's record is read all the same";
        std::vector<std::string> lines;
        for (const auto& r : log->records()) lines.push_back(r.message);
        EXPECT_EQ(lines, std::vector<std::string>{"Skipping " + std::to_string(c.leftOut) + " offers past the first " +
                                                  std::to_string(kBound) + " of a reply"});
    }
}

// The client reads a body the transport left unread: JSON as a tree would give it, no JSON as an
// error of a good reply and as the status of a bad one.
TEST_F(SpecialOfferAPITest, BodiesTheTransportLeftUnreadAreReadHere) {
    auto api = client();
    const auto reply = [](const char* text, long status) {
        KLVAPIReply r;
        r.data = net::dataFromString(text);
        r.statusCode = status;
        return r;
    };
    answer = reply(R"({"content":[{"offerId":"1"}],"last":true})", 200);
    KLVSpecialOfferAPIService::Offers offers;
    api->loadSpecialOffersForFilter(berlin, std::nullopt, [&](const auto& o, const auto&) { offers = o; }, nullptr);
    ASSERT_TRUE(offers);
    ASSERT_EQ(offers->size(), 1u);
    EXPECT_EQ(offers->at(0).offerID, "1");

    const struct {
        const char* body;
        long status;
        const char* domain;
    } failures[] = {{"<html>", 200, "kelvra.json"}, {"<html>", 502, kKLVSpecialOfferErrorDomain},
                    {R"({"message":"no"})", 403, kKLVSpecialOfferErrorDomain}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.body);
        answer = reply(f.body, f.status);
        std::optional<Error> error;
        api->loadSpecialOffersForFilter(berlin, std::nullopt, [](const auto&, const auto&) { ADD_FAILURE(); },
                                        [&](const Error& e) { error = e; });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, f.domain);
    }
}

TEST_F(SpecialOfferAPITest, ErrorStatusesAndTransportFailuresReachTheErrorBlock) {
    auto api = client();
    const struct {
        std::optional<json> reply;
        long status;
        const char* description;
    } cases[] = {{json{{"message", "boom"}}, 500, "boom"},
                 {json{{"content", json::array()}}, 404, "HTTP status 404"},
                 {std::nullopt, 401, "HTTP status 401"}};
    for (const auto& c : cases) {
        answerWith(c.reply, c.status);
        std::vector<Error> errors;
        bool succeeded = false;
        const auto fail = [&](const Error& e) { errors.push_back(e); };
        api->uploadSpecialOffer(KLVSpecialOffer{}, [&](const auto&) { succeeded = true; }, fail);
        api->loadSpecialOffersForFilter(berlin, std::nullopt, [&](const auto&, const auto&) { succeeded = true; }, fail);
        EXPECT_FALSE(succeeded);
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0].code, c.status);
        EXPECT_EQ(errors[0].description, c.description);
    }
    transportError = Error::make("NSURLErrorDomain", -1009, "offline");
    std::optional<Error> error;
    api->incrementViewCountForOfferID("1", nullptr, [&](const Error& e) { error = e; });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, -1009);
}

}  // namespace
}  // namespace kelvra
