/*
 * Runs the image loaders against a loopback HTTP server and counts the requests that reach it,
 * which tells a stored answer from a new transfer. The fixture gives each test one session, one
 * serial queue for completions and its own cache directory, so two loaders in a test can share
 * only what is on disk. A gate holds the reply to /img/slow until the test opens it, so a load can
 * be cancelled or replaced while it is in flight. Expiry and retry waits are reached by moving a
 * virtual clock. Decoded images arrive on the main queue, so their test has to run the main run
 * loop itself.
 */
#include "platform/net/image_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include <nlohmann/json.hpp>

#include "loopback_server.h"
#include "net_test_support.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_check.h"
#include "recorder.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra::net {
namespace {

using testing::Gate;
using testing::LoopbackServer;
using testing::Recorder;
using testing::Slot;
using testing::TempDir;

// A stand-in for the drawing layer's image: the decoded text of the bytes.
struct FakeImage {
    // What follows the "image " prefix, so the bytes of /img/fast decode to "fast".
    std::string pixels;
};

class ImageLoadingTest : public ::testing::Test {
protected:
    // The body repeats the word from the path, so the bytes show which URL they answer: /img/a
    // gives "image a". A request is recorded before it waits at the gate, so a test can wait for
    // the hit while the reply is still held.
    void SetUp() override {
        server_.http().Get(R"(/img/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            hits_.add(req.matches[1]);
            if (req.matches[1] == "slow") slow_.wait();
            res.set_content("image " + std::string(req.matches[1]), "image/png");
        });
        server_.http().Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
            hits_.add("missing");
            if (missingHeals_) return res.set_content("image healed", "image/png");
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server_.start();
    }
    // Lets a handler still waiting at the gate return, also when a failed assertion ended the test
    // before it opened the gate.
    void TearDown() override { slow_.open(); }

    // Bytes stay valid for seven days, and the first wait after a failure is 60 s.
    ImageDataLoader::Options options() { return {disk_.path(), 7 * 24 * 3600.0, 60.0}; }

    // Turns a load into a blocking call: the completion runs on queue_ and hands its result
    // through the slot to the waiting thread. It must not be called on queue_ itself, which would
    // then wait for its own next task.
    Result<ImageDataLoader::Bytes> fetch(ImageDataLoader& loader, const std::string& url) {
        Slot<Result<ImageDataLoader::Bytes>> slot;
        loader.load(url, *queue_, [&](Result<ImageDataLoader::Bytes> r) { slot.set(std::move(r)); });
        auto result = slot.take();
        if (!result) return Error::make("test", 0, "no completion");
        return std::move(*result);
    }

    LoopbackServer server_;
    TempDir disk_{"kelvra-net-images"};
    // Serial, so completions run one after another; the tests rely on that order.
    std::shared_ptr<SerialQueue> queue_ = SerialQueue::create("test.images");
    std::shared_ptr<URLSession> session_ = URLSession::create(URLSessionConfiguration::defaultConfiguration());
    Recorder<std::string> hits_;
    Gate slow_;
    // Atomic because the test's thread sets it and the server's handler reads it.
    std::atomic<bool> missingHeals_{false};
};

TEST_F(ImageLoadingTest, BytesComeFromTheDiskCacheUntilTheyExpire) {
    testing::ScopedVirtualClock clock;
    const std::string url = server_.url("/img/a");
    {
        // The first loader ends with this block, so the second cannot answer from anything the
        // first held in memory.
        ImageDataLoader loader(*session_, options());
        auto bytes = fetch(loader, url);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        EXPECT_EQ(stringFromData(**bytes), "image a");
    }
    ImageDataLoader later(*session_, options());  // as after a restart
    auto cached = fetch(later, url);
    ASSERT_TRUE(cached.ok());
    EXPECT_EQ(stringFromData(**cached), "image a");
    EXPECT_EQ(hits_.size(), 1u);

    // One second past the lifetime set in options(), so the stored bytes no longer count and a
    // second request goes out.
    clock.advance(7 * 24 * 3600.0 + 1);
    ASSERT_TRUE(fetch(later, url).ok());
    EXPECT_EQ(hits_.size(), 2u);
}

TEST_F(ImageLoadingTest, CallersOfOneURLShareOneTransferAndCancelledCallersHearNothing) {
    ImageDataLoader loader(*session_, options());
    Recorder<std::string> heard;
    const std::string url = server_.url("/img/slow");
    loader.load(url, *queue_, [&](Result<ImageDataLoader::Bytes> r) { heard.add("first " + stringFromData(**r)); });
    auto dropped = loader.load(url, *queue_, [&](Result<ImageDataLoader::Bytes>) { heard.add("dropped"); });
    loader.load(url, *queue_, [&](Result<ImageDataLoader::Bytes> r) { heard.add("third " + stringFromData(**r)); });
    // Once the request is at the server the transfer is in flight, so the cancel below meets a
    // running one. The closed gate keeps the reply from overtaking it.
    ASSERT_TRUE(hits_.waitForCount(1));
    loader.cancel(dropped);
    slow_.open();
    ASSERT_TRUE(heard.waitForCount(2));
    ASSERT_TRUE(fetch(loader, server_.url("/img/b")).ok());  // drains the queue
    // A wrongly made "dropped" call would already be in this list, since the later load completed
    // on the same serial queue. The remaining callers are answered in the order they asked.
    EXPECT_EQ(heard.values(), (std::vector<std::string>{"first image slow", "third image slow"}));
    EXPECT_EQ(hits_.values(), (std::vector<std::string>{"slow", "b"}));
}

