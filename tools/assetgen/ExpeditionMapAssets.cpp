/*
 * Builds the mesh, asset definition, materials and texture with which the expedition map marks an
 * explored point, plus the quad material of the map's pass. The four builders share only constants
 * and can be called in any order, but their results refer to one another by name: the asset names
 * the mesh, its "carve" section and the carve material, and that material names the texture. A
 * renamed piece must therefore change in each result that mentions it.
 */
#include "ExpeditionMapAssets.h"

#include "AssetFiles.h"
#include "XmlText.h"

#include "common/DdsImage.h"

#include <cmath>
#include <cstdint>

namespace Assetgen {

namespace {

// Mesh, asset and material paths are all built from this name; the texture path below is a literal
// of its own and doesn't follow it.
constexpr const char* kCarveAsset = "circlecarveout";
constexpr const char* kCarveTexture = "textures/circlecarveout.dds";
constexpr std::uint32_t kTextureSide = 64;
// The explored sea: a pale blue that stands out against the map's dark grey.
constexpr std::uint8_t kDiscRed = 0x9C;
constexpr std::uint8_t kDiscGreen = 0xB4;
constexpr std::uint8_t kDiscBlue = 0xC8;
// The disc is opaque out to this share of its radius and fades to nothing at its rim.
constexpr float kSolidShare = 0.8f;

} // namespace

std::vector<MeshSource> expeditionMapMeshes()
{
    constexpr float kCentre[3] = {0.0f, 0.0f, 0.0f};
    // Half extents, so the box measures 1 by 0.02 by 1, thin along Y.
    constexpr float kHalf[3] = {0.5f, 0.01f, 0.5f};
    MeshNode node;
    node.name = "carve";
    // The section name has to equal the one in the asset's Material element, which ties the carve
    // material to this geometry.
    node.geometries.push_back(box("carve", kCentre, kHalf));
    MeshSource mesh;
    mesh.name = kCarveAsset;
    mesh.nodes.push_back(std::move(node));
    return {mesh};
}

std::vector<std::pair<std::string, std::string>> expeditionMapAssetSources()
{
    const std::string name(kCarveAsset);
    XmlText x;
    x.comment("A point explored on the expedition map: its material lays a soft light disc over the dark map.");
    x.open("Asset", {{"name", name}});
    x.open("MeshGroup", {{"name", name}});
    x.leaf("Mesh", {{"name", "/meshes/" + name + ".mesh"}, {"type", "mesh"}});
    x.leaf("Material", {{"section", "carve"}, {"shader", "/materials/" + name + ".mat"}, {"buckets", "0"}});
    x.close();
    x.close();
    return {{"assets/" + name + ".xml", x.text()}};
}

std::vector<std::pair<std::string, std::string>> expeditionMapMaterialSources()
{
    const MaterialSource quad{"mediterranean",
                              "The expedition map's quad, which lays a layer ('tex0') over the whole of the next: "
                              "opaque, without depth.",
                              "/shader/opaque.blendstate",
                              "/shader/nodepth.depthstencilstate",
                              "/shader/nocull.rasterstate",
                              "screenquad",
                              {},
                              ""};
    // The texture is given with a leading slash here, while the returned file paths go without
    // one.
    const MaterialSource carve{kCarveAsset,
                               "An explored point of the expedition map: the round picture blended over the map by "
                               "its alpha, without depth, both sides drawn.",
                               "/shader/alphablend.blendstate",
                               "/shader/nodepth.depthstencilstate",
                               "/shader/nocull.rasterstate",
                               "default",
                               {},
                               std::string("/") + kCarveTexture};
    std::vector<std::pair<std::string, std::string>> files;
    for (const MaterialSource* material : {&quad, &carve}) {
        files.emplace_back("materials/" + material->name + ".matsource", materialSourceText(*material));
    }
    return files;
}

std::vector<std::pair<std::string, std::vector<char>>> expeditionMapTextures()
{
    std::vector<char> bytes;
    ToolsCommon::appendDdsA8R8G8B8Header(bytes, kTextureSide, kTextureSide);
    const float half = static_cast<float>(kTextureSide) / 2.0f;
    for (std::uint32_t row = 0; row < kTextureSide; ++row) {
        for (std::uint32_t column = 0; column < kTextureSide; ++column) {
            // The distance of the texel's middle from the picture's middle, in radii.
            const float dx = (static_cast<float>(column) + 0.5f - half) / half;
            const float dy = (static_cast<float>(row) + 0.5f - half) / half;
            // With half = 32, the texel at row 31, column 0 has dx = -0.984 and dy = -0.016, so
            // its distance is about 0.9845, just inside the rim.
            const float distance = std::sqrt(dx * dx + dy * dy);
            float cover = 1.0f;
            if (distance >= 1.0f) {
                cover = 0.0f;
            } else if (distance > kSolidShare) {
                // Falls linearly from 1 at the solid share to 0 at the rim: a distance of 0.9845
                // gives 0.0155 / 0.2 = 0.078, an alpha of 20.
                cover = (1.0f - distance) / (1.0f - kSolidShare);
            }
            const auto alpha = static_cast<std::uint32_t>(std::lround(cover * 255.0f));
            // The colour stays the same where alpha is 0, so filtering between texels can't tint
            // the rim. An opaque texel is 0xFF9CB4C8, stored low byte first as C8 B4 9C FF.
            const std::uint32_t pixel = (alpha << 24) | (std::uint32_t{kDiscRed} << 16) |
                                        (std::uint32_t{kDiscGreen} << 8) | std::uint32_t{kDiscBlue};
            ToolsCommon::appendLittle32(bytes, pixel);
        }
    }
    return {{kCarveTexture, bytes}};
}

} // namespace Assetgen
