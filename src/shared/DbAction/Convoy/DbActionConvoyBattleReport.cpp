#include "shared/DbAction/Convoy/DbActionConvoyBattleReport.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionConvoyBattleReport::DbActionConvoyBattleReport() : Sv2ClAction(kType) {}

DbActionConvoyBattleReport::DbActionConvoyBattleReport(Database::Convoy* convoy, const Database::BattleReport& report)
    : Sv2ClAction(kType), m_convoy(convoy), m_report(report)
{
}

// id Convoy; a zero byte; the block: its own zero byte, then u8 u8 u8 s16 u32 u16 u16 u16 u16 u32
// u16 u16 u32 u32 u32 u8
void DbActionConvoyBattleReport::write(Translation&, ActionWriter& out) const
{
    const Database::BattleReport& r = m_report;
    out.id(m_convoy.get());
    out.zeroByte();
    out.u8(0);
    out.u8(r.byteA);
    out.u8(r.byteB);
    out.u8(r.byteC);
    out.u16(r.shortA);
    out.u32(r.valueA);
    out.u16(r.shortB);
    out.u16(r.shortC);
    out.u16(r.shortD);
    out.u16(r.shortE);
    out.f32(r.real);
    out.u16(r.shortF);
    out.u16(r.shortG);
    out.u32(r.valueB);
    out.u32(r.valueC);
    out.u32(r.valueD);
    out.u8(r.byteD);
}

void DbActionConvoyBattleReport::read(Translation& translation, ActionReader& in)
{
    Database::BattleReport& r = m_report;
    in.id(translation, m_convoy);
    in.zeroByte();
    in.u8();
    r.byteA = in.u8();
    r.byteB = in.u8();
    r.byteC = in.u8();
    r.shortA = in.u16();
    r.valueA = in.u32();
    r.shortB = in.u16();
    r.shortC = in.u16();
    r.shortD = in.u16();
    r.shortE = in.u16();
    r.real = in.f32();
    r.shortF = in.u16();
    r.shortG = in.u16();
    r.valueB = in.u32();
    r.valueC = in.u32();
    r.valueD = in.u32();
    r.byteD = in.u8();
}

void DbActionConvoyBattleReport::execute(ActionContext&)
{
    if (m_convoy) {
        m_convoy->setBattleReport(m_report);
    }
}

} // namespace Shared
