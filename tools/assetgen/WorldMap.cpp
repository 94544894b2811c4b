#include "WorldMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace Assetgen {

namespace {

// Cells per side of one block of the mesh: a block is land when most of its cells are.
constexpr std::uint32_t kBlock = 8;
// How far the open sea reaches past each of the map's edges, in world units: beyond what the
// sea-map camera sees at its farthest, so that no sky shows above the map.
constexpr float kSeaSkirt = 4096.0f;
// The land's relief: a block corner touching the sea (or near a town) lies at the land's height;
// further inland each step of a block raises it, up to a few steps, and every corner inland gets
// a rise of its own on top, so that the hills' slopes face the sun differently.
constexpr float kHillStep = 4.0f;
constexpr std::uint32_t kHillSteps = 5;
constexpr float kRoughness = 7.0f;
// The ground about a town lies flat at the land's height as far as this from its node, so that
// its ring lies on it.
constexpr float kTownFlat = 30.0f;

// The sea-map picture: land or water per cell, row 0 at the top.
struct CellMap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<bool> water;

    bool isWater(std::uint32_t x, std::uint32_t y) const { return water[y * width + x]; }
};

std::uint32_t readLe(const std::vector<unsigned char>& bytes, std::size_t at, std::size_t size)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    }
    return value;
}

// A 24-bit bottom-up bitmap: black, pure red, pure green and pure blue are water, any other
// colour is land (the sea map's own reading of it).
bool readCells(const std::filesystem::path& path, CellMap& map, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || readLe(bytes, 28, 2) != 24 ||
        readLe(bytes, 30, 4) != 0) {
        error = path.string() + ": not an uncompressed 24-bit bitmap";
        return false;
    }
    const std::uint32_t offset = readLe(bytes, 10, 4);
    map.width = readLe(bytes, 18, 4);
    map.height = readLe(bytes, 22, 4);
    const std::size_t rowBytes = (static_cast<std::size_t>(map.width) * 3 + 3) / 4 * 4;
    if (map.width == 0 || map.height == 0 || map.width % kBlock != 0 || map.height % kBlock != 0 ||
        offset + rowBytes * map.height > bytes.size()) {
        error = path.string() + ": unexpected size";
        return false;
    }
    map.water.assign(static_cast<std::size_t>(map.width) * map.height, false);
    for (std::uint32_t y = 0; y < map.height; ++y) {
        const std::size_t row = offset + rowBytes * (map.height - 1 - y);
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const std::uint32_t b = bytes[row + 3 * x];
            const std::uint32_t g = bytes[row + 3 * x + 1];
            const std::uint32_t r = bytes[row + 3 * x + 2];
            const std::uint32_t rgb = (r << 16) | (g << 8) | b;
            map.water[y * map.width + x] = rgb == 0 || rgb == 0xFF0000 || rgb == 0x00FF00 || rgb == 0x0000FF;
        }
    }
    return true;
}

// The towns' cells of "Town<i> = x,y,…" in the section [Data], in index order.
bool readTowns(const std::filesystem::path& path, std::vector<std::pair<std::uint32_t, std::uint32_t>>& towns,
               std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = path.string() + ": cannot be read";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        unsigned index = 0;
        unsigned x = 0;
        unsigned y = 0;
        if (std::sscanf(line.c_str(), "Town%u = %u,%u", &index, &x, &y) == 3) {
            if (index != towns.size()) {
                error = path.string() + ": towns out of order";
                return false;
            }
            towns.emplace_back(x, y);
        }
    }
    return true;
}

