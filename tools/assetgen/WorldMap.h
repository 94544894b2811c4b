#pragma once
// The world map's render mesh: the sea map of data/ini/map.bmp as land raised above a flat sea
// that reaches far past the map's edges, the land rising into hills away from the coast, its coast
// in a section of its own, and one node "town%02d" per town of data/ini/townlist.ini at the
// town's sea-map cell, marked by a ring on the flat ground around it; its triangles are also
// written for picking. Every vertex carries the normal of the ground's slope there.
#include "MeshFiles.h"

#include <filesystem>
#include <string>

namespace Assetgen {

// The asset's name, its mesh and the sections the mesh draws.
inline constexpr const char* kWorldMapAsset = "worldmapasset";
inline constexpr const char* kWorldMapMeshPath = "/meshes/worldmap.mesh";
inline constexpr const char* kWorldMapPickPath = "/meshes/worldmap.pick";
inline constexpr const char* kWorldMapSections[] = {"sea", "land", "coast", "town"};

// World units per sea-map cell, and the height above the sea of the land at the coast and about
// the towns (the hills inland rise higher).
inline constexpr float kWorldUnitsPerCell = 2.0f;
inline constexpr float kLandHeight = 1.0f;

// The mesh made from the data folder's map and town list; an error text when they cannot be
// read.
MeshSource worldMapMesh(const std::filesystem::path& dataFolder, std::string& error);

} // namespace Assetgen
