/*
 * Turns each town's map into the ground it stands on: a terrain asset definition and three square
 * images for height, blend and overlay. townTerrains comes first, since the asset text and the
 * images are both built from the list it returns, and townTerrainMapPath gives both the same image
 * paths. For the images, the map's splines are sampled into polylines and its building places kept
 * as points, and these fill distance fields over all pixels. Fades over those distances then
 * decide height and colour. The functions share no mutable state; those that read files report
 * failure through the error text.
 */
#include "TownTerrain.h"

#include "IniSections.h"
#include "XmlText.h"
#include "common/DdsImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace Assetgen {

namespace {

// Every raster here is kSide by kSide in row order, so the pixel (column, row) sits at index row *
// kSide + column.
constexpr int kSide = kTownTerrainMapSide;

// Half-widths and reaches in town-map units: a road's colour, the flat band around it, and how
// far the flattening fades out into the rolling land.
constexpr float kRoadHalfWidth = 4.5f;
constexpr float kRoadFlat = 7.0f;
// Between flat and fade the ground eases back to its rolling height: 12.5 units from a road,
// midway between 7 and 18, half of it is left.
constexpr float kRoadFade = 18.0f;
constexpr float kWallFlat = 4.0f;
constexpr float kWallFade = 12.0f;
// A building place: coloured, flat, faded.
constexpr float kPlaceRadius = 10.0f;
constexpr float kPlaceFlat = 14.0f;
constexpr float kPlaceFade = 24.0f;
// The shore's sand, the land rising from the coast, and the sea bed falling to its depth.
constexpr float kShoreWidth = 6.0f;
// The longest reach of the set. It has to stay below kFar, because distances are capped there and
// a longer fade would never come to its end.
constexpr float kLandRise = 40.0f;
constexpr float kSeaSlope = 24.0f;
constexpr float kSeaBed = -4.0f;
// Beyond this every distance counts as far.
constexpr float kFar = 48.0f;
// Samples per spline piece, as the town's own lines are drawn.
constexpr int kSplineSteps = 10;

struct Point {
    float x = 0.0f;
    float y = 0.0f; // town-map y (world z before the offset)
};
using Polyline = std::vector<Point>;


// Splits at commas and keeps positions: "1,,3" gives 1, 0, 3, as an item that is no number counts
// as 0. An empty text gives an empty list, so callers check the size before they index.
std::vector<float> numbers(const std::string& text)
{
    std::vector<float> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        values.push_back(std::strtof(item.c_str(), nullptr));
    }
    return values;
}


// A cubic Hermite curve through control points with their tangents, sampled as the town's road
// splines are.
Polyline sampleSpline(const std::vector<std::array<float, 4>>& controls)
{
    Polyline points;
    // Each piece leaves out its end point, which is the first sample of the next piece, so no
    // point comes twice. Four controls give 3 * 10 + 1 = 31 points, a single control just itself,
    // and none an empty line.
    for (std::size_t i = 0; i + 1 < controls.size(); ++i) {
        const auto& a = controls[i];
        const auto& b = controls[i + 1];
        for (int step = 0; step < kSplineSteps; ++step) {
            const float t = static_cast<float>(step) / kSplineSteps;
            const float u = 1.0f - t;
            // Weights of the two end points (h00, h01) and of their tangents (h10, h11). At t =
            // 0.5 they are 0.5, 0.5, 0.125 and -0.125; at t = 0 only h00 is left, so the curve
            // passes through its controls.
            const float h00 = u * u * (1.0f + 2.0f * t);
            const float h10 = t * u * u;
            const float h01 = t * t * (3.0f - 2.0f * t);
            const float h11 = t * t * (t - 1.0f);
            points.push_back({h00 * a[0] + h10 * a[2] + h01 * b[0] + h11 * b[2],
                              h00 * a[1] + h10 * a[3] + h01 * b[1] + h11 * b[3]});
        }
    }
    if (!controls.empty()) {
        points.push_back({controls.back()[0], controls.back()[1]});
    }
    return points;
}

// What the ground needs of a town map: its coast, roads, walls and building places.
struct TownFeatures {
    Polyline coast; // from the left border to the right one, the sea on its lower side
    std::vector<Polyline> roads;
    std::vector<Polyline> walls;
    std::vector<Point> places;
};

