#include "shared/Map/NavMapCreator.h"

#include "shared/Data/Files/IniValues.h"
#include "shared/Map/PixelImage.h"
#include "shared/Map/ReadBitmap24.h"

#include <cmath>

namespace Shared {

const char* NavMapCreator::buildFromBitmap(const std::uint8_t* bytes, std::size_t size)
{
    const BitmapReadResult read = readBitmap24(bytes, size);
    if (!read.ok()) {
        return read.error;
    }
    return buildFromImage(read.image);
}

const char* NavMapCreator::buildFromImage(const PixelImage& image)
{
    if (const char* error = classify(image)) {
        return error;
    }
    buildRouteTable();
    sightBlocks.compute(*this);
    return nullptr;
}

const char* NavMapCreator::classify(const PixelImage& image)
{
    if (image.empty()) {
        return "the navigation image is empty";
    }
    std::size_t greens = 0;
    for (const std::uint32_t pixel : image.pixels) {
        greens += pixel == kNodeGreen ? 1 : 0;
    }
    if (greens > kMaxNodes) {
        return "the navigation image has more than 65535 nodes";
    }

    if (waterGrid.bits.empty()) {
        waterGrid.resize(image.width, image.height);
    }
    sightBlocks.resize(image.width, image.height);
    nodes.clear();
    lanePoints.clear();
    for (std::uint16_t y = 0; y < image.height; ++y) {
        for (std::uint16_t x = 0; x < image.width; ++x) {
            const std::uint32_t pixel = image.pixel(x, y);
            const bool water = pixel == kWaterBlack || pixel == kWaterRed || pixel == kNodeGreen || pixel == kLaneBlue;
            waterGrid.set(x, y, water);
            if (pixel == kNodeGreen) {
                nodes.push_back({x, y});
            } else if (pixel == kLaneBlue) {
                lanePoints.push_back({x, y});
            }
        }
    }
    return nullptr;
}

void NavMapCreator::buildRouteTable()
{
    const auto count = static_cast<std::uint16_t>(nodes.size());
    routeTable.init(count);
    for (std::uint32_t u = 0; u < count; ++u) {
        for (std::uint32_t j = 0; j < count; ++j) {
            if (!hasLineOfSight(nodes[u], nodes[j])) {
                continue;
            }
            const float dx = static_cast<float>(static_cast<int>(nodes[j].x) - nodes[u].x);
            const float dy = static_cast<float>(static_cast<int>(nodes[j].y) - nodes[u].y);
            const float d = std::sqrt(dx * dx + dy * dy);
            NavRouteEntry& entry = routeTable.at(u, j);
            if (entry.next == kNoNode || entry.distance > d) {
                entry = {d, static_cast<std::uint16_t>(j), 1};
            }
        }
    }

    for (std::uint32_t pass = 0; pass < count; ++pass) {
        std::uint32_t changes = 0;
        std::uint32_t unreached = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            for (std::uint32_t j = 0; j < count; ++j) {
                if (j == i) {
                    continue;
                }
                NavRouteEntry& entry = routeTable.at(i, j);
                for (std::uint32_t k = 0; k < count; ++k) {
                    if (k == i || k == j) {
                        continue;
                    }
                    const NavRouteEntry& first = routeTable.at(i, k);
                    const NavRouteEntry& second = routeTable.at(k, j);
                    if (first.next >= count || second.next >= count) {
                        continue;
                    }
                    const float total = second.distance + first.distance;
                    if (entry.next >= count || entry.distance > total) {
                        entry = {total, first.next, 0};
                        ++changes;
                    }
                }
                if (entry.next >= count) {
                    ++unreached;
                }
            }
        }
        if (changes == 0 && unreached == 0) {
            break;
        }
    }
}

void NavMapCreator::readRedirectAreas(const IniValues& ini)
{
    for (int river = 0; river < kMaxRivers; ++river) {
        const std::string section = IniValues::name("River%u", static_cast<unsigned>(river));
        std::int32_t area[4];
        ini.ints(section.c_str(), "Area", area, -1);
        if (area[0] < 0) {
            return;
        }
        std::int32_t center[4];
        std::int32_t end[2];
        ini.ints(section.c_str(), "Center", center, 0);
        ini.ints(section.c_str(), "EndPos", end, 0);
        auto cut = [](std::int32_t value) { return static_cast<std::uint16_t>(value); };
        redirectAreas.push_back({cut(area[0]), cut(area[2]), cut(area[1]), cut(area[3]), cut(center[0]), cut(center[2]),
                                 cut(center[1]), cut(center[3]), cut(end[0]), cut(end[1])});
    }
}

} // namespace Shared
