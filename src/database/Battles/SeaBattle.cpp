/*
 * Takes a sea battle from set-up to its end: initialize fills in parties and outcome, the setters
 * store a value and mark its change bit, and dissolve takes the battle apart. The setters mark on
 * every call, even when the value stays the same, while initialize marks nothing.
 */
#include "database/Battles/SeaBattle.h"

#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattleObstacle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/World/World.h"

#include <cmath>

namespace Database {

SeaBattle::SeaBattle() { m_mapNode.setOwner(this); }

SeaBattle::~SeaBattle() = default;

void SeaBattle::initialize(World* world, Convoy* firstParty, Convoy* secondParty, std::uint8_t kind,
                           std::uint32_t outcome)
{
    m_world = world;
    m_firstParty = firstParty;
    m_secondParty = secondParty;
    m_outcome = outcome;
    m_kind = kind;
    m_resultSide = 0;
    // Settled here only: setOutcome leaves it alone, so a battle set up with outcome 0 stays real
    // time when the outcome later becomes 6.
    m_realTime = outcome == kUndecided ? 1 : 0;
}

void SeaBattle::dissolve()
{
    // Leaving the world's list may drop the last other reference, and the members are still used
    // below.
    const Core::RefPtr<SeaBattle> self(this);
    if (m_world) {
        removeRecord(m_world->seaBattles(), this);
    }
    m_world.reset();
    m_firstParty.reset();
    m_secondParty.reset();
    m_mapNode.unlink();
    // Ships refer back to the battle and to each other, so each lets go before it leaves the list;
    // otherwise such cycles of references would keep them alive. Empty entries are just removed.
    while (!m_ships.empty()) {
        if (m_ships.back()) {
            m_ships.back()->releaseReferences();
        }
        m_ships.pop_back();
    }
    while (!m_obstacles.empty()) {
        if (m_obstacles.back()) {
            m_obstacles.back()->releaseReference();
        }
        m_obstacles.pop_back();
    }
    while (!m_projectiles.empty()) {
        if (m_projectiles.back()) {
            m_projectiles.back()->dropReferences();
        }
        m_projectiles.pop_back();
    }
    m_booty.clear();
    m_prizeShips.clear();
}

void SeaBattle::setWind(float angle)
{
    m_windAngle = angle;
    // Angle 0 gives a wind towards (0, 0, -1), a quarter turn (pi/2) one towards (-1, 0, 0).
    m_windDirection = {-std::sin(angle), 0.0f, -std::cos(angle), 1.0f};
    markChanged(kChangeWind);
}

void SeaBattle::setBooty(std::span<const BootyEntry> booty)
{
    m_booty.assign(booty.begin(), booty.end());
    markChanged(kChangeBooty);
}

void SeaBattle::setShipList(std::span<Ship* const> ships)
{
    RecordArray<Ship> list(ships.begin(), ships.end());
    // After the swap the local list holds the previous ships and gives them up when the method
    // returns.
    m_prizeShips.swap(list);
    markChanged(kChangePrizeShips);
}

void SeaBattle::setOutcome(std::uint32_t outcome)
{
    m_outcome = outcome;
    markChanged(kChangeOutcome);
}

void SeaBattle::setState(std::uint32_t state)
{
    m_state = state;
    markChanged(kChangeState);
}

void SeaBattle::setResultSide(std::uint8_t side)
{
    m_resultSide = side;
    markChanged(kChangeResultSide);
}

void SeaBattle::setBootyTaken()
{
    m_bootyTaken = 1;
    markChanged(kChangeBootyTaken);
}

} // namespace Database
