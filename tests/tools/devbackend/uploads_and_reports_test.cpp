// Pictures uploaded to the development backend are served back; the fixture spots' weather
// reports come in the counts the report screens page through (45, exactly 20, none).

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "devbackend/fixtures.h"
#include "devbackend_fixture.h"

namespace kelvra::testing {
namespace {

using nlohmann::json;

class UploadsAndReportsTest : public ::testing::Test {
protected:
    httplib::Client client() {
        httplib::Client c(backend.host(), backend.port());
        c.set_read_timeout(10, 0);
        return c;
    }
    json rpc(const std::string& query) {
        const auto res = client().Get("/apiV9.php?method=" + query);
        EXPECT_TRUE(res);
        return res ? json::parse(res->body, nullptr, false) : json();
    }
    json upload(const std::string& bytes) {
        httplib::MultipartFormDataItems items{{"type", "reports", "", ""}, {"imageFormKey", bytes, "photo", "image/jpeg"}};
        const auto res = client().Post("/apiV9.php?method=uploadImage", items);
        EXPECT_TRUE(res);
        return res ? json::parse(res->body, nullptr, false) : json();
    }
    // The path part of an address the backend answered.
    static std::string pathOf(const std::string& url) {
        const auto scheme = url.find("://");
        return scheme == std::string::npos ? url : url.substr(url.find('/', scheme + 3));
    }

    DevBackendProcess backend;
};

TEST_F(UploadsAndReportsTest, AnUploadedPictureIsServedBackAsSent) {
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg body";
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "png body";
    for (const auto& [bytes, type] : {std::pair{jpeg, "image/jpeg"}, std::pair{png, "image/png"}}) {
        SCOPED_TRACE(type);
        const json reply = upload(bytes);
        ASSERT_EQ(reply["status"], "success") << reply;
        const json& r = reply["response"];
        EXPECT_EQ(r["size"], bytes.size());
        for (const char* key : {"imagePath", "previewImagePath"}) {
            const auto res = client().Get(pathOf(r[key].get<std::string>()));
            ASSERT_TRUE(res && res->status == 200) << key;
            EXPECT_EQ(res->body, bytes);
            EXPECT_EQ(res->get_header_value("Content-Type"), type);
        }
    }
    EXPECT_EQ(client().Get("/uploads/999.jpg")->status, 404);
    EXPECT_EQ(upload("")["status"], "error");
}

TEST_F(UploadsAndReportsTest, FixtureSpotsHave45Exactly20OrNoReports) {
    const devbackend::Fixtures fixtures(1);
    const auto& spots = fixtures.spots();
    ASSERT_GT(spots.size(), 6u);
    auto page = [&](std::size_t index, int offset) {
        return rpc("getWeatherReports&spot_id=" + std::to_string(spots[index].id) + "&limit=20&offset=" +
                   std::to_string(offset))["response"]["reports"];
    };
    const struct {
        std::size_t index;
        int offset;
        std::size_t count;
    } cases[] = {{0, 0, 20}, {0, 40, 5}, {3, 0, 20}, {3, 20, 0}, {6, 0, 3}, {1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " from " + std::to_string(c.offset));
        EXPECT_EQ(page(c.index, c.offset).size(), c.count);
    }
    // A report past the tenth is found by its own id.
    const json twelfth = page(0, 12)[0];
    const json found = rpc("getWeatherReport&report_id=" + std::to_string(twelfth["id"].get<long long>()))["response"];
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], twelfth);
}

// A report keeps its time from one request to the next, as a stored one would: seconds apart (here
// two backends whose clocks stand 40 minutes apart within one hour) the same page comes back.
TEST(DevBackendReports, AReportKeepsItsTimeFromOneRequestToTheNext) {
    constexpr double kHour = 1718020800;  // 2024-06-10 12:00 UTC
    json pages[2];
    for (int i = 0; i < 2; ++i) {
        DevBackendOptions options;
        options.now = kHour + 60 + 2400 * i;
        DevBackendProcess backend(options);
        httplib::Client client(backend.host(), backend.port());
        const devbackend::Fixtures fixtures(1);
        const auto res =
            client.Get("/apiV9.php?method=getWeatherReports&spot_id=" + std::to_string(fixtures.spots()[0].id) + "&limit=3");
        ASSERT_TRUE(res);
        pages[i] = json::parse(res->body, nullptr, false)["response"]["reports"];
    }
    ASSERT_EQ(pages[0].size(), 3u);
    EXPECT_EQ(pages[0], pages[1]);
    EXPECT_EQ(pages[0][0]["report_created_at"], static_cast<long long>(kHour) - 2 * 3600);
}

}  // namespace
}  // namespace kelvra::testing
