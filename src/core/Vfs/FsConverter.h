#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

class FsConversionRecord;
class FsHandle;
class FsNode;

// Turns source files of one kind into derived files: names the derived files of a source and
// opens them. Converters belong to the subsystems that use the derived files and register with
// the file tree's conversion provider.
class FsConverter : public ReferencedObject {
public:
    // The name ending of the source files it converts, compared byte for byte.
    virtual const char* sourceSuffix() const = 0;
    // A handle on the derived file's content (usually a generated handle), or none.
    virtual RefPtr<FsHandle> convert(const FsNode& derived, FsConversionRecord& record) = 0;
    virtual void sourceChanged(std::uint32_t sourcePathHash, FsConversionRecord& record);
    virtual void sourceRemoved(std::uint32_t sourcePathHash, FsConversionRecord& record);
    // Appends the names of the derived files of the source of that name.
    virtual void targetNames(std::string_view sourceName, std::vector<std::string>& names) = 0;
};

} // namespace Core
