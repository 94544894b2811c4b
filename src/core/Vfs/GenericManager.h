#pragma once
#include "core/CountedSingleton.h"
#include "core/RefPtr.h"
#include "core/Vfs/FileBytesManager.h"

#include <cstdint>

namespace Core {

// The resource manager of plain files: a loaded resource is the file's bytes in one buffer.
class GenericManager : public FileBytesManager, public CountedSingleton<GenericManager> {
public:
    static constexpr const char* kSingletonName = "GenericManager";

    static constexpr std::uint32_t kManagerId = 0xFF800001u;
    static constexpr const char* kStatusPageName = "genericmanager.xml";

    using GenericData = FileBytesData;

    // Publishes its status page under the name (none without one).
    explicit GenericManager(const char* statusPageName = kStatusPageName, std::uint32_t managerId = kManagerId);

    RefPtr<ResourceBase> createResource(ResourceData& data) override;
};

} // namespace Core