TEST_F(ImageLoadingTest, AFailedReplyIsAnErrorAndIsNotCached) {
    ImageDataLoader loader(*session_, options());
    auto reply = fetch(loader, server_.url("/missing"));
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().code, kURLErrorBadServerResponse);
    EXPECT_EQ(reply.error().userInfo["statusCode"], 404);
    EXPECT_FALSE(loader.cachedData(server_.url("/missing")).has_value());
}

TEST_F(ImageLoadingTest, AFailedURLIsNotAskedForAgainBeforeItsRetryTime) {
    testing::ScopedVirtualClock clock;
    ImageDataLoader loader(*session_, options());
    const std::string url = server_.url("/missing");
    const auto transfers = [&] { return hits_.size(); };

    ASSERT_FALSE(fetch(loader, url).ok());
    ASSERT_EQ(transfers(), 1u);
    // Until the retry time every load fails at once with the error of the transfer.
    for (int i = 0; i < 5; ++i) {
        // The virtual clock stands still in this loop, so the retry time cannot arrive between two
        // loads.
        auto again = fetch(loader, url);
        ASSERT_FALSE(again.ok());
        EXPECT_EQ(again.error().userInfo["statusCode"], 404);
    }
    EXPECT_EQ(transfers(), 1u);

    // The wait doubles with each failure in a row: 60 s, then 120 s.
    struct Step {
        double advance;
        // The total since the start of the test, not the number added by the step.
        std::size_t transfersAfter;
    };
    // The first failure is at 0 s. At 59 s the load is refused without a transfer, at 60 s the
    // second transfer fails and sets a wait of 120 s. At 179 s nothing is sent, at 180 s the third
    // goes out.
    for (const Step step : {Step{59, 1}, Step{1, 2}, Step{119, 2}, Step{1, 3}}) {
        clock.advance(step.advance);
        (void)fetch(loader, url);
        EXPECT_EQ(transfers(), step.transfersAfter) << "after " << clock.clock().now();
    }
    // A success forgets the failures.
    missingHeals_ = true;
    // Three failures in a row make the wait 240 s, and the clock moves by just that much.
    clock.advance(240);
    ASSERT_TRUE(fetch(loader, url).ok());
    EXPECT_EQ(transfers(), 4u);
    // The doubling stops at one hour, however long the row of failures.
    EXPECT_EQ(ImageDataLoader::retryDelayAfterFailures(30, options()), 3600.0);
}

TEST_F(ImageLoadingTest, ACancelledTransferIsNoFailure) {
    ImageDataLoader loader(*session_, options());
    const std::string url = server_.url("/img/slow");
    // The cancel may come before or after the request reaches the server; in neither case may it
    // leave a retry wait behind, or the fetch below would fail at once.
    loader.cancel(loader.load(url, *queue_, [](Result<ImageDataLoader::Bytes>) {}));
    slow_.open();
    ASSERT_TRUE(fetch(loader, url).ok());
}

TEST_F(ImageLoadingTest, DecodedImagesReachTheMainQueueAndANewLoadReplacesTheTargetsOld) {
    ImageDataLoader data(*session_, options());
    std::atomic<int> decoded{0};
    // The decoder refuses bytes without the prefix and counts its runs, so a repeated decode shows
    // up in the number.
    ImageLoader<FakeImage> loader(data, [&](const Data& bytes) -> Result<FakeImage> {
        ++decoded;
        std::string text = stringFromData(bytes);
        if (text.rfind("image ", 0) != 0) return Error::make("test.decode", 1, "not an image");
        return FakeImage{text.substr(6)};
    });

    int view = 0;  // the target, as an image view would be
    std::vector<std::string> shown;
    loader.loadImage(&view, server_.url("/img/slow"), [&](Result<FakeImage> r) {
        shown.push_back("slow:" + (r.ok() ? r->pixels : r.error().description));
    });
    ASSERT_TRUE(hits_.waitForCount(1));
    // The same target address as the load above, which is still held at the gate, so this load
    // takes its place and the first completion must stay silent.
    loader.loadImage(&view, server_.url("/img/fast"), [&](Result<FakeImage> r) {
        EXPECT_TRUE(isMainThread());
        shown.push_back("fast:" + (r.ok() ? r->pixels : r.error().description));
    });
    slow_.open();
    // Completions are delivered on the main queue, which moves on only while this thread runs the
    // loop.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown, (std::vector<std::string>{"fast:fast"}));

    // A memory hit on the main thread is answered at once, without decoding again.
    const int decodedBefore = decoded.load();
    bool answered = false;
    // The completion runs inside the call, so the token is 0: nothing is left to cancel.
    EXPECT_EQ(loader.loadImage(server_.url("/img/fast"), [&](Result<FakeImage> r) { answered = r.ok() && r->pixels == "fast"; }), 0u);
    EXPECT_TRUE(answered);
    EXPECT_EQ(decoded.load(), decodedBefore);

    // A token cancelled before its answer arrives is never called.
    bool cancelledCalled = false;
    auto token = loader.loadImage(server_.url("/img/other"), [&](Result<FakeImage>) { cancelledCalled = true; });
    loader.cancel(token);
    bool after = false;
    loader.loadImage(server_.url("/img/last"), [&](Result<FakeImage>) { after = true; });
    ASSERT_TRUE(RunLoop::runUntil([&] { return after; }));
    // Runs what is still queued on the main queue, so a late call of the cancelled completion
    // would show before the checks.
    RunLoop::runPending();
    EXPECT_FALSE(cancelledCalled);
    EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
}  // namespace kelvra::net
