#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/ResourceManagerBase.h"

#include <cstdint>

namespace Core {

// The counted handle of one resource that users hold. While it lives its record is never
// unloaded; dropping the last reference tells the manager.
class ResourceBase : public ReferencedObject {
public:
    using ResourceData = ResourceManagerBase::ResourceData;

    ResourceBase(ResourceData& record, ResourceManagerBase& manager);
    ~ResourceBase() override;

    // Starts loading the resource (see ResourceManagerBase::load).
    bool requestLoad();

    std::uint32_t id() const { return m_id; }
    // The loaded data is there (also while it is being reloaded).
    bool isLoaded() const { return m_record->isLoaded(); }
    // The last load ended without data: the resource is off and may be loaded again.
    bool hasFailed() const { return m_record->hasFailed(); }
    ResourceData& record() const { return *m_record; }
    ResourceManagerBase* manager() const { return m_manager.get(); }

    // Adds a reference unless the last one is already being dropped.
    bool tryAddReference() const;

private:
    ResourceData* m_record;
    std::uint32_t m_id; // kept apart: the record may go while a dying resource still names it
    RefPtr<ResourceManagerBase> m_manager;
};

} // namespace Core
