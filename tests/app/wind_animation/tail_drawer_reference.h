/*
 * Simulates wind particles with tails on the CPU and builds their ribbon vertices, for tests to
 * compare with the drawer's state and pixels. Layer 0 of the store holds the heads, deeper layers
 * their earlier places. The constructor already takes random numbers and calls the delegate, so
 * seed the source and set the wind field first. Then call move() once a frame and ribbons()
 * whenever the current state is wanted.
 */
#pragma once
// The particle tail drawer as first described, kept literally as the reference that the drawer's
// lighter frame must equal: the whole point store moves by one layer each frame, every point ages,
// and every ribbon is rebuilt from the store. Same random source, same delegate.

#include <cmath>
#include <cstring>
#include <vector>

#include "app/wind_animation/forecast_animation_view_delegate.h"
#include "app/wind_animation/vertex_data.h"
#include "platform/geometry/geometry.h"

namespace kelvra::testing {

class TailDrawerReference {
public:
    static constexpr int kTailLength = 35;
    static constexpr int kStepsUntilDie = 160;

    TailDrawerReference(int particles, EdgeInsets area, ForecastAnimationViewDelegate* target)
        : count(particles), viewport(area), delegate(target) {
        store.assign(static_cast<std::size_t>(count) * kTailLength, VertexData{});
        for (int i = 0; i < count; ++i) {
            spawn(i);
            // A third random number, after the two in spawn(), spreads the first ages over 0 to
            // 159 so that the particles do not all die together.
            store[static_cast<std::size_t>(i)].step = static_cast<float>(KLVWindRandom() % kStepsUntilDie);
        }
    }

    VertexData& point(int layer, int i) { return store[static_cast<std::size_t>(layer) * count + i]; }

    void move() {
        // Layers 0 to 33 move to 1 to 34 and the oldest is lost; the ranges overlap, hence
        // memmove. Layer 0 keeps its values, which the delegate then advances in place.
        std::memmove(&point(1, 0), &point(0, 0), sizeof(VertexData) * count * (kTailLength - 1));
        delegate->newVertexes(&point(0, 0), count, 0.075);
        for (int i = 0; i < count; ++i) {
            VertexData& head = point(0, i);
            const float s = std::sqrt(head.u * head.u + head.v * head.v);
            head.b = s;
            if (s < 2 || head.step >= kStepsUntilDie || leftArea(head)) spawn(i);
        }
        for (VertexData& p : store) {
            if (p.live == 1) {
                // Respawned heads age in this same frame, by the b the delegate gave them; the
                // others use the speed stored above. At speed 3 a particle gains 2 steps a frame.
                p.step += p.b < 2 ? 4 : p.b < 4 ? 2 : 1;
                const double t = static_cast<double>(p.step) / kStepsUntilDie;
                // Step 8 gives 0.05 / 0.1 = 0.5, and step 136 gives 0.15 / 0.3 = 0.5.
                p.a = static_cast<float>(t < 0.1 ? t / 0.1 : t > 0.7 ? (1 - t) / (1 - 0.7) : 1);
            } else {
                p.a = 1;
            }
        }
    }

    // Four vertices per segment, particle by particle.
    std::vector<VertexData> ribbons(float w = 1) {
        std::vector<VertexData> out;
        for (int i = 0; i < count; ++i) {
            for (int j = 1; j < kTailLength; ++j) {
                const VertexData& a = point(j - 1, i);
                const VertexData& b = point(j, i);
                const float ex = a.x - b.x, ey = a.y - b.y;
                const float len = std::sqrt(ex * ex + ey * ey);
                // The segment's direction turned by 90 degrees and scaled to w, which is half the
                // ribbon's width.
                const float px = ey / len * w, py = ex / len * w;
                const float r0 = static_cast<float>(j - 1) / (kTailLength - 1);
                const float r1 = static_cast<float>(j) / (kTailLength - 1);
                // The head's opacity serves the whole tail; the points' own values are not used.
                const float alpha = point(0, i).a;
                auto vertex = [&](float x, float y, float r, float g) {
                    VertexData v;
                    v.x = x;
                    v.y = y;
                    v.r = r;
                    v.g = g;
                    v.a = alpha;
                    out.push_back(v);
                };
                vertex(a.x + px, a.y - py, r0, 0);
                vertex(a.x - px, a.y + py, r0, 1);
                vertex(b.x + px, b.y - py, r1, 0);
                vertex(b.x - px, b.y + py, r1, 1);
            }
        }
        return out;
    }

    int count;
    EdgeInsets viewport;
    ForecastAnimationViewDelegate* delegate;
    std::vector<VertexData> store;

private:
    double fraction() { return static_cast<double>(KLVWindRandom() % 1000) / 1000 * 1.2; }

    void spawn(int i) {
        const double width = viewport.right - viewport.left;
        // Negative when bottom is greater than top: for 0 and 240, y runs from 264 up to about
        // -24, a tenth beyond each edge.
        const double height = viewport.top - viewport.bottom;
        VertexData& head = point(0, i);
        const double r1 = fraction();
        const double r2 = fraction();
        head.x = static_cast<float>(viewport.left + r1 * width - width / 10);
        head.y = static_cast<float>(viewport.bottom + r2 * height - height / 10);
        head.r = head.g = head.b = head.a = 1;
        head.live = 1;
        head.step = 0;
        delegate->vertexForFieldPoint(&head);
        // Folds the old tail onto the new head, so no ribbon stretches back to where the particle
        // died.
        for (int k = 1; k < kTailLength; ++k) {
            point(k, i).x = head.x;
            point(k, i).y = head.y;
            point(k, i).live = 0;
        }
    }

    bool leftArea(const VertexData& p) const {
        const double width = viewport.right - viewport.left;
        const double height = viewport.bottom - viewport.top;
        return p.x < viewport.left - width / 10 || p.x > viewport.right + width / 10 ||
               p.y < viewport.top - height / 10 || p.y > viewport.bottom + height / 10;
    }
};

}  // namespace kelvra::testing
