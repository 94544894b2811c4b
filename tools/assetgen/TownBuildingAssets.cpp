// A building's origin is the first corner of its plot, where the client places its object: x
// runs along the plot's length (towards its second corner), z across its width (towards its last),
// one world unit to a unit of the town map. The building stands in the middle of its plot, its
// width along x and its depth along z. Every surface draws in a one-colour material; their faces
// are drawn from both sides, so no winding matters.
#include "TownBuildingAssets.h"

#include "IniSections.h"
#include "XmlText.h"

#include "database/Geometry/CollisionBox.h"
#include "shared/Data/Files/BuildingData.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace Assetgen {

namespace {

// The building table's lists: the whole map's, then the regions'.
constexpr int kLists = 8;
// A roof colour per list: tiles of the west, the south's terracotta, the north's slate.
constexpr const char* kRoofColours[kLists] = {"0.62 0.24 0.16 1", "0.58 0.27 0.18 1", "0.52 0.22 0.17 1",
                                              "0.78 0.42 0.22 1", "0.47 0.27 0.2 1",  "0.3 0.33 0.38 1",
                                              "0.34 0.31 0.3 1",  "0.26 0.3 0.35 1"};
// One name serves both the planned wall's asset and its material, so assetText can compare either
// of them with it.
constexpr const char* kPlannedWallAsset = "wall_planned";
// The stone of the wall's pieces, which their bones stretch from one end to the other.
constexpr const char* kWallMaterial = "bld_wall";
// Shared by the plain stone surface and the wall's own material, so that walls match towers and
// gates although the two materials use different effects.
constexpr const char* kStoneColour = "0.56 0.55 0.52 1";
// Goes to the two wall materials, whose mesh ties its vertices to bones; the other materials take
// the default "colour".
constexpr const char* kWallEffect = "skinnedcolour";
constexpr float kWallHeight = 6.0f;
constexpr float kQuayWallHeight = 2.0f;
// The node of a gate's door, which rises by up to six units as the gate opens.
constexpr const char* kGateLiftNode = "base_0";

// A surface kind: its section in the meshes and its material.
struct Surface {
    // Has to equal the section string that the mesh functions pass to surface(), since assetText
    // finds the material by comparing the two. The roof has no row because its material depends on
    // the list.
    const char* section;
    const char* material;
    const char* colour;
    const char* description;
};
constexpr Surface kSurfaces[] = {
    {"walls", "bld_plaster", "0.85 0.8 0.68 1", "plastered walls"},
    {"timber", "bld_timber", "0.42 0.29 0.18 1", "timber: posts, beams, decks"},
    {"stone", "bld_stone", kStoneColour, "dressed stone: towers, gates, steeples, paving"},
    {"cloth", "bld_cloth", "0.75 0.22 0.2 1", "the awnings of the market stalls"},
    {"leaves", "deco_leaves", "0.2 0.42 0.15 1", "leaves and reeds"},
    {"bark", "deco_bark", "0.35 0.25 0.15 1", "tree trunks"},
    {"rock", "deco_rock", "0.48 0.48 0.46 1", "rocks"},
    {"ice", "deco_ice", "0.9 0.94 0.98 1", "ice floes"},
};

// Lists 0 to 7 give "bld_roof0" to "bld_roof7". Definitions and material files both take the name
// from here, which keeps them in step.
std::string roofMaterial(int list) { return "bld_roof" + std::to_string(list); }




// Splits at commas and trims each item. An empty item between two commas is kept, so that later
// positions don't shift, while an empty text or a comma at the end adds nothing: "a,,b," gives
// "a", "" and "b".
std::vector<std::string> fields(const std::string& text)
{
    std::vector<std::string> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        values.push_back(trimmed(item));
    }
    return values;
}

// Selects the builder in meshOf, the case in buildingMesh and the text in describe. A new shape
// needs a place in these, and either a rule in shapeOf or a direct assignment in models, as Site
// has.
enum class Shape { House, Workshop, Hall, Church, Stall, Crane, Pier, Slab, Square, Gate, Tower, Wall, Site, Prop };

// One asset to make: its shape, its footprint and the list whose roof colour it wears.
struct Model {
    std::string name;
    Shape shape = Shape::House;
    // The footprint of the shape itself; a table row with fewer than four fields keeps these
    // defaults of 8 by 8.
    float width = 8.0f;
    float depth = 8.0f;
    int list = 0;
    float height = kWallHeight; // walls only
    // The plot it stands on: its length along x and its width along z from the origin.
    float plotLength = 8.0f;
    // The plot only decides how far standInThePlot moves the finished building; it never changes
    // the shape's size.
    float plotWidth = 8.0f;
};

// The length and width of the plot a building of the type stands on.
void plotOf(std::uint32_t type, Model& model)
{
    Database::CollisionBox plot;
    // With a pose of all zeros the corners' coordinates are themselves the extents: corner 1 gives
    // the length along x, and corner 3's y gives the width, which becomes z in the mesh.
    plot.setFromPose({0.0f, 0.0f, 0.0f}, type);
    model.plotLength = plot.corner(1).point.x;
    model.plotWidth = plot.corner(3).point.y;
}

