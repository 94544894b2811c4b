/*
 * Moves a captain between waiting in a town and commanding a convoy, and keeps his skills within
 * range. Each of the two moves drops the other's reference, so he is not left with both. His owner
 * comes from the convoy he is given and stays when he returns to a town.
 */
#include "database/Fleet/Captain.h"

#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

namespace Database {

Captain::Captain() = default;
Captain::~Captain() = default;

void Captain::initialize(const ByteTriple& attributes, const std::array<std::uint8_t, kSkillCount>& skillBytes)
{
    m_attributes = attributes;
    for (std::size_t i = 0; i < kSkillCount; ++i) {
        m_skills[i] = skillBytes[i] > 4 ? kMaxSkill : static_cast<float>(skillBytes[i]);
    }
    m_town.reset();
    m_convoy.reset();
    m_owner.reset();
    m_recordU.reset();
}

void Captain::setTown(Town* town)
{
    if (town == nullptr) {
        return;
    }
    m_town = town;
    // Without a world the earlier waiting time stays.
    if (const World* world = town->getWorld()) {
        m_waitingSince = world->worldTime();
    }
    m_convoy.reset();
    m_recordU.reset();
}

void Captain::leaveTown() { m_town.reset(); }

void Captain::assignCommand(Convoy* convoy)
{
    if (convoy == nullptr) {
        return;
    }
    m_town.reset();
    m_recordU.reset();
    m_convoy = convoy;
    m_owner = convoy->owner();
}

float Captain::getSkill(std::uint32_t skill) const { return skill < kSkillCount ? m_skills[skill] : 0.0f; }

void Captain::setSkill(std::uint32_t skill, float value)
{
    if (skill >= kSkillCount) {
        return;
    }
    if (value < 0.0f) {
        value = 0.0f;
    } else if (value > kMaxSkill) {
        value = kMaxSkill;
    }
    // Compared before storing: 2.3 to 2.9 marks nothing, 2.9 to 3.0 does.
    if (levelOf(value) != levelOf(m_skills[skill])) {
        markChanged(kChangeSkills);
    }
    m_skills[skill] = value;
}

std::uint8_t Captain::levelOf(float skill)
{
    // Written as a negation so that NaN also gives 0 and does not reach the cast.
    if (!(skill > 0.0f)) {
        return 0;
    }
    return skill < 255.0f ? static_cast<std::uint8_t>(skill) : 255;
}


} // namespace Database
