// The robbers' attack on a trek when its battle comes due: the guards' losses, the robbers'
// success test against the guards per cart, the share of the cargo's value they are after, capped
// by the owner's rank, and the goods taken from the last good down; the step that fights a due
// battle out and removes it.
#include "server/TrekWorld.h"

#include "core/MT19937.h"
#include "database/Battles/TrekBattle.h"
#include "database/Traders/PlayerData.h"
#include "server/Battles/TrekBattles.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleCreate.h"
#include "shared/DbAction/Sv2ClActionType.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>

namespace {

using TestSupport::RuleWorld;
using TrekTest::Load;
using TrekTest::TrekWorld;

constexpr std::uint32_t kGoods = Database::kGoodCount;
using Amounts = std::array<std::uint32_t, kGoods>;

Amounts amountsOf(const Database::Trek& trek)
{
    Amounts amounts{};
    for (std::uint32_t good = 0; good < kGoods; ++good) {
        amounts[good] = trek.cargo() != nullptr ? trek.cargo()->amount(good) : 0;
    }
    return amounts;
}

// The unit value table as the rules give it (the data set's standard prices).
std::int32_t unitValue(RuleWorld& world, std::uint32_t good) { return world.rules().standardPrice(good); }

void setUnitValue(RuleWorld& world, std::uint32_t good, std::int16_t value)
{
    // The test owns the rules; the server reads them on its own thread, which waits meanwhile.
    world.run([&](Server::ServerData& server, Database::World&) {
        const_cast<Shared::DataMgr&>(server.rules()).goodsPrices.standardPrices[good] = value;
    });
}

// The player's wealth sets its rank: 500 for the poorest.
void setPlayerWealth(TrekWorld& treks, std::uint64_t wealth)
{
    treks.world().run([&](Server::ServerData&, Database::World& w) {
        RuleWorld::trader(w, RuleWorld::Role::Player).playerData->setValueA(wealth);
    });
}

void plunder(TrekWorld& treks, float attack)
{
    treks.world().run([&](Server::ServerData& server, Database::World&) {
        Server::DbAccess::plunderTrek(treks.trek(), server.context(), attack);
    });
}

TEST(TrekBattlesTest, TheRobbersBeatTheGuardsPerCartAndTakeTheirShareUpToTheOwnersRank)
{
    // One good of unit value 60 (set here) and 33 units: value 1980. With nothing to take after it, the
    // robbers take E / 60 + 1 units of a plunder value E that is no multiple of 60.
    struct Case {
        const char* what;
        std::optional<RuleWorld::Role> owner;
        std::uint16_t carts;
        std::uint16_t guards;
        float attack;
        std::uint32_t amount;
        std::uint32_t lost;
    };
    const Case cases[] = {
        {"4 guards a cart or more: below 0.4, a share of 0.01 x 10 + 0.1 (E 396)", RuleWorld::Role::Player, 1, 10,
         0.39f, 33, 7},
        {"4 guards a cart or more: 0.4 fails", RuleWorld::Role::Player, 1, 10, 0.4f, 33, 0},
        {"exactly 4 a cart are many: 0.18 of the value (E 356)", RuleWorld::Role::Player, 2, 8, 0.39f, 33, 6},
        {"2.5 a cart: below 1 - 0.375, a share of 0.125 (E 247)", RuleWorld::Role::Player, 4, 10, 0.6f, 33, 5},
        {"2.5 a cart: 0.63 fails", RuleWorld::Role::Player, 4, 10, 0.63f, 33, 0},
        {"no guards: any roll below 1, a tenth (E 198)", RuleWorld::Role::Player, 1, 0, 0.99f, 33, 4},
        {"no carts: nothing", RuleWorld::Role::Player, 0, 0, 0.0f, 33, 0},
        {"the player's rank caps it (E 500 of 240000)", RuleWorld::Role::Player, 1, 10, 0.0f, 20000, 9},
        {"a computer trader's rank is 1", RuleWorld::Role::Merchant, 1, 10, 0.0f, 33, 1},
        {"no owner: a cap of 0", std::nullopt, 1, 10, 0.0f, 33, 0},
    };
    TrekWorld treks;
    setPlayerWealth(treks, 0);
    setUnitValue(treks.world(), 0, 60);
    ASSERT_EQ(unitValue(treks.world(), 0), 60);
    const std::int32_t rank = treks.world().look([](Server::ServerData& server, Database::World& w) {
        return Shared::DbAccess::playerRank(server.rules(), &RuleWorld::trader(w, RuleWorld::Role::Player));
    });
    ASSERT_EQ(rank, 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        treks.createTrek(c.owner, c.carts, c.guards, {{0, c.amount}});
        plunder(treks, c.attack);
        EXPECT_EQ(treks.trek().cargo()->amount(0), c.amount - c.lost);
        EXPECT_EQ(treks.trek().cargo()->total(), c.amount - c.lost);
        EXPECT_TRUE(treks.world().clientAgrees());
    }
}

TEST(TrekBattlesTest, GoodsGoFromTheLastDownAsFarAsTheGoodsStillToComeCannotCoverTheRest)
{
    // Single units: every draw is 0, so a good goes only when the goods below it are worth less
    // than what is still wanted. Value 380 + 200 + 180 + 70 + 12 = 842, half of it wanted.
    TrekWorld treks;
    setPlayerWealth(treks, 1000000); // rank 3000
    treks.createTrek(RuleWorld::Role::Player, 1, 40, {{19, 1}, {16, 1}, {9, 1}, {4, 1}, {0, 1}});
    const Amounts before = amountsOf(treks.trek());
    plunder(treks, 0.0f);
    Amounts expected = before;
    expected[16] = expected[9] = expected[4] = 0; // 421 wanted: 200, then 180, then 70 goes
    EXPECT_EQ(amountsOf(treks.trek()), expected);
    EXPECT_EQ(treks.trek().cargo()->total(), 2u);
    EXPECT_EQ(treks.trek().cargo()->price(16), 0.0f) << "a good taken whole loses its price";
    EXPECT_EQ(treks.trek().cargo()->price(19), 10.0f);
    EXPECT_TRUE(treks.world().clientAgrees());
}

TEST(TrekBattlesTest, TheRobbersTakeARandomPartOfAGoodAndStopAtTheirValue)
{
    // 500 wanted (the rank) of good 17 (10 units of 500) and good 0 (100 units of 60), values set
    // here: the first draw decides: 2 or more of 17 are worth more than 500 (2 go, 500 / 500 + 1), one is
    // worth exactly 500 (it goes and the plunder ends), none leaves it to 9 units of good 0.
    TrekWorld treks;
    setPlayerWealth(treks, 0);
    setUnitValue(treks.world(), 17, 500);
    setUnitValue(treks.world(), 0, 60);
    ASSERT_EQ(unitValue(treks.world(), 17), 500);
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        treks.createTrek(RuleWorld::Role::Player, 1, 10, {{17, 10}, {0, 100}});
        Core::MT19937 expected(seed);
        const std::uint32_t first = expected.nextUInt32() % 10;
        Amounts lost{};
        if (first >= 2) {
            lost[17] = 2;
        } else if (first == 1) {
            lost[17] = 1;
        } else {
            expected.nextUInt32();
            lost[0] = 9;
        }
        std::uint32_t next = 0;
        std::uint32_t afterwards = 0;
        treks.world().run([&](Server::ServerData& server, Database::World&) {
            server.random().seed(seed);
            Server::DbAccess::plunderTrek(treks.trek(), server.context(), 0.0f);
            next = server.random().nextUInt32();
            afterwards = expected.nextUInt32();
        });
        EXPECT_EQ(treks.trek().cargo()->amount(17), 10 - lost[17]);
        EXPECT_EQ(treks.trek().cargo()->amount(0), 100 - lost[0]);
        EXPECT_EQ(next, afterwards) << "one draw per good gone through";
        EXPECT_TRUE(treks.world().clientAgrees());
    }
}

