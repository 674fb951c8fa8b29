// The maker's site as the development backend serves it: the two legal pages in both languages and
// every spot's page and the forecast models help, which the program's in-app web page screens load;
// and the home position that `./kelvra run` gives a headless program.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "devbackend/fixtures.h"
#include "devbackend_fixture.h"

namespace kelvra::testing {
namespace {

class DevBackendWebPagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { backend_ = std::make_unique<DevBackendProcess>(); }
    static void TearDownTestSuite() { backend_.reset(); }

    static httplib::Result get(const std::string& path) {
        httplib::Client client(backend_->host(), backend_->port());
        client.set_read_timeout(10, 0);
        return client.Get(path);
    }

    static std::unique_ptr<DevBackendProcess> backend_;
};

std::unique_ptr<DevBackendProcess> DevBackendWebPagesTest::backend_;

TEST_F(DevBackendWebPagesTest, LegalPagesCarryTheirTitleAndTextInTheAskedLanguage) {
    struct Case {
        std::string path;
        std::string title;
    };
    for (const Case& c : std::vector<Case>{{"/CustomMenuItems/26/en", "Privacy policy"},
                                           {"/CustomMenuItems/26/ru", "Политика конфиденциальности"},
                                           {"/CustomMenuItems/34/en", "Terms of use"},
                                           {"/CustomMenuItems/34/ru", "Пользовательское соглашение"},
                                           {"/CustomMenuItems/7/en", "Section 7"}}) {
        const auto res = get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 200) << c.path;
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8") << c.path;
        EXPECT_NE(res->body.find("<h1>" + c.title + "</h1>"), std::string::npos) << c.path << "\n" << res->body;
        // The address to write to is on every page; the developer's links are not.
        EXPECT_NE(res->body.find("href=\"mailto:team@kelvrapro.example\""), std::string::npos) << c.path;
        EXPECT_EQ(res->body.find("Empty mail link"), std::string::npos) << c.path;
    }
    // The links of every kind the in-app page screen handles stand on a page of their own.
    const auto links = get("/CustomMenuItems/links/en");
    ASSERT_TRUE(links);
    EXPECT_EQ(links->status, 200);
    for (const char* href : {"href=\"mailto:\"", "target=\"_blank\"", "href=\"kelvraapp://spot/1\"", "action=write-review"})
        EXPECT_NE(links->body.find(href), std::string::npos) << href;
    for (const char* path : {"/CustomMenuItems/26/de", "/CustomMenuItems/x/en", "/CustomMenuItems/99999999999999/en"}) {
        const auto res = get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
    }
}

TEST_F(DevBackendWebPagesTest, SpotPageNamesTheSpotAndItsWind) {
    const devbackend::Fixtures fixtures(1);
    const auto* spot = fixtures.spot(1);
    ASSERT_TRUE(spot);
    const auto res = get("/forecast2/spot/1/?userID=u%3C1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("<title>" + spot->name + "</title>"), std::string::npos) << res->body;
    EXPECT_NE(res->body.find("Wind forecast"), std::string::npos);
    EXPECT_NE(res->body.find(" kn &middot; "), std::string::npos);
    EXPECT_NE(res->body.find(" km/h</td>"), std::string::npos);
    EXPECT_NE(res->body.find("&deg;F</td>"), std::string::npos);
    EXPECT_EQ(res->body.find("u&lt;1"), std::string::npos) << "the visitor's id is not written on the page";

    const auto unknown = get("/forecast2/spot/999999/?userID=");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 200);
    EXPECT_NE(unknown->body.find("not on the map"), std::string::npos);

    const auto huge = get("/forecast2/spot/99999999999999999999/");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 404) << "an id past any spot is no server error";
}

TEST_F(DevBackendWebPagesTest, ModelsHelpIsAPageInTheAskedLanguage) {
    struct Case {
        std::string language;
        std::string title;
    };
    for (const Case& c : std::vector<Case>{{"en", "Forecast models"}, {"ru", "Модели прогноза"}, {"", "Forecast models"}}) {
        const auto res = get("/apiV9.php?method=modelsHelp&language=" + c.language + "&userID=");
        ASSERT_TRUE(res) << c.language;
        EXPECT_EQ(res->status, 200) << c.language;
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8") << c.language;
        EXPECT_NE(res->body.find("<h1>" + c.title + "</h1>"), std::string::npos) << c.language << "\n" << res->body;
        EXPECT_NE(res->body.find("<td>ECMWF</td>"), std::string::npos) << c.language;
        EXPECT_EQ(res->body.find("Unknown method"), std::string::npos) << c.language;
    }
}

TEST_F(DevBackendWebPagesTest, HomeIsThePositionOfTheHomeMapSpot) {
    const devbackend::Fixtures fixtures(1);
    const auto* home = fixtures.spot(devbackend::Fixtures::kHomeMapSpotID);
    ASSERT_TRUE(home);
    const auto res = get("/_devbackend/home");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.4f,%.4f", home->lat, home->lon);
    EXPECT_EQ(res->body, expected) << "the form KELVRA_LOCATION reads";
}

}  // namespace
}  // namespace kelvra::testing