// The first matching test wins, so the order matters. A key that starts with DECO is a prop
// whatever else it contains, and the prefixes BLD_PROD and BLD_TOWN come last so that a key such
// as "BLD_TOWN_CHURCH" becomes a church and not a hall. A key that matches nothing becomes a
// house.
Shape shapeOf(const std::string& key)
{
    const auto has = [&](const char* part) { return key.find(part) != std::string::npos; };
    if (key.starts_with("DECO")) {
        return Shape::Prop;
    }
    if (has("DEFENSE_WALL")) {
        return Shape::Wall;
    }
    if (has("TOWER")) {
        return Shape::Tower;
    }
    if (has("DEFENSE_GATE")) {
        return Shape::Gate;
    }
    if (has("MARKETSTAND")) {
        return Shape::Stall;
    }
    if (has("CRANE")) {
        return Shape::Crane;
    }
    if (has("PIER")) {
        return Shape::Pier;
    }
    if (has("PREDEF_SITE")) {
        return Shape::Slab;
    }
    if (has("SQUARE") || has("FOUNTAIN") || has("MONUMENT")) {
        return Shape::Square;
    }
    if (has("CHURCH") || has("CHAPEL")) {
        return Shape::Church;
    }
    if (key.starts_with("BLD_PROD")) {
        return Shape::Workshop;
    }
    if (key.starts_with("BLD_TOWN")) {
        return Shape::Hall;
    }
    return Shape::House;
}

// The key of a variant line without its variant number ("BLD_PROD_WOOD_1" → "BLD_PROD_WOOD").
std::string typeKey(const std::string& line)
{
    // The last part is cut off whether or not it is a number, so "BLD_PROD_WOOD" would become
    // "BLD_PROD"; a key without an underscore is returned whole.
    const std::size_t cut = line.rfind('_');
    return cut == std::string::npos ? line : line.substr(0, cut);
}

// The footprints of the construction-site keys (cells of four units).
float siteSide(const std::string& key, bool across)
{
    // With across set the result is the side along x, otherwise the side along z. The comparison
    // is exact, including upper and lower case.
    if (key == "Site2x2") {
        return 8.0f;
    }
    if (key == "Site4x4") {
        return 16.0f;
    }
    if (key == "Site6x6") {
        return 24.0f;
    }
    // Six cells by four: 6 * 4 = 24 along x and 4 * 4 = 16 along z.
    if (key == "Site6x4" || key == "SiteChurch") {
        return across ? 24.0f : 16.0f;
    }
    if (key == "SiteGate") {
        return across ? 12.0f : 8.0f;
    }
    if (key == "SiteWall") {
        return across ? 8.0f : 2.0f;
    }
    // A key not listed above gets a square of 12 by 12, three cells each way.
    return 12.0f;
}

// Every asset the data folder's tables name, each once, as the first list naming it gives it.
std::vector<Model> models(const std::filesystem::path& dataFolder, std::string& error)
{
    const std::filesystem::path path = dataFolder / "ini" / "buildings.ini";
    bool read = false;
    const IniSections sections = readIniSections(path, read);
    if (!read) {
        // The caller learns of the failure through the error text, which is left untouched on
        // success; the empty result makes it produce no files.
        error = path.string() + ": cannot be read";
        return {};
    }
    std::vector<Model> found;
    std::map<std::string, bool> seen;
    // Drops rows without a name and keeps the first model of each name. The order of the calls
    // therefore decides conflicts: an earlier list wins over a later one, and the building lists
    // win over the construction sites.
    const auto add = [&](const Model& model) {
        if (!model.name.empty() && !seen[model.name]) {
            seen[model.name] = true;
            found.push_back(model);
        }
    };
    for (int list = 0; list < kLists; ++list) {
        // List 0 reads the section "Buildings", lists 1 to 7 read "region1" to "region7". A
        // section that is absent is passed over without an error.
        const auto section = sections.find(list == 0 ? std::string("Buildings") : "region" + std::to_string(list));
        if (section == sections.end()) {
            continue;
        }
        for (const auto& [key, value] : section->second) {
            const std::vector<std::string> parts = fields(value);
            Model model;
            model.name = parts.empty() ? std::string() : parts[0];
            model.shape = shapeOf(typeKey(key));
            model.list = list;
            // Fields 0, 2 and 3 are the asset's name, width and depth; field 1 is not used. Text
            // that is no number reads as 0 and is raised to 1, so the footprint never collapses.
            if (parts.size() >= 4) {
                model.width = std::max(1.0f, std::strtof(parts[2].c_str(), nullptr));
                model.depth = std::max(1.0f, std::strtof(parts[3].c_str(), nullptr));
            }
            // The lookup uses the key without its variant part, so all variants of a type stand on
            // the same plot, whatever their own width and depth.
            plotOf(Shared::BuildingData::buildingTypeByName(typeKey(key).c_str()), model);
            add(model);
        }
    }
    if (const auto construction = sections.find("Construction"); construction != sections.end()) {
        for (const auto& [key, value] : construction->second) {
            Model model;
            // Here the whole value is the asset's name, not a list of fields, and the key gives
            // the size.
            model.name = value;
            model.shape = Shape::Site;
            model.width = siteSide(key, true);
            model.depth = siteSide(key, false);
            // A site covers the plot of the building it makes way for.
            model.plotLength = model.width;
            model.plotWidth = model.depth;
            add(model);
        }
    }
    Model planned;
    planned.name = kPlannedWallAsset;
    planned.shape = Shape::Wall;
    add(planned);

    const std::filesystem::path clientPath = dataFolder / "ini" / "client.ini";
    const IniSections client = readIniSections(clientPath, read);
    // Without an [Assets] section or a "quaywall" key no quay wall is added, and the error text
    // stays as it was.
    if (const auto assets = client.find("Assets"); assets != client.end()) {
        for (const auto& [key, value] : assets->second) {
            if (key == "quaywall") {
                Model quay;
                quay.name = value;
                quay.shape = Shape::Wall;
                quay.height = kQuayWallHeight;
                add(quay);
            }
        }
    }
    return found;
}

