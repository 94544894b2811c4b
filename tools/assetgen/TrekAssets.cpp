// The team faces -z, the way a heading of 0 drives; the cart hangs behind it (+z) and its wheels
// turn with it about its base.
#include "TrekAssets.h"

#include "AssetFiles.h"
#include "XmlText.h"

namespace Assetgen {

namespace {

// The covers of the town cart and of the sea-map train take this material; the depot's preview
// uses kCanvasMaterial on the same section instead.
constexpr const char* kPaletteMaterial = "/materials/palette.mat";

// Each of these names goes into both a mesh's name and its asset definition, which builds the
// paths "/meshes/<name>.mesh" and ".pick" from it. Using one constant on both sides keeps the two
// in step.
constexpr const char* kOxen = "cart_trek_oxen";
constexpr const char* kCart = "cart_trek";
constexpr const char* kMapTrain = "cart_trek_siege";
constexpr const char* kDepotCart = "waggonstatic";

// One axis-aligned box, reaching from centre - half to centre + half on each axis. Boxes with the
// same section end up in one geometry and so share one material.
struct Part {
    const char* section;
    float centre[3];
    float half[3];
};

// The offset stands in the last four values, so the matrix is laid out for row vectors.
kit::Matrix4 translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// The parts as one geometry per section, scaled about the origin.
std::vector<MeshGeometry> geometriesOf(const std::vector<Part>& parts, float scale)
{
    std::vector<MeshGeometry> geometries;
    for (const Part& part : parts) {
        // Centre and half extents take the same factor, so boxes that touch still touch and
        // whatever stands on y = 0 stays there. At scale 8 a wheel's centre height 0.5 and half
        // height 0.5 both become 4, and its lower edge remains at 0.
        const float centre[3] = {part.centre[0] * scale, part.centre[1] * scale, part.centre[2] * scale};
        const float half[3] = {part.half[0] * scale, part.half[1] * scale, part.half[2] * scale};
        MeshGeometry piece = box(part.section, centre, half);
        // This pointer goes into the vector, so it must not outlive a push_back. The branch that
        // pushes runs when nothing was found and then goes on to the next part.
        MeshGeometry* same = nullptr;
        for (MeshGeometry& geometry : geometries) {
            same = geometry.section == part.section ? &geometry : same;
        }
        // The first box of a section becomes that section's geometry with its own indices
        // unchanged. Sections therefore come out in the order in which they first appear in the
        // parts.
        if (same == nullptr) {
            geometries.push_back(std::move(piece));
            continue;
        }
        // The offset has to be read before the vertices are added, because a piece's indices count
        // from its own first vertex. With 24 vertices already in the section, index 3 of the new
        // piece becomes 27. Indices have 16 bits, so one section can address at most 65536
        // vertices.
        const auto offset = static_cast<std::uint16_t>(same->vertices.size());
        same->vertices.insert(same->vertices.end(), piece.vertices.begin(), piece.vertices.end());
        for (const std::uint16_t index : piece.indices) {
            same->indices.push_back(static_cast<std::uint16_t>(offset + index));
        }
    }
    return geometries;
}

// Two oxen side by side under a yoke, their shoulders at z = -1.
const std::vector<Part> kTeam = {
    {"ox", {-0.55f, 0.75f, -1.6f}, {0.35f, 0.35f, 0.9f}},  {"ox", {0.55f, 0.75f, -1.6f}, {0.35f, 0.35f, 0.9f}},
    {"ox", {-0.55f, 0.95f, -2.65f}, {0.2f, 0.2f, 0.25f}},  {"ox", {0.55f, 0.95f, -2.65f}, {0.2f, 0.2f, 0.25f}},
    {"ox", {-0.75f, 0.2f, -2.1f}, {0.08f, 0.2f, 0.08f}},   {"ox", {-0.35f, 0.2f, -2.1f}, {0.08f, 0.2f, 0.08f}},
    {"ox", {0.35f, 0.2f, -2.1f}, {0.08f, 0.2f, 0.08f}},    {"ox", {0.75f, 0.2f, -2.1f}, {0.08f, 0.2f, 0.08f}},
    {"ox", {-0.75f, 0.2f, -1.1f}, {0.08f, 0.2f, 0.08f}},   {"ox", {-0.35f, 0.2f, -1.1f}, {0.08f, 0.2f, 0.08f}},
    {"ox", {0.35f, 0.2f, -1.1f}, {0.08f, 0.2f, 0.08f}},    {"ox", {0.75f, 0.2f, -1.1f}, {0.08f, 0.2f, 0.08f}},
    {"yoke", {0.0f, 1.15f, -2.2f}, {1.0f, 0.06f, 0.08f}},  {"yoke", {0.0f, 0.8f, -0.35f}, {0.06f, 0.06f, 0.75f}},
};

// A box cart on two wheels, its axle at z = 1.6, the cover in its owner's colour.
const std::vector<Part> kCartBody = {
    {"cart", {0.0f, 0.8f, 1.5f}, {0.75f, 0.25f, 1.1f}},
    {"wheel", {-0.85f, 0.5f, 1.6f}, {0.06f, 0.5f, 0.5f}},
    {"wheel", {0.85f, 0.5f, 1.6f}, {0.06f, 0.5f, 0.5f}},
    {"cover", {0.0f, 1.45f, 1.5f}, {0.7f, 0.4f, 1.0f}},
};

// The boxes hang on the root; the second node has no geometry and merely marks a point one unit
// ahead of the root, towards -z.
MeshSource teamMesh()
{
    MeshSource mesh;
    mesh.name = kOxen;
    MeshNode root;
    root.name = "root";
    root.geometries = geometriesOf(kTeam, 1.0f);
    MeshNode pivot;
    pivot.name = "rotationPivot";
    // A parent is given as an index into mesh.nodes, so the root has to stay first in the list
    // below.
    pivot.parent = 0;
    pivot.local = translation(0.0f, 0.0f, -1.0f);
    mesh.nodes = {std::move(root), std::move(pivot)};
    // meshAsset lists a ".pick" file beside the ".mesh" for each name it gets, so the meshes here
    // are all marked pickable.
    mesh.pickable = true;
    return mesh;
}

// The root stays empty and the body hangs on "base". The cart's box begins at z = 0.4 (1.5 - 1.1),
// so turning the base swings the cart around a point in front of it, not around its axle at 1.6.
MeshSource cartMesh()
{
    MeshSource mesh;
    mesh.name = kCart;
    MeshNode root;
    root.name = "root";
    MeshNode base;
    base.name = "base";
    base.parent = 0;
    base.geometries = geometriesOf(kCartBody, 1.0f);
    mesh.nodes = {std::move(root), std::move(base)};
    mesh.pickable = true;
    return mesh;
}

// The sea map's train: team and cart in one node, eight times their size.
MeshSource mapTrainMesh()
{
    // Team and cart are modelled around the same origin and can be joined without shifting either.
    // The yoke's pole ends at z = -0.35 + 0.75 = 0.4, just where the cart's box begins.
    std::vector<Part> parts = kTeam;
    parts.insert(parts.end(), kCartBody.begin(), kCartBody.end());
    MeshSource mesh;
    mesh.name = kMapTrain;
    MeshNode train;
    train.name = "train";
    // The train reaches from the heads at z = -2.9 to the cart's tail at 2.6, 5.5 units in all,
    // which the factor 8 turns into 44.
    train.geometries = geometriesOf(parts, 8.0f);
    mesh.nodes = {std::move(train)};
    mesh.pickable = true;
    return mesh;
}

// The cart depot's preview: the cart alone, standing on its wheels at the origin, under a plain
// cover (the preview shows no owner).
MeshSource depotCartMesh()
{
    std::vector<Part> parts = kCartBody;
    for (Part& part : parts) {
        // Box and cover move from z = 1.5 to 0 and the wheels from 1.6 to 0.1. The heights stay,
        // so the wheels still touch y = 0. The parts are a copy, which leaves kCartBody as the
        // other meshes need it.
        part.centre[2] -= 1.5f;
    }
    MeshSource mesh;
    mesh.name = kDepotCart;
    MeshNode cart;
    cart.name = "cart";
    cart.geometries = geometriesOf(parts, 1.0f);
    mesh.nodes = {std::move(cart)};
    mesh.pickable = true;
    return mesh;
}

// The sections must carry the same names as the mesh's parts, since the section name is what ties
// a material to its boxes. All sections of an asset get the same buckets.
std::string meshAsset(const std::string& name, const std::string& description,
                      const std::vector<std::pair<const char*, const char*>>& sections, const char* buckets)
{
    XmlText x;
    x.comment(description);
    x.open("Asset", {{"name", name}});
    x.open("MeshGroup", {{"name", name}});
    x.leaf("Mesh", {{"name", "/meshes/" + name + ".mesh"}, {"type", "mesh"}});
    x.leaf("Mesh", {{"name", "/meshes/" + name + ".pick"}, {"type", "pick"}});
    for (const auto& [section, material] : sections) {
        x.leaf("Material", {{"section", section}, {"shader", material}, {"buckets", buckets}});
    }
    x.close();
    x.close();
    return x.text();
}

} // namespace

std::vector<MeshSource> trekMeshes() { return {teamMesh(), cartMesh(), mapTrainMesh(), depotCartMesh()}; }

std::vector<std::pair<std::string, std::string>> trekAssetSources()
{
    // The keys are relative to the data folder, without a leading slash, while the references
    // inside the XML begin with one. A new section in kCartBody needs a material in three of these
    // entries: the cart, the map train and the depot's cart.
    return {
        {std::string("assets/") + kOxen + ".xml",
         meshAsset(kOxen, "A cart train's team in town: two oxen under a yoke; the cart hangs at its root.",
                   {{"ox", kHideMaterial}, {"yoke", kWoodMaterial}}, "0")},
        {std::string("assets/") + kCart + ".xml",
         meshAsset(kCart, "A cart train's cart in town: a box cart on two wheels under a cover in the owner's colour.",
                   {{"cart", kWoodMaterial}, {"wheel", kDarkWoodMaterial}, {"cover", kPaletteMaterial}}, "0")},
        // Drawn in the sea-map view's main pass, as the ships are.
        {std::string("assets/") + kMapTrain + ".xml",
         meshAsset(kMapTrain, "A cart train on the sea map: oxen and cart, larger than life.",
                   {{"ox", kHideMaterial},
                    {"yoke", kWoodMaterial},
                    {"cart", kWoodMaterial},
                    {"wheel", kDarkWoodMaterial},
                    {"cover", kPaletteMaterial}},
                   "4")},
        {std::string("assets/") + kDepotCart + ".xml",
         meshAsset(kDepotCart, "The cart depot's turning cart: a box cart on two wheels under a plain cover.",
                   {{"cart", kWoodMaterial}, {"wheel", kDarkWoodMaterial}, {"cover", kCanvasMaterial}}, "0 4")},
    };
}

} // namespace Assetgen
