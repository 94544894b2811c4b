// Obstacles are heaps of boxes on the water line, shots small boxes about their centre, the
// cloud layer a few flat banks high over the battle. The water has no mesh of its own: the view
// draws its grid with the water material, whose shader spreads the grid into the open sea.
#include "SeaBattleAssets.h"

#include "XmlText.h"

namespace Assetgen {

namespace {

constexpr const char* kFlatMaterial = "/materials/flat.mat";
// A bare name, unlike the full paths around it, because it is used twice: as the file
// "materials/battlewater.matsource" and, between "/materials/" and ".mat", as the shader of the
// sea asset.
constexpr const char* kWaterMaterial = "battlewater";
// The obstacles' surfaces, each in a colour of its own, and the clouds' blended white.
constexpr const char* kRockMaterial = "/materials/obstacle_rock.mat";
// This path and those of the other obstacles and the clouds must match a name in kColours:
// "obstacle_reef" there is written as "materials/obstacle_reef.matsource" and drawn here as
// "/materials/obstacle_reef.mat". Renaming one side alone breaks the link.
constexpr const char* kReefMaterial = "/materials/obstacle_reef.mat";
constexpr const char* kWreckMaterial = "/materials/obstacle_wreck.mat";
constexpr const char* kSandMaterial = "/materials/obstacle_sand.mat";
constexpr const char* kIceMaterial = "/materials/obstacle_ice.mat";
// Also the key by which seaBattleAssetSources picks the blended bucket, so a model gets bucket 9
// only by naming exactly this material.
constexpr const char* kCloudMaterial = "/materials/battle_cloud.mat";

// A material of one colour: its name, what it draws and its colour (r g b a); blended ones are
// tested against depth but never write it.
struct Colour {
    const char* name;
    const char* description;
    // Passed on unchanged as the text of g_colour, so it must stay four numbers parted by spaces;
    // the fourth is the opacity, 0.6 for the clouds.
    const char* colour;
    // Switches the blend, depth and raster states together in seaBattleMaterialSources, and the
    // closing sentence of the description.
    bool blended;
};
constexpr Colour kColours[] = {
    {"obstacle_rock", "The rocks and skerries of a sea battle: a weathered grey.", "0.46 0.45 0.42 1", false},
    {"obstacle_reef", "The reefs of a sea battle: a dark, weed-grown brown grey.", "0.33 0.31 0.26 1", false},
    {"obstacle_wreck", "The wrecks of a sea battle: dark, soaked timber.", "0.27 0.2 0.13 1", false},
    {"obstacle_sand", "The sandbanks of a sea battle: wet sand.", "0.8 0.72 0.5 1", false},
    {"obstacle_ice", "The ice floes of a sea battle: a bluish white.", "0.86 0.92 0.97 1", false},
    {"battle_cloud", "The clouds over a sea battle: a light grey white, blended over the scene.", "0.93 0.94 0.96 0.6",
     true},
};

// One box of a model, as centre and half extents with y up and the water line at 0. The small rock
// has centre y 1 and half height 2.5, so it reaches from -1.5 to 3.5 and its foot stays under
// water.
struct Part {
    float centre[3];
    float half[3];
};

// One row feeds both the mesh and the asset definition, which keeps the names the two share in
// step.
struct Model {
    // Names the mesh, the asset and its mesh group, and forms both the "/meshes/" path and the
    // "assets/" file name, so it must be unique among the rows.
    const char* asset;
    const char* description;
    // Written to the geometry, the node and the asset's Material element alike; the material is
    // tied to the boxes by this shared name.
    const char* section;
    const char* material;
    // All boxes of a row are merged into one geometry, so a model has a single section and a
    // single material.
    std::vector<Part> parts;
};

// The table is built on the first call and shared from then on; callers get a reference to
// constant data that lives until the program ends.
const std::vector<Model>& models()
{
    static const std::vector<Model> kModels = {
        {"obstacle_rock_small", "A small rock standing out of the sea.", "rock", kRockMaterial,
         {{{0.0f, 1.0f, 0.0f}, {3.0f, 2.5f, 2.5f}}}},
        {"obstacle_rock_large", "A large rock standing out of the sea, with a second crag beside it.", "rock",
         kRockMaterial, {{{0.0f, 3.0f, 0.0f}, {7.0f, 6.0f, 6.0f}}, {{6.0f, 1.5f, 3.0f}, {3.0f, 3.0f, 3.0f}}}},
        {"obstacle_reef", "A reef: a long, low ridge just above the water.", "rock", kReefMaterial,
         {{{0.0f, 0.2f, 0.0f}, {14.0f, 0.6f, 3.0f}}}},
        {"obstacle_wreck", "A wreck: a broken hull lying on its side, its mast stump up.", "wood", kWreckMaterial,
         {{{0.0f, 0.5f, 0.0f}, {3.0f, 1.5f, 9.0f}}, {{0.0f, 3.0f, 2.0f}, {0.3f, 2.5f, 0.3f}}}},
        {"obstacle_sandbank", "A sandbank: a broad, flat bank barely out of the water.", "sand", kSandMaterial,
         {{{0.0f, 0.05f, 0.0f}, {16.0f, 0.3f, 10.0f}}}},
        {"obstacle_skerry", "A skerry: a cluster of low rocks.", "rock", kRockMaterial,
         {{{-3.0f, 0.5f, 0.0f}, {2.0f, 1.5f, 2.0f}},
          {{2.0f, 0.4f, 2.0f}, {2.5f, 1.2f, 1.5f}},
          {{1.0f, 0.3f, -3.0f}, {1.5f, 1.0f, 1.5f}}}},
        {"obstacle_ice_floe", "An ice floe drifting flat on the sea.", "ice", kIceMaterial,
         {{{0.0f, 0.2f, 0.0f}, {6.0f, 0.5f, 5.0f}}}},
        {"obstacle_ice_field", "A field of ice floes.", "ice", kIceMaterial,
         {{{-6.0f, 0.2f, 0.0f}, {5.0f, 0.5f, 4.0f}},
          {{5.0f, 0.2f, 3.0f}, {4.0f, 0.5f, 4.0f}},
          {{0.0f, 0.2f, -7.0f}, {4.0f, 0.5f, 3.0f}}}},
        {"ammo_ball", "A cannon ball in flight.", "shot", kIronMaterial, {{{0.0f, 0.0f, 0.0f}, {0.3f, 0.3f, 0.3f}}}},
        {"ammo_chain", "Chain shot in flight: two balls and the chain between them, across the flight.", "shot",
         kIronMaterial,
         {{{-0.6f, 0.0f, 0.0f}, {0.25f, 0.25f, 0.25f}},
          {{0.6f, 0.0f, 0.0f}, {0.25f, 0.25f, 0.25f}},
          {{0.0f, 0.0f, 0.0f}, {0.6f, 0.05f, 0.05f}}}},
        {"ammo_grape", "Grape shot in flight: a cluster of small balls.", "shot", kIronMaterial,
         {{{0.0f, 0.0f, 0.0f}, {0.15f, 0.15f, 0.15f}},
          {{0.3f, 0.1f, 0.0f}, {0.15f, 0.15f, 0.15f}},
          {{-0.2f, -0.2f, 0.2f}, {0.15f, 0.15f, 0.15f}},
          {{0.0f, 0.3f, -0.3f}, {0.15f, 0.15f, 0.15f}}}},
        {"clouds_battle", "The clouds over a sea battle: flat banks high over the water.", "cloud", kCloudMaterial,
         {{{-120.0f, 180.0f, 60.0f}, {60.0f, 6.0f, 40.0f}},
          {{90.0f, 200.0f, -40.0f}, {70.0f, 8.0f, 50.0f}},
          {{10.0f, 190.0f, 170.0f}, {50.0f, 6.0f, 35.0f}},
          {{-60.0f, 210.0f, -160.0f}, {80.0f, 7.0f, 45.0f}}}},
    };
    return kModels;
}

// Adds a part's vertices and indices to a geometry, leaving its section alone. The two arguments
// must be different objects, since the part is read while the target grows. Indices are 16 bits
// wide, so a merged model must stay within 65536 vertices.
void append(MeshGeometry& into, const MeshGeometry& part)
{
    // Taken before the insert, while the size still counts only the earlier parts; taken
    // afterwards it would include the new vertices and point every index too far.
    const auto offset = static_cast<std::uint16_t>(into.vertices.size());
    into.vertices.insert(into.vertices.end(), part.vertices.begin(), part.vertices.end());
    for (const std::uint16_t index : part.indices) {
        // A part's indices count from its own first vertex. With 24 vertices already merged, its
        // index 5 becomes 29.
        into.indices.push_back(static_cast<std::uint16_t>(offset + index));
    }
}

} // namespace

// Turns each row of the table into a mesh with one node and one geometry, in table order.
std::vector<MeshSource> seaBattleMeshes()
{
    std::vector<MeshSource> meshes;
    for (const Model& model : models()) {
        MeshGeometry geometry;
        // Set here because append carries over only vertices and indices, not the section.
        geometry.section = model.section;
        for (const Part& part : model.parts) {
            append(geometry, box(model.section, part.centre, part.half));
        }
        MeshNode node;
        node.name = model.section;
        node.geometries.push_back(std::move(geometry));
        MeshSource mesh;
        mesh.name = model.asset;
        mesh.nodes.push_back(std::move(node));
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

// Writes one asset definition per row of the table, then the sea's by hand. The cloud test
// compares text through std::string, as two plain character pointers would be compared by address.
std::vector<std::pair<std::string, std::string>> seaBattleAssetSources()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const Model& model : models()) {
        const std::string name = model.asset;
        XmlText x;
        x.comment(model.description);
        x.open("Asset", {{"name", name}});
        x.open("MeshGroup", {{"name", name}});
        // Leads to the mesh that seaBattleMeshes names after the same row, such as
        // "/meshes/ammo_ball.mesh".
        x.leaf("Mesh", {{"name", "/meshes/" + name + ".mesh"}, {"type", "mesh"}});
        // Solid models cast shadows (bucket 0) and draw with the opaque scene (4); clouds only
        // draw, blended, after it (9).
        x.leaf("Material", {{"section", model.section},
                            {"shader", model.material},
                            {"buckets", model.material == std::string(kCloudMaterial) ? "9" : "0 4"}});
        // Closes MeshGroup, then Asset; both must be closed before the text is taken. Leaves need
        // no close.
        x.close();
        x.close();
        files.emplace_back("assets/" + name + ".xml", x.text());
    }
    // Kept out of the table because it has a TerrainGroup in place of a mesh, so a row would also
    // produce a mesh for it.
    XmlText sea;
    sea.comment("The open sea of a sea battle: no ground, only the water material the battle's water grid is "
                "drawn with.");
    sea.open("Asset", {{"name", "sea000map"}});
    sea.open("TerrainGroup");
    sea.leaf("Terrain", {{"sectorsize", "256"}, {"sectors", "1 1"}, {"waterdepth", "0"}});
    sea.leaf("Material", {{"section", "water"}, {"shader", std::string("/materials/") + kWaterMaterial + ".mat"},
                          {"buckets", "0"}});
    sea.close();
    sea.close();
    files.emplace_back("assets/sea000map.xml", sea.text());
    return files;
}

std::vector<std::pair<std::string, std::string>> seaBattleMaterialSources()
{
    // Built apart from kColours since it fits neither kind there: it is opaque and writes depth
    // like the solid ones, yet is drawn without culling like the clouds, and it has a shader of
    // its own.
    const MaterialSource water{kWaterMaterial,
                               "The sea of a sea battle: the water grid spread wide about its place, opaque, in one "
                               "sea blue.",
                               "/shader/opaque.blendstate",
                               "/shader/depthwrite.depthstencilstate",
                               "/shader/nocull.rasterstate",
                               "seawater",
                               {{"g_colour", "0.12 0.3 0.5 1"}},
                               ""};
    std::vector<std::pair<std::string, std::string>> files = {
        {std::string("materials/") + kWaterMaterial + ".matsource", materialSourceText(water)}};
    for (const Colour& colour : kColours) {
        // The flag picks whole sets of states: "battle_cloud" gets alpha blending, depth test
        // alone and no culling, while "obstacle_rock" gets the opaque, depth writing and solid
        // states. Both share the "colour" shader and differ there only in g_colour.
        const MaterialSource material{colour.name,
                                      std::string(colour.description) +
                                          (colour.blended ? " Tested against depth but never written, both sides drawn."
                                                          : " Opaque, one colour."),
                                      colour.blended ? "/shader/alphablend.blendstate" : "/shader/opaque.blendstate",
                                      colour.blended ? "/shader/depthtest.depthstencilstate"
                                                     : "/shader/depthwrite.depthstencilstate",
                                      colour.blended ? "/shader/nocull.rasterstate" : "/shader/solid.rasterstate",
                                      "colour",
                                      {{"g_colour", colour.colour}},
                                      ""};
        files.emplace_back(std::string("materials/") + colour.name + ".matsource", materialSourceText(material));
    }
    return files;
}

} // namespace Assetgen
