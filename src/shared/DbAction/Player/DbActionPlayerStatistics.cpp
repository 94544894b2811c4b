#include "shared/DbAction/Player/DbActionPlayerStatistics.h"

#include "database/PlayerData.h"
#include "services/serialization/Fields.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionPlayerStatistics::DbActionPlayerStatistics() : Sv2ClAction(kType) {}

DbActionPlayerStatistics::DbActionPlayerStatistics(Database::Trader* trader, const Database::PlayerSample& sample,
                                                   const Database::PlayerDayValues& dayValues)
    : Sv2ClAction(kType), m_trader(trader), m_sample(sample), m_dayValues(dayValues)
{
}

void DbActionPlayerStatistics::execute(ActionContext&)
{
    if (m_trader && m_trader->playerData) {
        Database::Statistics::addPlayerSample(m_trader->playerData->statistics(), m_sample, m_dayValues);
    }
}

void DbActionPlayerStatistics::write(Translation&, ActionWriter& out) const
{
    out.id(m_trader.get());
    Serialization::FieldWriter fields(out.archive());
    fields.field(m_sample);
    fields.field(m_dayValues);
}

void DbActionPlayerStatistics::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trader);
    Serialization::FieldReader fields(in.archive());
    fields.field(m_sample);
    fields.field(m_dayValues);
}

} // namespace Shared
