// Flat shapes lie on the ground plane, a little above it, and face up; the sheets of the icons
// stand upright facing −z. Their corners run clockwise seen from their front (the device's front
// faces). Markers, icons and fog draw in the overlay material (blended, tested against depth but
// never written, both sides drawn); the cannon, the flag and the crater in one-colour materials
// of their wood, iron and earth, the flag's cloth in its owner's colour.
#include "ObjectAssets.h"

#include "AssetFiles.h"
#include "XmlText.h"

#include <cmath>
#include <numbers>

namespace Assetgen {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr const char* kPaletteMaterial = "/materials/palette.mat";
constexpr const char* kOverlayMaterial = "/materials/overlay.mat";
// How high the flat shapes lie above the ground they are put on.
constexpr float kAboveGround = 0.05f;
// World units per cell of a building's size class.
constexpr float kCell = 4.0f;

MeshVertex vertex(float x, float y, float z, const float normal[3], float u, float v)
{
    return MeshVertex{{x, y, z}, {normal[0], normal[1], normal[2]}, {u, v}};
}

constexpr float kUp[3] = {0.0f, 1.0f, 0.0f};
constexpr float kFront[3] = {0.0f, 0.0f, -1.0f};

void triangle(MeshGeometry& geometry, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c)
{
    const auto first = static_cast<std::uint16_t>(geometry.vertices.size());
    geometry.vertices.insert(geometry.vertices.end(), {a, b, c});
    geometry.indices.insert(geometry.indices.end(),
                            {first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2)});
}

// A point of the ground plane at the height, its texture coordinates spread over the square of
// the extent.
MeshVertex flat(float x, float z, float y, float extent)
{
    return vertex(x, y, z, kUp, 0.5f + 0.5f * x / extent, 0.5f - 0.5f * z / extent);
}

// The rectangle from (x0, z0) to (x1, z1) facing up.
void flatQuad(MeshGeometry& geometry, float x0, float z0, float x1, float z1, float y, float extent)
{
    const MeshVertex a = flat(x0, z0, y, extent);
    const MeshVertex b = flat(x0, z1, y, extent);
    const MeshVertex c = flat(x1, z1, y, extent);
    const MeshVertex d = flat(x1, z0, y, extent);
    triangle(geometry, a, b, c);
    triangle(geometry, a, c, d);
}

// A ring between the radii in segments; of every `period` segments the first `drawn` are drawn
// (all of them for a closed ring).
MeshGeometry ring(const std::string& section, float inner, float outer, int segments, int period, int drawn)
{
    MeshGeometry geometry;
    geometry.section = section;
    for (int s = 0; s < segments; ++s) {
        if (s % period >= drawn) {
            continue;
        }
        const float a0 = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const float a1 = 2.0f * kPi * static_cast<float>(s + 1) / static_cast<float>(segments);
        const MeshVertex o0 = flat(outer * std::cos(a0), outer * std::sin(a0), kAboveGround, outer);
        const MeshVertex i0 = flat(inner * std::cos(a0), inner * std::sin(a0), kAboveGround, outer);
        const MeshVertex i1 = flat(inner * std::cos(a1), inner * std::sin(a1), kAboveGround, outer);
        const MeshVertex o1 = flat(outer * std::cos(a1), outer * std::sin(a1), kAboveGround, outer);
        triangle(geometry, o0, i0, i1);
        triangle(geometry, o0, i1, o1);
    }
    return geometry;
}

// A filled disc about the origin.
MeshGeometry disc(const std::string& section, float radius, int segments, float y)
{
    MeshGeometry geometry;
    geometry.section = section;
    const MeshVertex centre = flat(0.0f, 0.0f, y, radius);
    for (int s = 0; s < segments; ++s) {
        const float a0 = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const float a1 = 2.0f * kPi * static_cast<float>(s + 1) / static_cast<float>(segments);
        triangle(geometry, centre, flat(radius * std::cos(a1), radius * std::sin(a1), y, radius),
                 flat(radius * std::cos(a0), radius * std::sin(a0), y, radius));
    }
    return geometry;
}

MeshNode nodeOf(const std::string& name, std::vector<MeshGeometry> geometries)
{
    MeshNode node;
    node.name = name;
    node.geometries = std::move(geometries);
    return node;
}

// A node of the root that only marks a place.
MeshNode locator(const std::string& name, float x, float y, float z)
{
    MeshNode node;
    node.name = name;
    node.parent = 0;
    node.local[12] = x;
    node.local[13] = y;
    node.local[14] = z;
    return node;
}

MeshSource meshOf(const std::string& name, std::vector<MeshNode> nodes)
{
    MeshSource mesh;
    mesh.name = name;
    mesh.nodes = std::move(nodes);
    return mesh;
}

// The selection circle: a closed ring about the selected object.
MeshSource selectionCircle()
{
    return meshOf("selectioncircle0", {nodeOf("circle", {ring("marker", 2.7f, 3.0f, 32, 1, 1)})});
}