// Fills the features from the "TownMap" section. Only that section and the two coasts are
// required; without roads, walls or places those lists stay empty and nothing is flattened for
// them. On false the features may be partly filled and must not be used.
bool readTownMap(const std::filesystem::path& path, TownFeatures& features, std::string& error)
{
    bool read = false;
    const auto sections = readIniSections(path, read);
    const auto found = sections.find("TownMap");
    if (!read || found == sections.end()) {
        error = path.string() + ": no town map";
        return false;
    }
    // Spline control points by spline name ("main0_pos3" is point 3 of "main0").
    std::map<std::string, std::map<int, std::array<float, 4>>> splines;
    for (const auto& [key, value] : found->second) {
        const std::size_t at = key.rfind("_pos");
        if (at != std::string::npos && at + 4 < key.size()) {
            const std::vector<float> line = numbers(value);
            // A control needs six numbers: the first and third are the position, the fifth and
            // sixth the tangent. Shorter lines are dropped, and the spline then runs straight on
            // to the next control.
            if (line.size() >= 6) {
                splines[key.substr(0, at)][std::atoi(key.c_str() + at + 4)] = {line[0], line[2], line[4], line[5]};
            }
            continue;
        }
        // Building places; piers stand in the water.
        if (key.rfind("BLD_", 0) == 0 && key.rfind("BLD_TOWN_PIER", 0) != 0) {
            // Unlike a spline control, a place has its y as the second number, not the third.
            const std::vector<float> line = numbers(value);
            if (line.size() >= 2) {
                features.places.push_back({line[0], line[1]});
            }
        }
    }
    std::map<std::string, Polyline> sampled;
    for (const auto& [name, points] : splines) {
        std::vector<std::array<float, 4>> controls;
        // The inner map is sorted by number, not by text, so point 10 follows point 9 whatever the
        // order in the file. Gaps in the numbering simply close up.
        for (const auto& [index, control] : points) {
            controls.push_back(control);
        }
        sampled[name] = sampleSpline(controls);
    }
    const auto starts = [](const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; };
    for (const auto& [name, line] : sampled) {
        // The quay wall counts as a road here: it gets the road's colour and its wider flat band.
        // Splines with other names, the coasts among them, are left out of both lists.
        if (starts(name, "main") || starts(name, "market") || starts(name, "predef") || starts(name, "quaywall")) {
            features.roads.push_back(line);
        } else if (starts(name, "wall") || starts(name, "maxwall")) {
            features.walls.push_back(line);
        }
    }
    // The two coasts run from the harbour out to the borders: the first towards x 0.
    const auto left = sampled.find("coast0");
    const auto right = sampled.find("coast1");
    if (left == sampled.end() || right == sampled.end() || left->second.empty() || right->second.empty()) {
        error = path.string() + ": no coast";
        return false;
    }
    // The first coast is turned round so that it runs from the border to the harbour, where the
    // second one carries on outwards.
    features.coast.assign(left->second.rbegin(), left->second.rend());
    // The second coast's first point is skipped as the harbour point that both share. The check
    // above for empty lines is what makes begin() + 1 valid.
    features.coast.insert(features.coast.end(), right->second.begin() + 1, right->second.end());
    // Keeps the promise of TownFeatures that the coast runs from left to right, even if the map
    // names its two coasts the other way round.
    if (features.coast.front().x > features.coast.back().x) {
        std::reverse(features.coast.begin(), features.coast.end());
    }
    return true;
}

float smoothstep(float edge0, float edge1, float x)
{
    // edge0 must be less than edge1, or the division fails. The clamp makes the result exactly 0
    // before and exactly 1 beyond the edges.
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Projects p onto the segment and clamps to its ends. For a (0, 0), b (10, 0) and p (13, 4), t is
// 1.3, clamped to 1, and the distance is 5. A segment of length zero is measured as a point, which
// is how building places are added.
float segmentDistance(Point p, Point a, Point b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = dx * dx + dy * dy;
    float t = length > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = p.x - (a.x + t * dx);
    const float ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// The town-map point of map pixel (column, row): row 0 lies at y -768, the last row at y 0.
Point pointOf(int column, int row)
{
    return {static_cast<float>(column) * kTownTerrainPixelUnits,
            -kTownMapSize + static_cast<float>(row) * kTownTerrainPixelUnits};
}

// Distances from every map pixel to the nearest of some lines, kFar where none is nearer.
class DistanceField {
public:
    // Starts with everything far, so a field to which no line is added has no effect in any of the
    // fades.
    DistanceField() : m_distance(static_cast<std::size_t>(kSide) * kSide, kFar) {}

    void addSegment(Point a, Point b)
    {
        // Pixels that the segment can bring nearer than kFar, cut to the map. For a segment too
        // far outside, first ends up greater than last and the loops do nothing.
        const auto range = [](float low, float high, int& first, int& last, float origin) {
            first = std::max(0, static_cast<int>(std::floor((low - kFar - origin) / kTownTerrainPixelUnits)));
            last = std::min(kSide - 1, static_cast<int>(std::ceil((high + kFar - origin) / kTownTerrainPixelUnits)));
        };
        int firstColumn = 0;
        int lastColumn = 0;
        int firstRow = 0;
        int lastRow = 0;
        range(std::min(a.x, b.x), std::max(a.x, b.x), firstColumn, lastColumn, 0.0f);
        range(std::min(a.y, b.y), std::max(a.y, b.y), firstRow, lastRow, -kTownMapSize);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                float& at = m_distance[static_cast<std::size_t>(row) * kSide + static_cast<std::size_t>(column)];
                // The minimum keeps the nearest line so far, so the order of adding does not
                // matter. It also holds the box's corners, which can lie more than kFar away, at
                // the cap.
                at = std::min(at, segmentDistance(pointOf(column, row), a, b));
            }
        }
    }
    void addPolyline(const Polyline& line)
    {
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            addSegment(line[i], line[i + 1]);
        }
        // A line of one point has no segment, so it is added as one of length zero.
        if (line.size() == 1) {
            addSegment(line[0], line[0]);
        }
    }
    float at(int column, int row) const
    {
        return m_distance[static_cast<std::size_t>(row) * kSide + static_cast<std::size_t>(column)];
    }

