/*
 * Runs the road planning of towns and the AI of convoys and treks as scheduled events: each
 * execute does the work, keeps the step it returns as the next due step and hands it back. The
 * town and trek events also set a flag on their subject while they exist and clear it when
 * destroyed, so the subject must outlive them.
 */
#include "server/World/AiEvents.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"

namespace Server {

using Database::GameDate;

namespace {

constexpr std::uint32_t kPlanningOffset = 65;

// Spreads consecutive town numbers over the day: 1 becomes 128, 2 becomes 64 and 3 becomes 192.
std::uint32_t reversedBits(std::uint8_t value)
{
    std::uint32_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if ((value & (1u << bit)) != 0) {
            reversed |= 0x80u >> bit;
        }
    }
    return reversed;
}

} // namespace

EventTownRoads::EventTownRoads(Database::Town* town) : EventTownRoads(town, planningStep(*town)) {}

EventTownRoads::EventTownRoads(Database::Town* town, std::uint32_t due) : m_town(town), m_due(due)
{
    m_town->setStickyFlags(m_town->stickyFlags() | kTownFlag);
}

EventTownRoads::~EventTownRoads()
{
    m_town->setStickyFlags(m_town->stickyFlags() & ~kTownFlag);
}

std::uint32_t EventTownRoads::planningStep(const Database::Town& town)
{
    const Database::World* world = town.getWorld();
    // Without a world the current step is taken as the start of that day.
    const std::uint32_t now = world != nullptr ? world->worldTime() : kNoWorldDay;
    // The mask needs the steps in a day to be a power of two. Town 1 is due 128 + 65 = 193 steps
    // into the day; once that step is reached, it is put off by a day.
    const std::uint32_t due = (now & ~(GameDate::kStepsPerDay - 1)) + reversedBits(town.index) + kPlanningOffset;
    return now >= due ? due + GameDate::kStepsPerDay : due;
}

std::uint32_t EventTownRoads::execute(ServerData& server)
{
    m_due = runTownRoads(server, *this);
    return m_due;
}

EventConvoyTradeAi::EventConvoyTradeAi(Database::Convoy* convoy, std::uint32_t due) : m_convoy(convoy), m_due(due) {}

EventConvoyTradeAi::~EventConvoyTradeAi() = default;

std::uint32_t EventConvoyTradeAi::execute(ServerData& server)
{
    m_due = runConvoyTradeAi(server, *this);
    return m_due;
}

EventTrekAi::EventTrekAi(Database::Trek* trek, std::uint32_t due) : m_trek(trek), m_due(due)
{
    m_trek->setFlag(Database::Trek::kFlagAiActive, true);
}

EventTrekAi::~EventTrekAi()
{
    m_trek->setFlag(Database::Trek::kFlagAiActive, false);
}

std::uint32_t EventTrekAi::execute(ServerData& server)
{
    m_due = runTrekAi(server, *this);
    return m_due;
}

} // namespace Server
