/*
 * Exercises the loading, photo compression and uploading of weather reports, mostly against a
 * loopback server with scripted replies and once against the development backend process. A
 * fixture test scripts a reply under a method name and calls the service; the server records the
 * request and answers, and the callback puts the result in a Recorder. Tests wait for the
 * Recorder's count before they read results or recorded requests. The scripted server is shared by
 * the fixture tests, guarded by a mutex and cleared before each of them.
 */
#include <cstdlib>
#include <map>
#include <mutex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_api_request_builder.h"
#include "app/data/klv_web_request.h"
#include "app/reports/model/klv_weather_report_api_service.h"
#include "app/ui_foundation/web_image.h"
#include "devbackend_fixture.h"
#include "loopback_server.h"
#include "platform/foundation/run_loop.h"
#include "recorder.h"

namespace kelvra {
namespace {

using nlohmann::json;
using testing::Recorder;

// One call to the encoder: the size of the image it received, after any scaling, and the quality
// asked for.
struct Encode {
    double width, height, quality;
};

// An encoder double: records what it is asked and answers with data of the scripted lengths (the
// last one repeated).
struct ScriptedEncoder {
    // Must hold at least one length, because the index computed in encoder() would wrap around on
    // an empty list.
    std::vector<std::size_t> lengths;
    // Shared rather than held by value, so the calls recorded by the encoder inside the service
    // are visible to the test.
    std::shared_ptr<std::vector<Encode>> calls = std::make_shared<std::vector<Encode>>();