private:
    std::vector<float> m_distance;
};

// The sea: the polygon the coast closes with the map's lower corners.
Polyline seaPolygon(const Polyline& coast)
{
    // The coast must not be empty, which readTownMap ensures. The sides go straight down from its
    // two ends, so it has to reach the map's borders for the water to do so. The bottom edge lies
    // one unit past the first row, at y -769.
    Polyline polygon = coast;
    polygon.push_back({coast.back().x, -kTownMapSize - 1.0f});
    polygon.push_back({coast.front().x, -kTownMapSize - 1.0f});
    return polygon;
}

// Counts how often a ray from p towards greater x crosses the outline; an odd count is inside. The
// polygon closes itself, as j starts at the last point.
bool inside(Point p, const Polyline& polygon)
{
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point a = polygon[i];
        const Point b = polygon[j];
        // The first test leaves out level edges, so the division never meets zero, and it counts a
        // corner shared by two edges consistently.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            in = !in;
        }
    }
    return in;
}

// The rolling land before flattening, 0.2 … 2.4 units above the flat ground, varied by town.
float rolling(Point p, int town)
{
    // The phase shifts the waves so that towns differ, while the same town gives the same land on
    // every run. The lowest value is 1.3 - 0.6 - 0.5 = 0.2, so land never dips below the coast's
    // height of 0.
    const float phase = 1.7f * static_cast<float>(town);
    return 1.3f + 0.6f * std::sin(p.x / 61.0f + phase) * std::sin(p.y / 47.0f - 0.5f * phase) +
           0.5f * std::sin((p.x + p.y) / 97.0f + 0.3f * phase);
}

std::uint8_t byteOf(float share)
{
    // Rounds to the nearest byte, so 0.5 becomes 128. The clamp comes first because a value
    // outside 0 … 1 would wrap in the cast.
    return static_cast<std::uint8_t>(std::lround(std::clamp(share, 0.0f, 1.0f) * 255.0f));
}

std::uint32_t argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Widened before shifting: a byte would be promoted to a signed int, which 255 << 24 does not
    // fit.
    return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}


// A 32-bit A8R8G8B8 DDS image without mipmaps, rows from the first.
std::vector<char> ddsImage(const std::vector<std::uint32_t>& pixels)
{
    std::vector<char> bytes;
    // The header announces kSide by kSide pixels, so the vector passed in must hold exactly that
    // many.
    ToolsCommon::appendDdsA8R8G8B8Header(bytes, kSide, kSide);
    for (const std::uint32_t pixel : pixels) {
        ToolsCommon::appendLittle32(bytes, pixel);
    }
    return bytes;
}

std::string townMapName(int town)
{
    char name[32];
    std::snprintf(name, sizeof name, "townmap%02d.ini", town);
    return name;
}

} // namespace

