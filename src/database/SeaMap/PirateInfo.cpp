/*
 * Marks the start and end of a clan's entry: found resets everything else, while close keeps the
 * clan value and founding step but clears the last attack.
 */
#include "database/SeaMap/PirateInfo.h"

namespace Database {

PirateInfo::PirateInfo() = default;
PirateInfo::~PirateInfo() = default;

void PirateInfo::found(std::uint32_t clanValue, std::uint32_t foundingStep)
{
    m_clanValue = clanValue;
    m_foundingStep = foundingStep;
    m_record.reset();
    m_endValue = 0;
    m_fourthValue = 0;
    m_cell = SeaMapCell{};
}

void PirateInfo::close(Dataset* record, std::uint32_t endValue)
{
    m_record = record;
    m_endValue = endValue;
    m_fourthValue = 0;
    m_cell = SeaMapCell{};
}

} // namespace Database
