/*
 * Follows spot photos from the backend's JSON to the rows of a gallery widget. The parser and the
 * query are tested alone first; the fixture then joins a fake web service, the photo service and
 * the widget, whose interactor holds the loaded photos and whose builder makes a header and a
 * carousel from them. Loads finish asynchronously, so tests run the main loop until a result is
 * visible before checking rows, events or reload counts. The builder is also called directly for
 * the community and avatar switches.
 */
#include <atomic>
#include <mutex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/data/kws_web_service.h"
#include "app/reports/klv_report_compact_view_model.h"
#include "app/spot_info/klv_spot_photo_gallery.h"
#include "app/widgets/klv_carousel_cell.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/diagnostic_log.h"
#include "pump.h"

namespace kelvra {
namespace {

using nlohmann::json;

// Wraps a payload in the success envelope around the backend's replies. The failure cases write
// their bodies by hand because they need an error status or text that is not JSON.
std::string envelope(const json& response) { return json{{"status", "success"}, {"response", response}}.dump(); }

// Answers every request with one body and records the URL and priority of each.
class PhotosWebService final : public KwsWebService {
public:
    explicit PhotosWebService(std::string body) : body_(std::move(body)) {}
    Promise<KwsWebResponse> execute(const KwsRequestRef& request, ProgressBlock, double priority) override {
        {
            // The lock covers just the recording, so a request made on another thread cannot clash
            // with a test reading the lists. The body is const and is read without it.
            std::lock_guard lock(mutex_);
            auto urlRequest = request->urlRequest();
            // A request that yields no URL request is still recorded, so the count of urls()
            // equals the count of execute calls.
            urls_.push_back(urlRequest ? urlRequest->url : "<bad request>");
            priorities_.push_back(priority);
        }
        KwsWebResponse response;
        response.data = net::dataFromString(body_);
        response.urlResponse.statusCode = 200;
        return Promise<KwsWebResponse>::resolved(std::move(response));
    }
    // Returns a copy made under the lock; a reference would let the caller read the list while it
    // grows.
    std::vector<std::string> urls() const {
        std::lock_guard lock(mutex_);
        return urls_;
    }
    std::vector<double> priorities() const {
        std::lock_guard lock(mutex_);
        return priorities_;
    }

private:
    const std::string body_;
    mutable std::mutex mutex_;
    std::vector<std::string> urls_;
    std::vector<double> priorities_;
};

// A photo needs a usable preview; an unusable original only leaves that field unset. Photos keep
// the order of the images. In the first case the image with no preview is skipped, and the third
// is kept with its http address and no original.
TEST(KlvSpotPhotosJson, ReadsUsablePhotosInOrder) {
    struct Case {
        const char* name;
        json response;
        std::vector<KlvSpotPhoto> photos;
    };
    const std::optional<std::string> none;
    const Case cases[] = {
        {"the second image has no preview",
         {{"images", json::array({{{"preview_url", "https://img.test/1s.jpg"}, {"original_url", "https://img.test/1.jpg"}},
                                  {{"original_url", "https://img.test/2.jpg"}},
                                  {{"preview_url", "http://img.test/3s.jpg"}}})}},
         {{"https://img.test/1s.jpg", "https://img.test/1.jpg"}, {"http://img.test/3s.jpg", none}}},
        {"an unusable original is dropped, the photo kept",
         {{"images", json::array({{{"preview_url", "https://img.test/a"}, {"original_url", ""}},
                                  {{"preview_url", "https://img.test/b"}, {"original_url", 7}},
                                  {{"preview_url", "https://img.test/c"}, {"original_url", "file:///etc/passwd"}}})}},
         {{"https://img.test/a", none}, {"https://img.test/b", none}, {"https://img.test/c", none}}},
        {"previews that are not web addresses are skipped",
         {{"images", json::array({{{"preview_url", "javascript:alert(1)"}},
                                  {{"preview_url", "file:///tmp/x.png"}},
                                  {{"preview_url", "https://"}},
                                  {{"preview_url", "https://img.test/with space.jpg"}},
                                  {{"preview_url", 12}},
                                  {{"preview_url", "HTTPS://img.test/ok.jpg"}}})}},
         {{"HTTPS://img.test/ok.jpg", none}}},
        {"images as an object", {{"images", {{"preview_url", "https://img.test/1s.jpg"}}}}, {}},
        {"images holding a non-object", {{"images", json::array({{{"preview_url", "https://img.test/1"}}, 3})}}, {}},
        {"no images", json::object(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KlvSpotPhotosJson reply(c.response);
        EXPECT_EQ(reply.spotPhotos(), c.photos);
        // Equal addresses show that both calls return a reference to the same stored vector.
        EXPECT_EQ(&reply.spotPhotos(), &reply.spotPhotos());  // parsed once, kept
    }
}

// The id is percent-encoded in the URL, where a raw & would start a new parameter: the space
// becomes %20 and the & becomes %26. The cache key holds the id unencoded.
TEST(KlvSpotPhotoQuery, AsksTheBackendAtTheLowestPriorityAndKeysTheCacheBySpot) {
    KlvSpotPhotoQuery query("42 a&b");
    auto request = query.request();
    ASSERT_TRUE(request);
    auto url = request->urlRequest();
    ASSERT_TRUE(url);
    EXPECT_NE(url->url.find("method=getSpotPhotos"), std::string::npos) << url->url;
    EXPECT_NE(url->url.find("spot_id=42%20a%26b"), std::string::npos) << url->url;
    EXPECT_EQ(KqsQueryPriorityNumber(query.priority()), 0.2);
    EXPECT_EQ(query.loadKeys(), std::vector<std::string>{"/spotPhotos42 a&b"});
    // Loading and saving must use the same keys, or a saved reply would not be found by the next
    // load.
    EXPECT_EQ(query.saveKeys(), query.loadKeys());
    // An empty spot id gives no request at all, which is why the failure cases below count zero
    // requests for it.
    EXPECT_FALSE(KlvSpotPhotoQuery("").request());
}

// A gallery over a canned backend, with its A/B flags, events and identities recorded.
class SpotPhotoGallery : public ::testing::Test, public KLVFormWidgetOutput {
protected:
    void SetUp() override {
        // The titles are in mixed case here, while the header is expected to show them in
        // capitals.
        LocalizedStrings::install(std::make_shared<const LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable", {{"spot_gallery_title", "Spot photos"}, {"spot_gallery_add", "Add photo"}}}}, "en")));
    }
    void TearDown() override { LocalizedStrings::install(nullptr); }

    // Counts the widget's calls to its output; tests use it to see that new rows were announced,
    // and how often.
    void widgetDidReloadViewModels(KLVFormWidgetInput&) override { ++reloads; }

    KlvSpotPhotoGalleryEnvironment environment() {
        KlvSpotPhotoGalleryEnvironment e;
        // The flags are read when the lambda is called, so a test may set them after building the
        // environment.
        e.kelvraCommunityDisabled = [this] { return communityDisabled; };
        e.abSpotInfoAvatar = [this] { return avatar; };
        e.logEvent = [this](const std::string& name) { events.push_back(name); };
        e.setIdentity = [this](const std::string& name, const std::string& value) {
            identities.emplace_back(name, value);
        };
        return e;
    }

    // Each call makes a new web service and photo service, so the request record starts empty.
    // Both are kept in the fixture, where tests can read the record or call the service directly.
    std::shared_ptr<KlvSpotPhotoGalleryPresenter> gallery(const std::string& body, std::optional<std::string> spotID = "42") {
        web = std::make_shared<PhotosWebService>(body);
        service = std::make_shared<KlvSpotPhotosSerivce>(web);
        auto widget = KlvSpotPhotoGalleryAssembly::spotPhotoGalleryWidgetWithParentController(nullptr, spotID, service,
                                                                                             environment());
        // The fixture is not owned by this pointer, so its deleter does nothing; an ordinary one
        // would delete the running test. The member keeps the handle alive after this function
        // returns.
        output = std::shared_ptr<KLVFormWidgetOutput>(this, [](KLVFormWidgetOutput*) {});
        widget->setWidgetOutput(output);
        return widget;
    }

    // Starts the widget and runs the main queue until its interactor has an answer or the error
    // block has run.
    void startAndSettle(KlvSpotPhotoGalleryPresenter& widget) {
        auto interactor = std::static_pointer_cast<KlvSpotPhotoGalleryInteractor>(widget.interactor());
        widget.start();
        // Waits for the interactor's photos to gain a value, which may be an empty list. A failed
        // ASSERT here leaves only this helper, not the calling test. The pump afterwards runs what
        // is still queued, such as the reload call.
        ASSERT_TRUE(RunLoop::runUntil([&] { return interactor->spotPhotos().has_value(); }, 5));
        pump();
    }

    bool communityDisabled = false;
    bool avatar = false;
    int reloads = 0;
    std::vector<std::string> events;
    std::vector<std::pair<std::string, std::string>> identities;
    std::shared_ptr<PhotosWebService> web;
    std::shared_ptr<KlvSpotPhotosSerivce> service;
    std::shared_ptr<KLVFormWidgetOutput> output;
};

// Three images, of which the middle one has no preview, so two photos are usable.
const json kTwoPhotos = {{"images", json::array({{{"preview_url", "https://img.test/1s.jpg"}, {"original_url", "https://img.test/1.jpg"}},
                                                 {{"original_url", "https://img.test/x.jpg"}},
                                                 {{"preview_url", "https://img.test/3s.jpg"}}})}};

TEST_F(SpotPhotoGallery, PhotosGiveAHeaderAndACarouselInPhotoOrder) {
    auto widget = gallery(envelope(kTwoPhotos));
    EXPECT_FALSE(widget->isActive());
    startAndSettle(*widget);
    EXPECT_TRUE(widget->isActive());
    auto rows = widget->viewModels();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);

    auto header = std::dynamic_pointer_cast<KLVReportCompactViewModel>(rows->at(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->identifier(), "forecast-spot-photo-gallery-widget-header");
    EXPECT_EQ(header->speed, std::optional<std::string>("SPOT PHOTOS"));
    // The two leading spaces are part of the expected title, which stands next to the button's
    // image.
    EXPECT_EQ(header->buttonTitle, std::optional<std::string>("  ADD PHOTO"));
    ASSERT_TRUE(header->buttonImage);
    EXPECT_EQ(header->buttonImage->size().width, 11);
    EXPECT_EQ(header->buttonImage->size().height, 11);
    ASSERT_TRUE(header->style);
    EXPECT_TRUE(header->style->buttonBgImage);

    auto carousel = std::dynamic_pointer_cast<KLVCarouselCellViewModel>(rows->at(1));
    ASSERT_TRUE(carousel);
    EXPECT_EQ(carousel->identifier(), "forecast-spot-photo-gallery-widget-carousel");
    // An item's identifier and its image address are both the preview URL, so one expected list
    // serves for both and also checks the order.
    std::vector<std::string> items, images;
    for (const auto& item : carousel->itemViewModels) {
        items.push_back(item->identifier());
        ASSERT_TRUE(item->backgroundImageRef && item->backgroundImageRef->imageUrl());
        images.push_back(*item->backgroundImageRef->imageUrl());
        EXPECT_TRUE(item->style);
    }
    const std::vector<std::string> expected{"https://img.test/1s.jpg", "https://img.test/3s.jpg"};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(images, expected);

    EXPECT_EQ(events, std::vector<std::string>{"spot_photo_display"});
    EXPECT_EQ(reloads, 1);
    // 0.2 is the query's priority number, seen here as it arrives at the web service.
    EXPECT_EQ(web->priorities(), std::vector<double>{0.2});
}

// The first start loads over the web and reloads once; the second brings the count to 2 with the
// request count still at 1. An answer from the cache logs the display event again.
TEST_F(SpotPhotoGallery, ASecondStartForTheSpotIsAnsweredFromTheCache) {
    auto widget = gallery(envelope(kTwoPhotos));
    startAndSettle(*widget);
    widget->stop();
    widget->start();
    ASSERT_TRUE(RunLoop::runUntil([&] { return reloads == 2; }, 5));
    EXPECT_EQ(web->urls().size(), 1u);
    EXPECT_EQ(widget->viewModels()->size(), 2u);
    EXPECT_EQ(events, (std::vector<std::string>{"spot_photo_display", "spot_photo_display"}));
}

TEST_F(SpotPhotoGallery, NoUsablePhotosGiveNoRowsAndNoDisplayEvent) {
    // Images given as an object parse to no photos, but the load itself succeeds. The widget
    // therefore has a row list that is empty, and neither the display event nor the experiment
    // identity is recorded.
    auto widget = gallery(envelope({{"images", {{"preview_url", "https://img.test/1s.jpg"}}}}));
    startAndSettle(*widget);
    EXPECT_TRUE(widget->viewModels()->empty());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(identities.empty());
}

TEST_F(SpotPhotoGallery, AFailedLoadChangesNothingButLeavesAConsoleLine) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> spotID;
        // Requests made by one load. Each case loads twice, so the test expects double this
        // number.
        std::size_t requests;
    };
    const Case cases[] = {
        {"an empty spot id makes no request", envelope(kTwoPhotos), "", 0},
        {"no spot id makes no request", envelope(kTwoPhotos), std::nullopt, 0},
        {"an envelope error", R"({"status": "error", "description": "no such spot"})", "42", 1},
        {"unreadable data", "<html>", "42", 1},
    };
    // Atomic because the sink may be called from a thread other than the one waiting on the count.
    std::atomic<int> consoleLines{0};
    setDiagnosticLogSink([&](DiagnosticLevel, const std::string& line) {
        if (line.rfind("Spot photos not loaded: ", 0) == 0) ++consoleLines;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's counters outlive a case, so they are cleared before each one.
        reloads = 0;
        events.clear();
        consoleLines = 0;
        auto widget = gallery(c.body, c.spotID);
        std::optional<Error> failure;
        // Calls the service directly first, to see that the error block runs and the completion
        // does not. A missing spot id is passed as an empty one.
        service->loadSpotPhotosForSpotIDWithSpotID(
            c.spotID.value_or(""), [](const std::vector<KlvSpotPhoto>&) { ADD_FAILURE() << "completion called"; },
            [&](const Error& error) { failure = error; });
        ASSERT_TRUE(RunLoop::runUntil([&] { return failure.has_value(); }, 5));
        widget->start();
        // The console line is the visible sign that a load has failed, since the rows and the
        // reload count do not change.
        ASSERT_TRUE(RunLoop::runUntil([&] { return consoleLines.load() == 1; }, 5));
        pump();
        EXPECT_TRUE(widget->viewModels()->empty());
        EXPECT_EQ(reloads, 0);
        EXPECT_TRUE(events.empty());
        // One request comes from the direct call and one from the widget. For the envelope error
        // that makes 2; had the failure been cached, it would be 1. Without a spot id both loads
        // make none, so 2 * 0 = 0.
        EXPECT_EQ(web->urls().size(), 2 * c.requests);  // a failure is not cached
    }
    setDiagnosticLogSink(nullptr);
}

TEST_F(SpotPhotoGallery, ALoadFinishingAfterStopStillReplacesTheRows) {
    auto widget = gallery(envelope(kTwoPhotos));
    auto interactor = std::static_pointer_cast<KlvSpotPhotoGalleryInteractor>(widget->interactor());
    widget->start();
    // Stops before the main loop has run, so the answer arrives at an inactive widget. Stopping
    // does not discard the load: the rows are replaced and one reload is announced, while isActive
    // stays false.
    widget->stop();
    ASSERT_TRUE(RunLoop::runUntil([&] { return interactor->spotPhotos().has_value(); }, 5));
    pump();
    EXPECT_FALSE(widget->isActive());
    ASSERT_TRUE(widget->viewModels());
    EXPECT_EQ(reloads, 1);
}

TEST_F(SpotPhotoGallery, WithTheCommunityOffTheHeaderHasNoButton) {
    communityDisabled = true;
    // The builder needs only the environment, so no web service or widget is involved. Title,
    // image and button background go together; the header row and its text remain.
    KlvSpotPhotosWidgetViewModelsBuilder builder(environment());
    auto rows = builder.viewModelsForPhotos({{"https://img.test/1s.jpg", std::nullopt}});
    ASSERT_EQ(rows.size(), 2u);
    auto header = std::dynamic_pointer_cast<KLVReportCompactViewModel>(rows[0]);
    ASSERT_TRUE(header && header->style);
    EXPECT_FALSE(header->buttonTitle);
    EXPECT_FALSE(header->buttonImage);
    EXPECT_FALSE(header->style->buttonBgImage);
    EXPECT_EQ(header->speed, std::optional<std::string>("SPOT PHOTOS"));
}

TEST_F(SpotPhotoGallery, TheAvatarExperimentIsRecordedAndAnnouncesTheFirstPhoto) {
    std::vector<json> posted;
    // The notification is checked right after the builder returns, with no pump in between, so it
    // has to be delivered during the call.
    const void* token = NotificationCenter::defaultCenter().addObserverForName(
        "eventSpotPhotoGalleryLoaded", nullptr, nullptr, [&](const Notification& n) { posted.push_back(n.userInfo); });
    const std::vector<KlvSpotPhoto> photos{{"https://img.test/1s.jpg", "https://img.test/1.jpg"},
                                           {"https://img.test/2s.jpg", std::nullopt}};
    // The identity is recorded with the switch off as well as on, as "0" or "1". Only the on case
    // posts a notification, and of the two photos it carries just the first.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        avatar = on;
        identities.clear();
        posted.clear();
        KlvSpotPhotosWidgetViewModelsBuilder builder(environment());
        EXPECT_EQ(builder.viewModelsForPhotos(photos).size(), 2u);
        EXPECT_EQ(identities, (std::vector<std::pair<std::string, std::string>>{{"ab_spot_info_avatar", on ? "1" : "0"}}));
        if (on) {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0], (json{{"firstPhoto", {{"previewUrl", "https://img.test/1s.jpg"},
                                                       {"originalUrl", "https://img.test/1.jpg"}}}}));
        } else {
            EXPECT_TRUE(posted.empty());
        }
        // No photos: no rows, no experiment hooks.
        EXPECT_TRUE(builder.viewModelsForPhotos({}).empty());
        // Still 1 from the call with photos: the empty list added no identity.
        EXPECT_EQ(identities.size(), 1u);
    }
    // The observer writes to a local vector, so it is removed before that vector goes out of
    // scope.
    NotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
}  // namespace kelvra
