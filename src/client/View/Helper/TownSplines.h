#pragma once
#include "core/RefPtr.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Database {
class RoadSpline;
} // namespace Database

namespace Client {

class ClientData;

// The road splines of the town on show, each held counted and none when absent: the two coast
// lines and the quay wall of the static town map, the town's eight wall splines (its gate slots in
// use and the pending ones) and the further splines of the static town map (the market road and
// the three main roads, as present). Main thread only.
class TownSplines {
public:
    using SplineRef = Core::RefPtr<Database::RoadSpline>;
    static constexpr std::size_t kGateSlots = 4;

    TownSplines();
    ~TownSplines();
    TownSplines(const TownSplines&) = delete;
    TownSplines& operator=(const TownSplines&) = delete;

    // Takes the splines of the observed town; without one, clears.
    void bind(ClientData* client);
    // Lets go of every spline.
    void clear();

    SplineRef coast0;
    SplineRef coast1;
    std::array<SplineRef, kGateSlots> gateSplinesA;
    std::array<SplineRef, kGateSlots> gateSplinesB;
    SplineRef quaySpline;
    // Of the kinds 12, 2, 3 and 4, in that order, those that exist.
    std::vector<SplineRef> others;
};

// Colour helpers of the views: a copy (keep) or the last component moved to the front; the four
// components clamped to 0 … 1 as bytes, the first in the highest.
void reorderColour(float* destination, const float* source, bool keep);
std::uint32_t packColour(const float* colour);

} // namespace Client
