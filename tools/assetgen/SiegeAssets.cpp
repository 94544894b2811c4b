/*
 * Builds the meshes of a siege's battering ram and shots and writes the asset definitions for them
 * and for the soldier. The soldier has a definition but no mesh here: it refers to the citizen's
 * mesh, skeleton and clips. The ram and the shots go through a mesh function and meshAsset, which
 * have to agree on the asset name, the section names and whether there is a pick mesh. Nothing is
 * shared but constant tables, so the two public functions can be called in either order.
 */
#include "SiegeAssets.h"

#include "AssetFiles.h"
#include "Rigs.h"
#include "XmlText.h"

namespace Assetgen {

namespace {

constexpr const char* kSoldier = "char_soldier";
constexpr const char* kRam = "siege_ram";

// A shot: a small block of its material about its origin, flying along +z.
struct ShotModel {
    const char* asset;
    const char* description;
    // Half extents, the longest along z for the bolt and the arrow: 0.8 makes an arrow 1.6 long in
    // its direction of flight.
    float half[3];
    const char* material;
};
constexpr ShotModel kShots[] = {
    {"proj_cannonball", "A tower's cannon ball.", {0.3f, 0.3f, 0.3f}, kIronMaterial},
    {"proj_chainshot", "A tower's bolt of a repeating crossbow.", {0.08f, 0.08f, 0.6f}, kWoodMaterial},
    {"proj_firepot", "A tower's fire pot.", {0.35f, 0.35f, 0.35f}, kFireMaterial},
    {"proj_arrow", "A tower's arrow.", {0.05f, 0.05f, 0.8f}, kWoodMaterial},
};

MeshSource ramMesh()
{
    MeshSource mesh;
    mesh.name = kRam;
    mesh.pickable = true;
    MeshNode frame;
    frame.name = "frame";
    const float cartCentre[3] = {0.0f, 0.8f, 0.0f};
    const float cartHalf[3] = {1.4f, 0.3f, 3.0f};
    frame.geometries.push_back(box("wood", cartCentre, cartHalf));
    const float roofCentre[3] = {0.0f, 2.6f, 0.0f};
    const float roofHalf[3] = {1.6f, 0.15f, 3.2f};
    frame.geometries.push_back(box("wood", roofCentre, roofHalf));
    // The wheels reach from the ground to a height of 1, overlapping the cart's floor, which
    // begins at 0.5, so that no gap shows between them.
    for (const float x : {-1.4f, 1.4f}) {
        for (const float z : {-2.2f, 2.2f}) {
            const float wheelCentre[3] = {x, 0.5f, z};
            const float wheelHalf[3] = {0.15f, 0.5f, 0.5f};
            frame.geometries.push_back(box("wood", wheelCentre, wheelHalf));
        }
    }
    mesh.nodes.push_back(std::move(frame));
    // The beam hangs under the roof, its iron head forward (+z).
    MeshNode beam;
    beam.name = "beam";
    // A node of its own lets the beam be moved apart from the frame; index 0 is the frame, which
    // therefore has to be added first.
    beam.parent = 0;
    const float beamCentre[3] = {0.0f, 1.8f, 0.5f};
    const float beamHalf[3] = {0.3f, 0.3f, 3.4f};
    beam.geometries.push_back(box("wood", beamCentre, beamHalf));
    // The beam ends at z = 3.9 and the head begins at 3.8, so the two overlap by 0.1. The head
    // reaches 4.2, a full unit beyond the roof's edge at 3.2.
    const float headCentre[3] = {0.0f, 1.8f, 4.0f};
    const float headHalf[3] = {0.4f, 0.4f, 0.2f};
    beam.geometries.push_back(box("iron", headCentre, headHalf));
    mesh.nodes.push_back(std::move(beam));
    return mesh;
}

MeshSource shotMesh(const ShotModel& shot)
{
    MeshSource mesh;
    mesh.name = shot.asset;
    MeshNode node;
    node.name = "shot";
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    // Every shot uses the same section name, and its definition maps that name to the material
    // from the table.
    node.geometries.push_back(box("shot", centre, shot.half));
    mesh.nodes.push_back(std::move(node));
    return mesh;
}

using Sections = std::vector<std::pair<const char*, const char*>>;

// The caller's pickable has to match the flag set on the mesh, as it does for the ram, because it
// decides whether the definition names a ".pick" file.
std::string meshAsset(const std::string& name, const std::string& description, const Sections& sections,
                      bool pickable)
{
    XmlText x;
    x.comment(description);
    x.open("Asset", {{"name", name}});
    x.open("MeshGroup", {{"name", name}});
    x.leaf("Mesh", {{"name", "/meshes/" + name + ".mesh"}, {"type", "mesh"}});
    if (pickable) {
        x.leaf("Mesh", {{"name", "/meshes/" + name + ".pick"}, {"type", "pick"}});
    }
    for (const auto& [section, material] : sections) {
        x.leaf("Material", {{"section", section}, {"shader", material}, {"buckets", "0"}});
    }
    x.close();
    x.close();
    return x.text();
}

// The soldier wears the townsman's figure; it fights and falls with the townsman's own motions.
std::string soldierAsset()
{
    struct Motion {
        const char* name;
        const char* clip;
    };
    // Node names and clips are separate, so two nodes can play one clip: "run" and "attack" both
    // use citizen_run. The edges below refer to the node names.
    constexpr Motion kMotions[] = {{"idle", "citizen_idle"},
                                   {"walk", "citizen_walk"},
                                   {"run", "citizen_run"},
                                   {"attack", "citizen_run"},
                                   {"death", "citizen_idle"}};
    XmlText x;
    x.comment("A soldier of a siege: a townsman's figure that idles, walks, runs, fights and falls.");
    x.open("Asset", {{"name", kSoldier}});
    x.open("MeshGroup", {{"name", kSoldier}});
    x.leaf("Mesh", {{"name", "/meshes/citizen.mesh"}, {"type", "mesh"}});
    // Called while the mesh group is still open, so that whatever it adds to the text lands inside
    // that group.
    figureMaterials(x, "citizen", kSoldier);
    x.close();
    x.open("AnimationGroup", {{"start", "walk"}});
    x.leaf("Skeleton", {{"name", "/animations/citizen.skel"}});
    for (const Motion& motion : kMotions) {
        x.open("Node", {{"name", motion.name}, {"select", "random"}});
        x.leaf("Animation", {{"name", std::string("/animations/") + motion.clip + ".anim"}, {"weight", "1"}});
        x.close();
    }
    for (const Motion& motion : kMotions) {
        // Walk is the hub: the other four motions each get an edge from it and one back, eight in
        // all. Idle therefore reaches attack by way of walk. The std::string makes this compare
        // the text and not the pointers.
        if (std::string(motion.name) == "walk") {
            continue;
        }
        x.leaf("Edge", {{"from", "walk"}, {"to", motion.name}, {"as", "Blend"}, {"time", "1"}});
        x.leaf("Edge", {{"from", motion.name}, {"to", "walk"}, {"as", "Blend"}, {"time", "1"}});
    }
    x.close();
    x.close();
    return x.text();
}

} // namespace

std::vector<MeshSource> siegeMeshes()
{
    std::vector<MeshSource> meshes;
    meshes.push_back(ramMesh());
    for (const ShotModel& shot : kShots) {
        meshes.push_back(shotMesh(shot));
    }
    return meshes;
}

std::vector<std::pair<std::string, std::string>> siegeAssetSources()
{
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back(std::string("assets/") + kSoldier + ".xml", soldierAsset());
    files.emplace_back(std::string("assets/") + kRam + ".xml",
                       meshAsset(kRam, "A siege's battering ram: a roofed beam with an iron head on wheels.",
                                 {{"wood", kWoodMaterial}, {"iron", kIronMaterial}}, true));
    for (const ShotModel& shot : kShots) {
        files.emplace_back(std::string("assets/") + shot.asset + ".xml",
                           meshAsset(shot.asset, shot.description, {{"shot", shot.material}}, false));
    }
    return files;
}

} // namespace Assetgen