void addQuad(MeshGeometry& geometry, float x0, float z0, float x1, float z1, float y)
{
    const auto first = static_cast<std::uint16_t>(geometry.vertices.size());
    const float corners[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    for (const auto& corner : corners) {
        MeshVertex vertex{};
        vertex.position[0] = corner[0];
        vertex.position[1] = y;
        vertex.position[2] = corner[1];
        vertex.normal[1] = 1.0f;
        vertex.uv[0] = corner[0] == x0 ? 0.0f : 1.0f;
        vertex.uv[1] = corner[1] == z0 ? 0.0f : 1.0f;
        geometry.vertices.push_back(vertex);
    }
    // Front faces run clockwise as the device sees them: from above, with +z away from the eye
    // (a left-handed space), the corners go from the far left to the far right and on.
    for (const std::uint16_t index : {0, 1, 2, 0, 2, 3}) {
        geometry.indices.push_back(static_cast<std::uint16_t>(first + index));
    }
}

// A fixed rise in 0 … 1 per block corner (an integer hash).
float roughness(std::uint32_t x, std::uint32_t y)
{
    std::uint32_t h = x * 73856093u ^ y * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

// The land's heights at the block corners, (blocksX + 1) × (blocksY + 1), row by row: the steps
// from the nearest corner touching the sea or lying near a town, each corner's own rise on top.
std::vector<float> cornerHeights(std::uint32_t blocksX, std::uint32_t blocksY, const std::vector<bool>& land,
                                 const std::vector<std::pair<std::uint32_t, std::uint32_t>>& towns)
{
    const std::uint32_t columns = blocksX + 1;
    const std::uint32_t rows = blocksY + 1;
    const auto isLand = [&](std::int64_t bx, std::int64_t by) {
        return bx >= 0 && by >= 0 && bx < blocksX && by < blocksY && land[by * blocksX + bx];
    };
    constexpr std::uint32_t kUnreached = 0xFFFFFFFFu;
    std::vector<std::uint32_t> steps(static_cast<std::size_t>(columns) * rows, kUnreached);
    std::vector<std::uint32_t> frontier;
    const float blockSize = kWorldUnitsPerCell * static_cast<float>(kBlock);
    for (std::uint32_t cy = 0; cy < rows; ++cy) {
        for (std::uint32_t cx = 0; cx < columns; ++cx) {
            bool shore = false;
            for (std::int64_t by = static_cast<std::int64_t>(cy) - 1; by <= cy; ++by) {
                for (std::int64_t bx = static_cast<std::int64_t>(cx) - 1; bx <= cx; ++bx) {
                    shore = shore || !isLand(bx, by);
                }
            }
            for (const auto& [x, y] : towns) {
                const float dx = blockSize * static_cast<float>(cx) - kWorldUnitsPerCell * static_cast<float>(x);
                const float dy = blockSize * static_cast<float>(cy) - kWorldUnitsPerCell * static_cast<float>(y);
                shore = shore || dx * dx + dy * dy <= kTownFlat * kTownFlat;
            }
            if (shore) {
                steps[cy * columns + cx] = 0;
                frontier.push_back(cy * columns + cx);
            }
        }
    }
    // Steps over the corners' eight neighbours, breadth first.
    for (std::uint32_t step = 1; !frontier.empty(); ++step) {
        std::vector<std::uint32_t> next;
        for (const std::uint32_t at : frontier) {
            const std::int64_t cx = at % columns;
            const std::int64_t cy = at / columns;
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                for (std::int64_t dx = -1; dx <= 1; ++dx) {
                    const std::int64_t x = cx + dx;
                    const std::int64_t y = cy + dy;
                    if (x < 0 || y < 0 || x >= columns || y >= rows || steps[y * columns + x] != kUnreached) {
                        continue;
                    }
                    steps[y * columns + x] = step;
                    next.push_back(static_cast<std::uint32_t>(y * columns + x));
                }
            }
        }
        frontier = std::move(next);
    }
    std::vector<float> heights(steps.size(), kLandHeight);
    for (std::uint32_t cy = 0; cy < rows; ++cy) {
        for (std::uint32_t cx = 0; cx < columns; ++cx) {
            const std::uint32_t step = steps[cy * columns + cx];
            if (step != 0 && step != kUnreached) {
                heights[cy * columns + cx] = kLandHeight + kHillStep * static_cast<float>(std::min(step, kHillSteps)) +
                                             kRoughness * roughness(cx, cy);
            }
        }
    }
    return heights;
}

// The land of one section: a quad per block of it over the block corners' heights, its corners
// shared between the quads, each corner's normal across its neighbours' heights.
class Relief {
public:
    Relief(const char* section, std::uint32_t blocksX, std::uint32_t blocksY, const std::vector<float>& heights)
        : m_geometry{section, {}, {}, {}}, m_columns(blocksX + 1), m_rows(blocksY + 1), m_heights(heights),
          m_vertexOf(heights.size(), kNone)
    {
    }

    void addBlock(std::uint32_t bx, std::uint32_t by)
    {
        // From above, with +z away from the eye: the far left, far right, near right and near left
        // corners, clockwise as the device sees front faces (as the sea's quad).
        const std::uint16_t corners[4] = {vertex(bx, by), vertex(bx + 1, by), vertex(bx + 1, by + 1),
                                          vertex(bx, by + 1)};
        for (const int index : {0, 1, 2, 0, 2, 3}) {
            m_geometry.indices.push_back(corners[index]);
        }
    }

    MeshGeometry take() { return std::move(m_geometry); }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    float height(std::int64_t cx, std::int64_t cy) const
    {
        cx = std::clamp<std::int64_t>(cx, 0, m_columns - 1);
        cy = std::clamp<std::int64_t>(cy, 0, m_rows - 1);
        return m_heights[static_cast<std::size_t>(cy * m_columns + cx)];
    }

    std::uint16_t vertex(std::uint32_t cx, std::uint32_t cy)
    {
        std::uint32_t& index = m_vertexOf[cy * m_columns + cx];
        if (index != kNone) {
            return static_cast<std::uint16_t>(index);
        }
        const float size = kWorldUnitsPerCell * static_cast<float>(kBlock);
        MeshVertex vertex{};
        vertex.position[0] = size * static_cast<float>(cx);
        vertex.position[1] = height(cx, cy);
        vertex.position[2] = -size * static_cast<float>(cy);
        // Corner rows run along −z: the slope along +z is the height's fall from row to row.
        const float alongX = (height(cx + 1, cy) - height(static_cast<std::int64_t>(cx) - 1, cy)) / (2.0f * size);
        const float alongZ = (height(cx, static_cast<std::int64_t>(cy) - 1) - height(cx, cy + 1)) / (2.0f * size);
        const float length = std::sqrt(alongX * alongX + 1.0f + alongZ * alongZ);
        vertex.normal[0] = -alongX / length;
        vertex.normal[1] = 1.0f / length;
        vertex.normal[2] = -alongZ / length;
        vertex.uv[0] = static_cast<float>(cx) / static_cast<float>(m_columns - 1);
        vertex.uv[1] = static_cast<float>(cy) / static_cast<float>(m_rows - 1);
        index = static_cast<std::uint32_t>(m_geometry.vertices.size());
        m_geometry.vertices.push_back(vertex);
        return static_cast<std::uint16_t>(index);
    }

    MeshGeometry m_geometry;
    std::uint32_t m_columns;
    std::uint32_t m_rows;
    const std::vector<float>& m_heights;
    std::vector<std::uint32_t> m_vertexOf;
};

// The town's marker about its node: a flat ring on the ground, wide enough that a ship lying at
// the town stays clear of it.
MeshGeometry townMarker()
{
    constexpr float kInner = 9.0f;
    constexpr float kOuter = 11.0f;
    constexpr float kAboveGround = 0.05f;
    constexpr int kSegments = 24;
    MeshGeometry ring{kWorldMapSections[3], {}, {}, {}};
    const auto point = [&](float radius, int segment) {
        const float angle = 6.2831853f * static_cast<float>(segment) / static_cast<float>(kSegments);
        MeshVertex vertex{};
        vertex.position[0] = radius * std::cos(angle);
        vertex.position[1] = kAboveGround;
        vertex.position[2] = radius * std::sin(angle);
        vertex.normal[1] = 1.0f;
        vertex.uv[0] = radius == kInner ? 1.0f : 0.0f;
        return vertex;
    };
    for (int s = 0; s < kSegments; ++s) {
        const auto first = static_cast<std::uint16_t>(ring.vertices.size());
        ring.vertices.insert(ring.vertices.end(), {point(kOuter, s), point(kInner, s), point(kInner, s + 1),
                                                   point(kOuter, s + 1)});
        // Clockwise seen from above (+z away from the eye): outer, inner, next inner, next outer
        // turn that way as the angle grows from +x towards +z.
        for (const std::uint16_t index : {0, 1, 2, 0, 2, 3}) {
            ring.indices.push_back(static_cast<std::uint16_t>(first + index));
        }
    }
    return ring;
}

} // namespace

