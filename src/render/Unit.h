#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Material.h"
#include "render/Mesh.h"

namespace Render {

// One drawable: a mesh, a material and a state set of parameters, each counted.
class Unit : public Core::ReferencedObjectUnchecked {
public:
    static constexpr const char* kTypeName = "Render::Unit";

    virtual Mesh* mesh() const { return m_mesh.get(); }
    virtual void setMesh(Mesh* mesh) { m_mesh = mesh; }
    virtual Material* material() const { return m_material.get(); }
    virtual void setMaterial(Material* material) { m_material = material; }
    virtual StateSet* stateSet() const { return m_stateSet.get(); }
    // Takes the other unit's parameters into this unit's state set, and its mesh and material.
    virtual void copyFrom(const Unit& unit);

protected:
    explicit Unit(Core::RefPtr<StateSet> stateSet) : m_stateSet(std::move(stateSet)) {}

private:
    Core::RefPtr<StateSet> m_stateSet;
    Core::RefPtr<Mesh> m_mesh;
    Core::RefPtr<Material> m_material;
};

} // namespace Render
