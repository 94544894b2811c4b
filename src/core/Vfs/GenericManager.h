#pragma once
#include "core/CountedSingleton.h"
#include "core/RefPtr.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/ResourceManagerBase.h"

#include <cstdint>
#include <memory>

namespace Core {

// The resource manager of plain files: a loaded resource is the file's bytes in one buffer.
class GenericManager : public ResourceManagerBase, public CountedSingleton<GenericManager> {
public:
    static constexpr const char* kSingletonName = "GenericManager";

    static constexpr std::uint32_t kManagerId = 0xFF800001u;
    static constexpr const char* kStatusPageName = "genericmanager.xml";

    class GenericData : public ResourceData {
    public:
        using ResourceData::ResourceData;
        // The file's bytes while loaded, else none.
        const RefPtr<Buffer>& buffer() const { return m_buffer; }

    private:
        friend class GenericManager;
        RefPtr<Buffer> m_buffer;
    };

    // Publishes its status page under the name (none without one).
    explicit GenericManager(const char* statusPageName = kStatusPageName, std::uint32_t managerId = kManagerId);

    RefPtr<ResourceBase> createResource(ResourceData& data) override;
    std::unique_ptr<ResourceData> createData(std::uint32_t id) override;
    // Keeps the buffer.
    bool loadData(ResourceData& data, Buffer& buffer) override;
    bool unloadData(ResourceData& data) override;
};

} // namespace Core
