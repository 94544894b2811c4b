#pragma once
// A small sea battle: rule tables with one ship type and the battle constants, a world with a
// player (side B) and a pirate (side A) listed in it, each with a convoy of ships, and a battle
// between them.
// Constants are chosen so that most figures are exact in 32-bit reals.
#include "core/MT19937.h"
#include "core/RefPtr.h"
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/SeaBattle/SeaBattleShipMotion.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace BattleTest {

inline constexpr std::uint32_t kMaxHull = 1000;
inline constexpr std::uint32_t kMaxSails = 40;

// The battle constants per step; the ammunition: velocity 20, range 400, damage 100 to the hull,
// 10 to the sails, 1000 to the crew.
inline Shared::SeaBattleData battleRules()
{
    Shared::SeaBattleData data;
    data.stepSeconds = 0.125f;
    data.maxTurn = 10.0f;
    data.maxAccel = 0.5f;
    data.reloadPerStep = 0.125f;
    data.turnSpeedFactor = 0.5f;
    data.sinkSpeed = -0.25f;
    data.gravity = 0.125f;
    data.maxElevation = 10.0f;
    data.maxElevationSin = std::sin(10.0f * 3.1415927f / 180.0f);
    data.maxElevationCos = std::cos(10.0f * 3.1415927f / 180.0f);
    data.maxCorrection = 30.0f;
    data.maxCorrectionSin = 0.5f;
    data.maxCorrectionCos = std::cos(30.0f * 3.1415927f / 180.0f);
    data.firingDelay = 2.0f;
    data.ammunition = {{20.0f, 400.0f, 100, 10, 1000, "ball"}};
    data.hullDamage = {{0.5f, 0.75f, 1}, {0.25f, 0.5f, 2}};
    data.sailDamage = {{0.5f, 0.875f, 1}, {0.0f, 0.25f, 2}};
    data.formationOffset = 150.0f;
    data.formationX = 60.0f;
    data.formationZ = -80.0f;
    return data;
}

// Speeds 2.5 to 3.5 per step; a hull from 20 astern to 25 ahead, 14 wide, deck 4, sails 20 high;
// three gun positions of group 0 on the starboard side (six gun entries) and one of group 1.
inline Shared::ShipTypeData shipType()
{
    Shared::ShipTypeData type;
    type.maxHp = kMaxHull;
    type.maxSailHp = kMaxSails;
    type.speedMin = 20;
    type.speedMax = 28;
    type.manoeuvrability = 50;
    Shared::ShipSection section;
    section.hullLength = {-20.0f, 0.0f, 25.0f};
    section.hullWidth = {5.0f, 7.0f};
    section.hullHeight = 4.0f;
    section.sailOffset = {-10.0f, 0.0f, 10.0f};
    section.sailLength = {8.0f, 8.0f, 8.0f};
    section.sailHeight = 20.0f;
    section.sailKinds = {0, 0, 0};
    type.sections = {section, section};
    type.gunPositions = {{6.0f, 3.0f, -10.0f, 0.0f}, {6.0f, 3.0f, 0.0f, 0.0f}, {6.0f, 3.0f, 10.0f, 0.0f},
                         {6.0f, 3.0f, 5.0f, 1.0f}};
    return type;
}

class BattleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_singletons = std::make_unique<TestSupport::FreshSingletons>();
        Database::registerDatabaseTypes(m_singletons->library());
        tables->seaBattle = battleRules();
        tables->shipTypes = {shipType()};

        world = TestSupport::TestWorld()
                    .trader({.kind = Database::Trader::kHumanPlayer})
                    .trader({.kind = Database::Trader::kFirstPirateKind})
                    .build();
        player = world->traders()[0];
        pirate = world->pirates().traders[0][0];
        convoyB = convoy(*player);
        convoyA = convoy(*pirate);
    }

    void TearDown() override
    {
        battle.reset();
        convoyA.reset();
        convoyB.reset();
        player.reset();
        pirate.reset();
        world.reset();
        m_singletons.reset();
    }

    Core::RefPtr<Database::Convoy> convoy(Database::Trader& owner)
    {
        auto result = Core::makeRef<Database::Convoy>();
        result->initialize(&owner, nullptr, 0);
        owner.convoys.push_back(result);
        return result;
    }

    // A ship of type 0 at full hull with a full crew of 8.
    Core::RefPtr<Database::Ship> ship(Database::Convoy& convoy)
    {
        auto result = Core::makeRef<Database::Ship>();
        result->setType(0);
        result->setOwner(convoy.owner());
        result->setConvoy(&convoy);
        result->setMaximumHitPoints(kMaxHull);
        result->setHitPoints(kMaxHull);
        result->setValueR(8000);
        result->setValueS(8);
        convoy.addShip(result.get());
        return result;
    }

    // A battle in real time between the two convoys; no ships yet.
    Database::SeaBattle& openBattle()
    {
        battle = Core::makeRef<Database::SeaBattle>();
        battle->initialize(world.get(), convoyA.get(), convoyB.get(), 0, Database::SeaBattle::kUndecided);
        battle->setOutcome(Database::SeaBattle::kRealTimeRunning);
        world->seaBattles().push_back(battle);
        return *battle;
    }

    // A battle ship for a new ship of the convoy, set up at the position with the heading.
    Database::SeaBattleShip& battleShip(Database::Convoy& convoy, float x, float z, float heading)
    {
        if (!battle) {
            openBattle();
        }
        auto result = Core::makeRef<Database::SeaBattleShip>();
        result->initialize(battle.get(), ship(convoy).get());
        battle->ships().push_back(result);
        Shared::seaBattleInitShip(*tables, *result, {x, 0.0f, z, 0.0f}, heading);
        result->clearChangeBits();
        return *result;
    }

    // Made with the fixture: the sea maps of the tests keep it from their construction on.
    const Core::RefPtr<Shared::DataMgr> tables = Core::makeRef<Shared::DataMgr>();
    Database::WorldOwner world;
    Core::RefPtr<Database::Trader> player; // listed in the world
    Core::RefPtr<Database::Trader> pirate; // listed in the pirates' list of its kind
    Core::RefPtr<Database::Convoy> convoyA;
    Core::RefPtr<Database::Convoy> convoyB;
    Core::RefPtr<Database::SeaBattle> battle;
    Core::MT19937 random{5489u};

private:
    std::unique_ptr<TestSupport::FreshSingletons> m_singletons;
};

} // namespace BattleTest
