#include "shared/Map/NavMapCreator.h"

#include "shared/Data/Files/IniValues.h"
#include "shared/Map/PixelImage.h"
#include "shared/Map/NavSightWalk.h"
#include "shared/Map/ReadBitmap24.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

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
    // The sight blocks first: the route table walks only between nodes whose blocks may see each
    // other.
    sightBlocks.compute(*this);
    buildRouteTable();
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

namespace {

constexpr float kNoWay = std::numeric_limits<float>::infinity();

// The least of a[k] + b[k] over k; +inf when every sum is.
float leastSum(const float* a, const float* b, std::size_t n)
{
    constexpr std::size_t kLanes = 8;
    float lanes[kLanes];
    std::fill(std::begin(lanes), std::end(lanes), kNoWay);
    std::size_t k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            const float sum = a[k + lane] + b[k + lane];
            lanes[lane] = sum < lanes[lane] ? sum : lanes[lane];
        }
    }
    for (; k < n; ++k) {
        const float sum = a[k] + b[k];
        lanes[0] = sum < lanes[0] ? sum : lanes[0];
    }
    float least = kNoWay;
    for (const float lane : lanes) {
        least = lane < least ? lane : least;
    }
    return least;
}

} // namespace

void NavMapCreator::buildRouteTable()
{
    const auto count = static_cast<std::uint16_t>(nodes.size());
    const std::size_t n = count;
    routeTable.init(count);
    // The lengths twice, by rows (i x n + j) and by columns (j x n + i), so that both halves of a
    // way through k are read in order; +inf stands for "no way yet".
    std::vector<float> byRow(n * n, kNoWay);
    std::vector<float> byColumn(n * n, kNoWay);
    std::vector<std::uint16_t> next(n * n, kNoNode);
    std::vector<std::uint8_t> direct(n * n, 0);
    const NavSightWalk walk(*this);
    // A node sees another only when their blocks may see each other. Blocks not yet worked out
    // have every bit set; blocks sized to another grid are not asked.
    const bool blocksFit = sightBlocks.width == waterGrid.width && sightBlocks.height == waterGrid.height &&
                           !sightBlocks.bits.empty();
    for (std::size_t u = 0; u < n; ++u) {
        for (std::size_t j = 0; j < n; ++j) {
            if ((blocksFit && !sightBlocks.maySee(nodes[u], nodes[j])) || !walk.sees(nodes[u], nodes[j])) {
                continue;
            }
            const float dx = static_cast<float>(static_cast<int>(nodes[j].x) - nodes[u].x);
            const float dy = static_cast<float>(static_cast<int>(nodes[j].y) - nodes[u].y);
            const float d = std::sqrt(dx * dx + dy * dy);
            byRow[u * n + j] = d;
            byColumn[j * n + u] = d;
            next[u * n + j] = static_cast<std::uint16_t>(j);
            direct[u * n + j] = 1;
        }
    }

    // Passes in row order, each pair (i, j) taking the first k with the shortest way i-k-j when
    // that is shorter than the way it holds; the entries changed earlier in a pass are read by
    // the pairs after them. The sums over k = i and k = j are the way (i, j) itself (a node's way
    // to itself is 0) or +inf, never shorter, so they need no exclusion. A pass without changes
    // ends the build: the next would find the same.
    for (std::size_t pass = 0; pass < n; ++pass) {
        bool changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            float* const row = &byRow[i * n];
            for (std::size_t j = 0; j < n; ++j) {
                if (j == i) {
                    continue;
                }
                const float* const column = &byColumn[j * n];
                const float least = leastSum(row, column, n);
                if (!(row[j] > least)) {
                    continue;
                }
                std::size_t k = 0;
                while (row[k] + column[k] != least) {
                    ++k;
                }
                row[j] = least;
                byColumn[j * n + i] = least;
                next[i * n + j] = next[i * n + k];
                direct[i * n + j] = 0;
                changed = true;
            }
        }
        if (!changed) {
            break;
        }
    }

    for (std::size_t e = 0; e < n * n; ++e) {
        if (next[e] != kNoNode) {
            routeTable.entries[e] = {byRow[e], next[e], direct[e]};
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
