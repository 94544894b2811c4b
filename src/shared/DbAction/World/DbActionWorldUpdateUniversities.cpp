#include "shared/DbAction/World/DbActionWorldUpdateUniversities.h"

#include "database/Towns/Town.h"

namespace Shared {

DbActionWorldUpdateUniversities::DbActionWorldUpdateUniversities(Database::World* world)
    : m_world(world)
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

} // namespace Shared