// --- Geometry ---

MeshVertex vertex(float x, float y, float z, float nx, float ny, float nz)
{
    return MeshVertex{{x, y, z}, {nx, ny, nz}, {0.0f, 0.0f}};
}

// Each triangle brings three vertices of its own instead of sharing them, so a corner can carry a
// different normal in each. Indices have 16 bits, which limits one geometry to 65,536 vertices.
void triangle(MeshGeometry& geometry, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c)
{
    const auto first = static_cast<std::uint16_t>(geometry.vertices.size());
    geometry.vertices.insert(geometry.vertices.end(), {a, b, c});
    geometry.indices.insert(geometry.indices.end(),
                            {first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2)});
}

// The box of the extents from the ground (y) up, in the section, appended to the geometry.
void block(MeshGeometry& geometry, float x, float y, float z, float halfX, float height, float halfZ)
{
    // x and z are the middle of the block but y is its underside, and height is the full height
    // where box wants half: y = 12 with height 1.5 gives a centre at 12.75 and a half extent of
    // 0.75.
    const float centre[3] = {x, y + 0.5f * height, z};
    const float half[3] = {halfX, 0.5f * height, halfZ};
    const MeshGeometry made = box(geometry.section, centre, half);
    // The new box counts its indices from 0, so they are shifted by the number of vertices already
    // present. That number has to be taken before the insert.
    const auto first = static_cast<std::uint16_t>(geometry.vertices.size());
    geometry.vertices.insert(geometry.vertices.end(), made.vertices.begin(), made.vertices.end());
    for (const std::uint16_t index : made.indices) {
        geometry.indices.push_back(static_cast<std::uint16_t>(first + index));
    }
}

// A gable roof over the rectangle at the eaves' height, its ridge along the longer side.
void gableRoof(MeshGeometry& roof, float halfX, float halfZ, float eaves, float rise)
{
    const float top = eaves + rise;
    // Equal sides take this branch, with the ridge along x. Callers that place things on the ridge
    // or at its end repeat the test hx >= hz and have to keep it the same.
    if (halfX >= halfZ) {
        const MeshVertex a = vertex(-halfX, eaves, -halfZ, 0.0f, 1.0f, -1.0f);
        const MeshVertex b = vertex(halfX, eaves, -halfZ, 0.0f, 1.0f, -1.0f);
        const MeshVertex c = vertex(halfX, top, 0.0f, 0.0f, 1.0f, 0.0f);
        const MeshVertex d = vertex(-halfX, top, 0.0f, 0.0f, 1.0f, 0.0f);
        const MeshVertex e = vertex(-halfX, eaves, halfZ, 0.0f, 1.0f, 1.0f);
        const MeshVertex f = vertex(halfX, eaves, halfZ, 0.0f, 1.0f, 1.0f);
        // Two triangles for each slope, first the one towards -z and then the one towards +z, and
        // after them one for each gable end.
        triangle(roof, a, d, c);
        triangle(roof, a, c, b);
        triangle(roof, e, f, c);
        triangle(roof, e, c, d);
        triangle(roof, a, e, d);
        triangle(roof, b, c, f);
    } else {
        const MeshVertex a = vertex(-halfX, eaves, -halfZ, -1.0f, 1.0f, 0.0f);
        const MeshVertex b = vertex(-halfX, eaves, halfZ, -1.0f, 1.0f, 0.0f);
        const MeshVertex c = vertex(0.0f, top, halfZ, 0.0f, 1.0f, 0.0f);
        const MeshVertex d = vertex(0.0f, top, -halfZ, 0.0f, 1.0f, 0.0f);
        const MeshVertex e = vertex(halfX, eaves, -halfZ, 1.0f, 1.0f, 0.0f);
        const MeshVertex f = vertex(halfX, eaves, halfZ, 1.0f, 1.0f, 0.0f);
        triangle(roof, a, d, c);
        triangle(roof, a, c, b);
        triangle(roof, e, f, c);
        triangle(roof, e, c, d);
        triangle(roof, a, e, d);
        triangle(roof, b, c, f);
    }
}

