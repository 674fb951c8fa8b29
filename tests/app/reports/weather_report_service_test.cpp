/*
 * Runs the weather report service against a scripted API double and a virtual clock. A test
 * scripts what the double answers, calls the service, and then compares the reports it got with
 * the double's request counters, so an answer from the cache shows as a counter that stands still.
 * The double calls its blocks before it returns, which lets a test read the result on the next
 * line without running a loop. Time passes only where a test advances the clock, so cache ages are
 * exact to the second.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/data/klv_web_request.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Filled through the mutable type and handed out as a copy, as the service takes it. The default
// spot is the one the cache tests ask for.
KLVWeatherReportPtr reportWithID(const std::string& id, const std::string& spotID = "9") {
    auto report = std::make_shared<KLVMutableWeatherReport>();
    report->reportID = id;
    report->spotID = spotID;
    return report->copy();
}

// An API service double that answers at once with scripted lists, or fails, and counts requests.
class ScriptedReportAPI : public KLVWeatherReportAPIServiceInterface {
public:
    std::vector<KLVWeatherReportPtr> list;
    // Only uploadImage looks at this; the report calls of the double succeed whatever it holds.
    std::optional<Error> imageError;
    int imageRequests = 0, reportRequests = 0, listRequests = 0;
    // The report as the service passed it on, before the double gives it an id, so a test can see
    // what the service filled in.
    KLVWeatherReportPtr sentReport;

    void uploadImage(const Image&, ImageBlock success, ErrorBlock failure) override {
        ++imageRequests;
        // Returns with the failure, so one call never runs both blocks.
        if (imageError) return failure(*imageError);
        // The two addresses differ so that a test can tell which of them ends up in the report.
        success("https://img.example/new.jpg", "https://img.example/new-preview.jpg");
    }
    void uploadReport(const KLVWeatherReportPtr& report, ReportBlock success, ErrorBlock) override {
        ++reportRequests;
        sentReport = report;
        // The answer is a changed copy: sentReport stays as it was sent, and the id 77 marks what
        // came back from the upload.
        auto uploaded = report->mutableCopy();
        uploaded->reportID = "77";
        success(uploaded->copy());
    }
    void loadReportsForSpotID(const std::string&, const KLVPagination&, ReportsBlock success, ErrorBlock) override {
        // The four list loaders share one counter and one scripted list, so a test need not know
        // which loader the service picks.
        ++listRequests;
        success(list);
    }
    void loadReportsForSpotIDs(const nlohmann::json&, const KLVPagination&, ReportsBlock success,
                               ErrorBlock) override {
        ++listRequests;
        success(list);
    }
    void loadReportsForReportID(const std::string&, ReportsBlock success, ErrorBlock) override {
        ++listRequests;
        success(list);
    }
    void loadReportsForUserID(const std::string&, ReportsBlock success, ErrorBlock) override {
        ++listRequests;
        success(list);
    }
};

class WeatherReportServiceTest : public ::testing::Test {
protected:
    // The reports the next load gave, or none when it failed.
    std::vector<KLVWeatherReportPtr> loadLatest(const std::string& spotID, KLVPagination pagination) {
        // The block writes into this local by reference, which holds only because the cache and
        // the double both answer before the call returns.
        std::vector<KLVWeatherReportPtr> got;
        service.loadReportsForSpotID(
            spotID, pagination, [&](const std::vector<KLVWeatherReportPtr>& reports) { got = reports; },
            [](const Error& e) { ADD_FAILURE() << e.description; });
        return got;
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<ScriptedReportAPI> api = std::make_shared<ScriptedReportAPI>();
    // Built from `api`, so it has to stay declared after it; members are initialised in the order
    // of declaration.
    KLVWeatherReportService service{api};
};

TEST_F(WeatherReportServiceTest, LatestReportOfASpotIsCachedForThirtySeconds) {
    api->list = {reportWithID("1")};
    EXPECT_EQ(loadLatest("9", KLVPagination(0, 1)).size(), 1u);
    EXPECT_EQ(api->listRequests, 1);

    // The new script differs in ids and in size, so an old answer can't be mistaken for a fresh
    // one.
    api->list = {reportWithID("2"), reportWithID("3")};
    // The limit is inclusive: at exactly 30 seconds the entry still answers, and the one second
    // added further down, 31 in all, makes it stale.
    clock.advance(30);
    auto cached = loadLatest("9", KLVPagination(0, 1));
    EXPECT_EQ(api->listRequests, 1) << "answered before returning, without a request";
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached[0]->reportID, "1");

    clock.advance(1);
    EXPECT_EQ(loadLatest("9", KLVPagination(0, 1)).size(), 2u);
    EXPECT_EQ(api->listRequests, 2);
}

TEST_F(WeatherReportServiceTest, OtherPagesNeverReadTheCacheButStoreASingleReply) {
    for (const KLVPagination pagination : {KLVPagination(1, 1), KLVPagination(0, 20)}) {
        SCOPED_TRACE(pagination.limit);
        api->list = {reportWithID("5")};
        const int before = api->listRequests;
        // Loaded twice on purpose: the first reply holds a single report and is stored, yet the
        // second call must still send a request.
        loadLatest("9", pagination);
        loadLatest("9", pagination);
        EXPECT_EQ(api->listRequests, before + 2);
        // With the script empty, report 5 can only come from the cache.
        api->list = {};
        auto latest = loadLatest("9", KLVPagination(0, 1));
        ASSERT_EQ(latest.size(), 1u);
        EXPECT_EQ(latest[0]->reportID, "5");
        // Lets the entry go stale, or the second round would find the first round's report 5 and
        // pass even if its own page stored nothing.
        clock.advance(31);
    }
}

TEST_F(WeatherReportServiceTest, ReportOpenedByIdIsKeptForGood) {
    api->list = {reportWithID("42")};
    int answers = 0;
    // Adds up reports, not calls, so an empty answer would leave the sum short of 2.
    auto count = [&](const std::vector<KLVWeatherReportPtr>& reports) { answers += int(reports.size()); };
    service.loadReportForReportID("42", count, {});
    // An hour is far beyond the 30 seconds a spot's latest report lasts.
    clock.advance(3600);
    service.loadReportForReportID("42", count, {});
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(api->listRequests, 1);
}

struct RecordingDelegate : KLVWeatherReportServiceDelegate {
    std::vector<KLVWeatherReportPtr> reports;
    void weatherReportServiceDidUploadReport(KLVWeatherReportService&, const KLVWeatherReportPtr& report) override {
        reports.push_back(report);
    }
};

TEST_F(WeatherReportServiceTest, UploadChainsThePhotoAndCachesTheResult) {
    auto delegate = std::make_shared<RecordingDelegate>();
    service.addDelegate(delegate);
    {
        // The caller's only reference ends with this block, so the upload below runs after a
        // delegate was added and then let go by its owner.
        auto released = std::make_shared<RecordingDelegate>();
        service.addDelegate(released);
    }
    auto report = std::make_shared<KLVMutableWeatherReport>();
    report->spotID = "9";
    report->image = Image::withColor(Color(1, 1, 1), Size(4, 4), 1);
    KLVWeatherReportPtr uploaded;
    service.uploadReport(report->copy(), [&](const KLVWeatherReportPtr& r) { uploaded = r; },
                         [](const Error& e) { ADD_FAILURE() << e.description; });
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->reportID, "77");
    EXPECT_EQ(api->sentReport->imageURL, "https://img.example/new.jpg") << "the photo address, not the preview";
    ASSERT_EQ(delegate->reports.size(), 1u);
    // Compares pointers: the delegate, the success block and later the cache all give the same
    // object.
    EXPECT_EQ(delegate->reports[0], uploaded);
    auto latest = loadLatest("9", KLVPagination(0, 1));
    ASSERT_EQ(latest.size(), 1u);
    EXPECT_EQ(latest[0], uploaded);
    // The double's list is empty and was never asked, so the latest report came from the upload
    // itself.
    EXPECT_EQ(api->listRequests, 0);

    // No photo: no photo request.
    report->image.reset();
    // Both blocks are empty here, so the service has to finish an upload for a caller who wants no
    // answer.
    service.uploadReport(report->copy(), {}, {});
    EXPECT_EQ(api->imageRequests, 1);
    EXPECT_EQ(api->reportRequests, 2);
}

TEST_F(WeatherReportServiceTest, FailedPhotoSendsNoReportAndReportsOneError) {
    api->imageError = Error::make("test", 1, "no photo");
    auto report = std::make_shared<KLVMutableWeatherReport>();
    report->image = Image::withColor(Color(1, 1, 1), Size(4, 4), 1);
    int errors = 0;
    // The chain must stop at the photo: one error, no success, and no report sent without its
    // picture.
    service.uploadReport(report->copy(), [](const KLVWeatherReportPtr&) { ADD_FAILURE(); },
                         [&](const Error&) { ++errors; });
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(api->reportRequests, 0);
}

}  // namespace
}  // namespace kelvra
