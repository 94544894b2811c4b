/*
 * Names the ".mat" file that belongs to a material source and opens it as a MatSourceHandle, which
 * does the actual conversion when its contents are generated.
 */
#include "render/Resources/Conversions/ConvertMatSource.h"

#include "core/Vfs/FsConversionRecord.h"
#include "render/Device.h"
#include "render/Resources/Conversions/MatSourceHandle.h"

#include <string>

namespace Render {

Core::RefPtr<Core::FsHandle> ConvertMatSource::convert(const Core::FsNode&, Core::FsConversionRecord& record)
{
    // The counted reference keeps the device alive until the handle has been built.
    const Core::RefPtr<Device> owner = device();
    if (!owner) {
        return {};
    }
    return Core::RefPtr<Core::FsHandle>::adopt(new MatSourceHandle(owner.get(), record.sourcePathHash()));
}

void ConvertMatSource::targetNames(std::string_view sourceName, std::vector<std::string>& names)
{
    constexpr std::string_view suffix = kSourceSuffix;
    if (sourceName.ends_with(suffix)) {
        // "rock.matsource" gives "rock.mat"; names with another ending add nothing.
        names.push_back(std::string(sourceName.substr(0, sourceName.size() - suffix.size())) + ".mat");
    }
}

} // namespace Render