// A pyramid roof over the square at the eaves' height.
void pyramidRoof(MeshGeometry& roof, float half, float eaves, float rise)
{
    const MeshVertex apex = vertex(0.0f, eaves + rise, 0.0f, 0.0f, 1.0f, 0.0f);
    // The first corner is repeated as the fifth, so that i + 1 needs no wrapping on the last side.
    const float corners[5][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}, {-half, -half}};
    for (int i = 0; i < 4; ++i) {
        // The normal at a corner points outwards and up, as its x and z are the corner's own.
        triangle(roof, vertex(corners[i][0], eaves, corners[i][1], corners[i][0], half, corners[i][1]),
                 vertex(corners[i + 1][0], eaves, corners[i + 1][1], corners[i + 1][0], half, corners[i + 1][1]),
                 apex);
    }
}

// An empty geometry that a shape may or may not fill; bodyOf drops it again if it stays without
// triangles.
MeshGeometry surface(const char* section) { return MeshGeometry{section, {}, {}, {}}; }

MeshNode locator(const std::string& name, float x, float y, float z)
{
    MeshNode node;
    node.name = name;
    // Parent 0 is the first node of the mesh, so the body has to be inserted ahead of the
    // locators.
    node.parent = 0;
    node.local[12] = x;
    node.local[13] = y;
    node.local[14] = z;
    return node;
}

// The smoke and fire of a burning defence: a system and its emitters over the footprint.
void burningLocators(std::vector<MeshNode>& nodes, float halfX, float halfZ, float height)
{
    nodes.push_back(locator("fx_ps_firesmoke01", 0.0f, height, 0.0f));
    const float places[4][2] = {{-halfX, -halfZ}, {halfX, -halfZ}, {halfX, halfZ}, {-halfX, halfZ}};
    // The emitters stand on the diagonals, 0.6 of the way from the middle to the corners: half
    // extents of 5 and 4 put them at 3 and 2.4.
    for (int i = 0; i < 4; ++i) {
        nodes.push_back(
            locator("fx_pe_firesmoke0" + std::to_string(i + 1), 0.6f * places[i][0], height, 0.6f * places[i][1]));
    }
    nodes.push_back(locator("fx_ps_fire01", 0.0f, height, 0.0f));
    nodes.push_back(locator("fx_pe_fire01", -0.3f * halfX, height, 0.0f));
    nodes.push_back(locator("fx_pe_fire02", 0.3f * halfX, height, 0.0f));
}

// The body of a building: every surface that holds triangles, in the order of kSurfaces.
MeshNode bodyOf(const std::string& name, std::vector<MeshGeometry> geometries)
{
    MeshNode node;
    node.name = name;
    for (MeshGeometry& geometry : geometries) {
        // Leaving out empty surfaces also keeps them out of the asset definition, because
        // assetText collects its sections from the nodes. A slab, for example, ends up with stone
        // alone.
        if (!geometry.indices.empty()) {
            node.geometries.push_back(std::move(geometry));
        }
    }
    return node;
}

// Moves a building made about its middle to the middle of its plot: the body's surfaces and the
// nodes that hang from it.
void standInThePlot(MeshSource& mesh, const Model& model)
{
    const float x = 0.5f * model.plotLength;
    const float z = 0.5f * model.plotWidth;
    // The body is moved by its vertices and not by its node's matrix, so the nodes hanging from it
    // don't follow and need the same shift below. A plot of 16 by 12 moves both by 8 and 6.
    for (MeshGeometry& geometry : mesh.nodes.front().geometries) {
        for (MeshVertex& v : geometry.vertices) {
            v.position[0] += x;
            v.position[2] += z;
        }
    }
    for (MeshNode& node : mesh.nodes) {
        // Only direct children of the body are shifted; a deeper node would already move with its
        // parent. The body's own parent must not be 0, or it would move twice.
        if (node.parent == 0) {
            node.local[12] += x;
            node.local[14] += z;
        }
    }
}

