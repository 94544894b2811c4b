/*
 * Ties a mesh to the frame builder: a record is taken at construction, each change queues a
 * refresh, and destruction undoes both. Without a builder the mesh still works, with record -1 and
 * only its change count moving.
 */
#include "render/Mesh_Dx9.h"

#include "render/Device_Dx9.h"
#include "render/FrameBuilder_Dx9.h"
#include "services/serialization/TypeInfo.h"
#include "services/serialization/TypeLibrary.h"

#include <typeinfo>

namespace Render {

Core::ReferencedObject* Mesh_Dx9::create(Device* device, std::uint32_t) { return new Mesh_Dx9(device); }

void Mesh_Dx9::registerType()
{
    Serialization::TypeLibrary* library = Serialization::TypeLibrary::instance();
    if (library == nullptr || library->keyFor(typeid(Mesh_Dx9)).has_value()) {
        return;
    }
    // Stored under the base class's name, so archives don't name the Direct3D 9 class.
    library->registerType<Mesh_Dx9>(Mesh::kTypeName);
}

Mesh_Dx9::Mesh_Dx9(Device* device) : Mesh(device)
{
    if (FrameBuilder_Dx9* builder = Device_Dx9::frameBuilder()) {
        m_meshRecord = builder->allocMeshRecord();
    }
}

Mesh_Dx9::~Mesh_Dx9()
{
    // Out of the refresh set also without a record: a mesh that changed must not stay there.
    if (FrameBuilder_Dx9* builder = Device_Dx9::frameBuilder()) {
        builder->removeFromRefreshSet(this);
        if (m_meshRecord >= 0) {
            builder->freeMeshRecord(m_meshRecord);
        }
    }
}

void Mesh_Dx9::updateDevice()
{
    // Counted before the builder is looked up, so the count rises without one too.
    ++m_changeCount;
    if (FrameBuilder_Dx9* builder = Device_Dx9::frameBuilder()) {
        builder->addToRefreshSet(this);
    }
}

} // namespace Render
