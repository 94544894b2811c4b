#pragma once
// The asset definitions ("assets/<name>.xml") and the material sources they name
// ("materials/<name>.matsource").
#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

// The path of the render mesh the fallback asset draws: a unit cube, written with the binaries.
inline constexpr const char* kInvalidMeshPath = "/meshes/invalid.mesh";
// Its picking triangles, written with the binaries beside the mesh.
inline constexpr const char* kInvalidPickPath = "/meshes/invalid.pick";

// The one-colour materials of the props, carts and shots: opaque, lit by nothing.
inline constexpr const char* kWoodMaterial = "/materials/prop_wood.mat";         // planks, poles, shafts
inline constexpr const char* kDarkWoodMaterial = "/materials/prop_darkwood.mat"; // wheels
inline constexpr const char* kIronMaterial = "/materials/prop_iron.mat";         // barrels, balls, ram heads
inline constexpr const char* kFireMaterial = "/materials/prop_fire.mat";         // a burning pot
inline constexpr const char* kCanvasMaterial = "/materials/prop_canvas.mat";     // an unowned cart's cover
inline constexpr const char* kHideMaterial = "/materials/prop_hide.mat";         // the oxen
inline constexpr const char* kEarthMaterial = "/materials/prop_earth.mat";       // a crater's churned ground
inline constexpr const char* kPlasterMaterial = "/materials/prop_plaster.mat";   // a house's walls
inline constexpr const char* kStoneMaterial = "/materials/prop_stone.mat";       // a chimney

// A material source ("materials/<name>.matsource"): its shader pair ("/<effect>.vsh" and
// "/<effect>.psh"), its three pipeline states and its parameters, the vectors and then, unless
// empty, the texture of "g_diffuseMap". That is its default entry; each of the passes named in
// `withoutDepth` (maps seen from straight above) gets an entry of its own that draws the same
// without depth.
struct MaterialSource {
    std::string name;
    std::string description;
    std::string blend;
    std::string depthStencil;
    std::string raster;
    std::string effect = "default";
    std::vector<std::pair<std::string, std::string>> vectors = {};
    std::string diffuseMap = "/invalid2d.dds";
    std::vector<std::string> withoutDepth = {};
};

std::string materialSourceText(const MaterialSource& material);
// An opaque material of the one-colour effect ("r g b a"), its back faces culled.
MaterialSource culledColourMaterial(const std::string& name, const std::string& description, const char* colour);

// Each asset's definition text by its path below the data folder.
std::vector<std::pair<std::string, std::string>> assetSources();
// Each material source's text by its path below the data folder.
std::vector<std::pair<std::string, std::string>> materialSources();
// The pictures those materials name, written with the binaries: by their paths below the data
// folder, each a DDS file.
std::vector<std::pair<std::string, std::vector<char>>> materialTextures();

} // namespace Assetgen