TEST(TrekBattlesTest, GoodsOfNoUnitValueTakePartInNothingNegativeValuesCountAsNone)
{
    TrekWorld treks;
    setPlayerWealth(treks, 0);
    setUnitValue(treks.world(), 19, 0);
    setUnitValue(treks.world(), 18, -50);
    treks.createTrek(RuleWorld::Role::Player, 1, 10, {{19, 5}, {18, 5}, {0, 33}});
    std::uint32_t next = 0;
    std::uint32_t afterOne = 0;
    treks.world().run([&](Server::ServerData& server, Database::World&) {
        Core::MT19937 expected = server.random();
        expected.nextUInt32();
        afterOne = expected.nextUInt32();
        Server::DbAccess::plunderTrek(treks.trek(), server.context(), 0.0f);
        next = server.random().nextUInt32();
    });
    EXPECT_EQ(treks.trek().cargo()->amount(19), 5u);
    EXPECT_EQ(treks.trek().cargo()->amount(18), 5u);
    EXPECT_EQ(treks.trek().cargo()->amount(0), 26u) << "a fifth of 396 (79) at 12 a unit: 7 units";
    EXPECT_EQ(next, afterOne) << "only good 0 drew";
    EXPECT_TRUE(treks.world().clientAgrees());
}

TEST(TrekBattlesTest, TheGuardsKeep90To97InAHundredAndAPartOfOne)
{
    TrekWorld treks;
    for (std::uint16_t guards : {0, 1, 10, 1000, 65535}) {
        SCOPED_TRACE(guards);
        treks.createTrek(RuleWorld::Role::Player, 1, guards, {});
        ASSERT_TRUE(treks.world().clientAgrees());
        const std::uint32_t guardBit = Database::Trek::kChangeGuards;
        std::uint16_t expected = 0;
        std::uint32_t bits = 0;
        treks.world().run([&](Server::ServerData& server, Database::World&) {
            treks.trek().clearChangeBits();
            Core::MT19937 draws = server.random();
            const float first = draws.nextFloat();
            const float second = draws.nextFloat();
            expected = static_cast<std::uint16_t>(second * 0.75f + (0.9f + 0.07f * first) * static_cast<float>(guards));
            Server::DbAccess::shakeTrekGuards(server.context(), treks.trek());
            bits = treks.trek().changeBits();
        });
        const std::uint16_t kept = treks.trek().guardCount();
        EXPECT_EQ(kept, expected);
        EXPECT_GE(kept, static_cast<std::uint16_t>(0.9 * guards));
        EXPECT_LE(kept, static_cast<std::uint16_t>(0.97 * guards + 0.75));
        EXPECT_EQ((bits & guardBit) != 0, kept != guards);
        EXPECT_TRUE(treks.world().clientAgrees());
    }
}

