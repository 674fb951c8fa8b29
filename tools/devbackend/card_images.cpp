// Card pictures for the strips of stories and spot photos: `/images/cards/N.png` (N from 0 to 11),
// a 312 x 208 seascape drawn here (sky, sun, sea with a swell line and a beach), its colours turned
// by N so that neighbouring cards differ; `/images/cards/N-pale.png` is the same scene washed out,
// to carry dark text. Anything else under /images/cards answers 404.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "devbackend/backend.h"
#include "devbackend/map_frames.h"

namespace kelvra::devbackend {
namespace {

constexpr std::uint32_t kCardWidth = 312;
constexpr std::uint32_t kCardHeight = 208;
constexpr int kCardCount = 12;

struct CardRgb {
    double r, g, b;
};

CardRgb mixCard(const CardRgb& a, const CardRgb& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

std::string cardPicture(int index, bool pale) {
    // The hour of the scene: morning blues to evening oranges.
    const double evening = (index % 4) / 3.0;
    const CardRgb skyTop = mixCard({0.33, 0.62, 0.88}, {0.36, 0.33, 0.58}, evening);
    const CardRgb skyLow = mixCard({0.78, 0.90, 0.97}, {0.98, 0.66, 0.42}, evening);
    const CardRgb seaTop = mixCard({0.10, 0.48, 0.62}, {0.20, 0.30, 0.45}, evening);
    const CardRgb seaLow = mixCard({0.05, 0.28, 0.42}, {0.10, 0.16, 0.28}, evening);
    const CardRgb sand{0.93, 0.84, 0.64};
    const CardRgb sun = mixCard({1.0, 0.98, 0.85}, {1.0, 0.80, 0.45}, evening);
    const double horizon = kCardHeight * (0.45 + 0.04 * (index % 3));
    const double sunX = kCardWidth * (0.2 + 0.6 * ((index * 5) % kCardCount) / double(kCardCount));
    const double sunY = horizon * (0.35 + 0.4 * evening);

    std::vector<std::uint8_t> rgba(std::size_t(kCardWidth) * kCardHeight * 4);
    for (std::uint32_t y = 0; y < kCardHeight; ++y) {
        for (std::uint32_t x = 0; x < kCardWidth; ++x) {
            const double beach = kCardHeight * 0.86 - 10 * std::sin(x / 40.0 + index);
            const double swell = horizon + 14 + 3 * std::sin(x / 9.0 + index * 0.7);
            CardRgb c;
            if (y < horizon) {
                c = mixCard(skyTop, skyLow, y / horizon);
                const double d = std::hypot(x - sunX, y - sunY);
                if (d < 16) c = sun;
                else if (d < 40) c = mixCard(sun, c, (d - 16) / 24);
            } else if (y > beach) {
                c = sand;
            } else {
                c = mixCard(seaTop, seaLow, (y - horizon) / (beach - horizon));
                if (std::abs(y - swell) < 1.2) c = mixCard(c, {1, 1, 1}, 0.6);
            }
            if (pale) c = mixCard(c, {1, 1, 1}, 0.62);
            std::uint8_t* p = &rgba[(std::size_t(y) * kCardWidth + x) * 4];
            p[0] = std::uint8_t(std::lround(c.r * 255));
            p[1] = std::uint8_t(std::lround(c.g * 255));
            p[2] = std::uint8_t(std::lround(c.b * 255));
            p[3] = 255;
        }
    }
    return encodePng(kCardWidth, kCardHeight, rgba);
}

const Family kCardImages("card_images", [](Registry& r) {
    r.get(R"(/images/cards/(\d{1,2})(-pale)?\.png)", [](Backend&, const httplib::Request& req, httplib::Response& res) {
        const int index = std::atoi(req.matches[1].str().c_str());
        if (index >= kCardCount) {
            sendJson(res, failureEnvelope("No such card image"), 404);
            return;
        }
        res.set_header("Cache-Control", "public, max-age=86400");
        res.set_content(cardPicture(index, req.matches[2].matched), "image/png");
    });
});

}  // namespace
}  // namespace kelvra::devbackend
