/*
 * Names the ".rt" file that belongs to a render-target text and opens it as a handle built from
 * the source's path hash. No device is involved, so convert has no empty result.
 */
#include "render/Resources/Conversions/ConvertRenderTarget.h"

#include "core/Vfs/FsConversionRecord.h"
#include "render/Resources/Conversions/RenderTargetHandle_Dx9.h"

#include <string>

namespace Render {

Core::RefPtr<Core::FsHandle> ConvertRenderTarget::convert(const Core::FsNode&, Core::FsConversionRecord& record)
{
    return Core::RefPtr<Core::FsHandle>::adopt(new RenderTargetHandle_Dx9(record.sourcePathHash()));
}

void ConvertRenderTarget::targetNames(std::string_view sourceName, std::vector<std::string>& names)
{
    constexpr std::string_view suffix = kSourceSuffix;
    if (sourceName.ends_with(suffix)) {
        // "shadow.rtsource" gives "shadow.rt".
        names.push_back(std::string(sourceName.substr(0, sourceName.size() - suffix.size())) + ".rt");
    }
}

} // namespace Render