// Makes the building about the origin, each case filling some of the surfaces and setting top,
// then assembles the nodes and moves the result into the plot. Walls and props don't come this
// way, since meshOf sends them to functions of their own.
MeshSource buildingMesh(const Model& model)
{
    const float hx = 0.5f * model.width;
    const float hz = 0.5f * model.depth;
    const float shorter = std::min(hx, hz);
    MeshGeometry walls = surface("walls");
    MeshGeometry roof = surface("roof");
    MeshGeometry timber = surface("timber");
    MeshGeometry stone = surface("stone");
    MeshGeometry cloth = surface("cloth");
    // The true marks the mesh as pickable, as propMesh and wallMesh do too, which is why assetText
    // names a pick file for every model.
    MeshSource mesh{model.name, {}, true, {}, {}};
    // The height that counts as the building's top; the icon locator is placed one unit above it.
    float top = 1.0f;
    std::vector<MeshNode> extras;
    switch (model.shape) {
    case Shape::House:
    case Shape::Workshop:
    case Shape::Hall: {
        const float eaves = model.shape == Shape::Hall ? 8.0f : 5.0f;
        block(walls, 0.0f, 0.0f, 0.0f, hx, eaves, hz);
        // The rise equals half the shorter side, so the roof slopes at 45 degrees. A house of 12
        // by 8 has half extents 6 and 4, eaves at 5 and its ridge at 9.
        gableRoof(roof, hx, hz, eaves, shorter);
        top = eaves + shorter;
        if (model.shape == Shape::Workshop) {
            // A chimney at the back whose top smokes.
            const float x = 0.5f * hx;
            const float z = 0.5f * hz;
            // The chimney starts at the ground and runs up through the roof to one unit above the
            // ridge, so no gap can open where it meets the slope. The smoke locators share its
            // top.
            block(stone, x, 0.0f, z, 0.6f, top + 1.0f, 0.6f);
            extras.push_back(locator("fx_ps_smoke01", x, top + 1.0f, z));
            extras.push_back(locator("fx_pe_smoke01", x - 0.1f, top + 1.0f, z));
            extras.push_back(locator("fx_pe_smoke02", x + 0.1f, top + 1.0f, z));
        } else if (model.shape == Shape::Hall) {
            // The flag goes to the gable end, halfway up the roof. A hall of 16 by 12 has its
            // ridge at 8 + 6 = 14 and the flag at x = 8, y = 11, z = 0.
            extras.push_back(locator("spawn_flag_01", hx >= hz ? hx : 0.0f, top - 0.5f * shorter, hx >= hz ? 0.0f : hz));
        } else {
            // On the ridge, halfway from the middle to its end, along whichever axis the ridge
            // runs.
            extras.push_back(locator("critter_pigeon_01", hx >= hz ? 0.5f * hx : 0.0f, top, hx >= hz ? 0.0f : 0.5f * hz));
        }
        break;
    }
    case Shape::Church: {
        const float eaves = 9.0f;
        block(walls, 0.0f, 0.0f, 0.0f, hx, eaves, hz);
        gableRoof(roof, hx, hz, eaves, shorter);
        // The steeple at one end of the nave.
        const float side = std::min(0.3f * shorter, 3.0f);
        // Stepping in by the steeple's half width sets its outer face flush with the end of the
        // nave. A church of 24 by 16 gets a half width of 0.3 * 8 = 2.4, so the steeple's middle
        // is at x = 9.6 and its shaft is 9 + 8 + 8 = 25 high.
        const float x = hx >= hz ? hx - side : 0.0f;
        const float z = hx >= hz ? 0.0f : hz - side;
        const float tower = eaves + shorter + 8.0f;
        block(stone, x, 0.0f, z, side, tower, side);
        top = tower + 6.0f;
        MeshGeometry spire = surface("roof");
        // pyramidRoof builds about the vertical axis only, so the spire is made at the origin in a
        // geometry of its own, moved onto the shaft and then joined to the roof, with its indices
        // shifted past the nave's vertices.
        pyramidRoof(spire, side, 0.0f, 6.0f);
        for (MeshVertex& v : spire.vertices) {
            v.position[0] += x;
            v.position[1] += tower;
            v.position[2] += z;
        }
        const auto first = static_cast<std::uint16_t>(roof.vertices.size());
        roof.vertices.insert(roof.vertices.end(), spire.vertices.begin(), spire.vertices.end());
        for (const std::uint16_t index : spire.indices) {
            roof.indices.push_back(static_cast<std::uint16_t>(first + index));
        }
        extras.push_back(locator("critter_crow_01", x, tower, z));
        break;
    }
    case Shape::Stall: {
        block(timber, 0.0f, 0.0f, 0.0f, hx, 1.0f, hz);
        for (const float sx : {-1.0f, 1.0f}) {
            for (const float sz : {-1.0f, 1.0f}) {
                // Moving the post in by its half width of 0.1 keeps its outer faces flush with the
                // counter.
                block(timber, sx * (hx - 0.1f), 0.0f, sz * (hz - 0.1f), 0.1f, 2.5f, 0.1f);
            }
        }
        gableRoof(cloth, hx, hz, 2.5f, 0.5f);
        top = 3.0f;
        break;
    }
    case Shape::Crane:
        block(timber, 0.0f, 0.0f, 0.0f, 0.3f * hx, 1.0f, 0.3f * hz);
        block(timber, 0.0f, 0.0f, 0.0f, 0.4f, 10.0f, 0.4f);
        // The arm's middle is at z = hz and it reaches hz either way, so it runs from the post at
        // 0 to 2 * hz and overhangs the footprint by half its depth.
        block(timber, 0.0f, 10.0f, hz, 0.3f, 0.6f, hz);
        top = 11.0f;
        break;
    case Shape::Pier:
        // The deck starts one unit below the origin and ends 0.3 above it, the value top takes.
        block(timber, 0.0f, -1.0f, 0.0f, hx, 1.3f, hz);
        top = 0.3f;
        break;
    case Shape::Slab:
    case Shape::Square:
        block(stone, 0.0f, 0.0f, 0.0f, hx, 0.2f, hz);
        if (model.shape == Shape::Square) {
            block(stone, 0.0f, 0.0f, 0.0f, 0.2f * hx + 0.3f, 2.0f, 0.2f * hz + 0.3f);
        }
        top = 2.0f;
        break;
    case Shape::Gate: {
        // Half the width of each gate tower, limited by the depth as well so that a shallow gate
        // doesn't get broad towers. A gate of 12 by 8 gives min(1.5, 2) = 1.5, so the towers cover
        // x from 3 to 6 on either side and the passage is 6 wide.
        const float side = std::min(0.25f * hx, 0.5f * hz);
        for (const float sx : {-1.0f, 1.0f}) {
            block(stone, sx * (hx - side), 0.0f, 0.0f, side, 10.0f, hz);
        }
        // The arch starts at 6, exactly where the closed door ends, and fills the space between
        // the towers up to their height of 10.
        block(stone, 0.0f, 6.0f, 0.0f, hx - 2.0f * side, 4.0f, hz * 0.8f);
        // The door on its own node, which the gate lifts into the arch.
        MeshGeometry door = surface("timber");
        block(door, 0.0f, 0.0f, 0.0f, hx - 2.0f * side, 6.0f, 0.2f);
        MeshNode lift = bodyOf(kGateLiftNode, {std::move(door)});
        // Hanging the door from the body makes standInThePlot shift it along with the locators;
        // its vertices stay about its own node.
        lift.parent = 0;
        extras.push_back(std::move(lift));
        top = 10.0f;
        burningLocators(extras, hx, hz, top);
        break;
    }
    case Shape::Tower: {
        // The shaft takes 0.8 of the footprint, so the battlement above it juts out on all sides.
        // The roof starts on the battlement at 12 + 1.5 = 13.5.
        block(stone, 0.0f, 0.0f, 0.0f, 0.8f * hx, 12.0f, 0.8f * hz);
        block(stone, 0.0f, 12.0f, 0.0f, hx, 1.5f, hz);
        // The pyramid is square, so on an oblong footprint it covers only the shorter side's
        // extent.
        pyramidRoof(roof, shorter, 13.5f, shorter);
        top = 13.5f + shorter;
        burningLocators(extras, hx, hz, 13.5f);
        break;
    }
    case Shape::Site: {
        block(timber, 0.0f, 0.0f, 0.0f, hx, 0.15f, hz);
        for (const float sx : {-1.0f, 1.0f}) {
            for (const float sz : {-1.0f, 1.0f}) {
                block(timber, sx * (hx - 0.2f), 0.0f, sz * (hz - 0.2f), 0.2f, 5.0f, 0.2f);
            }
        }
        // The rails run along x on the two long rows of posts and end at 4.8 + 0.2 = 5, level with
        // the posts' tops.
        block(timber, 0.0f, 4.8f, -(hz - 0.2f), hx, 0.2f, 0.2f);
        block(timber, 0.0f, 4.8f, hz - 0.2f, hx, 0.2f, 0.2f);
        top = 5.0f;
        break;
    }
    case Shape::Wall:
    case Shape::Prop:
        break;
    }
    // The body has to be the first node: the extras name it as parent 0, and standInThePlot takes
    // the front node for it.
    mesh.nodes.push_back(bodyOf("building", {std::move(walls), std::move(roof), std::move(timber), std::move(stone),
                                             std::move(cloth)}));
    // The locators hang from the body, the mesh's root.
    mesh.nodes.insert(mesh.nodes.end(), extras.begin(), extras.end());
    mesh.nodes.push_back(locator("icon_top", 0.0f, top + 1.0f, 0.0f));
    // Comes last because it shifts only the nodes already in the mesh; a locator added after it
    // would stay behind at the plot's first corner.
    standInThePlot(mesh, model);
    return mesh;
}