MeshSource worldMapMesh(const std::filesystem::path& dataFolder, std::string& error)
{
    MeshSource mesh{"worldmap", {}, true, {}, {}};
    CellMap cells;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> towns;
    if (!readCells(dataFolder / "ini" / "map.bmp", cells, error) ||
        !readTowns(dataFolder / "ini" / "townlist.ini", towns, error)) {
        return mesh;
    }
    const std::uint32_t blocksX = cells.width / kBlock;
    const std::uint32_t blocksY = cells.height / kBlock;
    std::vector<bool> land(static_cast<std::size_t>(blocksX) * blocksY, false);
    for (std::uint32_t by = 0; by < blocksY; ++by) {
        for (std::uint32_t bx = 0; bx < blocksX; ++bx) {
            std::uint32_t count = 0;
            for (std::uint32_t y = 0; y < kBlock; ++y) {
                for (std::uint32_t x = 0; x < kBlock; ++x) {
                    count += cells.isWater(bx * kBlock + x, by * kBlock + y) ? 0 : 1;
                }
            }
            land[by * blocksX + bx] = 2 * count > kBlock * kBlock;
        }
    }
    const auto isLand = [&](std::int64_t bx, std::int64_t by) {
        return bx >= 0 && by >= 0 && bx < blocksX && by < blocksY && land[by * blocksX + bx];
    };

    // Cell (x, y) lies at world (2x, −2y): the map runs along +x and −z.
    const float unit = kWorldUnitsPerCell;
    MeshNode ground;
    ground.name = "worldmap";
    MeshGeometry sea{kWorldMapSections[0], {}, {}, {}};
    addQuad(sea, -kSeaSkirt, kSeaSkirt, unit * static_cast<float>(cells.width) + kSeaSkirt,
            -unit * static_cast<float>(cells.height) - kSeaSkirt, 0.0f);
    const std::vector<float> heights = cornerHeights(blocksX, blocksY, land, towns);
    Relief inland(kWorldMapSections[1], blocksX, blocksY, heights);
    Relief coast(kWorldMapSections[2], blocksX, blocksY, heights);
    for (std::uint32_t by = 0; by < blocksY; ++by) {
        for (std::uint32_t bx = 0; bx < blocksX; ++bx) {
            if (!isLand(bx, by)) {
                continue;
            }
            bool shore = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    shore = shore || !isLand(static_cast<std::int64_t>(bx) + dx, static_cast<std::int64_t>(by) + dy);
                }
            }
            (shore ? coast : inland).addBlock(bx, by);
        }
    }
    ground.geometries = {std::move(sea), inland.take(), coast.take()};
    mesh.nodes.push_back(std::move(ground));

    for (std::size_t i = 0; i < towns.size(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "town%02u", static_cast<unsigned>(i));
        MeshNode town;
        town.name = name;
        town.local = kit::Matrix4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, unit * static_cast<float>(towns[i].first),
                                  kLandHeight, -unit * static_cast<float>(towns[i].second), 1};
        town.geometries.push_back(townMarker());
        mesh.nodes.push_back(std::move(town));
    }
    return mesh;
}

} // namespace Assetgen