    // The returned function captures its own copy of the lengths and a share of the call list, so
    // it does not depend on this struct staying alive.
    KLVWeatherReportAPIService::JPEGEncoder encoder() const {
        return [lengths = lengths, calls = calls](const Image& image, double quality) {
            calls->push_back({image.size().width, image.size().height, quality});
            // The current call is already in the list, so the first call reads index 0. With two
            // lengths, the third call gives min(3, 2) - 1 = 1, the last one again.
            const std::size_t length = lengths[std::min(calls->size(), lengths.size()) - 1];
            return std::vector<std::uint8_t>(length, 0xFF);
        };
    }
};

// Pins the two limits of the compression: a picture is scaled to at most 2048 on its longer side,
// and data of up to 524288 bytes is accepted. For 4000 x 3000 the factor is 0.512, which gives
// 2048 x 1536. Quality starts at 0.9 and drops by 0.1 for each encoding that is too long.
TEST(WeatherReportAPIServiceCompression, ScalesThenLowersTheQualityUntilTheDataFits) {
    struct Case {
        const char* name;
        Size size;
        std::vector<std::size_t> lengths;
        Size encodedSize;
        std::vector<double> qualities;
    };
    const Case cases[] = {
        {"large photo scaled", Size(4000, 3000), {1000}, Size(2048, 1536), {0.9}},
        {"small photo as is", Size(1000, 800), {1000}, Size(1000, 800), {0.9}},
        {"exactly 512 KiB fits", Size(1000, 800), {524288}, Size(1000, 800), {0.9}},
        {"one byte more: again", Size(1000, 800), {524289, 524288}, Size(1000, 800), {0.9, 0.8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEncoder script{c.lengths};
        // Compression sends no request, so the service gets no request builder here.
        KLVWeatherReportAPIService service(nullptr, KLVAPI::create());
        service.setJPEGEncoder(script.encoder());
        const auto data = service.p_compressImage(Image::withColor(Color(1, 0, 0), c.size, 1));
        ASSERT_TRUE(data);
        // The number of calls is asserted first, because the loop below indexes the calls by the
        // expected qualities.
        ASSERT_EQ(script.calls->size(), c.qualities.size());
        for (std::size_t i = 0; i < c.qualities.size(); ++i) EXPECT_DOUBLE_EQ((*script.calls)[i].quality, c.qualities[i]);
        EXPECT_EQ((*script.calls)[0].width, c.encodedSize.width);
        EXPECT_EQ((*script.calls)[0].height, c.encodedSize.height);
        // The returned data must be that of the last encoding, the one that fitted: two qualities
        // mean the second length.
        EXPECT_EQ(data->size(), c.lengths[c.qualities.size() - 1]);
    }
}

TEST(WeatherReportAPIServiceCompression, NeverFittingStopsAfterTenEncodesAndKeepsTheLast) {
    // The tenth length differs from the others so that the result shows which encoding was kept.
    // It is still above 524288, so the loop ends by its count and not because the data fits.
    ScriptedEncoder script{{900000, 900000, 900000, 900000, 900000, 900000, 900000, 900000, 900000, 600000}};
    KLVWeatherReportAPIService service(nullptr, KLVAPI::create());
    service.setJPEGEncoder(script.encoder());
    const auto data = service.p_compressImage(Image::withColor(Color(0, 0, 1), Size(100, 100), 1));
    ASSERT_TRUE(data);
    ASSERT_EQ(script.calls->size(), 10u);
    // Subtracting 0.1 eight times from 0.9 leaves this rounding residue. The tolerance is smaller
    // than the gap between neighbouring doubles near 0.1, so the value must match exactly;
    // computing the quality in another way, such as by one multiplication, could fail here.
    EXPECT_NEAR((*script.calls)[8].quality, 0.10000000000000014, 1e-17);
    // By the same residue the tenth quality is a tiny positive number instead of zero.
    EXPECT_GT((*script.calls)[9].quality, 0);
    EXPECT_LT((*script.calls)[9].quality, 1e-15);
    EXPECT_EQ(data->size(), 600000u) << "the last encoding goes up, whatever its length";
}

// A backend of scripted replies on the loopback, recording what it was asked. The photo upload
// goes to the program's default instance, so one backend serves the whole process and is named
// in KELVRA_BACKEND_URL before anything reads the default instance.
struct ScriptedReportBackend {
    // Guards the members below, which the server's handlers write while the test thread scripts
    // replies and reads requests.
    std::mutex mutex;
    std::map<std::string, json> replies;
    std::map<std::string, httplib::Params> params;
    std::map<std::string, std::string> bodies;
    std::string imageType;
    // Declared last, so it is destroyed before the mutex and the maps that its handlers use.
    testing::LoopbackServer server{4};

    // GET and POST share one handler, since the reply depends on the "method" parameter and not on
    // the HTTP verb. The address is put in the environment only after the server has started, and
    // it replaces a value that was already set.
    ScriptedReportBackend() {
        server.http().Get("/apiV9.php", [this](const auto& req, auto& res) { answer(req, res); });
        server.http().Post("/apiV9.php", [this](const auto& req, auto& res) { answer(req, res); });
        server.start();
        setenv("KELVRA_BACKEND_URL", server.url("").c_str(), 1);
    }

    // Records the request and wraps the scripted value in a success envelope. A method nobody
    // scripted also succeeds, with an empty array as its response. A repeated method overwrites
    // its earlier record, so tests see the latest request.
    void answer(const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        const std::string method = req.get_param_value("method");
        params[method] = req.params;
        bodies[method] = req.body;
        if (method == "uploadImage") imageType = req.get_param_value("type");
        // Checking the count first keeps the lookup from inserting a null entry for an unscripted
        // method.
        const json response = replies.count(method) ? replies[method] : json::array();
        res.set_content(json{{"status", "success"}, {"response", response}}.dump(), "application/json");
    }
};

// A function-local static is built on the first call, which leaves the moment of starting the
// server to the environment below.
ScriptedReportBackend& reportBackend() {
    static ScriptedReportBackend backend;
    return backend;
}
// Started before the first test (not while the program loads, which starts no threads).
class ReportBackendEnvironment : public ::testing::Environment {
public:
    void SetUp() override { reportBackend(); }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. The variable exists
// only to make the registration run before main.
[[maybe_unused]] auto* const kReportBackend = ::testing::AddGlobalTestEnvironment(new ReportBackendEnvironment);

class WeatherReportAPIServiceTest : public ::testing::Test {
protected:
    // The backend outlives each test, so replies and requests left by an earlier one have to go;
    // otherwise a check could pass on an old request.
    void SetUp() override {
        std::lock_guard lock(backend_.mutex);
        backend_.replies.clear();
        backend_.params.clear();
        backend_.bodies.clear();
        backend_.imageType.clear();
    }

    void reply(const std::string& method, json value) {
        std::lock_guard lock(backend_.mutex);
        backend_.replies[method] = std::move(value);
    }
    // A parameter that was not sent reads as "(none)", which keeps it apart from one sent with an
    // empty value.
    std::string param(const std::string& method, const std::string& key) {
        std::lock_guard lock(backend_.mutex);
        auto& sent = backend_.params[method];
        auto it = sent.find(key);
        return it == sent.end() ? "(none)" : it->second;
    }
    std::string body(const std::string& method) {
        std::lock_guard lock(backend_.mutex);
        return backend_.bodies[method];
    }
    std::string imageType() {
        std::lock_guard lock(backend_.mutex);
        return backend_.imageType;
    }

    // The callback refers to the fixture, so a test has to wait for its reply before it ends.
    KLVWeatherReportAPIService::ReportsBlock collect() {
        return [this](const std::vector<KLVWeatherReportPtr>& reports) { lists_.add(reports); };
    }
    // Turns an unexpected error into a test failure with its description, which says more than the
    // missed count that follows.
    KLVWeatherReportAPIService::ErrorBlock failOnError() {
        return [](const Error& error) { ADD_FAILURE() << error.description; };
    }

    // Declared before the service, so the backend's address is in the environment before the
    // default configuration is asked for.
    ScriptedReportBackend& backend_ = reportBackend();
    std::unique_ptr<KLVWeatherReportAPIService> service_ = std::make_unique<KLVWeatherReportAPIService>(
        std::make_shared<KLVAPIRequestBuilder>(KLVAPIInstanceConfig::defaultConfig()), KLVAPI::create());
    Recorder<std::vector<KLVWeatherReportPtr>> lists_;
};

TEST_F(WeatherReportAPIServiceTest, ListRequestsAndReplies) {
    // The bare 3 is not an object and must be skipped, so one report remains. The numeric id 7
    // arrives as the string "7".
    reply("getWeatherReport", json{{"reports", json::array({json{{"id", 7}}, 3})}});
    reply("getWeatherReportsBySpots", json{{"other", 1}});
    reply("getWeatherReports", json::array({json{{"id", 1}}, json{{"id", 2}}}));

    // The id contains characters that separate parameters in a query; without escaping, "userID"
    // would become a parameter of its own.
    service_->loadReportsForReportID("7&userID=x", collect(), failOnError());
    ASSERT_TRUE(lists_.waitForCount(1));
    EXPECT_EQ(param("getWeatherReport", "report_id"), "7&userID=x") << "the id arrives as one value";
    ASSERT_EQ(lists_.values()[0].size(), 1u);
    EXPECT_EQ(lists_.values()[0][0]->reportID, "7");

    // Spot ids are strings in the app and numbers in the request: "12" and "34" are converted, and
    // the entry 56, which is not a string, is dropped. This request sends the page's limit but not
    // its offset of 5.
    service_->loadReportsForSpotIDs(json::array({"12", 56, "34"}), KLVPagination(5, 20), collect(), failOnError());
    ASSERT_TRUE(lists_.waitForCount(2));
    EXPECT_EQ(body("getWeatherReportsBySpots"), R"({"spot_ids":[12,34]})");
    EXPECT_EQ(param("getWeatherReportsBySpots", "limit"), "20");
    EXPECT_EQ(param("getWeatherReportsBySpots", "offset"), "(none)");
    EXPECT_TRUE(lists_.values()[1].empty()) << "an object without \"reports\" is an empty list";

    service_->loadReportsForSpotID("42", KLVPagination(1, 20), collect(), failOnError());
    ASSERT_TRUE(lists_.waitForCount(3));
    EXPECT_EQ(param("getWeatherReports", "spot_id"), "42");
    // The first pagination value goes out as it is, not multiplied by the page size of 20.
    EXPECT_EQ(param("getWeatherReports", "offset"), "1");
    EXPECT_EQ(lists_.values()[2].size(), 2u);

    service_->loadReportsForUserID("u 1", collect(), failOnError());
    ASSERT_TRUE(lists_.waitForCount(4));
    EXPECT_EQ(param("getUserWeatherReports", "requstedUserId"), "u 1");
}

// A list longer than any page: the reports up to the bound are handed on, nothing is built for the
// rest, and one line tells how many were left out.
TEST_F(WeatherReportAPIServiceTest, AListPastTheBoundIsCutAndTheRestLoggedOnce) {
    auto log = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    // Puts the default log back in a destructor, so that it also happens when a failed ASSERT
    // leaves the test early.
    struct Restore {
        ~Restore() { KlvLog::setDefault(nullptr); }
    } restore;
    constexpr std::size_t kBound = KLVWeatherReportMapper::kMaxReportsPerReply;
    json list = json::array();
    // The ids count from 0 to kBound + 6, so the last report kept has the id kBound - 1 and 7 are
    // left over.
    for (std::size_t i = 0; i < kBound + 7; ++i) list.push_back(json{{"id", i}});
    reply("getWeatherReports", list);
    service_->loadReportsForSpotID("42", KLVPagination(0, 20), collect(), failOnError());
    ASSERT_TRUE(lists_.waitForCount(1));
    const auto reports = lists_.values()[0];
    ASSERT_EQ(reports.size(), kBound);
    EXPECT_EQ(reports.back()->reportID, std::to_string(kBound - 1));
    std::vector<std::string> lines;
    for (const auto& r : log->records()) lines.push_back(r.message);
    // Comparing the complete list of messages also proves that the line is written once and not
    // for each skipped report.
    EXPECT_EQ(lines, std::vector<std::string>{"Skipping 7 reports past the first " + std::to_string(kBound) + " of a reply"});
}

// The body of a list reply read as the backend client reads an envelope.
TEST(WeatherReportListReply, TheEnvelopeIsCheckedAsTheBackendClientChecksIt) {
    // An expected code of nullopt means that reading succeeds, and 0 means that it fails and only
    // the description is compared. A success without "response" is not an error: it reads as an
    // empty optional.
    const struct {
        const char* body;
        std::optional<json> response;
        std::optional<long> code;
    } cases[] = {
        {R"({"status":"success","response":[{"id":1}]})", json::array({json{{"id", 1}}}), std::nullopt},
        {R"({"status":"success"})", std::nullopt, std::nullopt},
        {"", std::nullopt, kKLVAPIEmptyReplyErrorCode},
        {"<html>", std::nullopt, 101},
        {R"({"status":"error","description":"Spot not found"})", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto read = KLVWeatherReportAPIService::p_readListReply(net::dataFromString(c.body));
        ASSERT_EQ(read.ok(), !c.code);
        if (read) {
            EXPECT_EQ(*read, c.response);
            continue;
        }
        if (*c.code != 0) {
            EXPECT_EQ(read.error().code, *c.code);
        } else {
            EXPECT_EQ(read.error().description, "Spot not found");
        }
    }
}

// The server's answer contributes only the id; the other fields come from the report that was
// passed in. The upload gets a copy, so the object held by the test shows whether the service
// wrote to it.
TEST_F(WeatherReportAPIServiceTest, UploadedReportGetsTheServerIdAndKeepsTheRest) {
    reply("uploadWeatherReport", json{{"id", 1234}});
    auto report = std::make_shared<KLVMutableWeatherReport>();
    report->imageURL = "https://img.example/1.jpg";
    report->windSpeed = 7.6f;
    Recorder<KLVWeatherReportPtr> uploaded;
    service_->uploadReport(report->copy(), [&](const KLVWeatherReportPtr& r) { uploaded.add(r); }, failOnError());
    ASSERT_TRUE(uploaded.waitForCount(1));
    EXPECT_EQ(uploaded.values()[0]->reportID, "1234");
    EXPECT_EQ(uploaded.values()[0]->imageURL, report->imageURL);
    EXPECT_FALSE(report->reportID) << "the given report is not changed";
    // 7.6f widened to a double would print as 7.599999904632568, so the number has to be shortened
    // before it is written to the body.
    EXPECT_EQ(json::parse(body("uploadWeatherReport"))["wind_speed"].dump(), "7.6");

    // A reply without an id still counts as a successful upload, and the report comes back with no
    // id.
    reply("uploadWeatherReport", json::array());
    service_->uploadReport(report->copy(), [&](const KLVWeatherReportPtr& r) { uploaded.add(r); }, failOnError());
    ASSERT_TRUE(uploaded.waitForCount(2));
    EXPECT_FALSE(uploaded.values()[1]->reportID);
}

TEST_F(WeatherReportAPIServiceTest, PhotoUploadWithoutImagePathCachesNothing) {
    reply("uploadImage", json{{"previewImagePath", "https://img.example/p.jpg"}});
    Recorder<std::string> cached;
    // Replaces the default store, so a stray attempt to cache the picture would be counted.
    service_->setImageCacheStore([&](const std::string& url, const Image&) { cached.add(url); });
    Recorder<std::pair<std::optional<std::string>, std::optional<std::string>>> addresses;
    service_->uploadImage(
        Image::withColor(Color(0, 1, 0), Size(40, 30), 1),
        [&](const std::optional<std::string>& image, const std::optional<std::string>& preview) {
            addresses.add({image, preview});
        },
        failOnError());
    ASSERT_TRUE(addresses.waitForCount(1));
    // The missing path is handed on as an empty optional, while the preview address still arrives.
    EXPECT_FALSE(addresses.values()[0].first);
    EXPECT_EQ(addresses.values()[0].second, "https://img.example/p.jpg");
    EXPECT_EQ(cached.size(), 0u);
    EXPECT_EQ(imageType(), "reports");
}

// Without a store of its own the service hands the uploaded picture to the shared web image
// manager, so an image view given its address shows it without a transfer.
TEST_F(WeatherReportAPIServiceTest, UploadedPhotoIsShownFromTheSharedImageCache) {
    reply("uploadImage", json{{"imagePath", "https://img.example/shared.jpg"}});
    const Image picture = Image::withColor(Color(0, 0, 1), Size(40, 30), 1);
    Recorder<int> done;
    service_->uploadImage(
        picture, [&](const std::optional<std::string>&, const std::optional<std::string>&) { done.add(1); },
        failOnError());
    ASSERT_TRUE(done.waitForCount(1));
    std::optional<Result<Image>> loaded;
    const int target = 0;
    // The load is requested again on each pass until a result arrives. The "example" domain is
    // reserved, so the picture cannot come from the network, and a success means that it came from
    // the cache. A failed result is not retried, and the wait then runs out.
    ASSERT_TRUE(RunLoop::runUntil(
        [&] {
            if (!loaded) {
                KLVWebImageManager::shared()->loadImage(&target, "https://img.example/shared.jpg",
                                                        [&](Result<Image> image) { loaded = std::move(image); });
            }
            return loaded && *loaded;
        },
        5));
    EXPECT_EQ((*loaded)->size(), picture.size());
}

TEST_F(WeatherReportAPIServiceTest, PhotoUploadCachesThePictureAsPassedInUnderItsAddress) {
    reply("uploadImage", json{{"imagePath", "https://img.example/i.jpg"}});
    const Image picture = Image::withColor(Color(0, 1, 0), Size(40, 30), 1);
    Recorder<std::pair<std::string, Image>> cached;
    service_->setImageCacheStore([&](const std::string& url, const Image& image) { cached.add({url, image}); });
    Recorder<int> done;
    service_->uploadImage(
        picture, [&](const std::optional<std::string>&, const std::optional<std::string>&) { done.add(1); },
        failOnError());
    ASSERT_TRUE(done.waitForCount(1));
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached.values()[0].first, "https://img.example/i.jpg");
    // The cache must receive the picture the caller passed in, not one decoded again from the
    // compressed JPEG data.
    EXPECT_TRUE(cached.values()[0].second.isSameImage(picture));

    // No JPEG data at all: the unknown error at once, nothing sent.
    service_->setJPEGEncoder([](const Image&, double) { return std::vector<std::uint8_t>(); });
    Recorder<Error> errors;
    service_->uploadImage(
        picture, [&](const std::optional<std::string>&, const std::optional<std::string>&) { done.add(2); },
        [&](const Error& error) { errors.add(error); });
    ASSERT_TRUE(errors.waitForCount(1));
    // The count is still 1 from the first upload, so the failed one reported its error without
    // also calling the success callback.
    EXPECT_EQ(done.size(), 1u);
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

// The development backend's report methods, in the server's report form.
TEST(WeatherReportAPIServiceDevBackend, LoadsAndUploadsAgainstTheDevelopmentBackend) {
    // This test passes the process's address to the service explicitly, so it does not depend on
    // the environment variable that points the other tests to the scripted backend.
    testing::DevBackendProcess backend;
    auto builder = std::make_shared<KLVAPIRequestBuilder>(
        KLVAPIInstanceConfig::configWithMapURL(backend.baseURL(), backend.baseURL() + "/apiV9.php"));
    KLVWeatherReportAPIService service(builder, KLVAPI::create());
    auto fail = [](const Error& error) { ADD_FAILURE() << error.description; };

    Recorder<std::vector<KLVWeatherReportPtr>> lists;
    auto collect = [&](const std::vector<KLVWeatherReportPtr>& reports) { lists.add(reports); };
    service.loadReportsForSpotIDs(nlohmann::json::array({"1", "2", "3", "4"}), KLVPagination(0, 1), collect, fail);
    ASSERT_TRUE(lists.waitForCount(1));
    ASSERT_FALSE(lists.values()[0].empty());
    // Spot and report ids are taken from the first reply instead of being written into the test.
    // Both are optional and are dereferenced below, hence the assertion.
    const auto first = lists.values()[0][0];
    ASSERT_TRUE(first->spotID && first->reportID);

    // Offset 1 and limit 20 ask for the second to the twenty-first report, so the page is full as
    // long as the spot has at least 21.
    service.loadReportsForSpotID(*first->spotID, KLVPagination(1, 20), collect, fail);
    ASSERT_TRUE(lists.waitForCount(2));
    service.loadReportsForReportID(*first->reportID, collect, fail);
    ASSERT_TRUE(lists.waitForCount(3));
    EXPECT_EQ(lists.values()[1].size(), 20u) << "the first fixture spot has 45 reports: a full page from the second on";
    ASSERT_EQ(lists.values()[2].size(), 1u);
    EXPECT_EQ(lists.values()[2][0]->reportID, first->reportID);

    Recorder<KLVWeatherReportPtr> uploaded;
    // The report sent already has an id, so getting a different one back shows that the backend
    // assigned its own.
    service.uploadReport(first, [&](const KLVWeatherReportPtr& r) { uploaded.add(r); }, fail);
    ASSERT_TRUE(uploaded.waitForCount(1));
    EXPECT_NE(uploaded.values()[0]->reportID, first->reportID);
}

}  // namespace
}  // namespace kelvra
