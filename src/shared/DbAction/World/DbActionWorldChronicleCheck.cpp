#include "shared/DbAction/World/DbActionWorldChronicleCheck.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/World/DbActionWorldChronicle.h"

#include <array>

namespace Shared {

DbActionWorldChronicleCheck::DbActionWorldChronicleCheck() : Sv2ClAction(kType) {}

DbActionWorldChronicleCheck::DbActionWorldChronicleCheck(Database::World* world) : Sv2ClAction(kType), m_world(world)
{
}

void DbActionWorldChronicleCheck::execute(ActionContext&)
{
    if (!m_world) {
        return;
    }
    std::array<std::uint32_t, DbActionWorldChronicle::kKinds> lifetimes;
    lifetimes.fill(kLifetime);
    m_world->pruneChronicle(lifetimes, m_world->worldTime());
}

void DbActionWorldChronicleCheck::write(Translation&, ActionWriter& out) const { out.id(m_world.get()); }

void DbActionWorldChronicleCheck::read(Translation& translation, ActionReader& in) { in.id(translation, m_world); }

} // namespace Shared
