// A sea battle the rules fight out: who wins by the spread strengths, the damage each side takes,
// the booty the winner takes, a real-time battle handed over, the waiting of an automatic battle,
// the report a player gets, and the damage spread over a side's ships.
#include "core/MT19937.h"
#include "database/Battles/BattleReport.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Trade/GoodsContainer.h"
#include "server/Battles/SeaBattleAuto.h"
#include "server/Engine/ServerData.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/SeaBattle/SeaBattleFields.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Database::Convoy;
using Database::SeaBattle;
using TestSupport::RuleWorld;

// battleWorld replays the first draws of this seed to cancel their effect on the strengths. A test
// that relies on BattlePlan::ratio must therefore seed the server's generator with the same value
// directly before the battle is resolved.
constexpr std::uint32_t kSeed = 4242;
constexpr std::uint32_t kHull = 10000;
constexpr std::uint32_t kCrew = 20000; // 20 sailors
constexpr std::uint8_t kGuns = 10;
constexpr std::uint16_t kShipHold = 100;
constexpr std::uint32_t kHold = 1000;
// The defender carries 30 + good units of each, so 32, 42, 44 and 47. battleWorld and holdValue
// must keep using the same formula.
constexpr std::uint32_t kGoods[] = {2, 12, 14, 17};
// The rule world's convoys: the player's at sea (one ship), the pirate's (one ship), and the
// merchant's pair at sea added here, the defender of every battle.
constexpr std::size_t kPlayerAtSea = 1;
constexpr std::size_t kPirate = 3;
// This index only holds while the rule world builds four convoys before battleWorld adds its own.
constexpr std::size_t kDefender = 4;
// Used in two places: as the last argument of SeaBattle::initialize for a battle that starts
// automatic, and as the outcome set on a real-time battle that is handed over.
constexpr std::uint32_t kAutomatic = 5;

// The tests fill this with designated initialisers, so the fields must be named there in the order
// they are declared here. The ratio has no effect when the attacker has neither guns nor crew.
struct BattlePlan {
    std::size_t attacker = kPlayerAtSea;
    float ratio = 1.0f;          // side A's spread strength over side B's
    bool defenderHolds = false;  // the defender sails under the piracy flag and cannot break off
    float captainSkill = 0.0f;   // the attacker's captain's battle skill
    std::uint8_t attackerGuns = kGuns;
    std::uint32_t attackerCrew = kCrew;
};

// Gives every ship the same hull and hold, so that only guns, crew, captain and handling tell the
// sides apart. The crew is in thousandths of a sailor, and the gun count goes into the value byte.
void fitShip(Database::Ship& ship, std::uint8_t guns, std::uint32_t crew)
{
    ship.setMaximumHitPoints(kHull);
    ship.setHitPoints(kHull);
    ship.setValueByte(guns);
    Shared::setShipCrew(ship, static_cast<std::int32_t>(crew));
    ship.setFlag(true);
    ship.setCapacity(kShipHold);
}

