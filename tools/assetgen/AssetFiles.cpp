// The assets every scene needs before any other: the fallback "invalid", drawn for an asset the
// database lacks as a unit cube in one flat material, the flat additive material of the
// particle effects, and one asset per effect that the game's objects show, by which the effect
// system finds the effect's material. Their materials use the default shader pair and the landed
// state blocks.
#include "AssetFiles.h"

#include "WorldMap.h"
#include "XmlText.h"

namespace Assetgen {

namespace {

// The line renderer asks for its material by the id 0x9372cac8: the name is the one whose path
// "/materials/<name>.mat" hashes to it.
constexpr const char* kLineMaterial = "line_dwyeobav";

// A one-colour material's parameters.
std::vector<std::pair<std::string, std::string>> colour(const char* value) { return {{"g_colour", value}}; }

const std::vector<MaterialSource>& materials()
{
    static const std::vector<MaterialSource> kMaterials = {
        {"flat", "An opaque surface in the default shader, its colour from the fallback texture.",
         "/shader/opaque.blendstate", "/shader/depthwrite.depthstencilstate", "/shader/solid.rasterstate"},
        {"particle", "The particles of the effects: added to what is drawn, tested against depth but never written.",
         "/shader/additive.blendstate", "/shader/depthtest.depthstencilstate", "/shader/nocull.rasterstate"},
        {"overlay", "Markers, icons and fog: blended, tested against depth but never written, both sides drawn.",
         "/shader/alphablend.blendstate", "/shader/depthtest.depthstencilstate", "/shader/nocull.rasterstate"},
        // An object whose colour holds the palette value 1 untinted gives its units no colour of
        // their own: the material's stands in for it.
        {"palette", "An opaque surface in the colour of its object's palette value (its owner's colour), tinted.",
         "/shader/opaque.blendstate", "/shader/depthwrite.depthstencilstate", "/shader/solid.rasterstate", "palette",
         {{"g_selectionColor", "1 1 1 1"}}},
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
    };
    return kMaterials;
}

} // namespace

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
    for (const char* section : {"walls", "stone"}) {
        x.leaf("Material", {{"section", section}, {"shader", materialPath("flat")}, {"buckets", "0"}});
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

} // namespace Assetgen
