// The assets every scene needs before any other: the fallback "invalid", drawn for an asset the
// database lacks as a unit cube in one flat material, the flat additive material of the
// particle effects, and one asset per effect that the game's objects show, by which the effect
// system finds the effect's material. Their materials use the default shader pair and the landed
// state blocks. The flat material, which an asset without a look of its own draws with, shows a
// light grey weave, the particles a soft white spot and the overlays a half-transparent white,
// pictures written with the binaries; the props' one-colour materials are declared here too,
// shared by the generators of the carts, the shots and the objects.
#include "AssetFiles.h"

#include "WorldMap.h"
#include "XmlText.h"

#include "common/DdsImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Assetgen {

namespace {

// The line renderer asks for its material by the id 0x9372cac8: the name is the one whose path
// "/materials/<name>.mat" hashes to it.
constexpr const char* kLineMaterial = "line_dwyeobav";

// The flat material's picture: a square of threads woven over and under each other.
constexpr const char* kFlatTexture = "textures/flat.dds";
constexpr std::uint32_t kFlatTextureSide = 16;
// Its threads are this many texels wide, the lower ones a shade darker than those on top.
constexpr std::uint32_t kThreadWidth = 2;
constexpr std::uint32_t kUpperThread = 0xFFB8B4ACu;
constexpr std::uint32_t kLowerThread = 0xFF9E9A92u;
// The dark seam between two threads.
constexpr std::uint32_t kSeam = 0xFF8A867Eu;
// The particles' picture: a soft white spot fading to nothing at its rim.
constexpr const char* kParticleTexture = "textures/particle.dds";
constexpr std::uint32_t kParticleTextureSide = 16;
// The overlays' picture: an even, half-transparent white that their shapes show through.
constexpr const char* kOverlayTexture = "textures/overlay.dds";
constexpr std::uint32_t kOverlayTextureSide = 4;
constexpr std::uint32_t kOverlayTexel = 0x80FFFFFFu;

// A one-colour material's parameters.
std::vector<std::pair<std::string, std::string>> colour(const char* value) { return {{"g_colour", value}}; }

const std::vector<MaterialSource>& materials()
{
    static const std::vector<MaterialSource> kMaterials = {
        {"flat", "An opaque surface in the default shader, a light grey weave: what a surface without a look of its "
                 "own draws with.",
         "/shader/opaque.blendstate", "/shader/depthwrite.depthstencilstate", "/shader/solid.rasterstate", "default",
         {}, std::string("/") + kFlatTexture},
        {"particle",
         "The particles of the effects, soft white spots: added to what is drawn, tested against depth but never "
         "written.",
         "/shader/additive.blendstate", "/shader/depthtest.depthstencilstate", "/shader/nocull.rasterstate", "default",
         {}, std::string("/") + kParticleTexture},
        {"overlay",
         "Markers, icons and fog in a half-transparent white: blended, tested against depth but never written, both "
         "sides drawn.",
         "/shader/alphablend.blendstate", "/shader/depthtest.depthstencilstate", "/shader/nocull.rasterstate",
         "default", {}, std::string("/") + kOverlayTexture},
        // An object whose colour holds the palette value 1 untinted gives its units no colour of
        // their own: the material's stands in for it.
        {"palette", "An opaque surface in the colour of its object's palette value (its owner's colour), tinted.",
         "/shader/opaque.blendstate", "/shader/depthwrite.depthstencilstate", "/shader/solid.rasterstate", "palette",
         {{"g_selectionColor", "1 1 1 1"}}, ""},
        {kLineMaterial,
         "The lines on the ground (roads, routes, target lines, areas) where no unit of the view's own is given: "
         "blended, tested against depth but never written, both sides drawn.",
         "/shader/alphablend.blendstate", "/shader/depthtest.depthstencilstate", "/shader/nocull.rasterstate"},
        {"sea", "The world map's open sea, reaching past the map's edges: opaque, a deep blue lit by the view's sun.",
         "/shader/opaque.blendstate", "/shader/depthwrite.depthstencilstate", "/shader/solid.rasterstate", "lit",
         colour("0.1 0.25 0.55 1"), ""},
        {"land", "The world map's land, its hills shaded by the view's sun: opaque, a meadow green.",
         "/shader/opaque.blendstate", "/shader/depthwrite.depthstencilstate", "/shader/solid.rasterstate", "lit",
         colour("0.3 0.5 0.2 1"), ""},
        {"coast", "The world map's coast: opaque, a sand yellow lit by the view's sun.", "/shader/opaque.blendstate",
         "/shader/depthwrite.depthstencilstate", "/shader/solid.rasterstate", "lit", colour("0.8 0.7 0.45 1"), ""},
        {"town", "The rings marking the towns on the world map: opaque, a brick red lit by the view's sun.",
         "/shader/opaque.blendstate", "/shader/depthwrite.depthstencilstate", "/shader/solid.rasterstate", "lit",
         colour("0.6 0.2 0.15 1"), ""},
        culledColourMaterial("prop_wood", "Planks, poles and shafts: opaque, in one oak brown.", "0.52 0.36 0.2 1"),
        culledColourMaterial("prop_darkwood", "Wheels: opaque, in one dark, worn wood brown.", "0.3 0.2 0.12 1"),
        culledColourMaterial("prop_iron", "Cannon barrels, shot and iron fittings: opaque, in one dark iron grey.",
                             "0.22 0.22 0.25 1"),
        culledColourMaterial("prop_fire", "A burning pot: opaque, in one flame orange.", "0.95 0.45 0.1 1"),
        culledColourMaterial("prop_canvas", "A cart's cover that no owner colours: opaque, in one linen white.",
                             "0.86 0.82 0.7 1"),
        culledColourMaterial("prop_hide", "The oxen's hide: opaque, in one pale fawn.", "0.78 0.68 0.52 1"),
        culledColourMaterial("prop_earth", "A crater's churned ground: opaque, in one dark earth brown.",
                             "0.22 0.17 0.12 1"),
        culledColourMaterial("prop_plaster", "A house's plastered walls: opaque, in one lime white.",
                             "0.88 0.84 0.74 1"),
        culledColourMaterial("prop_stone", "A chimney's stones: opaque, in one stone grey.", "0.5 0.5 0.52 1"),
    };
    return kMaterials;
}

} // namespace