// The battle target's circle: a dashed ring, drawn twice as wide by its attachment.
MeshSource targetCircle()
{
    return meshOf("selectioncircle1", {nodeOf("circle", {ring("marker", 2.8f, 3.0f, 32, 2, 1)})});
}

// The heading of the selected ship: an arrow along +x starting outside the selection circle.
MeshSource directionArrow()
{
    MeshGeometry arrow;
    arrow.section = "marker";
    constexpr float kExtent = 5.0f;
    flatQuad(arrow, 3.2f, -0.2f, 4.2f, 0.2f, kAboveGround, kExtent);
    triangle(arrow, flat(4.2f, -0.5f, kAboveGround, kExtent), flat(4.2f, 0.5f, kAboveGround, kExtent),
             flat(5.0f, 0.0f, kAboveGround, kExtent));
    return meshOf("directionarrow0", {nodeOf("arrow", {std::move(arrow)})});
}

// The status icons' sheet: an upright square standing on its origin; the shader picks the icon.
MeshSource iconSheet()
{
    MeshGeometry sheet;
    sheet.section = "icon";
    const MeshVertex a = vertex(-0.5f, 0.0f, 0.0f, kFront, 0.0f, 1.0f);
    const MeshVertex b = vertex(-0.5f, 1.0f, 0.0f, kFront, 0.0f, 0.0f);
    const MeshVertex c = vertex(0.5f, 1.0f, 0.0f, kFront, 1.0f, 0.0f);
    const MeshVertex d = vertex(0.5f, 0.0f, 0.0f, kFront, 1.0f, 1.0f);
    triangle(sheet, a, b, c);
    triangle(sheet, a, c, d);
    return meshOf("icons", {nodeOf("sheet", {std::move(sheet)})});
}

// A patch of ground fog: two wide layers above each other.
MeshSource groundFog()
{
    MeshGeometry layers;
    layers.section = "fog";
    constexpr float kHalf = 10.0f;
    flatQuad(layers, -kHalf, -kHalf, kHalf, kHalf, 0.5f, kHalf);
    flatQuad(layers, -kHalf, -kHalf, kHalf, kHalf, 1.5f, kHalf);
    return meshOf("groundfog", {nodeOf("fog", {std::move(layers)})});
}

// A ship's cannon pointing along +x: an iron barrel on a wooden carriage.
MeshSource cannon()
{
    constexpr float kBarrelCentre[3] = {0.6f, 0.35f, 0.0f};
    constexpr float kBarrelHalf[3] = {0.6f, 0.12f, 0.12f};
    constexpr float kCarriageCentre[3] = {0.2f, 0.15f, 0.0f};
    constexpr float kCarriageHalf[3] = {0.35f, 0.15f, 0.25f};
    return meshOf("cannon0", {nodeOf("cannon", {box("iron", kBarrelCentre, kBarrelHalf),
                                                box("wood", kCarriageCentre, kCarriageHalf)})});
}

// A flag on a pole; the cloth shows the owner's colour.
MeshSource flag()
{
    constexpr float kPoleCentre[3] = {0.0f, 1.5f, 0.0f};
    constexpr float kPoleHalf[3] = {0.04f, 1.5f, 0.04f};
    constexpr float kClothCentre[3] = {0.5f, 2.65f, 0.0f};
    constexpr float kClothHalf[3] = {0.45f, 0.3f, 0.01f};
    return meshOf("flag",
                  {nodeOf("flag", {box("pole", kPoleCentre, kPoleHalf), box("cloth", kClothCentre, kClothHalf)})});
}

// A big shell's crater: a dark disc on the ground with dust rising from it.
MeshSource bigCrater()
{
    return meshOf("bigcrater", {nodeOf("crater", {disc("crater", 3.0f, 16, 0.03f)}),
                                locator("fx_ps_crater_dust01", 0.0f, 0.0f, 0.0f),
                                locator("fx_pe_crater_dust01", 0.0f, 0.0f, 0.0f)});
}

// A burning building of three cells: its flames and its smoke.
MeshSource burning()
{
    return meshOf("burn3x3", {nodeOf("burn", {}), locator("fx_ps_buildingfire01", 0.0f, 0.0f, 0.0f),
                              locator("fx_pe_buildingfire01", 0.0f, 0.0f, 0.0f),
                              locator("fx_ps_buildingsmoke01", 0.0f, 0.0f, 0.0f),
                              locator("fx_pe_buildingsmoke01", 0.0f, 0.0f, 0.0f)});
}

// A hit on a figure in a siege, at the height of its chest.
MeshSource figureHit()
{
    return meshOf("charhit", {nodeOf("hit", {}), locator("fx_ps_hit_char01", 0.0f, 1.2f, 0.0f),
                              locator("fx_pe_hit_char01", 0.0f, 1.2f, 0.0f)});
}

// The building sizes: the name in the configuration's keys, the cells along x and z.
struct BuildingSize {
    const char* name;
    int across;
    int deep;
};
constexpr BuildingSize kSizes[] = {{"2x2", 2, 2}, {"3x3", 3, 3}, {"4x4", 4, 4},
                                   {"6x2", 6, 2}, {"6x6", 6, 6}, {"6x10", 6, 10}};

