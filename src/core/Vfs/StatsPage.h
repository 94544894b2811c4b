#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandle.h"

namespace Core {

class ResourceManagerBase;

// The handle of a resource manager's status page: the manager's status text, generated when
// it is first read. Holds the manager.
class StatsPage : public FsGeneratedHandle {
public:
    explicit StatsPage(ResourceManagerBase* manager);
    ~StatsPage() override;

    RefPtr<Buffer> generate() override;

    ResourceManagerBase* manager() const { return m_manager.get(); }

private:
    RefPtr<ResourceManagerBase> m_manager;
};

} // namespace Core