TEST(TrekBattlesTest, ADueBattleIsFoughtOutInTheStepAfterItsOwnAndRemoved)
{
    TrekWorld treks;
    treks.createTrek(RuleWorld::Role::Player, 1, 0, {{0, 33}, {12, 20}});
    treks.send();
    Core::RefPtr<Database::TrekBattle> battle;
    treks.world().run([&](Server::ServerData& server, Database::World& w) {
        // A roll of 0 beats any guards.
        auto* create = new Server::ServerActionDbUpdate<Shared::DbActionTrekBattleCreate>(server, &w, &treks.trek(),
                                                                                        0.0f, std::uint8_t{1});
        battle = create->trekBattle();
        Server::queueAction(server, create);
    });
    ASSERT_TRUE(treks.world().clientAgrees());
    ASSERT_TRUE(battle);
    const std::uint32_t loaded = treks.trek().cargo()->total();
    while (treks.now() <= battle->dueStep()) {
        EXPECT_EQ(treks.trek().battleCount(), 0u) << "not yet due";
        treks.step();
    }
    treks.step();
    EXPECT_EQ(treks.trek().battleCount(), 1u) << "one battle fought";
    EXPECT_LT(treks.trek().cargo()->total(), loaded) << "the robbers won";
    EXPECT_EQ(battle->world(), nullptr) << "the battle is over";
    EXPECT_EQ(treks.world().look([](Server::ServerData&, Database::World& w) { return w.trekBattles().size(); }), 0u);
    EXPECT_EQ(treks.world().harness().client().fieldsOf(Shared::Sv2ClActionType::TrekBattleDestroy).size(), 1u);
    battle.reset();
    EXPECT_TRUE(treks.world().clientAgrees());
}

} // namespace
