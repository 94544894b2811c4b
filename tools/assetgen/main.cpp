// assetgen [--out DIR] [--data SOURCES]: authors the text sources of the scene's assets below DIR
// (default "data"), laid out as the file tree sees them: the asset definitions and their material
// sources, the texture shaders, the particle-effect sources, the effect-system settings and the
// animation list; the towns' terrains are those of the town list in the data folder SOURCES
// (default "data").
// assetgen --binaries DIR [--data SOURCES]: writes the binary files the sources name below DIR
// instead: the render meshes with their vertex and index buffers and picking triangles, the
// world map made from the data folder SOURCES, the rigs' skeletons and clips, the towns'
// terrain maps drawn from their town maps, the expedition map's round carve picture and the
// pictures of the flat, particle and overlay materials.
// Files whose contents are unchanged are not rewritten.
#include "AnimationList.h"
#include "AssetFiles.h"
#include "EffectFiles.h"
#include "ExpeditionMapAssets.h"
#include "MeshFiles.h"
#include "ObjectAssets.h"
#include "Rigs.h"
#include "SeaBattleAssets.h"
#include "SeaMapAssets.h"
#include "ShipAssets.h"
#include "SiegeAssets.h"
#include "TownBuildingAssets.h"
#include "TownTerrain.h"
#include "TownViewAssets.h"
#include "TrekAssets.h"
#include "WeatherAssets.h"
#include "WorldMap.h"

#include "common/WriteFile.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {


} // namespace

// Runs in three stages: read the options, gather every output in memory as path and contents, then
// write. All the generating comes before the first write, so an error reported while gathering
// returns with the output folder untouched. Returns 0 on success, 1 when reading, making or
// writing fails, and 2 for a bad command line.
int main(int argc, char** argv)
{
    fs::path out = "data";
    fs::path sources = "data";
    bool binaries = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option counts only when a value follows it, so a trailing "--out" falls through to
        // the usage text like an unknown word. The ++i takes the value, which keeps the loop from
        // reading it as an option.
        if (argument == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (argument == "--binaries" && i + 1 < argc) {
            // Sets both the folder and the mode. Options apply in order and the last folder wins:
            // "--binaries a --out b" writes the binaries below b, since --out leaves the mode as
            // it is.
            out = argv[++i];
            binaries = true;
        } else if (argument == "--data" && i + 1 < argc) {
            sources = argv[++i];
        } else {
            std::fprintf(stderr, "usage: assetgen [--out DIR | --binaries DIR] [--data SOURCES]\n");
            return 2;
        }
    }
    std::string error;
    // Loaded before the mode is looked at because both branches use the terrains: one draws their
    // maps, the other writes their asset definitions. A failure here therefore ends either kind of
    // run.
    const std::vector<Assetgen::TownTerrain> terrains = Assetgen::townTerrains(sources, error);
    if (!error.empty()) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }
    // Keyed by full output path, so two sources giving the same path leave one entry and the later
    // assignment wins. The order of the loops below matters for such paths.
    std::map<fs::path, std::string> files;
    if (binaries) {
        try {
            std::vector<Assetgen::MeshSource> meshes = Assetgen::renderMeshes();
            // When the map or town list cannot be read, this gives a mesh without nodes and sets
            // the error. It is still added to the list, and the error check below returns before
            // any mesh is turned into files.
            meshes.push_back(Assetgen::worldMapMesh(sources, error));
            // Taken by non-const reference so that the mesh can be moved into the list instead of
            // copied.
            for (Assetgen::MeshSource& carve : Assetgen::expeditionMapMeshes()) {
                meshes.push_back(std::move(carve));
            }
            for (Assetgen::MeshSource& building : Assetgen::townBuildingMeshes(sources, error)) {
                meshes.push_back(std::move(building));
            }
            // One check serves both the world map and the town buildings, as they report through
            // the same string. It has to stay ahead of the loop that makes the mesh files.
            if (!error.empty()) {
                std::fprintf(stderr, "assetgen: %s\n", error.c_str());
                return 1;
            }
            for (const Assetgen::MeshSource& mesh : meshes) {
                for (const auto& [path, bytes] : Assetgen::meshFiles(mesh)) {
                    // Binary contents are held in strings so that both modes share one map and one
                    // writing loop. Building from a begin and end pair keeps zero bytes, where a C
                    // string would stop at the first.
                    files[out / path] = std::string(bytes.begin(), bytes.end());
                }
            }
            for (const auto& [path, bytes] : Assetgen::rigAnimationFiles()) {
                files[out / path] = std::string(bytes.begin(), bytes.end());
            }
            for (const auto& [path, bytes] : Assetgen::expeditionMapTextures()) {
                files[out / path] = std::string(bytes.begin(), bytes.end());
            }
            for (const auto& [path, bytes] : Assetgen::materialTextures()) {
                files[out / path] = std::string(bytes.begin(), bytes.end());
            }
            for (const Assetgen::TownTerrain& terrain : terrains) {
                for (const auto& [path, bytes] : Assetgen::townTerrainMaps(sources, terrain, error)) {
                    files[out / path] = std::string(bytes.begin(), bytes.end());
                }
                // Checked after each terrain, so the first one that fails ends the run. What it
                // had already put in the map is dropped with the rest.
                if (!error.empty()) {
                    std::fprintf(stderr, "assetgen: %s\n", error.c_str());
                    return 1;
                }
            }
        } catch (const std::exception& error) {
            // Inside this handler the name error means the exception and hides the string declared
            // above.
            std::fprintf(stderr, "assetgen: %s\n", error.what());
            return 1;
        }
    } else {
        for (const auto& [path, text] : Assetgen::assetSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::rigAssetSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::rigMaterialSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::workerAssetSources(sources, error)) {
            files[out / path] = text;
        }
        // The worker sources read the data folder and can fail, so the error is tested straight
        // after them, before the string is handed to the town buildings further down.
        if (!error.empty()) {
            std::fprintf(stderr, "assetgen: %s\n", error.c_str());
            return 1;
        }
        for (const auto& [path, text] : Assetgen::objectAssetSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::seaBattleAssetSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::seaBattleMaterialSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::seaMapAssetSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::seaMapMaterialSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::trekAssetSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::weatherAssetSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::weatherMaterialSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::shipAssetSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::shipMaterialSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::siegeAssetSources()) {
            files[out / path] = text;
        }
        // Uses the terrains loaded at the start, so these definitions cover the same list that a
        // binaries run draws maps for.
        for (const auto& [path, text] : Assetgen::townTerrainAssetSources(terrains)) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::townBuildingAssetSources(sources, error)) {
            files[out / path] = text;
        }
        // The last error check of this branch: the sources after it are called without the error
        // string.
        if (!error.empty()) {
            std::fprintf(stderr, "assetgen: %s\n", error.c_str());
            return 1;
        }
        for (const auto& [path, text] : Assetgen::townBuildingMaterialSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::materialSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::townViewMaterialSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::townViewTextureShaderSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::expeditionMapAssetSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::expeditionMapMaterialSources()) {
            files[out / path] = text;
        }
        for (const auto& [path, text] : Assetgen::effectSources()) {
            files[out / path] = text;
        }
        // These two are single texts without a path of their own, so their places below the output
        // folder are set here.
        files[out / "ini" / "effects.ini"] = Assetgen::effectsIni();
        files[out / "ini" / "animationlist.xml"] = Assetgen::animationListXml();
    }
    // The map hands the files over in path order, whichever source made them. The first failed
    // write stops the run, and files written before it stay on disk.
    for (const auto& [path, text] : files) {
        if (!ToolCommon::writeFileIfChanged(path, text)) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
