/*
 * Copies parameters if both units have state sets, and mesh and material regardless.
 */
#include "render/Unit.h"

namespace Render {

void Unit::copyFrom(const Unit& unit)
{
    if (m_stateSet && unit.m_stateSet) {
        m_stateSet->assign(unit.m_stateSet->parameters());
    }
    setMesh(unit.mesh());
    setMaterial(unit.material());
}

} // namespace Render