// An automatic battle of the attacker against the merchant's pair. All ships are of one type, so
// the defender's handling sets how the spread strengths of the seeded generator compare.
std::unique_ptr<RuleWorld> battleWorld(const BattlePlan& setup)
{
    // The plan is captured by value, so the builder does not depend on how long the caller's
    // temporary lives.
    return std::make_unique<RuleWorld>([setup](TestSupport::TestWorld& plan) {
        plan.convoy({.owner = 1, .cell = {40, 30}, .cargo = true, .ships = 2});
        Convoy& a = plan.convoyAt(setup.attacker);
        Convoy& b = plan.convoyAt(kDefender);
        for (const auto& ship : a.ships()) {
            fitShip(*ship, setup.attackerGuns, setup.attackerCrew);
        }
        for (const auto& ship : b.ships()) {
            fitShip(*ship, kGuns, kCrew);
        }
        for (std::uint32_t good : kGoods) {
            // Only the defender gets these goods, which lets the tests measure booty against
            // holdValue alone.
            b.cargo()->setGoods(good, 30 + good, 11.0f);
        }
        a.cargo()->setCapacity(kHold);
        b.cargo()->setCapacity(kHold);
        b.setFlags(Convoy::kStateFlag, setup.defenderHolds);
        if (a.captain() != nullptr) {
            a.captain()->setSkill(0, setup.captainSkill);
        }

        // The draw for side A comes before the one for side B, and each spread lies between 1.0
        // and 1.2. This must mirror the order in which the battle draws them, or the ratio asked
        // for is not the one fought.
        Core::MT19937 random(kSeed);
        const float spreadA = 1.0f + 0.2f * random.nextFloat();
        const float spreadB = 1.0f + 0.2f * random.nextFloat();
        // Only whole skill points count: a skill of 5.5 is cut to 5 and gives a factor of 1.10. A
        // convoy without a captain gets 1.0.
        const float skill = a.captain() != nullptr ? 1.0f + 0.02f * static_cast<float>(static_cast<int>(setup.captainSkill)) : 1.0f;
        // A ship counts its guns plus a twentieth of its whole sailors: 10 + 0.05 * 20 = 11. One
        // attacking ship therefore stands at 11 against 22 for the defending pair.
        const float armamentA = skill * static_cast<float>(a.ships().size()) *
                                (static_cast<float>(setup.attackerGuns) + 0.05f * static_cast<float>(setup.attackerCrew / 1000));
        const float armamentB = static_cast<float>(b.ships().size()) * (kGuns + 0.05f * (kCrew / 1000));
        // Solves the wanted ratio for the defender's handling, the one free factor. With 11
        // against 22, equal spreads and a ratio of 1, the handling becomes 0.5, which halves the
        // pair's strength to 11. An attacker without armament would give a handling of 0, so 1.0
        // is used instead.
        const float handlingB = armamentA > 0.0f ? armamentA * spreadA / (armamentB * spreadB * setup.ratio) : 1.0f;

        auto battle = Core::makeRef<SeaBattle>();
        battle->initialize(&plan.world(), &a, &b, 0, kAutomatic);
        for (Convoy* convoy : {&a, &b}) {
            for (const auto& ship : convoy->ships()) {
                auto fighting = Core::makeRef<Database::SeaBattleShip>();
                fighting->initialize(battle.get(), ship.get());
                // Both defending ships get the same handling, so the factor scales the whole side
                // and not just one ship.
                fighting->setManoeuvrability(convoy == &a ? 1.0f : handlingB);
                battle->ships().push_back(fighting);
            }
        }
        plan.world().seaBattles().push_back(battle);
    }, RuleWorld::kNoRunAhead);
}

// Relies on battleWorld's battle being the first in the world's list; the list must not be empty.
SeaBattle& theBattle(Database::World& w) { return *w.seaBattles().front(); }

// Sunk ships appear as 0 and keep their place, so the size of the result is the number of ships
// still listed in the convoy.
std::vector<std::uint32_t> hulls(const Convoy& convoy)
{
    std::vector<std::uint32_t> points;
    for (const auto& ship : convoy.ships()) {
        points.push_back(ship->hitPoints());
    }
    return points;
}

// Counts at the standard price, not at the 11.0 the goods were stowed with, because the booty is
// measured by standard prices too. It describes the full hold before the battle.
std::int64_t holdValue(const Shared::DataMgr& rules)
{
    std::int64_t value = 0;
    for (std::uint32_t good : kGoods) {
        value += std::int64_t{30 + good} * rules.standardPrice(good);
    }
    return value;
}

// None and Light both demand that every ship stays afloat. Light sets only an upper bound, so a
// side that loses nothing passes it as well.
enum class Damage { None, Light, Sunk };