// The effects of a building site of every size: the asset's name, the effect its locators show,
// what it looks like.
struct SiteEffect {
    const char* asset;
    const char* effect;
    const char* description;
};
constexpr SiteEffect kSiteEffects[] = {
    {"fx_construction_", "construction_dust", "Dust rising over a building site"},
    {"fx_destruction_", "destruction_dust", "A cloud of dust where a building falls"},
    {"fx_placement_", "placement_sparkle", "A flash of sparks where a building is placed"},
};

// One particle system in the middle of the footprint, emitted from its middle and its corners.
MeshSource siteEffect(const SiteEffect& effect, const BuildingSize& size)
{
    MeshSource mesh = meshOf(std::string(effect.asset) + size.name, {nodeOf("site", {})});
    const std::string system = std::string("fx_ps_") + effect.effect + "01";
    const std::string emitter = std::string("fx_pe_") + effect.effect;
    mesh.nodes.push_back(locator(system, 0.0f, 0.0f, 0.0f));
    const float x = 0.5f * kCell * static_cast<float>(size.across);
    const float z = 0.5f * kCell * static_cast<float>(size.deep);
    const float places[5][2] = {{0.0f, 0.0f}, {-x, -z}, {-x, z}, {x, z}, {x, -z}};
    for (int i = 0; i < 5; ++i) {
        mesh.nodes.push_back(locator(emitter + "0" + std::to_string(i + 1), places[i][0], 0.0f, places[i][1]));
    }
    return mesh;
}

using Sections = std::vector<std::pair<const char*, const char*>>;

// An asset drawing its mesh, each section in its material; an effect-only asset has no sections.
std::string meshAsset(const std::string& name, const std::string& description, const Sections& sections)
{
    XmlText x;
    x.comment(description);
    x.open("Asset", {{"name", name}});
    x.open("MeshGroup", {{"name", name}});
    x.leaf("Mesh", {{"name", "/meshes/" + name + ".mesh"}, {"type", "mesh"}});
    for (const auto& [section, material] : sections) {
        x.leaf("Material", {{"section", section}, {"shader", material}, {"buckets", "0"}});
    }
    x.close();
    x.close();
    return x.text();
}

} // namespace

std::vector<MeshSource> objectMeshes()
{
    std::vector<MeshSource> meshes = {selectionCircle(), targetCircle(), directionArrow(), iconSheet(), groundFog(),
                                      cannon(),          flag(),         bigCrater(),      burning(),   figureHit()};
    for (const SiteEffect& effect : kSiteEffects) {
        for (const BuildingSize& size : kSizes) {
            meshes.push_back(siteEffect(effect, size));
        }
    }
    return meshes;
}

std::vector<std::pair<std::string, std::string>> objectAssetSources()
{
    const auto file = [](const std::string& name, const std::string& text) {
        return std::pair<std::string, std::string>("assets/" + name + ".xml", text);
    };
    std::vector<std::pair<std::string, std::string>> files = {
        file("selectioncircle0",
             meshAsset("selectioncircle0", "The circle under a selected convoy or ship, in its colour.",
                       {{"marker", kOverlayMaterial}})),
        file("selectioncircle1", meshAsset("selectioncircle1", "The dashed circle under a battle's target.",
                                           {{"marker", kOverlayMaterial}})),
        file("directionarrow0",
             meshAsset("directionarrow0", "The arrow pointing where a selected ship in battle heads.",
                       {{"marker", kOverlayMaterial}})),
        file("icons", meshAsset("icons", "The sheet of a status icon over an object; the index picks the icon.",
                                {{"icon", kOverlayMaterial}})),
        file("groundfog", meshAsset("groundfog", "A patch of fog lying on the ground, in the colour it is given.",
                                    {{"fog", kOverlayMaterial}})),
        file("cannon0", meshAsset("cannon0", "A ship's cannon: an iron barrel on a wooden carriage.",
                                  {{"iron", kIronMaterial}, {"wood", kWoodMaterial}})),
        file("flag", meshAsset("flag", "A flag on a pole, in its owner's colour.",
                               {{"pole", kWoodMaterial}, {"cloth", kPaletteMaterial}})),
        file("bigcrater", meshAsset("bigcrater", "The crater of a heavy shot, with dust rising from it.",
                                    {{"crater", kEarthMaterial}})),
        file("burn3x3", meshAsset("burn3x3", "A burning building: flames and thick smoke over its floor.", {})),
        file("charhit", meshAsset("charhit", "A hit on a figure: a spray of red.", {})),
    };
    for (const SiteEffect& effect : kSiteEffects) {
        for (const BuildingSize& size : kSizes) {
            const std::string name = std::string(effect.asset) + size.name;
            const std::string description = std::string(effect.description) + " of " + size.name + " cells.";
            files.push_back(file(name, meshAsset(name, description, {})));
        }
    }
    return files;
}

} // namespace Assetgen