MaterialSource culledColourMaterial(const std::string& name, const std::string& description, const char* colour)
{
    return {name,
            description,
            "/shader/opaque.blendstate",
            "/shader/depthwrite.depthstencilstate",
            "/shader/solid.rasterstate",
            "colour",
            {{"g_colour", colour}},
            ""};
}

std::string materialSourceText(const MaterialSource& m)
{
    XmlText x;
    x.comment(m.description);
    x.open("MaterialGroup", {{"default", m.name}});
    const auto entry = [&](const std::string& name, const std::string& depthStencil) {
        x.open("Material", {{"name", name}});
        x.open("Shader");
        x.leaf("Vertex", {{"name", "/" + m.effect + ".vsh"}});
        x.leaf("Pixel", {{"name", "/" + m.effect + ".psh"}});
        x.close();
        x.open("Pipeline");
        x.leaf("Raster", {{"name", m.raster}});
        x.leaf("Blend", {{"name", m.blend}});
        x.leaf("DepthStencil", {{"name", depthStencil}});
        x.close();
        x.open("Parameters");
        for (const auto& [parameter, value] : m.vectors) {
            x.leaf("Vector", {{"name", parameter}, {"value", value}});
        }
        if (!m.diffuseMap.empty()) {
            x.leaf("Texture", {{"name", "g_diffuseMap"}, {"value", m.diffuseMap}});
        }
        x.close();
        x.close();
    };
    entry(m.name, m.depthStencil);
    for (const std::string& pass : m.withoutDepth) {
        entry(pass, "/shader/nodepth.depthstencilstate");
    }
    x.close();
    return x.text();
}

namespace {

std::string materialPath(const char* name) { return std::string("/materials/") + name + ".mat"; }

std::string invalidAsset()
{
    XmlText x;
    x.comment("The fallback for every asset the database lacks: a unit cube in the flat material, picked by its faces.");
    x.open("Asset", {{"name", "invalid"}});
    x.open("MeshGroup", {{"name", "invalid"}});
    x.leaf("Mesh", {{"name", kInvalidMeshPath}, {"type", "mesh"}});
    x.leaf("Mesh", {{"name", kInvalidPickPath}, {"type", "pick"}});
    x.leaf("Material", {{"section", "cube"}, {"shader", materialPath("flat")}, {"buckets", "0"}});
    x.close();
    x.close();
    return x.text();
}

std::string particleAsset()
{
    XmlText x;
    x.comment("The material of the particle effects: flat and additive, on no mesh of its own.");
    x.open("Asset", {{"name", "particle"}});
    x.open("MeshGroup", {{"name", "particle"}});
    x.leaf("Material", {{"section", "particle"}, {"shader", materialPath("particle")}, {"buckets", "0"}});
    x.close();
    x.close();
    return x.text();
}

std::string worldMapAsset()
{
    XmlText x;
    x.comment("The world map: the sea, the land raised above it, the coast and a ring around each town's node, "
              "each in its own colour; picked (and culled) by its triangles.");
    x.open("Asset", {{"name", kWorldMapAsset}});
    x.open("MeshGroup", {{"name", "worldmap"}});
    x.leaf("Mesh", {{"name", kWorldMapMeshPath}, {"type", "mesh"}});
    x.leaf("Mesh", {{"name", kWorldMapPickPath}, {"type", "pick"}});
    for (const char* section : kWorldMapSections) {
        // Drawn in the main pass's opaque batch; the ground casts no shadow.
        x.leaf("Material", {{"section", section}, {"shader", materialPath(section)}, {"buckets", "3"}});
    }
    x.close();
    x.close();
    return x.text();
}

// The effects drawn with an asset material of their own name.
constexpr const char* kEffectAssets[] = {
    "smoke",        "fire",           "firesmoke",         "buildingfire",     "buildingsmoke",
    "smoke_ship",   "hit_water",      "hit_shipbody",      "hit_shipsail",     "hit_terrainbig",
    "hit_char",     "crater_dust",    "construction_dust", "destruction_dust", "placement_sparkle"};

std::string effectAsset(const std::string& name)
{
    XmlText x;
    x.comment("The particles of the effect '" + name + "': the flat additive particle material.");
    x.open("Asset", {{"name", name}});
    x.open("MeshGroup", {{"name", name}});
    x.leaf("Material", {{"section", "particle"}, {"shader", materialPath("particle")}, {"buckets", "0"}});
    x.close();
    x.close();
    return x.text();
}

// A house whose chimney smokes: its render mesh carries the smoke's locators.
std::string smokehouseAsset()
{
    XmlText x;
    x.comment("A house with a smoking chimney: the chimney's top holds the smoke's locators.");
    x.open("Asset", {{"name", "smokehouse"}});
    x.open("MeshGroup", {{"name", "smokehouse"}});
    x.leaf("Mesh", {{"name", "/meshes/smokehouse.mesh"}, {"type", "mesh"}});
    x.leaf("Mesh", {{"name", "/meshes/smokehouse.pick"}, {"type", "pick"}});
    for (const auto& [section, material] : {std::pair{"walls", kPlasterMaterial}, std::pair{"stone", kStoneMaterial}}) {
        x.leaf("Material", {{"section", section}, {"shader", material}, {"buckets", "0"}});
    }
    x.close();
    x.close();
    return x.text();
}

} // namespace

