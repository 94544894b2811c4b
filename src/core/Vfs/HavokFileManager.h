#pragma once
#include "core/CountedSingleton.h"
#include "core/RefPtr.h"
#include "core/Vfs/FileBytesManager.h"

#include <cstdint>

namespace Core {

// The resource manager of the kit's data files. Until their serialized form is read, a loaded
// resource is the file's bytes in one buffer.
class HavokFileManager : public FileBytesManager, public CountedSingleton<HavokFileManager> {
public:
    static constexpr const char* kSingletonName = "HavokFileManager";

    static constexpr std::uint32_t kManagerId = 0xFF80000Bu;
    static constexpr const char* kStatusPageName = "havokfilemanager.xml";

    using HavokFileData = FileBytesData;

    // Publishes its status page under the name (none without one).
    explicit HavokFileManager(const char* statusPageName = kStatusPageName, std::uint32_t managerId = kManagerId);

    RefPtr<ResourceBase> createResource(ResourceData& data) override;
};

} // namespace Core
