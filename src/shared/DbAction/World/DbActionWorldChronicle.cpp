#include "shared/DbAction/World/DbActionWorldChronicle.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

namespace {

constexpr std::uint32_t kDayStartMask = ~0xFFu;

} // namespace

DbActionWorldChronicle::DbActionWorldChronicle(Database::World* world) : Sv2ClAction(kType), m_world(world) {}

void DbActionWorldChronicle::set(std::uint8_t kind, std::uint32_t value, std::uint16_t word, std::uint8_t byte)
{
    m_entry.step = m_world ? m_world->worldTime() & kDayStartMask : 0;
    m_entry.value = value;
    m_entry.word = word;
    m_entry.extra = byte;
    m_entry.kind = kind;
}

void DbActionWorldChronicle::execute(ActionContext&)
{
    if (m_world) {
        m_world->addChronicleEntry(m_entry);
    }
}

void DbActionWorldChronicle::write(Translation&, ActionWriter& out) const
{
    out.id(m_world.get());
    out.s32(static_cast<std::int32_t>(m_entry.step));
    out.u32(m_entry.value);
    out.u16(m_entry.word);
    out.u8(m_entry.extra);
    out.u8(m_entry.kind);
}

void DbActionWorldChronicle::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_world);
    m_entry.step = static_cast<std::uint32_t>(in.s32());
    m_entry.value = in.u32();
    m_entry.word = in.u16();
    m_entry.extra = in.u8();
    m_entry.kind = in.u8();
    if (m_entry.kind >= kKinds && !in.failed()) {
        in.refuse(ActionStreamError::Malformed);
    }
}

} // namespace Shared
