#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/ResourceManagerBase.h"

#include <cstdint>
#include <memory>

namespace Core {

// The base of the managers whose loaded resource is a file's bytes in one buffer; a concrete
// manager supplies its resource type.
class FileBytesManager : public ResourceManagerBase {
public:
    class FileBytesData : public ResourceData {
    public:
        using ResourceData::ResourceData;
        // The file's bytes while loaded, else none.
        const RefPtr<Buffer>& buffer() const { return m_buffer; }

    private:
        friend class FileBytesManager;
        RefPtr<Buffer> m_buffer;
    };

    std::unique_ptr<ResourceData> createData(std::uint32_t id) override;
    // Keeps the buffer.
    bool loadData(ResourceData& data, Buffer& buffer) override;
    bool unloadData(ResourceData& data) override;

protected:
    // Publishes the status page under the name (none without one).
    FileBytesManager(const char* statusPageName, std::uint32_t managerId);
};

} // namespace Core