// A prop of the decorations: trees, bushes, rocks, reeds and ice by their names.
MeshSource propMesh(const Model& model)
{
    const float hx = 0.5f * model.width;
    const float hz = 0.5f * model.depth;
    MeshGeometry leaves = surface("leaves");
    MeshGeometry bark = surface("bark");
    MeshGeometry rock = surface("rock");
    MeshGeometry ice = surface("ice");
    // The tests look for a part anywhere in the asset's name, in lower case, and the first match
    // wins, so a name containing "ice" gives a floe even if it also contains "tree". Unlike a
    // building, the prop stays centred on its origin.
    const auto named = [&](const char* part) { return model.name.find(part) != std::string::npos; };
    if (named("ice")) {
        // Sunk by 0.3, so that only 0.2 of the floe's thickness shows above the origin.
        block(ice, 0.0f, -0.3f, 0.0f, hx, 0.5f, hz);
    } else if (named("tree")) {
        block(bark, 0.0f, 0.0f, 0.0f, 0.3f, 3.0f, 0.3f);
        if (named("pine")) {
            // Three tiers, each starting where the one below ends, at 2, 4.5 and 7, and narrowing
            // to 0.6 and 0.3 of the first; the tree is 9 high.
            block(leaves, 0.0f, 2.0f, 0.0f, hx, 2.5f, hz);
            block(leaves, 0.0f, 4.5f, 0.0f, 0.6f * hx, 2.5f, 0.6f * hz);
            block(leaves, 0.0f, 7.0f, 0.0f, 0.3f * hx, 2.0f, 0.3f * hz);
        } else {
            block(leaves, 0.0f, 3.0f, 0.0f, hx, 4.0f, hz);
        }
    } else if (named("rock")) {
        block(rock, 0.0f, 0.0f, 0.0f, hx, 1.2f, hz);
        block(rock, 0.2f * hx, 1.2f, 0.0f, 0.5f * hx, 0.6f, 0.6f * hz);
    } else if (named("reeds")) {
        for (const float x : {-0.5f, 0.0f, 0.5f}) {
            // The same factor moves both x and z, so the three stalks stand on a slanting line
            // through the middle.
            block(leaves, x * hx, 0.0f, x * hz * 0.5f, 0.08f, 1.6f, 0.08f);
        }
    } else {
        // A name with none of these parts becomes a low bush as large as the footprint.
        block(leaves, 0.0f, 0.0f, 0.0f, hx, 1.2f, hz);
    }
    MeshSource mesh{model.name, {}, true, {}, {}};
    mesh.nodes.push_back(bodyOf("prop", {std::move(leaves), std::move(bark), std::move(rock), std::move(ice)}));
    return mesh;
}