// Light: no ship sinks and the side loses at most the first ammunition's share of its hull points.
void expectDamage(const std::vector<std::uint32_t>& after, Damage damage, std::uint32_t share, const char* name,
                  const char* side)
{
    std::uint64_t lost = 0;
    for (std::uint32_t points : after) {
        // Every hull starts at kHull. Points above that would wrap round to a huge loss and fail
        // the bounds below.
        lost += kHull - points;
        if (damage == Damage::Sunk) {
            EXPECT_EQ(points, 0u) << name << ", " << side;
        } else {
            EXPECT_GT(points, 0u) << name << ", " << side;
        }
    }
    if (damage == Damage::None) {
        EXPECT_EQ(lost, 0u) << name << ", " << side;
    } else if (damage == Damage::Light) {
        // The share is in thousandths. With a share of 50, two ships of 10000 points may lose 1000
        // between them.
        EXPECT_LE(lost, std::uint64_t{share} * kHull * after.size() / 1000) << name << ", " << side;
    }
}

TEST(SeaBattleAuto, TheSpreadStrengthsDecideWinnerDamageAndBooty)
{
    struct Case {
        const char* name;
        BattlePlan setup;
        std::uint8_t winner;
        Damage damageA;
        Damage damageB;
        // Percentage of the defender's hold value that the winner may take; 0 means the booty list
        // must stay empty.
        std::int64_t plunderPercent;
        std::uint8_t band; // of the report
    };
    // The ratios sit just either side of the borders at 1 and 1.15, so a small shift in the
    // strength formula or in the order of draws changes the expected row. Above 1.15 the defender
    // escapes unhurt and leaves 20 percent; between the borders both sides are hurt and he leaves
    // 30.
    const std::vector<Case> cases = {
        {"even, the defender breaks off", {.ratio = 1.0005f}, 1, Damage::Light, Damage::Light, 30, 1},
        {"just short of a clear win", {.ratio = 1.149f}, 1, Damage::Light, Damage::Light, 30, 1},
        {"a clear win, the defender slips away", {.ratio = 1.1505f}, 1, Damage::None, Damage::None, 20, 0},
        {"the defender fights to the end", {.ratio = 1.0005f, .defenderHolds = true}, 1, Damage::Light,
         Damage::Sunk, 0, 1},
        {"the attacker is beaten", {.ratio = 0.9995f}, 2, Damage::Sunk, Damage::Light, 0, 2},
        {"the attacker is routed", {.ratio = 0.85f}, 2, Damage::Sunk, Damage::Light, 0, 3},
        {"pirates against a merchant", {.attacker = kPirate, .ratio = 1.3f}, 1, Damage::None, Damage::None, 20, 0},
    };
    for (const Case& c : cases) {
        // Resolving changes hulls, holds and convoys, so each case needs a fresh world.
        const auto world = battleWorld(c.setup);
        const std::uint32_t share = world->rules().seaBattle.ammunition.at(0).damageHull;
        ASSERT_NE(world->rules().shipType(0), nullptr);
        // Side A is held: the wind-up may take its convoy out of the world before its report is read.
        Core::RefPtr<Convoy> sideA;
        world->run([&](Server::ServerData& server, Database::World& w) {
            SeaBattle& battle = theBattle(w);
            sideA = battle.firstParty();
            // Skips the waiting period, so that the single call below resolves the battle.
            battle.setBattleStep(128);
            // Must stay directly before the resolving call: any draw in between would shift the
            // spreads away from those battleWorld allowed for.
            server.random().seed(kSeed);
            EXPECT_EQ(Server::DbAccess::resolveAutomaticBattle(battle, server), 0u);
            EXPECT_EQ(battle.resultSide(), c.winner) << c.name;
            expectDamage(hulls(*battle.firstParty()), c.damageA, share, c.name, "side A");
            expectDamage(hulls(*battle.secondParty()), c.damageB, share, c.name, "side B");
            // The booty is worth the budget, but for less than a unit of the dearest good.
            const std::int64_t budget = c.plunderPercent * holdValue(server.rules()) / 100;
            std::int64_t taken = 0;
            for (const auto& entry : battle.booty()) {
                taken += std::int64_t{entry.amount} * server.rules().standardPrice(entry.good);
            }
            std::int32_t dearest = 0;
            for (std::uint32_t good : kGoods) {
                dearest = std::max(dearest, server.rules().standardPrice(good));
            }
            EXPECT_LE(taken, budget) << c.name;
            // Together with the line above this pins the booty to a window. With a budget of 1000
            // and a dearest unit of 300, the value taken must lie from 701 to 1000.
            EXPECT_GT(taken + dearest, budget) << c.name;
            EXPECT_EQ(battle.booty().empty(), c.plunderPercent == 0) << c.name;
            // The sunk ships' room is gone from their side's hold, once.
            const auto holdAfter = [](const Convoy& convoy) {
                // With both defending ships sunk the hold must be 1000 - 2 * 100 = 800; taking
                // their room off twice would leave 600.
                std::uint32_t sunk = 0;
                for (const auto& ship : convoy.ships()) {
                    sunk += ship->hitPoints() == 0 ? kShipHold : 0;
                }
                return kHold - sunk;
            };
            EXPECT_EQ(battle.firstParty()->cargo()->capacity(), holdAfter(*battle.firstParty())) << c.name;
            EXPECT_EQ(battle.secondParty()->cargo()->capacity(), holdAfter(*battle.secondParty())) << c.name;
        });
        EXPECT_TRUE(world->clientAgrees()) << c.name;

        // The report is copied out by value, since the convoy that owns it may vanish once sideA
        // lets go of it inside the callback.
        const auto report = world->look([&sideA](Server::ServerData&, Database::World&) {
            const Database::BattleReport* stored = sideA->battleReport();
            auto copy = stored != nullptr ? std::optional<Database::BattleReport>(*stored) : std::nullopt;
            sideA = nullptr;
            return copy;
        });
        if (c.setup.attacker != kPlayerAtSea) {
            EXPECT_FALSE(report.has_value()) << c.name << ": no player took part";
            continue;
        }
        ASSERT_TRUE(report.has_value()) << c.name;
        // The band occupies bits 2 and 3, so band 3 appears as 0x0C in the byte.
        EXPECT_EQ((report->byteD >> 2) & 3, c.band) << c.name;
        EXPECT_NE(report->byteD & 0x10, 0) << c.name << ": the player is side A";
        EXPECT_EQ((report->byteD & 0x20) != 0, !c.setup.defenderHolds) << c.name;
        EXPECT_EQ(report->valueA, Database::Trader::kComputerMerchant) << c.name;
        EXPECT_EQ(report->shortB, 0u) << c.name << ": unarmed ships";
        // The counts describe the opponent's pair, with 20 guns and 40 sailors. They are the same
        // in the case where both ships sink, so they give the strength before the fight.
        EXPECT_EQ(report->shortC, 2u) << c.name << ": armed ships";
        EXPECT_EQ(report->shortD, 2u * kGuns) << c.name;
        EXPECT_EQ(report->shortE, 2u * kCrew / 1000) << c.name;
    }
}

