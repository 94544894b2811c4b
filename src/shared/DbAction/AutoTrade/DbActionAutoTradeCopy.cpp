#include "shared/DbAction/AutoTrade/DbActionAutoTradeCopy.h"

#include "database/AutoTradeLogic.h"
#include "database/AutoTradeStop.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionAutoTradeCopy::DbActionAutoTradeCopy() : Sv2ClAction(kType) {}

DbActionAutoTradeCopy::DbActionAutoTradeCopy(Database::AutoTradeLogic* route, std::uint8_t stop,
                                             const Database::AutoTradeStop& source)
    : Sv2ClAction(kType), m_route(route), m_stop(stop), m_flag1(source.flagA()), m_flag2(source.flagB())
{
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        m_order[good] = static_cast<std::uint8_t>(source.order()[good]);
        m_actions[good] = static_cast<std::uint8_t>(source.activity(good));
        m_entries[good] = source.entry(good);
    }
}

DbActionAutoTradeCopy::~DbActionAutoTradeCopy() = default;

void DbActionAutoTradeCopy::execute(ActionContext&)
{
    Database::AutoTradeStop* stop = m_route ? m_route->stop(m_stop) : nullptr;
    if (stop == nullptr) {
        return;
    }
    stop->setFlagA(m_flag1);
    stop->setFlagB(m_flag2);
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        stop->setActivity(good, m_actions[good]);
    }
    for (std::uint32_t place = 0; place < kGoodCount; ++place) {
        if (m_order[place] < kGoodCount) {
            stop->moveInOrder(m_order[place], place);
        }
    }
    // Every good is traded for the moment; the second round of actions puts the others behind.
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        stop->setFirst(m_entries[good].amount0, good, m_entries[good].price0);
        stop->setSecond(m_entries[good].amount1, good, m_entries[good].price1);
    }
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        stop->setActivity(good, m_actions[good]);
    }
}

void DbActionAutoTradeCopy::write(Translation&, ActionWriter& out) const
{
    out.id(m_route.get());
    out.u8(m_stop);
    out.boolean(m_flag1);
    out.boolean(m_flag2);
    for (std::size_t good = 0; good < kGoodCount; ++good) {
        out.u8(m_order[good]);
        out.u8(m_actions[good]);
        out.s32(m_entries[good].amount0);
        out.s32(m_entries[good].amount1);
        out.f32(m_entries[good].price0);
        out.f32(m_entries[good].price1);
    }
}

void DbActionAutoTradeCopy::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_route);
    m_stop = in.u8();
    m_flag1 = in.boolean();
    m_flag2 = in.boolean();
    for (std::size_t good = 0; good < kGoodCount; ++good) {
        m_order[good] = in.u8();
        m_actions[good] = in.u8();
        m_entries[good].amount0 = in.s32();
        m_entries[good].amount1 = in.s32();
        m_entries[good].price0 = in.f32();
        m_entries[good].price1 = in.f32();
    }
}

} // namespace Shared