std::vector<TownTerrain> townTerrains(const std::filesystem::path& dataFolder, std::string& error)
{
    const std::filesystem::path path = dataFolder / "ini" / "townpos.ini";
    bool read = false;
    const auto sections = readIniSections(path, read);
    std::vector<TownTerrain> terrains;
    for (int town = 0;; ++town) {
        const auto found = sections.find("Stadt" + std::to_string(town));
        if (found == sections.end()) {
            // Towns are numbered from 0 without gaps; the first missing number ends the list, and
            // sections after it are not read.
            break;
        }
        TownTerrain terrain;
        terrain.town = town;
        for (const auto& [key, value] : found->second) {
            if (key == "TerrainAsset") {
                terrain.asset = value;
            } else if (key == "TerrainOffset") {
                const std::vector<float> offset = numbers(value);
                // A missing offset, or a missing second number, counts as 0.
                terrain.offsetX = offset.empty() ? 0.0f : offset[0];
                terrain.offsetZ = offset.size() < 2 ? 0.0f : offset[1];
            }
        }
        if (terrain.asset.empty()) {
            error = path.string() + ": town " + std::to_string(town) + " names no terrain";
            // One town without a terrain name gives up the whole list, so a caller never gets only
            // some of the towns.
            return {};
        }
        terrains.push_back(terrain);
    }
    if (!read || terrains.empty()) {
        error = path.string() + ": no towns";
    }
    return terrains;
}

std::string townTerrainMapPath(const TownTerrain& terrain, const char* kind)
{
    return "terrain/" + terrain.asset + "_" + kind + ".dds";
}

std::vector<std::pair<std::string, std::string>> townTerrainAssetSources(const std::vector<TownTerrain>& terrains)
{
    // One sector spans this many world units; heights run from the base up by one step a byte.
    const float sectorUnits = kTownTerrainPixelUnits * kTownTerrainSectorSize;
    // The height scale is that of the full byte range: byte 255 stands 255 steps above the base.
    // It must use the same step as the encoding in townTerrainMaps, or the land is stretched.
    const std::string scaling = number(sectorUnits) + " " + number(255.0 * kTownTerrainStep) + " " +
                                number(sectorUnits) + " 1";
    std::vector<std::pair<std::string, std::string>> files;
    for (const TownTerrain& terrain : terrains) {
        XmlText x;
        char town[8];
        std::snprintf(town, sizeof town, "%02d", terrain.town);
        x.comment(std::string("The ground of town ") + town + " from its map (ini/" + townMapName(terrain.town) +
                  "): rolling land with its roads, walls and building places flat on it, the sea bed below the "
                  "coast; one sector per 256 units of its square.");
        x.open("Asset", {{"name", terrain.asset}});
        x.open("TerrainGroup");
        // The map's first row lies at the town map's y -768.
        const std::string position = number(terrain.offsetX) + " " + number(kTownTerrainBase) + " " +
                                     number(terrain.offsetZ - kTownMapSize) + " 1";
        // Built by appending: the optimising compiler warns falsely about "/" + text here.
        const auto inTree = [&](const char* kind) {
            return std::string("/").append(townTerrainMapPath(terrain, kind));
        };
        x.leaf("Terrain", {{"heightmap", inTree("height")},
                           {"blendmap", inTree("blend")},
                           {"overlaymap", inTree("overlay")},
                           {"sectorsize", number(kTownTerrainSectorSize)},
                           {"sectors", number(kTownTerrainSectors) + " " + number(kTownTerrainSectors)},
                           {"scaling", scaling},
                           {"position", position},
                           {"waterdepth", number(kTownWaterLevel)}});
        // Drawn in the town view's main pass (its first batch); the shader takes the sector's
        // extent from the scale.
        x.open("Material", {{"section", "terrain"},
                            {"shader", std::string("/materials/") + kTownGroundMaterial + ".mat"},
                            {"buckets", "3"}});
        x.leaf("Vector", {{"name", "g_terrainScale"}, {"value", scaling}});
        x.close();
        x.close();
        x.close();
        files.emplace_back("assets/" + terrain.asset + ".xml", x.text());
    }
    return files;
}

