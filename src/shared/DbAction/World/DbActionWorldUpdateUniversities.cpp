#include "shared/DbAction/World/DbActionWorldUpdateUniversities.h"

#include "database/Town.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionWorldUpdateUniversities::DbActionWorldUpdateUniversities() : Sv2ClAction(kType) {}

DbActionWorldUpdateUniversities::DbActionWorldUpdateUniversities(Database::World* world)
    : Sv2ClAction(kType), m_world(world)
{
    if (world == nullptr) {
        return;
    }
    for (const auto& town : world->towns()) {
        if (town && town->status.universityState >= kCountedState) {
            ++m_count;
        }
    }
}

// The research level is the world's university count, its root the university factor.
void DbActionWorldUpdateUniversities::execute(ActionContext&)
{
    if (m_world) {
        m_world->research().setLevel(m_count);
    }
}

void DbActionWorldUpdateUniversities::write(Translation&, ActionWriter& out) const
{
    out.id(m_world.get());
    out.u8(m_count);
}

void DbActionWorldUpdateUniversities::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_world);
    m_count = in.u8();
}

} // namespace Shared
