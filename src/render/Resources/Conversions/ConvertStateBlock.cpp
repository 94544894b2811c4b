/*
 * Names the binary state block that belongs to a state text and opens it as a handle. The source's
 * path hash says what to parse, and the ending of the derived name says which kind of block to
 * make.
 */
#include "render/Resources/Conversions/ConvertStateBlock.h"

#include "core/Vfs/FsConversionRecord.h"
#include "core/Vfs/FsNode.h"
#include "render/Resources/Conversions/StateBlockHandle_Dx9.h"

#include <string>

namespace Render {

std::uint32_t ConvertStateBlock::kindOf(std::string_view derivedName)
{
    if (derivedName.ends_with(".blendstate")) {
        return StateBlockHandle::Blend;
    }
    if (derivedName.ends_with(".depthstencilstate")) {
        return StateBlockHandle::DepthStencil;
    }
    if (derivedName.ends_with(".rasterstate")) {
        return StateBlockHandle::Raster;
    }
    if (derivedName.ends_with(".samplerstate")) {
        return StateBlockHandle::Sampler;
    }
    return StateBlockHandle::Blend;
}

Core::RefPtr<Core::FsHandle> ConvertStateBlock::convert(const Core::FsNode& derived, Core::FsConversionRecord& record)
{
    // A node without a name is treated as an empty one, which kindOf counts as a blend block.
    return Core::RefPtr<Core::FsHandle>::adopt(
        new StateBlockHandle_Dx9(record.sourcePathHash(), kindOf(derived.name() != nullptr ? derived.name() : "")));
}

void ConvertStateBlock::targetNames(std::string_view sourceName, std::vector<std::string>& names)
{
    constexpr std::string_view suffix = kSourceSuffix;
    if (sourceName.ends_with(suffix)) {
        // The suffix removed includes "state", so it is put back: "opaque.blendstate.fxh" becomes
        // "opaque.blend" and then "opaque.blendstate".
        names.push_back(std::string(sourceName.substr(0, sourceName.size() - suffix.size())) + "state");
    }
}

} // namespace Render
