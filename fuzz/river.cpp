// The river file "/ini/river.ini" may be changed by hand. The navigation map is built from a
// small fixed image and the input as river file; whatever the file holds, the map built must
// save as the cache and load again to the same bytes, and its redirects, blocked lane points
// and routes must answer for points on and off the map.
#include "FatalReports.h"
#include "TypeSetup.h"

#include "core/RefPtr.h"
#include "database/SeaMap/Route.h"
#include "shared/Map/NavMap.h"
#include "shared/Map/NavMapHandle.h"
#include "shared/SharedTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using Shared::MapPoint;
using Shared::NavMap;

constexpr std::int32_t kWidth = 40;
constexpr std::int32_t kHeight = 24;

// A 24-bit top-down image: land with a water channel round an island, two nodes (green) at
// its ends and lane points (blue) along it.
std::vector<std::uint8_t> channelImage()
{
    const std::int32_t rowBytes = (kWidth * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> bytes(54 + static_cast<std::size_t>(rowBytes * kHeight), 0);
    const auto put32 = [&bytes](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kWidth);
    put32(22, static_cast<std::uint32_t>(-kHeight));
    bytes[26] = 1;
    bytes[28] = 24;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            std::uint32_t colour = 0xC8C8C8; // land
            const bool channel = (y >= 3 && y <= 6) || (y >= 17 && y <= 20) || (x >= 3 && x <= 6);
            if (channel && x < kWidth - 2) {
                colour = 0x000000;
            }
            if ((x == 4 && y == 4) || (x == 30 && y == 18) || (x == 30 && y == 4)) {
                colour = 0x00FF00;
            } else if (channel && x % 6 == 1 && x < kWidth - 2) {
                colour = 0x0000FF;
            }
            const std::size_t at = 54 + static_cast<std::size_t>(y * rowBytes + x * 3);
            bytes[at] = static_cast<std::uint8_t>(colour); // blue, green, red
            bytes[at + 1] = static_cast<std::uint8_t>(colour >> 8);
            bytes[at + 2] = static_cast<std::uint8_t>(colour >> 16);
        }
    }
    return bytes;
}

std::vector<std::uint8_t>* g_image = nullptr;
volatile std::uint32_t g_sink;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The cache is written through the binary archives, as in the game.
    Shared::registerSharedTypes(installTypeLibrary());
    g_image = new std::vector<std::uint8_t>(channelImage());
    if (Shared::NavMapHandle::buildCache(g_image->data(), g_image->size(), nullptr, 0).empty()) {
        __builtin_trap(); // the image must build a map
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> once = Shared::NavMapHandle::buildCache(
        g_image->data(), g_image->size(), reinterpret_cast<const char*>(data), size);
    auto map = Core::makeRef<NavMap>();
    if (endsInFatalReport([&] { map->loadCache(once.data(), once.size(), NavMap::kCachePath); })) {
        __builtin_trap(); // what the program builds, it must read
    }
    if (map->saveCache() != once) {
        __builtin_trap();
    }
    map->markBlockedLanePoints();
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < map->lanePoints.size(); ++i) {
        sum += map->isLanePointBlocked(i) ? 1 : 0;
    }
    const MapPoint points[] = {{4, 4}, {30, 18}, {5, 12}, {20, 5}, {39, 23}, {0, 0}, {65535, 65535}, {1000, 3}};
    for (const MapPoint& start : points) {
        // A ship in a redirect trigger goes on from the redirect's end, wherever the file put it.
        MapPoint moved = start;
        sum += map->applyRedirectArea(moved) ? 1 : 2;
        for (const MapPoint& target : points) {
            auto route = Core::makeRef<Database::Route>();
            map->findRoute(route, moved, target);
            sum += static_cast<std::uint32_t>(route->points().size());
        }
    }
    g_sink = sum;
    return 0;
}
