#pragma once
// The towns' ground: one terrain asset per town of data/ini/townpos.ini, under the name its
// "TerrainAsset" gives, made from the town's map (data/ini/townmap%02d.ini). The terrain covers
// the town's square, x 0 … 768 and y 0 … -768 in town-map units, placed in the world by the
// town's "TerrainOffset" as the town view places the town. Land lies gently rolling a little
// above y = 0, the roads, the quay, the walls and the building places flat on it; the ground
// falls from the coast to a sea bed below the water. Three maps of 193 × 193 pixels, one every
// four units, carry it (as 32-bit DDS images): the height map (height in alpha, the surface
// normal in red, green and blue), the blend map (the shares of road, building place and shore
// in red, green and blue) and the overlay map (the share of water over the ground in alpha).
// It is drawn in the flat colours of the material "townground".
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

// The layout the terrain's sectors take: 3 × 3 sectors of 64 map pixels.
inline constexpr int kTownTerrainSectorSize = 64;
inline constexpr int kTownTerrainSectors = 3;
inline constexpr float kTownMapSize = 768.0f;
// World units of one map pixel, and the map's side in pixels (one more than the quads).
inline constexpr float kTownTerrainPixelUnits = kTownMapSize / (kTownTerrainSectors * kTownTerrainSectorSize);
inline constexpr int kTownTerrainMapSide = kTownTerrainSectors * kTownTerrainSectorSize + 1;
// Heights: a height byte b stands at kTownTerrainBase + b × kTownTerrainStep; the flat ground
// is at 0 (byte 80), the sea bed at -4 and the water's surface at kTownWaterLevel.
inline constexpr float kTownTerrainBase = -8.0f;
inline constexpr float kTownTerrainStep = 0.1f;
inline constexpr float kTownWaterLevel = -0.5f;
// The material the ground is drawn with.
inline constexpr const char* kTownGroundMaterial = "townground";

// A town's terrain as the town list names and places it.
struct TownTerrain {
    int town = 0;
    std::string asset;
    float offsetX = 0.0f; // world x of the town map's x 0
    float offsetZ = 0.0f; // world z of the town map's y 0
};

// The towns of the data folder's town list ("/ini/townpos.ini"); an error text when it cannot
// be read or names no terrain.
std::vector<TownTerrain> townTerrains(const std::filesystem::path& dataFolder, std::string& error);

// The path of one of a terrain's maps below the data folder ("terrain/<asset>_<kind>.dds").
std::string townTerrainMapPath(const TownTerrain& terrain, const char* kind);

// The terrain assets' definitions by their paths below the data folder.
std::vector<std::pair<std::string, std::string>> townTerrainAssetSources(const std::vector<TownTerrain>& terrains);

// The three maps of one town by their paths below the data folder, drawn from its town map; an
// error text when the town map cannot be read.
std::vector<std::pair<std::string, std::vector<char>>>
townTerrainMaps(const std::filesystem::path& dataFolder, const TownTerrain& terrain, std::string& error);

} // namespace Assetgen
