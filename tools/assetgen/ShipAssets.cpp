/*
 * Builds the box models of the battle ships and writes the asset definitions and wood materials
 * that go with them. One table of ships drives both the meshes and the definitions, so that the
 * two agree on the asset name, and the section names given to the boxes return as the keys of the
 * material lines. Node 0 is the hull, and the masts, rig bones, guns and effect locators hang
 * directly from it, which is why the hull has to be added first. Apart from that constant table
 * the functions share no state and can be called in any order.
 */
#include "ShipAssets.h"

#include "XmlText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace Assetgen {

namespace {

// The sails are drawn in the owner's palette colour.
constexpr const char* kSailMaterial = "/materials/palette.mat";
// The cannons and both sides hang on these; the number counts the side's guns.
constexpr int kGunsPerSide = 4;

// A rig bone as the ship-type rows of data/ini/shipdata.ini name it, with its kind (0 and 1
// fore-and-aft sails, 2 and 3 square yards).
struct RigBone {
    const char* name;
    // A kind of 2 or more makes shipMesh cut the canvas as a square yard; the number has no other
    // effect on the mesh.
    int kind;
};

// The dimensions in shipMesh are shares of the length, directly or through the beam and the deck
// height, so changing that one number rescales the whole ship.
struct ShipModel {
    const char* asset;
    const char* description;
    float length;
    // One mast is raised per entry, in this order from the +z end towards the -z end, each shorter
    // than the one before it.
    std::vector<RigBone> bones;
};

const std::vector<ShipModel>& shipModels()
{
    // Built on the first call and handed out by reference after that; the row order is also the
    // order of the meshes and definitions.
    static const std::vector<ShipModel> kShips = {
        {"ship_snaikka_battle", "The snaikka: a small open boat with one sail.", 18.0f, {{"sail_snaikka_0", 0}}},
        {"ship_crayer_battle", "The crayer: a short coaster with two sails.", 22.0f,
         {{"sail_crayer_0", 0}, {"sail_crayer_1", 1}}},
        {"ship_cog_battle", "The cog: a broad trader with one sail.", 26.0f, {{"sail_cog_0", 0}}},
        {"ship_hulk_battle", "The hulk: a big round trader with two sails.", 30.0f,
         {{"sail_hulk_0", 0}, {"sail_hulk_1", 1}}},
        {"ship_carrack_battle", "The carrack: the largest ship, with two sails and a square yard.", 36.0f,
         {{"sail_carrack_0", 0}, {"sail_carrack_1", 1}, {"sail_carrack_2", 2}}},
    };
    return kShips;
}

kit::Matrix4 placedAt(float x, float y, float z)
{
    // The translation sits in elements 12 to 14; the rest stays the identity.
    kit::Matrix4 m = MeshNode::identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Turned a half turn about the vertical axis: a port gun points along -x.
kit::Matrix4 turnedAround(float x, float y, float z)
{
    kit::Matrix4 m = placedAt(x, y, z);
    // Negating x and z together is a rotation and not a mirror image: +x becomes -x, +z becomes
    // -z, and up stays up.
    m[0] = -1.0f;
    m[10] = -1.0f;
    return m;
}

MeshSource shipMesh(const ShipModel& ship)
{
    const float length = ship.length;
    // The cog's length of 26 gives a beam of about 7.4 and a deck 5.2 above the origin.
    const float beam = length / 3.5f;
    const float deck = 0.2f * length;
    MeshSource mesh;
    mesh.name = ship.asset;
    mesh.pickable = true;

    // The hull stands on the object's origin (the waterline lies below it).
    MeshNode hull;
    hull.name = "hull";
    {
        const float centre[3] = {0.0f, 0.5f * deck, 0.0f};
        const float half[3] = {0.5f * beam, 0.5f * deck, 0.5f * length};
        hull.geometries.push_back(box("hull", centre, half));
        const float castleCentre[3] = {0.0f, deck + 0.05f * length, -0.38f * length};
        const float castleHalf[3] = {0.45f * beam, 0.05f * length, 0.1f * length};
        hull.geometries.push_back(box("hull", castleCentre, castleHalf));
        // The planks of the main deck and of the castle's, a little inside the hull's sides.
        const float deckCentre[3] = {0.0f, deck + 0.005f * length, 0.0f};
        const float deckHalf[3] = {0.44f * beam, 0.005f * length, 0.47f * length};
        hull.geometries.push_back(box("deck", deckCentre, deckHalf));
        // The castle's top lies at 0.1 of the length above the deck. With half a thickness of
        // 0.005 added, the planks rest on that top instead of sharing its plane; the main deck's
        // planks are raised in the same way.
        const float castleDeckCentre[3] = {0.0f, deck + 0.105f * length, -0.38f * length};
        const float castleDeckHalf[3] = {0.4f * beam, 0.005f * length, 0.09f * length};
        hull.geometries.push_back(box("deck", castleDeckCentre, castleDeckHalf));
    }
    mesh.nodes.push_back(std::move(hull));

    // A mast per bone, spread along the keel; the bone hangs from its top part.
    const auto bones = static_cast<int>(ship.bones.size());
    for (int i = 0; i < bones; ++i) {
        const RigBone& bone = ship.bones[static_cast<std::size_t>(i)];
        // Two bones stand at 0.15 and -0.15 of the length, three at 0.15, 0 and -0.15. The max
        // keeps a single bone from dividing by zero and leaves its mast at 0.15.
        const float z = length * (0.15f - 0.3f * static_cast<float>(i) / static_cast<float>(std::max(bones - 1, 1)));
        const float mastHeight = (0.75f - 0.1f * static_cast<float>(i)) * length;
        MeshNode mast;
        mast.name = std::string("mast_") + std::to_string(i);
        mast.parent = 0;
        mast.local = placedAt(0.0f, deck, z);
        const float mastCentre[3] = {0.0f, 0.5f * mastHeight, 0.0f};
        const float mastHalf[3] = {0.02f * length, 0.5f * mastHeight, 0.02f * length};
        mast.geometries.push_back(box("mast", mastCentre, mastHalf));
        mesh.nodes.push_back(std::move(mast));

        // The canvas lies along the bone's own x axis, hanging down from it.
        MeshNode rig;
        rig.name = bone.name;
        // The parent is the hull and not the mast, so the position has to repeat the deck's height
        // and the mast's z.
        rig.parent = 0;
        rig.local = placedAt(0.0f, deck + 0.9f * mastHeight, z);
        const bool yard = bone.kind >= 2;
        // A square yard is 0.8 of the beam wide, the other sails 0.6 * 2 = 1.2 of it.
        const float width = (yard ? 0.8f : 0.6f) * beam * (yard ? 1.0f : 2.0f);
        // Hung from 0.9 of the mast's height, the canvas ends 0.2 of that height above the deck.
        const float drop = 0.7f * mastHeight;
        const float canvasCentre[3] = {0.0f, -0.5f * drop, 0.0f};
        const float canvasHalf[3] = {0.5f * width, 0.5f * drop, 0.01f * length};
        rig.geometries.push_back(box("sail", canvasCentre, canvasHalf));
        mesh.nodes.push_back(std::move(rig));
    }

    // The guns along both sides at the deck's edge, pointing outwards.
    for (int side = 0; side < 2; ++side) {
        for (int gun = 0; gun < kGunsPerSide; ++gun) {
            // Four guns stand at 0.25, 0.083, -0.083 and -0.25 of the length. The division needs
            // at least two guns per side.
            const float z = length * (0.25f - 0.5f * static_cast<float>(gun) / (kGunsPerSide - 1));
            const float x = (side == 0 ? 0.5f : -0.5f) * beam;
            MeshNode locator;
            char name[32];
            // The numbers run on across the sides: 01 to 04 on +x, 05 to 08 on -x.
            std::snprintf(name, sizeof name, "asset_cannon0_%02d", side * kGunsPerSide + gun + 1);
            locator.name = name;
            locator.parent = 0;
            locator.local = side == 0 ? placedAt(x, 0.8f * deck, z) : turnedAround(x, 0.8f * deck, z);
            mesh.nodes.push_back(std::move(locator));
        }
    }
    // A burning ship smokes and burns amidships.
    const auto effectLocator = [&](const char* name, float x) {
        MeshNode locator;
        locator.name = name;
        locator.parent = 0;
        locator.local = placedAt(x, deck, 0.0f);
        return locator;
    };
    mesh.nodes.push_back(effectLocator("fx_ps_smoke_ship01", 0.0f));
    mesh.nodes.push_back(effectLocator("fx_pe_smoke_ship01", 0.0f));
    mesh.nodes.push_back(effectLocator("fx_ps_fire01", 0.0f));
    mesh.nodes.push_back(effectLocator("fx_pe_fire01", -0.1f * beam));
    mesh.nodes.push_back(effectLocator("fx_pe_fire02", 0.1f * beam));
    return mesh;
}

// The pick mesh is named without a condition because shipMesh marks every ship pickable. A section
// name here has to match one given to a box, and one line covers all boxes of that name.
std::string shipAsset(const ShipModel& ship)
{
    XmlText x;
    x.comment(ship.description);
    x.open("Asset", {{"name", ship.asset}});
    x.open("MeshGroup", {{"name", ship.asset}});
    x.leaf("Mesh", {{"name", std::string("/meshes/") + ship.asset + ".mesh"}, {"type", "mesh"}});
    x.leaf("Mesh", {{"name", std::string("/meshes/") + ship.asset + ".pick"}, {"type", "pick"}});
    // Cast into the shadow pass (bucket 0) and drawn with the opaque scene (bucket 4).
    const std::pair<const char*, std::string> sections[] = {{"hull", shipMaterialPath(kShipHullMaterial)},
                                                            {"deck", shipMaterialPath(kShipDeckMaterial)},
                                                            {"mast", shipMaterialPath(kShipMastMaterial)},
                                                            {"sail", kSailMaterial}};
    for (const auto& [section, material] : sections) {
        x.leaf("Material", {{"section", section}, {"shader", material}, {"buckets", "0 4"}});
    }
    x.close();
    x.close();
    return x.text();
}

} // namespace

// The definitions refer to the ".mat" name, while shipMaterialSources writes a ".matsource" with
// the same base name.
std::string shipMaterialPath(const char* name) { return std::string("/materials/") + name + ".mat"; }

std::vector<MeshSource> shipMeshes()
{
    std::vector<MeshSource> meshes;
    for (const ShipModel& ship : shipModels()) {
        meshes.push_back(shipMesh(ship));
    }
    return meshes;
}

std::vector<std::pair<std::string, std::string>> shipAssetSources()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const ShipModel& ship : shipModels()) {
        files.emplace_back(std::string("assets/") + ship.asset + ".xml", shipAsset(ship));
    }
    return files;
}

std::vector<std::pair<std::string, std::string>> shipMaterialSources()
{
    struct Wood {
        const char* name;
        const char* description;
        const char* colour;
    };
    constexpr Wood kWoods[] = {
        {kShipHullMaterial, "The ships' hulls: tarred planks, dark brown.", "0.3 0.19 0.11 1"},
        {kShipDeckMaterial, "The ships' decks: scrubbed planks, a light brown.", "0.66 0.52 0.33 1"},
        {kShipMastMaterial, "The ships' masts and spars: a mid brown.", "0.46 0.33 0.2 1"},
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (const Wood& wood : kWoods) {
        // The fields are filled by position, so their order has to follow MaterialSource; the
        // three woods differ only in name, description and colour.
        const MaterialSource material{wood.name,
                                      std::string(wood.description) + " Opaque, one colour.",
                                      "/shader/opaque.blendstate",
                                      "/shader/depthwrite.depthstencilstate",
                                      "/shader/solid.rasterstate",
                                      "colour",
                                      {{"g_colour", wood.colour}},
                                      ""};
        files.emplace_back(std::string("materials/") + wood.name + ".matsource", materialSourceText(material));
    }
    return files;
}

} // namespace Assetgen
