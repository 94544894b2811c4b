/*
 * Derives the binary effect's name from its source name and answers a conversion with a new
 * EffectHandle, which is given just the hash of the source path.
 */
#include "components/Effects/ConvertEffect.h"

#include "components/Effects/EffectHandle.h"
#include "core/Vfs/FsConversionRecord.h"

#include <string>

namespace Components {

Core::RefPtr<Core::FsHandle> ConvertEffect::convert(const Core::FsNode&, Core::FsConversionRecord& record)
{
    return Core::RefPtr<Core::FsHandle>::adopt(new EffectHandle(record.sourcePathHash()));
}

void ConvertEffect::targetNames(std::string_view sourceName, std::vector<std::string>& names)
{
    constexpr std::string_view suffix = kSourceSuffix;
    if (sourceName.ends_with(suffix)) {
        // "fire.effect.xml" adds "fire.effect"; a name without the suffix adds nothing.
        names.push_back(std::string(sourceName.substr(0, sourceName.size() - suffix.size())) + kTargetSuffix);
    }
}

} // namespace Components