TEST(SeaBattleAuto, AnAutomaticBattleWaitsItsFirst128Updates)
{
    const auto world = battleWorld({.ratio = 2.0f});
    world->run([](Server::ServerData& server, Database::World& w) {
        SeaBattle& battle = theBattle(w);
        server.random().seed(kSeed);
        for (int update = 0; update < 128; ++update) {
            Server::DbAccess::resolveAutomaticBattle(battle, server);
        }
        EXPECT_EQ(battle.battleStep(), 128u);
        EXPECT_EQ(battle.resultSide(), 0) << "not yet resolved";
        // Equal values show that the server's generator still stands at its start. The comparison
        // itself uses up one draw.
        EXPECT_EQ(server.random().nextUInt32(), Core::MT19937(kSeed).nextUInt32()) << "nothing drawn";
        // The spreads now come from later draws than battleWorld assumed. Each quotient of two
        // spreads lies between 1/1.2 and 1.2, so the ratio of 2 can fall to about 1.39 at worst
        // and side A still wins.
        Server::DbAccess::resolveAutomaticBattle(battle, server);
        EXPECT_EQ(battle.resultSide(), 1) << "the 129th update resolves it";
    });
}

TEST(SeaBattleAuto, APlayerWithoutStrengthSeesTheLargestRatio)
{
    // No seed is set in this test, because a strength of zero loses whatever the spreads are.
    const auto world = battleWorld({.attackerGuns = 0, .attackerCrew = 0});
    // Side A is held: the wind-up takes the beaten convoy out of the world.
    Core::RefPtr<Convoy> sideA;
    world->run([&sideA](Server::ServerData& server, Database::World& w) {
        SeaBattle& battle = theBattle(w);
        sideA = battle.firstParty();
        battle.setBattleStep(128);
        Server::DbAccess::resolveAutomaticBattle(battle, server);
        EXPECT_EQ(battle.resultSide(), 2);
    });
    EXPECT_TRUE(world->clientAgrees());
    const float ratio = world->look([&sideA](Server::ServerData&, Database::World&) {
        const Database::BattleReport* report = sideA->battleReport();
        // A missing report reads as 0, which fails the comparison at the end instead of
        // dereferencing null.
        const float real = report != nullptr ? report->real : 0.0f;
        sideA = nullptr;
        return real;
    });
    // No quotient can be formed with a strength of zero, so a fixed ceiling is expected. Exact
    // comparison works because a float holds 9999 exactly.
    EXPECT_EQ(ratio, 9999.0f);
}