// Works in two passes, since the normals need the finished heights of the neighbours on all sides.
// Returns an empty list when the town map cannot be read.
std::vector<std::pair<std::string, std::vector<char>>>
townTerrainMaps(const std::filesystem::path& dataFolder, const TownTerrain& terrain, std::string& error)
{
    TownFeatures features;
    if (!readTownMap(dataFolder / "ini" / townMapName(terrain.town), features, error)) {
        return {};
    }
    DistanceField coast;
    coast.addPolyline(features.coast);
    DistanceField roads;
    for (const Polyline& road : features.roads) {
        roads.addPolyline(road);
    }
    DistanceField walls;
    for (const Polyline& wall : features.walls) {
        walls.addPolyline(wall);
    }
    DistanceField places;
    for (const Point place : features.places) {
        places.addSegment(place, place);
    }

    const Polyline waters = seaPolygon(features.coast);
    const std::size_t count = static_cast<std::size_t>(kSide) * kSide;
    std::vector<float> heights(count);
    std::vector<bool> sea(count);
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            const std::size_t at = static_cast<std::size_t>(row) * kSide + static_cast<std::size_t>(column);
            const Point p = pointOf(column, row);
            const float fromCoast = coast.at(column, row);
            sea[at] = inside(p, waters);
            if (sea[at]) {
                // Falls from 0 at the coast to -4 at 24 units out. The land also starts at 0
                // there, so the two meet without a step.
                heights[at] = kSeaBed * smoothstep(0.0f, kSeaSlope, fromCoast);
                continue;
            }
            // The strongest flattening wins instead of adding up, so where a road meets a wall the
            // factor stays within 0 … 1.
            const float flat = std::max({1.0f - smoothstep(kRoadFlat, kRoadFade, roads.at(column, row)),
                                         1.0f - smoothstep(kWallFlat, kWallFade, walls.at(column, row)),
                                         1.0f - smoothstep(kPlaceFlat, kPlaceFade, places.at(column, row))});
            // Where flat is 1 the height is exactly 0, so roads, walls and places share one level
            // throughout the town.
            heights[at] = rolling(p, terrain.town) * smoothstep(0.0f, kLandRise, fromCoast) * (1.0f - flat);
        }
    }

    std::vector<std::uint32_t> height(count);
    std::vector<std::uint32_t> blend(count);
    std::vector<std::uint32_t> overlay(count);
    // Border pixels stand in for neighbours outside the map, which would otherwise be read beyond
    // the vector's ends.
    const auto heightAt = [&](int column, int row) {
        column = std::clamp(column, 0, kSide - 1);
        row = std::clamp(row, 0, kSide - 1);
        return heights[static_cast<std::size_t>(row) * kSide + static_cast<std::size_t>(column)];
    };
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            const std::size_t at = static_cast<std::size_t>(row) * kSide + static_cast<std::size_t>(column);
            const long step = std::lround((heights[at] - kTownTerrainBase) / kTownTerrainStep);
            // Heights outside the byte range stick at its ends instead of wrapping round into a
            // peak or a pit.
            const auto byte = static_cast<std::uint8_t>(std::clamp(step, 0L, 255L));
            // The normal from the slopes along x and z, each component mapped from -1 … 1.
            const float dx = (heightAt(column + 1, row) - heightAt(column - 1, row)) / (2.0f * kTownTerrainPixelUnits);
            const float dz = (heightAt(column, row + 1) - heightAt(column, row - 1)) / (2.0f * kTownTerrainPixelUnits);
            const float length = std::sqrt(dx * dx + 1.0f + dz * dz);
            // Alpha carries the height; red, green and blue carry the normal (-dx, 1, -dz) /
            // length. Level ground gives 128, 255, 128.
            height[at] = argb(byte, byteOf(0.5f - 0.5f * dx / length), byteOf(0.5f + 0.5f / length),
                              byteOf(0.5f - 0.5f * dz / length));

            const float fromCoast = coast.at(column, row);
            if (sea[at]) {
                blend[at] = argb(255, 0, 0, 0);
                // The overlay's alpha grows from 0 at the coast to full two pixels out, which
                // softens the water's edge.
                overlay[at] = argb(byteOf(smoothstep(0.0f, 2.0f * kTownTerrainPixelUnits, fromCoast)), 0, 0, 0);
                continue;
            }
            // The colour fades over one unit to each side of the half-width: full at 3.5 units
            // from the road's line, half at 4.5, gone at 5.5.
            const float road = 1.0f - smoothstep(kRoadHalfWidth - 1.0f, kRoadHalfWidth + 1.0f, roads.at(column, row));
            const float place =
                1.0f - smoothstep(kPlaceRadius - 1.0f, kPlaceRadius + 1.0f, places.at(column, row));
            const float shore = 1.0f - smoothstep(kShoreWidth - 2.0f, kShoreWidth + 2.0f, fromCoast);
            // Red, green and blue are separate shares for road, place and shore. They can overlap
            // and are not made to add up to 1; all three at 0 is plain land, or the sea bed.
            blend[at] = argb(255, byteOf(road), byteOf(place), byteOf(shore));
            overlay[at] = argb(0, 0, 0, 0);
        }
    }
    return {{townTerrainMapPath(terrain, "height"), ddsImage(height)},
            {townTerrainMapPath(terrain, "blend"), ddsImage(blend)},
            {townTerrainMapPath(terrain, "overlay"), ddsImage(overlay)}};
}

} // namespace Assetgen
