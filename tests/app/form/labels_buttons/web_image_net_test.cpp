// Remote images into image views over the real image loader, against the development backend's
// map tiles.

#include <gtest/gtest.h>

#include "app/ui_foundation/web_image.h"
#include "devbackend_fixture.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/image_view.h"

namespace kelvra::labelstest {
namespace {

// Runs the same steps for a tile that exists and a path that does not. The callback fires in both
// cases, with an image or with nullopt, so waiting for it ends either way.
TEST(WebImageNet, ShowsTheDownloadOrKeepsThePlaceholder) {
    testing::DevBackendProcess backend;
    KLVWebImageManager::setShared(nullptr);
    struct Case {
        std::string path;
        bool arrives;
    };
    for (const auto& c : {Case{"/styles/basic2/2/1/1.png", true}, Case{"/no/such/image.png", false}}) {
        auto view = std::make_shared<ImageView>();
        const Image placeholder = Image::withColor(Color::grayColor(), Size(8, 8), 1);
        bool done = false;
        std::optional<Image> delivered;
        klv_setImageWithURL(*view, backend.baseURL() + c.path, placeholder, [&](const std::optional<Image>& image) {
            delivered = image;
            done = true;
        });
        // The run loop has not turned since the call, so this shows that the placeholder is set at
        // once and not after the download.
        EXPECT_EQ(view->image()->size(), Size(8, 8)) << c.path;
        ASSERT_TRUE(RunLoop::runUntil([&] { return done; })) << c.path;
        EXPECT_EQ(delivered.has_value(), c.arrives) << c.path;
        // A 256 x 256 tile replaces the 8 x 8 placeholder. The sizes differ, so they tell which
        // image is in the view.
        EXPECT_EQ(view->image()->size(), c.arrives ? Size(256, 256) : Size(8, 8)) << c.path;
    }
}

TEST(WebImageNet, ALaterLoadReplacesTheEarlierOne) {
    testing::DevBackendProcess backend;
    auto view = std::make_shared<ImageView>();
    int first = 0, second = 0;
    klv_setImageWithURL(*view, backend.baseURL() + "/styles/basic2/3/1/1.png", std::nullopt,
                        [&](const std::optional<Image>&) { ++first; });
    klv_setImageWithURL(*view, backend.baseURL() + "/styles/basic2/3/2/1.png", std::nullopt,
                        [&](const std::optional<Image>&) { ++second; });
    ASSERT_TRUE(RunLoop::runUntil([&] { return second > 0; }));
    // The second load on the same view takes over from the first, whose callback has not run by
    // the time the second one is done.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace kelvra::labelstest
