#pragma once
// The rigged figures of the towns: the citizen and the animal with skinned render meshes and
// asset definitions whose motion graphs play their clips, and the gate and the working building,
// whose clips the town's objects play. Their skeletons and clips ("animations/<name>.skel",
// "animations/<clip>.anim") are written through the animation kit's own file form. A figure's
// boxes are drawn in a few sections (a person's skin, hair, clothing and legwear; an animal's
// coat, head, legs and tail), each of which the asset colours by the figure's kind.
#include "MeshFiles.h"
#include "XmlText.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Assetgen {

// The skinned render meshes of the figures.
std::vector<MeshSource> rigMeshes();
// Each skeleton and clip file by its path below the data folder.
std::vector<std::pair<std::string, std::vector<char>>> rigAnimationFiles();
// The figures' asset definitions by their paths below the data folder.
std::vector<std::pair<std::string, std::string>> rigAssetSources();
// The assets the town animation sets of "ini/animation.ini" below the data folder name, each a
// working building whose every animation turns its wheel; error tells why none could be read.
std::vector<std::pair<std::string, std::string>> workerAssetSources(const std::filesystem::path& sources,
                                                                    std::string& error);
// The Material elements of the sections of the figure rig's mesh ("citizen", "animal", "bird",
// "building") in the colours of a look: the look of an asset by the asset's name ("char_priest",
// "pigeon", …).
void figureMaterials(XmlText& x, std::string_view rig, std::string_view look);
// The material source the figures' sections draw with, by its path below the data folder.
std::vector<std::pair<std::string, std::string>> rigMaterialSources();

} // namespace Assetgen
