// The default web image manager over a loopback server: a picture is decoded no larger than the
// screen it is shown on, however large it declares itself.

#include "app/ui_foundation/web_image.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "loopback_server.h"
#include "picture_bombs.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/image_view.h"
#include "platform/ui/screen.h"

namespace kelvra {
namespace {

TEST(WebImageManagerTest, PicturesAreDecodedNoLargerThanTheScreen) {
    const auto bomb = testing::solidColourPng(4096, 4096, {10, 200, 30, 255});
    testing::LoopbackServer server;
    server.http().Get("/bomb.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(bomb.begin(), bomb.end()), "image/png");
    });
    server.start();
    Screen::mainScreen().setBounds(Size(100, 50));
    Screen::mainScreen().setScale(2);
    KLVWebImageManager::setShared(nullptr);

    auto view = std::make_shared<ImageView>();
    bool done = false;
    std::optional<Image> delivered;
    klv_setImageWithURL(*view, server.url("/bomb.png"), std::nullopt, [&](const std::optional<Image>& image) {
        delivered = image;
        done = true;
    });
    const bool finished = RunLoop::runUntil([&] { return done; });
    Screen::mainScreen().reset();
    KLVWebImageManager::setShared(nullptr);
    ASSERT_TRUE(finished);
    ASSERT_TRUE(delivered.has_value());
    // The screen is 200 x 100 pixels: the square picture covers no more pixels than it has.
    EXPECT_EQ(delivered->pixelWidth(), 141);
    EXPECT_EQ(delivered->pixelHeight(), 141);
    EXPECT_TRUE(delivered->pixelColor(70, 70)->nearlyEquals(Color(10 / 255.0, 200 / 255.0, 30 / 255.0, 1)));
}

}  // namespace
}  // namespace kelvra