// A real-time battle the player hands over is resolved at once and waits for his next decision;
// his seasoned captain takes a prize from a beaten convoy that flew the piracy flag, and the
// loser's hold is opened to him.
TEST(SeaBattleAuto, AHandedOverBattleIsWonWithAPrize)
{
    const auto world = battleWorld({.ratio = 2.0f, .defenderHolds = true, .captainSkill = 5.5f});
    world->run([](Server::ServerData& server, Database::World& w) {
        SeaBattle& battle = theBattle(w);
        // Initialises the same battle again with 0 in place of kAutomatic, which makes it a
        // real-time one. The outcome is set afterwards to mark the handing over.
        battle.initialize(&w, battle.firstParty(), battle.secondParty(), 0, 0);
        battle.setOutcome(kAutomatic);
        ASSERT_TRUE(battle.realTime());
        server.random().seed(kSeed);
        Server::DbAccess::resolveAutomaticBattle(battle, server);
        // One call is enough here: a battle handed over does not sit through the 128 updates.
        EXPECT_EQ(battle.battleStep(), 1u);
        EXPECT_EQ(battle.outcome(), 6u) << "won, waiting for the player";
        EXPECT_EQ(battle.resultSide(), 1);
        EXPECT_TRUE(battle.booty().empty()) << "the player helps himself";
        ASSERT_EQ(battle.prizeShips().size(), 1u);
        const Database::Ship& prize = *battle.prizeShips().front();
        // The prize still belongs to the beaten convoy at this point, afloat with at least 5000 of
        // its 10000 points and without a crew.
        EXPECT_EQ(prize.convoy(), battle.secondParty());
        EXPECT_GE(prize.hitPoints(), kHull / 2);
        EXPECT_LE(prize.hitPoints(), kHull);
        EXPECT_EQ(Shared::shipCrew(prize), 0);
        const Convoy& loser = *battle.secondParty();
        EXPECT_TRUE(battle.bootyTaken());
        for (std::uint32_t good : kGoods) {
            EXPECT_GT(loser.cargo()->amount(good), 0u);
            // The goods stay in the loser's hold at a price of zero, and the booty list stays
            // empty.
            EXPECT_EQ(loser.cargo()->price(good), 0.0f) << "good " << good;
        }
        EXPECT_EQ(battle.state(), SeaBattle::kInitialState) << "a defender that held leaves the retreat level";
    });
}

