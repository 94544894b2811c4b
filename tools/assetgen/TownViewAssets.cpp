// The materials draw with effects of their own (data/<effect>.fx). The view names some of them
// only by id: their names are the ones whose paths hash to those ids.
#include "TownViewAssets.h"

#include "AssetFiles.h"
#include "TownTerrain.h"
#include "XmlText.h"

namespace Assetgen {

namespace {

// Asked for by the id 0xa257b09b: the quad that carries one minimap layer into the next.
constexpr const char* kMinimapQuadMaterial = "minimap_admfppkn";

const std::vector<MaterialSource>& townViewMaterials()
{
    static const std::vector<MaterialSource> kMaterials = {
        {kTownGroundMaterial,
         "The town's ground: opaque, both sides drawn, in flat colours that the terrain's blend and overlay maps lay "
         "over the open ground: roads, building places, the shore's sand and the water over the sea bed. The "
         "minimap, seen from straight above, draws it without depth, beneath its lines.",
         "/shader/opaque.blendstate",
         "/shader/depthwrite.depthstencilstate",
         "/shader/nocull.rasterstate",
         "townground",
         {{"g_groundColour", "0.36 0.48 0.22 1"},
          {"g_roadColour", "0.56 0.46 0.32 1"},
          {"g_placeColour", "0.47 0.42 0.3 1"},
          {"g_shoreColour", "0.78 0.71 0.5 1"},
          {"g_seaColour", "0.16 0.32 0.46 1"}},
         "",
         {"minimap"}},
        {"skydome",
         "The sky around the town's camera: one flat blue on the far side of everything, tested against depth but "
         "never written, both sides drawn.",
         "/shader/opaque.blendstate",
         "/shader/depthtest.depthstencilstate",
         "/shader/nocull.rasterstate",
         "skydome",
         {{"g_skyColour", "0.45 0.65 0.9 1"}},
         ""},
        {"!line",
         "The minimap's street and wall lines: blended in their colour, without depth, both sides drawn.",
         "/shader/alphablend.blendstate",
         "/shader/nodepth.depthstencilstate",
         "/shader/nocull.rasterstate",
         "lines",
         {},
         ""},
        {"!line_vcolor",
         "The minimap's building quads: blended in their vertices' colours, without depth, both sides drawn.",
         "/shader/alphablend.blendstate",
         "/shader/nodepth.depthstencilstate",
         "/shader/nocull.rasterstate",
         "vertexcolour",
         {},
         ""},
        {kMinimapQuadMaterial,
         "The quad that lays the minimap's previous layer ('tex0') over the whole of the next: opaque, without depth.",
         "/shader/opaque.blendstate",
         "/shader/nodepth.depthstencilstate",
         "/shader/nocull.rasterstate",
         "screenquad",
         {},
         ""},
        {"posteffect",
         "The town view's post effect: its picture ('g_scene') laid over the whole back buffer, opaque, without "
         "depth.",
         "/shader/opaque.blendstate",
         "/shader/nodepth.depthstencilstate",
         "/shader/nocull.rasterstate",
         "posteffect",
         {},
         ""},
    };
    return kMaterials;
}

} // namespace

std::vector<std::pair<std::string, std::string>> townViewMaterialSources()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const MaterialSource& material : townViewMaterials()) {
        files.emplace_back("materials/" + material.name + ".matsource", materialSourceText(material));
    }
    return files;
}

std::vector<std::pair<std::string, std::string>> townViewTextureShaderSources()
{
    // Asked for by the id 0xe77372ee: one pass into the back buffer (no targets of its own) that
    // draws the picture the town view's main pass left in its post-effect target (0x4df4065c).
    XmlText x;
    x.comment("The town view's post effect: its picture from the post-effect target, drawn into the back buffer.");
    x.open("TextureShader");
    x.open("Passes");
    x.open("Pass", {{"name", "posteffect"}, {"material", "/materials/posteffect.mat"}});
    x.open("Parameters");
    x.leaf("Texture", {{"name", "g_scene"},
                       {"value", "/rendertarget/posteffect.rt"},
                       {"sampler", "/shader/linearclamp.samplerstate"}});
    x.close();
    x.close();
    x.close();
    x.close();
    return {{"textureshader/posteffect.tssource", x.text()}};
}

} // namespace Assetgen
