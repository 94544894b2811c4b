/*
 * Builds a chronicle entry in set and hands it to the world in execute; set has to run first.
 */
#include "shared/DbAction/World/DbActionWorldChronicle.h"

namespace Shared {

namespace {

// Clears the low 8 bits, the step within the day: 0x1234 becomes 0x1200.
constexpr std::uint32_t kDayStartMask = ~0xFFu;

} // namespace

DbActionWorldChronicle::DbActionWorldChronicle(Database::World* world) : m_world(world) {}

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

} // namespace Shared
