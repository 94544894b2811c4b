/*
 * Accepts effect sources without deriving anything: an offered source is logged, the name list
 * stays as it was, and a conversion returns a null handle.
 */
#include "components/Interim/ConvertEffect.h"

#include "render/Interim/CallLog.h"
#include "core/Vfs/FsHandle.h"

#include <string>

namespace Components {

Core::RefPtr<Core::FsHandle> ConvertEffect::convert(const Core::FsNode&, Core::FsConversionRecord&) { return {}; }

void ConvertEffect::targetNames(std::string_view sourceName, std::vector<std::string>&)
{
    Render::Interim::logCall("ConvertEffect::targetNames(" + std::string(sourceName) + ")");
}

} // namespace Components
