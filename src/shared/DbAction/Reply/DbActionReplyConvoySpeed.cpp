#include "shared/DbAction/Reply/DbActionReplyConvoySpeed.h"

#include "database/Convoy.h"
#include "database/Trader.h"
#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionReplyConvoySpeed::DbActionReplyConvoySpeed() : Sv2ClAction(kType) {}

DbActionReplyConvoySpeed::DbActionReplyConvoySpeed(Database::World* world) : Sv2ClAction(kType), m_world(world) {}

DbActionReplyConvoySpeed::~DbActionReplyConvoySpeed() = default;

void DbActionReplyConvoySpeed::execute(ActionContext&)
{
    if (!m_world) {
        return;
    }
    m_world->raiseStateFlag(Database::World::kConvoySpeedsFlag);
    for (const Core::RefPtr<Database::Trader>& trader : m_world->traders()) {
        if (!trader || trader->kind != Database::Trader::kHumanPlayer) {
            continue;
        }
        for (const Core::RefPtr<Database::Convoy>& convoy : trader->convoys) {
            if (convoy) {
                convoy->recalculate();
            }
        }
    }
}

void DbActionReplyConvoySpeed::write(Translation&, ActionWriter& out) const
{
    out.id(m_world.get());
}

void DbActionReplyConvoySpeed::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_world);
}

} // namespace Shared
