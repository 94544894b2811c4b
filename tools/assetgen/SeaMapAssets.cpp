// The ships are far larger than a ship would be against the map's cells, so that they can be
// seen and picked from the sea map's camera; a ship stands with its waterline at its origin.
#include "SeaMapAssets.h"

#include "ShipAssets.h"
#include "XmlText.h"

namespace Assetgen {

namespace {

// Drawn in the colour of the object's palette value (the owner's colour).
constexpr const char* kPaletteMaterial = "/materials/palette.mat";

// A ship type's sea-map model: its asset name and its length in world units.
struct SeaMapShip {
    const char* asset;
    const char* description;
    float length;
};
constexpr SeaMapShip kShips[] = {
    {"ship_snaikka", "The snaikka on the sea map: a small open boat with one sail.", 16.0f},
    {"ship_crayer", "The crayer on the sea map: a short coaster with one sail.", 20.0f},
    {"ship_cog", "The cog on the sea map: a broad trader with one square sail.", 24.0f},
    {"ship_hulk", "The hulk on the sea map: a big round trader with one square sail.", 28.0f},
    {"ship_carrack", "The carrack on the sea map: the largest ship, with one great sail.", 32.0f},
};

constexpr const char* kStormAsset = "storm_cloud";
constexpr const char* kStormMaterial = "storm_cloud";

MeshSource shipMesh(const SeaMapShip& ship)
{
    const float length = ship.length;
    const float beam = length / 3.0f;
    const float mastHeight = 0.6f * length;
    constexpr float kDeck = 2.0f;
    const float hullCentre[3] = {0.0f, 0.5f, 0.0f};
    const float hullHalf[3] = {0.5f * beam, 1.5f, 0.5f * length};
    // The deck's planks on the hull, a little inside its sides.
    const float deckCentre[3] = {0.0f, kDeck + 0.05f, 0.0f};
    const float deckHalf[3] = {0.45f * beam, 0.05f, 0.47f * length};
    const float mastCentre[3] = {0.0f, kDeck + 0.5f * mastHeight, 0.0f};
    const float mastHalf[3] = {0.4f, 0.5f * mastHeight, 0.4f};
    // The sail hangs across the ship just before the mast, from a little above the deck.
    const float sailHeight = 0.45f * length;
    const float sailCentre[3] = {0.0f, kDeck + 1.0f + 0.5f * sailHeight, -0.6f};
    const float sailHalf[3] = {0.45f * length * 0.6f, 0.5f * sailHeight, 0.1f};
    MeshNode node;
    node.name = "ship";
    node.geometries = {box("hull", hullCentre, hullHalf), box("deck", deckCentre, deckHalf),
                       box("mast", mastCentre, mastHalf), box("sail", sailCentre, sailHalf)};
    MeshSource mesh;
    mesh.name = ship.asset;
    mesh.nodes.push_back(std::move(node));
    mesh.pickable = true;
    return mesh;
}

// A storm: a dark cloud of a few heaped blocks high over the sea.
MeshSource stormMesh()
{
    struct Block {
        float centre[3];
        float half[3];
    };
    constexpr Block kBlocks[] = {
        {{0.0f, 30.0f, 0.0f}, {18.0f, 5.0f, 14.0f}},
        {{-10.0f, 35.0f, 4.0f}, {9.0f, 5.0f, 8.0f}},
        {{9.0f, 36.0f, -3.0f}, {10.0f, 6.0f, 9.0f}},
        {{2.0f, 40.0f, 2.0f}, {7.0f, 4.0f, 6.0f}},
    };
    MeshNode node;
    node.name = "cloud";
    for (const Block& block : kBlocks) {
        MeshGeometry part = box("cloud", block.centre, block.half);
        // One section: the blocks are one geometry.
        if (node.geometries.empty()) {
            node.geometries.push_back(std::move(part));
            continue;
        }
        MeshGeometry& cloud = node.geometries.front();
        const auto offset = static_cast<std::uint16_t>(cloud.vertices.size());
        cloud.vertices.insert(cloud.vertices.end(), part.vertices.begin(), part.vertices.end());
        for (const std::uint16_t index : part.indices) {
            cloud.indices.push_back(static_cast<std::uint16_t>(offset + index));
        }
    }
    MeshSource mesh;
    mesh.name = kStormAsset;
    mesh.nodes.push_back(std::move(node));
    return mesh;
}

std::string meshAsset(const std::string& name, const std::string& description,
                      const std::vector<std::pair<const char*, std::string>>& sections, bool pickable)
{
    XmlText x;
    x.comment(description);
    x.open("Asset", {{"name", name}});
    x.open("MeshGroup", {{"name", name}});
    x.leaf("Mesh", {{"name", "/meshes/" + name + ".mesh"}, {"type", "mesh"}});
    if (pickable) {
        x.leaf("Mesh", {{"name", "/meshes/" + name + ".pick"}, {"type", "pick"}});
    }
    // Drawn in the sea-map view's main pass (batch 0 is its shadow pass), after the ground
    // (batch 3).
    for (const auto& [section, material] : sections) {
        x.leaf("Material", {{"section", section}, {"shader", material}, {"buckets", "4"}});
    }
    x.close();
    x.close();
    return x.text();
}

} // namespace

std::vector<MeshSource> seaMapMeshes()
{
    std::vector<MeshSource> meshes;
    for (const SeaMapShip& ship : kShips) {
        meshes.push_back(shipMesh(ship));
    }
    meshes.push_back(stormMesh());
    return meshes;
}

std::vector<std::pair<std::string, std::string>> seaMapAssetSources()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const SeaMapShip& ship : kShips) {
        files.emplace_back(std::string("assets/") + ship.asset + ".xml",
                           meshAsset(ship.asset, ship.description,
                                     {{"hull", shipMaterialPath(kShipHullMaterial)},
                                      {"deck", shipMaterialPath(kShipDeckMaterial)},
                                      {"mast", shipMaterialPath(kShipMastMaterial)},
                                      {"sail", kPaletteMaterial}},
                                     true));
    }
    files.emplace_back(std::string("assets/") + kStormAsset + ".xml",
                       meshAsset(kStormAsset, "A storm on the sea map: a dark cloud heaped high over the sea.",
                                 {{"cloud", shipMaterialPath(kStormMaterial)}}, false));
    return files;
}

std::vector<std::pair<std::string, std::string>> seaMapMaterialSources()
{
    const MaterialSource storm{kStormMaterial,
                               "A storm's cloud on the sea map: a dark slate grey, blended so that the ships under it "
                               "still show, tested against depth but never written.",
                               "/shader/alphablend.blendstate",
                               "/shader/depthtest.depthstencilstate",
                               "/shader/solid.rasterstate",
                               "colour",
                               {{"g_colour", "0.28 0.3 0.34 0.8"}},
                               ""};
    return {{std::string("materials/") + kStormMaterial + ".matsource", materialSourceText(storm)}};
}

} // namespace Assetgen
