#pragma once
#include "shared/Map/NavMap.h"

#include <cstddef>
#include <cstdint>

namespace Shared {

class IniValues;
struct PixelImage;

// Builds the navigation map from the navigation image and the river file (offline work: every
// node pair is walked, every block pair searched, up to N passes over N^3 triples).
class NavMapCreator : public NavMap {
public:
    // Black, red, green (a node) and blue (a lane point) are water; any other colour is land.
    static constexpr std::uint32_t kWaterBlack = 0x000000;
    static constexpr std::uint32_t kWaterRed = 0xFF0000;
    static constexpr std::uint32_t kNodeGreen = 0x00FF00;
    static constexpr std::uint32_t kLaneBlue = 0x0000FF;
    static constexpr int kMaxRivers = 250;

    // Null on success, or why nothing was built (the map left empty).
    const char* buildFromBitmap(const std::uint8_t* bytes, std::size_t size);
    const char* buildFromImage(const PixelImage& image);
    // Water, nodes and lane points from the pixels, without the route table and sight blocks.
    const char* classify(const PixelImage& image);
    // The "River%u" sections from 0 until the first without an "Area".
    void readRedirectAreas(const IniValues& ini);

    // Direct edges between the nodes that see each other (walked only where the sight blocks
    // allow), then relaxation passes.
    void buildRouteTable();
};

} // namespace Shared