// A piece of wall one unit long along z, as wide as its ends and of the model's height; the
// vertices of its first end follow "joint1", those of its second "joint2", which stands one
// unit along z in the pose it is made in.
MeshSource wallMesh(const Model& model)
{
    constexpr float kHalfWidth = 1.0f;
    MeshSource mesh{model.name, {}, true, {}, {}};
    MeshNode wall;
    wall.name = "wall";
    wall.skinned = true;
    MeshGeometry body = surface("stone");
    block(body, 0.0f, 0.0f, 0.5f, kHalfWidth, model.height, 0.5f);
    for (const MeshVertex& v : body.vertices) {
        // The block's vertices lie at z = 0 or z = 1, so the middle separates the two ends
        // cleanly. One entry per vertex is needed, in the vertices' order, and it is an index into
        // skinBones.
        body.bones.push_back(v.position[2] < 0.5f ? 0 : 1);
    }
    wall.geometries.push_back(std::move(body));
    mesh.nodes.push_back(std::move(wall));
    MeshNode first;
    first.name = "joint1";
    first.parent = 0;
    mesh.nodes.push_back(std::move(first));
    MeshNode second;
    second.name = "joint2";
    second.parent = 0;
    second.local[14] = 1.0f;
    mesh.nodes.push_back(std::move(second));
    mesh.skinBones = {"joint1", "joint2"};
    // Undoes joint2's place of one unit along z, so the piece is unchanged in the pose it is made
    // in: a vertex at z = 1 becomes 0 relative to joint2 and returns to 1. With joint2 moved to z
    // = 8 the same vertex lands at 8.
    kit::Matrix4 back = MeshNode::identity();
    back[14] = -1.0f;
    // In the order of skinBones; the identity belongs to joint1, which stands at the origin.
    mesh.inverseBindMatrices = {MeshNode::identity(), back};
    return mesh;
}

// Walls and props skip the shift into the plot, which only buildingMesh applies.
MeshSource meshOf(const Model& model)
{
    switch (model.shape) {
    case Shape::Prop: return propMesh(model);
    case Shape::Wall: return wallMesh(model);
    default: return buildingMesh(model);
    }
}

std::string materialPath(const std::string& name) { return "/materials/" + name + ".mat"; }

const char* describe(const Model& model)
{
    switch (model.shape) {
    case Shape::House: return "A house of the town: plastered walls under a gabled roof.";
    case Shape::Workshop: return "A workshop: plastered walls under a gabled roof, its chimney smoking.";
    case Shape::Hall: return "A building of the town's own: tall walls under a gabled roof, with a flag.";
    case Shape::Church: return "A church: a nave under a gabled roof and a stone steeple.";
    case Shape::Stall: return "A market stall: a counter on four posts under an awning.";
    case Shape::Crane: return "A harbour crane: a post and its arm on a timber base.";
    case Shape::Pier: return "A pier: a timber deck at the water's edge.";
    case Shape::Slab: return "A building place: a paved slab.";
    case Shape::Square: return "A square: a paved slab with a block in its middle.";
    case Shape::Gate: return "A town gate: two stone towers and the arch between them, a timber door that lifts into the arch.";
    case Shape::Tower: return "A defence tower: a stone shaft, its battlement and a pointed roof; it can burn.";
    case Shape::Site: return "A construction site: a timber floor in scaffolding.";
    case Shape::Wall: return "A piece of wall that its two bones stretch from one end to the other.";
    case Shape::Prop: return "A prop of the town's decorations.";
    }
    // Reached only by a value outside the enumeration, as each shape returns above; there is no
    // default case, so a compiler can warn about a shape left out.
    return "";
}