TEST(SeaBattleAuto, ARealTimeBattleLeftToAClearWinLeavesTheDefenderAway)
{
    const auto world = battleWorld({.ratio = 2.0f});
    world->run([](Server::ServerData& server, Database::World& w) {
        SeaBattle& battle = theBattle(w);
        battle.initialize(&w, battle.firstParty(), battle.secondParty(), 0, 0);
        battle.setOutcome(kAutomatic);
        server.random().seed(kSeed);
        Server::DbAccess::resolveAutomaticBattle(battle, server);
        EXPECT_EQ(battle.outcome(), 6u);
        EXPECT_TRUE(battle.prizeShips().empty()) << "the defender did not fly the piracy flag";
        // The same ratio with a defender that holds keeps kInitialState in the test above; here he
        // is free to break off, and the state drops to 0.
        EXPECT_EQ(battle.state(), 0u) << "the player's side A won clearly";
    });
}

TEST(SeaBattleAuto, SpreadDamageDealsTheBudgetOverTheShips)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> hull;
        std::vector<std::uint32_t> crew;
        float hullDamage;
        float crewLoss;
        bool allSunk;
    };
    const std::vector<Case> cases = {
        {"beyond every hull", {100, 200, 300}, {1000, 2000, 3000}, 1.0e6f, 0.0f, true},
        {"a small budget", {1000, 1000, 1000}, {20000, 20000, 20000}, 50.0f, 3.0f, false},
        {"started sailors", {1000, 1000}, {1500, 500}, 0.0f, 0.5f, false},
        {"nothing to deal", {1000, 1000}, {1000, 1000}, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        // The vector of references keeps the ships alive while spreadDamage works on the plain
        // pointers.
        std::vector<Core::RefPtr<Database::Ship>> owned;
        std::vector<Database::Ship*> ships;
        for (std::size_t i = 0; i < c.hull.size(); ++i) {
            owned.push_back(Core::makeRef<Database::Ship>());
            owned.back()->setMaximumHitPoints(c.hull[i]);
            owned.back()->setHitPoints(c.hull[i]);
            Shared::setShipCrew(*owned.back(), static_cast<std::int32_t>(c.crew[i]));
            ships.push_back(owned.back().get());
        }
        Core::MT19937 random(kSeed);
        // Hull damage is given in points and crew loss in whole sailors, while the ships store
        // thousandths: a loss of 0.5 stands for 500.
        const std::uint64_t dealt = Server::DbAccess::spreadDamage(random, ships, c.hullDamage, c.crewLoss);
        std::uint64_t lost = 0;
        std::uint64_t crewLost = 0;
        for (std::size_t i = 0; i < owned.size(); ++i) {
            lost += c.hull[i] - owned[i]->hitPoints();
            EXPECT_EQ(owned[i]->hitPoints() == 0, c.allSunk) << c.name;
            const auto crew = static_cast<std::uint32_t>(Shared::shipCrew(*owned[i]));
            EXPECT_LE(crew, c.crew[i]) << c.name << ": a crew never grows";
            crewLost += c.crew[i] - crew;
        }
        EXPECT_EQ(dealt, lost) << c.name << ": the answer is what the hulls lost";
        if (!c.allSunk) {
            EXPECT_LE(static_cast<float>(lost), c.hullDamage) << c.name;
            // Allows one sailor per ship beyond the budget. For the small budget that is 1000 * (3
            // + 3) = 6000 thousandths over the three ships.
            EXPECT_LE(static_cast<float>(crewLost), 1000.0f * (c.crewLoss + static_cast<float>(c.crew.size()))) << c.name;
        }
        if (c.hullDamage == 0.0f && c.crewLoss == 0.0f) {
            EXPECT_EQ(lost + crewLost, 0u) << c.name;
            // One draw per ship picks the order, and nothing more.
            Core::MT19937 expected(kSeed);
            for (std::size_t i = 0; i < c.hull.size(); ++i) {
                expected.nextUInt32();
            }
            // Matching next values prove that both generators have advanced equally far, so an
            // extra draw for zero damage would show up here.
            EXPECT_EQ(random.nextUInt32(), expected.nextUInt32()) << c.name;
        }
    }
}

} // namespace