std::vector<std::pair<std::string, std::string>> assetSources()
{
    std::vector<std::pair<std::string, std::string>> files = {
        {"assets/invalid.xml", invalidAsset()},
        {"assets/particle.xml", particleAsset()},
        {std::string("assets/") + kWorldMapAsset + ".xml", worldMapAsset()},
        {"assets/smokehouse.xml", smokehouseAsset()}};
    for (const char* name : kEffectAssets) {
        files.emplace_back(std::string("assets/") + name + ".xml", effectAsset(name));
    }
    return files;
}

std::vector<std::pair<std::string, std::string>> materialSources()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const MaterialSource& material : materials()) {
        files.emplace_back("materials/" + material.name + ".matsource", materialSourceText(material));
    }
    return files;
}

std::vector<std::pair<std::string, std::vector<char>>> materialTextures()
{
    std::vector<char> bytes;
    ToolsCommon::appendDdsA8R8G8B8Header(bytes, kFlatTextureSide, kFlatTextureSide);
    for (std::uint32_t row = 0; row < kFlatTextureSide; ++row) {
        for (std::uint32_t column = 0; column < kFlatTextureSide; ++column) {
            // The threads along the rows lie on top where the ones along the columns are under,
            // and the other way about a thread further on.
            const std::uint32_t across = column / kThreadWidth;
            const std::uint32_t down = row / kThreadWidth;
            const bool rowsOnTop = (across + down) % 2 == 0;
            const std::uint32_t along = rowsOnTop ? row : column;
            const bool seam = along % kThreadWidth == kThreadWidth - 1;
            ToolsCommon::appendLittle32(bytes, seam ? kSeam : rowsOnTop ? kUpperThread : kLowerThread);
        }
    }
    std::vector<char> spot;
    ToolsCommon::appendDdsA8R8G8B8Header(spot, kParticleTextureSide, kParticleTextureSide);
    const float half = static_cast<float>(kParticleTextureSide) / 2.0f;
    for (std::uint32_t row = 0; row < kParticleTextureSide; ++row) {
        for (std::uint32_t column = 0; column < kParticleTextureSide; ++column) {
            // The texel middle's distance from the picture's middle, in radii; added to what is
            // drawn, the spot's colour is its strength.
            const float dx = (static_cast<float>(column) + 0.5f - half) / half;
            const float dy = (static_cast<float>(row) + 0.5f - half) / half;
            const float rim = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            const auto strength = static_cast<std::uint32_t>(std::lround(rim * rim * 255.0f));
            ToolsCommon::appendLittle32(spot, (strength << 24) | (strength << 16) | (strength << 8) | strength);
        }
    }
    std::vector<char> overlay;
    ToolsCommon::appendDdsA8R8G8B8Header(overlay, kOverlayTextureSide, kOverlayTextureSide);
    for (std::uint32_t texel = 0; texel < kOverlayTextureSide * kOverlayTextureSide; ++texel) {
        ToolsCommon::appendLittle32(overlay, kOverlayTexel);
    }
    return {{kFlatTexture, bytes}, {kParticleTexture, spot}, {kOverlayTexture, overlay}};
}

} // namespace Assetgen