// The mesh has to be the one built from the same model, since its geometries decide which material
// lines are written.
std::string assetText(const Model& model, const MeshSource& mesh)
{
    XmlText x;
    x.comment(describe(model));
    x.open("Asset", {{"name", model.name}});
    x.open("MeshGroup", {{"name", model.name}});
    x.leaf("Mesh", {{"name", "/meshes/" + model.name + ".mesh"}, {"type", "mesh"}});
    x.leaf("Mesh", {{"name", "/meshes/" + model.name + ".pick"}, {"type", "pick"}});
    // Each section is listed once, in the order it is first met. All nodes are searched, not just
    // the body, because a gate's door is on a node of its own.
    std::vector<std::string> sections;
    for (const MeshNode& node : mesh.nodes) {
        for (const MeshGeometry& geometry : node.geometries) {
            if (std::find(sections.begin(), sections.end(), geometry.section) == sections.end()) {
                sections.push_back(geometry.section);
            }
        }
    }
    for (const std::string& section : sections) {
        // The planned wall's material is the starting value, and the branches replace it for
        // everything else. A section of another building that has no row in kSurfaces would keep
        // it and be drawn as a planned wall, so new section names need a row there.
        std::string material = kPlannedWallAsset;
        if (section == "roof") {
            material = roofMaterial(model.list);
        } else if (model.shape == Shape::Wall && model.name != kPlannedWallAsset) {
            // Built walls and the quay wall use the section "stone" as well, but need the material
            // with the skinned effect, so they are caught before the lookup in kSurfaces.
            material = kWallMaterial;
        } else if (model.name != kPlannedWallAsset) {
            for (const Surface& surface : kSurfaces) {
                if (section == surface.section) {
                    material = surface.material;
                }
            }
        }
        // Drawn in the main pass: the opaque batch, the planned wall among the blended after it.
        const char* buckets = material == kPlannedWallAsset ? "4" : "3";
        x.leaf("Material", {{"section", section}, {"shader", materialPath(material)}, {"buckets", buckets}});
    }
    x.close();
    x.close();
    return x.text();
}

// The effect is the only setting a caller can choose here; the planned wall changes its blending
// and depth state on the returned copy.
MaterialSource colourMaterial(const std::string& name, const std::string& description, const char* colour,
                              const char* effect = "colour")
{
    return {name,
            description,
            "/shader/opaque.blendstate",
            "/shader/depthwrite.depthstencilstate",
            "/shader/nocull.rasterstate",
            effect,
            {{"g_colour", colour}},
            ""};
}

} // namespace

// Reads the tables anew on each call, as townBuildingAssetSources does, so both have to run on the
// same unchanged data folder for meshes and definitions to match.
std::vector<MeshSource> townBuildingMeshes(const std::filesystem::path& dataFolder, std::string& error)
{
    std::vector<MeshSource> meshes;
    for (const Model& model : models(dataFolder, error)) {
        meshes.push_back(meshOf(model));
    }
    return meshes;
}

std::vector<std::pair<std::string, std::string>> townBuildingAssetSources(const std::filesystem::path& dataFolder,
                                                                          std::string& error)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const Model& model : models(dataFolder, error)) {
        // The mesh is built again only to learn its sections and is then thrown away.
        files.emplace_back("assets/" + model.name + ".xml", assetText(model, meshOf(model)));
    }
    return files;
}

// Needs no data folder: it writes the eight surfaces, the eight roofs and the two wall materials
// whether or not a building uses them, 18 files in all.
std::vector<std::pair<std::string, std::string>> townBuildingMaterialSources()
{
    std::vector<MaterialSource> materials;
    for (const Surface& surface : kSurfaces) {
        materials.push_back(colourMaterial(surface.material,
                                           std::string("The town's ") + surface.description + ": opaque, one colour, "
                                                                                              "both sides drawn.",
                                           surface.colour));
    }
    for (int list = 0; list < kLists; ++list) {
        materials.push_back(colourMaterial(roofMaterial(list),
                                           list == 0 ? std::string("The roofs of the whole map's buildings: opaque, "
                                                                   "one colour, both sides drawn.")
                                                     : "The roofs of region " + std::to_string(list) +
                                                           "'s own buildings: opaque, one colour, both sides drawn.",
                                           kRoofColours[list]));
    }
    materials.push_back(colourMaterial(kWallMaterial,
                                       "The stone of the town's wall, each piece stretched by its bones from one "
                                       "end to the other: opaque, one colour, both sides drawn.",
                                       kStoneColour, kWallEffect));
    MaterialSource planned = colourMaterial(kPlannedWallAsset,
                                            "The wall still to be built, its pieces stretched as the built ones: a "
                                            "pale outline, blended, tested against depth but never written, both "
                                            "sides drawn.",
                                            "0.9 0.9 0.8 0.35", kWallEffect);
    // These two replace the opaque settings; the rasterizer state stays, so both sides of the pale
    // wall are still drawn.
    planned.blend = "/shader/alphablend.blendstate";
    planned.depthStencil = "/shader/depthtest.depthstencilstate";
    materials.push_back(planned);
    std::vector<std::pair<std::string, std::string>> files;
    for (const MaterialSource& material : materials) {
        files.emplace_back("materials/" + material.name + ".matsource", materialSourceText(material));
    }
    return files;
}

} // namespace Assetgen
