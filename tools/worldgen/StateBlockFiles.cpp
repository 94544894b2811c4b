// The renderer's state-block sources: effect-state assignments that materials and effects name
// by their binary blocks ("/shader/<name>.blendstate" and so on).
#include "Files.h"

#include <string>

namespace Worldgen {

namespace {

// Writes each state block as text: a comment line, then one "Name = value;" assignment per state.
// Four builders, for blend, depth-stencil, raster and sampler states, fix the common assignments
// and take the varying ones as parameters; stateBlockSources calls them and pairs each text with
// its file name. Nothing is checked or stored, so a misspelt value passes straight into the text.
// The blend builder uses the same two factors for colour and alpha.
std::string blend(const char* comment, bool blending, const char* source, const char* destination)
{
    // The leading std::string makes every + a string concatenation, and the brackets around the
    // conditional are needed because + binds tighter than ?:. The comment must stay on one line,
    // since a line break would end the "//" and turn the rest into source.
    return std::string("// ") + comment + "\nAlphaBlendEnable = " + (blending ? "TRUE" : "FALSE") +
           ";\nAlphaTestEnable = FALSE;\nSeparateAlphaBlendEnable = FALSE;\nTextureFactor = 0xFFFFFFFF;\n"
           "AlphaRef = 0;\nAlphaFunc = Greater;\nSrcBlend = " +
           source + ";\nDestBlend = " + destination + ";\nBlendOp = Add;\nSrcBlendAlpha = " + source +
           ";\nDestBlendAlpha = " + destination +
           ";\nBlendOpAlpha = Add;\nColorWriteEnable = 0x0F;\nColorWriteEnable1 = 0x0F;\nColorWriteEnable2 = "
           "0x0F;\nColorWriteEnable3 = 0x0F;\n";
}

// Only the depth test and depth write vary. The comparison is LessEqual, so a surface drawn again
// at the same depth still passes, and stencil stays off with both faces set to Keep.
std::string depthStencil(const char* comment, bool test, bool write)
{
    return std::string("// ") + comment + "\nZEnable = " + (test ? "TRUE" : "FALSE") +
           ";\nZWriteEnable = " + (write ? "TRUE" : "FALSE") +
           ";\nZFunc = LessEqual;\nStencilEnable = FALSE;\nTwoSidedStencilMode = FALSE;\nStencilRef = 0;\n"
           "StencilMask = 0xFFFFFFFF;\nStencilWriteMask = 0xFFFFFFFF;\nStencilFunc = Always;\nStencilPass = Keep;\n"
           "StencilFail = Keep;\nStencilZFail = Keep;\nCCWStencilFunc = Always;\nCCWStencilPass = Keep;\n"
           "CCWStencilFail = Keep;\nCCWStencilZFail = Keep;\n";
}

// The cull value names the winding that is dropped: "CCW" removes counter-clockwise triangles,
// "None" keeps both sides.
std::string raster(const char* comment, const char* cull)
{
    return std::string("// ") + comment + "\nCullMode = " + cull +
           ";\nFillMode = Solid;\nScissorTestEnable = FALSE;\nDepthBias = 0.0;\nSlopeScaleDepthBias = 0.0;\n";
}

// One address mode serves all three axes and one filter serves minification, magnification and mip
// levels. The border colour takes effect only with the "Border" address mode, so the wrap and
// clamp samplers leave it at its default.
std::string sampler(const char* comment, const char* address, const char* filter = "Linear",
                    const char* border = "0x00000000")
{
    return std::string("// ") + comment + "\nMinFilter = " + filter + ";\nMagFilter = " + filter +
           ";\nMipFilter = " + filter + ";\nAddressU = " + address + ";\nAddressV = " + address +
           ";\nAddressW = " + address + ";\nMipLodBias = 0.0;\nMaxAnisotropy = 1;\nMaxMipLevel = 0;\nBorderColor = " +
           border + ";\n";
}

// The town view asks for the shadow map's sampler by the id 0xe00d5a1f: the name is the one
// whose path "/shader/<name>.samplerstate" hashes to it.
constexpr const char* kShadowSampler = "shadow_atoqwtlv.samplerstate.fxh";

} // namespace

std::vector<std::pair<std::string, std::string>> stateBlockSources()
{
    // The part of the file name between the dots gives the kind of block, so it has to agree with
    // the builder called beside it. The shadow sampler's white border reads as the farthest depth,
    // which is why nothing beyond the map's edge counts as shadowed.
    return {
        {"opaque.blendstate.fxh", blend("Opaque: the colour replaces what is drawn.", false, "One", "Zero")},
        {"alphablend.blendstate.fxh",
         blend("Transparent: blended over what is drawn by its alpha.", true, "SrcAlpha", "InvSrcAlpha")},
        {"additive.blendstate.fxh", blend("Glowing: added to what is drawn.", true, "SrcAlpha", "One")},
        {"depthwrite.depthstencilstate.fxh",
         depthStencil("Solid objects: depth tested and written.", true, true)},
        {"depthtest.depthstencilstate.fxh",
         depthStencil("Transparent objects: depth tested, not written.", true, false)},
        {"nodepth.depthstencilstate.fxh", depthStencil("Screen passes: no depth at all.", false, false)},
        {"solid.rasterstate.fxh", raster("Back faces culled.", "CCW")},
        {"nocull.rasterstate.fxh", raster("Both sides drawn.", "None")},
        {"linearwrap.samplerstate.fxh", sampler("Filtered, repeating.", "Wrap")},
        {"linearclamp.samplerstate.fxh", sampler("Filtered, edges held.", "Clamp")},
        {kShadowSampler,
         sampler("The shadow map: depths read unfiltered, all lit beyond its edges.", "Border", "Point", "0xFFFFFFFF")},
    };
}

} // namespace Worldgen
