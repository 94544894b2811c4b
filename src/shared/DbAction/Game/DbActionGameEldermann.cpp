#include "shared/DbAction/Game/DbActionGameEldermann.h"

#include "database/PlayerData.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionGameEldermann::DbActionGameEldermann() : Sv2ClAction(kType) {}

DbActionGameEldermann::DbActionGameEldermann(Database::World* world, Database::Trader* trader,
                                             std::int32_t nextElection)
    : Sv2ClAction(kType), m_world(world), m_trader(trader), m_nextElection(nextElection)
{
}

// ref World; ref Trader; next election s32
void DbActionGameEldermann::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_world.get());
    out.ref(translation, m_trader.get());
    out.s32(m_nextElection);
}

void DbActionGameEldermann::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_world);
    in.ref(translation, m_trader);
    m_nextElection = in.s32();
}

void DbActionGameEldermann::execute(ActionContext&)
{
    if (!m_world || !m_trader) {
        return;
    }
    m_world->setSpecialRecord(m_trader.get());
    if (Database::PlayerData* player = m_trader->playerData.get()) {
        player->setByteC(player->byteC() | Database::PlayerData::kElderManStatus);
    }
}

} // namespace Shared
