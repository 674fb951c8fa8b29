#pragma once
// What the particle drawers ask of the one who knows the wind field (the forecast animation
// manager), and the random numbers they spawn particles with.

#include <functional>

namespace kelvra {

struct VertexData;

class ForecastAnimationViewDelegate {
public:
    virtual ~ForecastAnimationViewDelegate() = default;
    // Fills `u` and `v` with the wind vector at the record's (x, y) and sets its colour; nothing
    // without map data.
    virtual void vertexForFieldPoint(VertexData* vertex) = 0;
    // Moves each of the `count` records by its wind vector times `cf` and, with map data, refreshes
    // its wind vector and colour at the new place.
    virtual void newVertexes(VertexData* vertexes, int count, double cf) = 0;
};

// The drawers' rand(): the C library's by default. Tests install a seeded source so that particles
// spawn at known places; an empty function brings the C library's back.
using KLVRandomSource = std::function<int()>;
void KLVSetWindRandomSource(KLVRandomSource source);
int KLVWindRandom();

}  // namespace kelvra
