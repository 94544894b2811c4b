/*
 * Hands the conversion to a new OptionsIniHandle, which gets only the hash of the source path, and
 * derives the target's name from the source's.
 */
#include "client/ConvertOptionsIniData.h"

#include "client/OptionsIniHandle.h"
#include "core/Vfs/FsConversionRecord.h"

#include <string>

namespace Client {

Core::RefPtr<Core::FsHandle> ConvertOptionsIniData::convert(const Core::FsNode&, Core::FsConversionRecord& record)
{
    return Core::RefPtr<Core::FsHandle>::adopt(new OptionsIniHandle(record.sourcePathHash()));
}

void ConvertOptionsIniData::targetNames(std::string_view sourceName, std::vector<std::string>& names)
{
    // "options.ini" gives "options.dat" beside it.
    const std::string_view stem = sourceName.substr(0, sourceName.size() - std::string_view(".ini").size());
    names.push_back(std::string(stem) + kTargetSuffix);
}

} // namespace Client
