#pragma once
#include "render/Mesh.h"

#include <cstdint>

namespace Render {

class Device;

// The Direct3D 9 mesh: the mesh with its record in the frame builder, which it asks to refresh
// whenever its geometry changes. Stored as "Render::Mesh".
class Mesh_Dx9 final : public Mesh {
public:
    using FieldOwner = Mesh_Dx9;

    // The device's creator of "Render::Mesh".
    static Core::ReferencedObject* create(Device* device, std::uint32_t argument);
    // Registers the stored type with the process's type library; a second call changes nothing.
    static void registerType();

    // Takes a mesh record from the frame builder (none: -1).
    explicit Mesh_Dx9(Device* device = nullptr);
    ~Mesh_Dx9() override;

    // Counts the change and puts the mesh into the frame builder's refresh set.
    void updateDevice() override;

    std::int32_t meshRecord() const { return m_meshRecord; }
    std::uint32_t changeCount() const { return m_changeCount; }

private:
    std::int32_t m_meshRecord = -1;
    std::uint32_t m_changeCount = 0;
};

} // namespace Render
