// Ship and convoy costs and checks over a world of real records: with empty markets and a flat
// price curve every unit of timber costs 10 and every unit of pitch 20, so a small ship's
// materials cost 100, a cog's 500 and a hulk's 1300.
#include "ShipWorld.h"

#include "database/Fleet/Trek.h"
#include "database/SeaMap/Route.h"
#include "database/Traders/Guild.h"
#include "database/Traders/GuildMember.h"
#include "shared/DbAccess/ShipCosts.h"

#include <cstdint>
#include <limits>

namespace {

namespace DbAccess = Shared::DbAccess;
using DbAccess::ArmingCheck;
using DbAccess::ExpeditionCheck;

// Works out ship and convoy costs, times and permissions on the records of the ShipWorld fixture,
// mostly with the expected number written as its calculation. The tests change the player's money,
// the hull or the convoy's state between calls, so the order of lines within a test matters. Many
// checks rest on the costs tested first: a permission is tried with exactly the price, or with one
// coin less. Hull and crew are kept in thousandths but counted in whole points and sailors.
class ShipCostsTest : public SharedTest::ShipWorld {};

TEST_F(ShipCostsTest, BuildCostsAreMaterialsAtTheMarketPlusTheTypesCosts)
{
    EXPECT_EQ(DbAccess::shipMaterialsCost(*tables, kSmallType, *lubeck), 100);
    EXPECT_EQ(DbAccess::shipBuildCost(*tables, *lubeck, kCogType), 4500);
    // -1 means that no cost can be given, for an unknown type as for a town without a market.
    // Callers must test for it before adding or comparing.
    EXPECT_EQ(DbAccess::shipBuildCost(*tables, *lubeck, 3), -1) << "no such type";
    auto marketless = Core::makeRef<Database::Town>();
    EXPECT_EQ(DbAccess::shipMaterialsCost(*tables, kSmallType, *marketless), -1);
}

TEST_F(ShipCostsTest, RepairCostAndTimeCountWholeHullPoints)
{
    struct Case {
        std::uint32_t hull;
        std::int32_t cost;
        std::uint32_t days;
    };
    // Maximum 10000 thousandths: 8001 is 9 whole points of 10.
    const Case cases[] = {{8001, 100, 2}, {10000, 0, 1}, {7000, 300, 2}, {1, 900, 4}, {0, 1000, 4}};
    for (const Case& c : cases) {
        auto small = ship(kSmallType, lubeck.get(), player.get(), c.hull);
        if (c.hull == 0) {
            // The hull is set again after creation, so this case does not depend on how ship()
            // treats a 0 passed to it.
            small->setHitPoints(0);
        }
        EXPECT_EQ(DbAccess::shipRepairCost(*small), c.cost) << c.hull;
        EXPECT_EQ(DbAccess::shipRepairTime(*small), c.days) << c.hull;
    }
}

TEST_F(ShipCostsTest, YardLevelShortensBuildingInStepsOfTwenty)
{
    // 2.5 x sqrt(400) = 50 days for a cog.
    struct Case {
        std::uint8_t level;
        std::uint8_t days;
    };
    // The days fit 50 divided by 1.1, 1.2 and 1.3 for each full 20 levels, cut to whole days:
    // 45.45 gives 45, 41.67 gives 41. Level 19 therefore gains nothing.
    const Case cases[] = {{0, 50}, {19, 50}, {20, 45}, {39, 45}, {40, 41}, {60, 38}};
    for (const Case& c : cases) {
        yard->setByteA(c.level);
        EXPECT_EQ(DbAccess::shipBuildDuration(*tables, kCogType, *yard), c.days) << int{c.level};
    }
    // An unknown type gives 0 days, not the -1 used for costs.
    EXPECT_EQ(DbAccess::shipBuildDuration(*tables, 7, *yard), 0);
}

TEST_F(ShipCostsTest, OfferPriceIsFixedByTheShipsNumber)
{
    auto offered = ship(kCogType, lubeck.get(), nullptr);
    const std::int64_t cost = DbAccess::shipBuildCost(*tables, *lubeck, kCogType);
    struct Case {
        std::uint32_t number;
        std::int64_t thousandths;
    };
    // The factor is (last digit + 1) x (number squared modulo 51) + 1750. For 12 that is 3 x 42 +
    // 1750 = 1876, so a cog of 4500 is offered at 8442. It stays between 1.75 and 2.25 times the
    // cost, and the same ship always has the same price while the cost stands.
    const Case cases[] = {{0, 1750}, {12, 1876}, {1, 1752}, {9, 1750 + 10 * (81 % 51)}};
    for (const Case& c : cases) {
        offered->setId(c.number);
        EXPECT_EQ(DbAccess::shipOfferPrice(*tables, *offered), cost * c.thousandths / 1000) << c.number;
    }
    // Beyond 46340 the square leaves 32 bits; the price stays within the range.
    offered->setId(99999);
    // 99999 squared leaves 42, which makes the price 9765. A square cut to 32 bits would leave 40
    // and give 9675, so the multiplication must be done in 64 bits.
    const std::int64_t big = cost * ((99999 % 10 + 1) * (std::int64_t{99999} * 99999 % 51) + 1750) / 1000;
    EXPECT_EQ(DbAccess::shipOfferPrice(*tables, *offered), big);
    offered->setOwner(player.get());
    EXPECT_EQ(DbAccess::shipOfferPrice(*tables, *offered), 0) << "only ships without owner are offered";
}

TEST_F(ShipCostsTest, SalePriceFollowsTheHull)
{
    auto sold = ship(kCogType, lubeck.get(), player.get(), 10000);
    // Ten whole points of twenty bring half the build cost, 2250. The ship must have an owner and
    // lie in a town; otherwise the answer is -1.
    EXPECT_EQ(DbAccess::shipSalePrice(*tables, *sold), 10 * 4500 / 20);
    auto atSea = convoy(nullptr, player.get(), {ship(kSmallType, nullptr, player.get())});
    EXPECT_EQ(DbAccess::shipSalePrice(*tables, *atSea->ships()[0]), -1);
    auto unowned = ship(kCogType, lubeck.get(), nullptr);
    EXPECT_EQ(DbAccess::shipSalePrice(*tables, *unowned), -1);
}

TEST_F(ShipCostsTest, UpgradesFollowTheTypeAndTheUpgradeTable)
{
    EXPECT_EQ(DbAccess::shipUpgradeCost(*tables, *lubeck, kCogType, 1), 4500 * 40 / 100);
    // A cost for level 3 does not mean that the level exists: crew and stats give 0 and nothing
    // for it. Whether a ship may go there is for isNextUpgradeLevel to decide.
    EXPECT_EQ(DbAccess::shipUpgradeCost(*tables, *lubeck, kCogType, 3), 4500) << "beyond the table: the full cost";
    EXPECT_EQ(DbAccess::upgradeGunCrew(*tables, kCogType, 2), 6u * 3);
    EXPECT_EQ(DbAccess::upgradeGunCrew(*tables, kCogType, 3), 0u);

    auto cog = ship(kCogType, lubeck.get(), player.get());
    const auto stats = DbAccess::shipUpgradeStats(*tables, *cog, 1);
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(*stats, (DbAccess::ShipUpgradeStats{4, cog->maximumHitPoints(), 12, 370}));
    cog->setCapacity(30);
    // The upgrade takes away capacity; the result stops at 0 where a subtraction could turn
    // negative.
    EXPECT_EQ(DbAccess::shipUpgradeStats(*tables, *cog, 1)->capacity, 0) << "the loss reaches the present capacity";
    EXPECT_FALSE(DbAccess::shipUpgradeStats(*tables, *cog, 3).has_value());

    // Levels are taken one at a time: only the present level, kept in byte T, plus 1 is accepted.
    EXPECT_TRUE(DbAccess::isNextUpgradeLevel(*tables, *cog, 1));
    EXPECT_FALSE(DbAccess::isNextUpgradeLevel(*tables, *cog, 2));
    cog->setByteT(1);
    EXPECT_TRUE(DbAccess::isNextUpgradeLevel(*tables, *cog, 2));
    cog->setByteT(2);
    EXPECT_FALSE(DbAccess::isNextUpgradeLevel(*tables, *cog, 3)) << "beyond the type's levels";
    auto hulk = ship(kHulkType, lubeck.get(), player.get());
    hulk->setByteT(2);
    EXPECT_FALSE(DbAccess::isNextUpgradeLevel(*tables, *hulk, 3)) << "beyond the upgrade table";
}

TEST_F(ShipCostsTest, UpgradeNeedsTheYardTheOwnerTimeAndMoney)
{
    auto cog = ship(kCogType, lubeck.get(), player.get());
    EXPECT_TRUE(DbAccess::canUpgradeShip(*tables, *cog, 1, false));
    // Level 1 costs 1800, so this is one coin short. With the last argument true the money is left
    // out of the check.
    setMoney(*player, 1799);
    EXPECT_FALSE(DbAccess::canUpgradeShip(*tables, *cog, 1, false));
    EXPECT_TRUE(DbAccess::canUpgradeShip(*tables, *cog, 1, true));
    cog->setValueQ(kStartTime);
    // The flag is true from here on, so the low money cannot be the cause: each refusal comes from
    // the one condition changed.
    EXPECT_FALSE(DbAccess::canUpgradeShip(*tables, *cog, 1, true)) << "busy";
    auto elsewhere = ship(kCogType, visby.get(), player.get());
    EXPECT_FALSE(DbAccess::canUpgradeShip(*tables, *elsewhere, 1, true)) << "no shipyard";

    auto fleet = convoy(lubeck.get(), player.get(), {ship(kCogType, nullptr, player.get())});
    fleet->setMode(DbAccess::kConvoyStateDocked);
    EXPECT_TRUE(DbAccess::canUpgradeShip(*tables, *fleet->ships()[0], 1, true));
    // The state alone turns the answer from yes to no; ship, yard and owner are as before.
    fleet->setState(3);
    EXPECT_FALSE(DbAccess::canUpgradeShip(*tables, *fleet->ships()[0], 1, true)) << "not docked";
}

TEST_F(ShipCostsTest, BuildingNeedsBothMasksAPlayerAndMoney)
{
    EXPECT_TRUE(DbAccess::canBuildShip(*tables, *lubeck, kCogType, *player));
    // The hulk is refused before money matters: a type has to be allowed by both masks, and one is
    // not enough.
    EXPECT_FALSE(DbAccess::canBuildShip(*tables, *lubeck, kHulkType, *player)) << "in one mask only";
    EXPECT_FALSE(DbAccess::canBuildShip(*tables, *lubeck, kCogType, *merchant)) << "no player data";
    EXPECT_FALSE(DbAccess::canBuildShip(*tables, *visby, kCogType, *player));
    // One coin below the 4500 that a cog costs here.
    setMoney(*player, 4499);
    EXPECT_FALSE(DbAccess::canBuildShip(*tables, *lubeck, kCogType, *player));
}

TEST_F(ShipCostsTest, RepairBuyAndSaleChecks)
{
    auto damaged = ship(kSmallType, lubeck.get(), player.get(), 9000);
    // The flag has the opposite sense to that of canUpgradeShip: here true includes the owner's
    // money and false leaves it out, as the pair with 899 coins shows.
    EXPECT_TRUE(DbAccess::canRepairShip(*damaged, true));
    damaged->setHitPoints(9001);
    EXPECT_FALSE(DbAccess::canRepairShip(*damaged, false)) << "less than a whole point missing";
    damaged->setHitPoints(1000);
    // Nine missing points cost 900, so this is one coin too few.
    setMoney(*player, 899);
    EXPECT_FALSE(DbAccess::canRepairShip(*damaged, true));
    EXPECT_TRUE(DbAccess::canRepairShip(*damaged, false));

    auto offered = ship(kCogType, lubeck.get(), nullptr);
    offered->setId(12);
    // The number must be set before the price is asked, since it fixes the price. Having exactly
    // that price is enough.
    setMoney(*player, DbAccess::shipOfferPrice(*tables, *offered));
    EXPECT_TRUE(DbAccess::canBuyShip(*tables, *player, *offered));
    setMoney(*player, DbAccess::shipOfferPrice(*tables, *offered) - 1);
    EXPECT_FALSE(DbAccess::canBuyShip(*tables, *player, *offered));
    EXPECT_TRUE(DbAccess::canBuyShip(*tables, *merchant, *offered)) << "computer traders always may";

    EXPECT_TRUE(DbAccess::canSellShip(*damaged, *player));
    // The ship itself can be sold, as the line above shows; only its owner may do so.
    EXPECT_FALSE(DbAccess::canSellShip(*damaged, *merchant));
    auto fleet = convoy(lubeck.get(), player.get(), {ship(kCogType, nullptr, player.get())});
    fleet->setState(3);
    EXPECT_FALSE(DbAccess::canSellShip(*fleet->ships()[0], *player)) << "the convoy is not docked";
}

TEST_F(ShipCostsTest, ConditionIsClampedAndTheRatioKnowsAnEmptyHull)
{
    auto sound = ship(kSmallType, lubeck.get(), player.get(), 5000);
    EXPECT_FLOAT_EQ(DbAccess::shipCondition(*sound), 0.5f);
    sound->setHitPoints(0);
    // The condition is held between 0.01 and 1, so a wrecked hull never gives 0 and surplus hit
    // points give no more than 1. The plain ratio next to it does report 0.
    EXPECT_FLOAT_EQ(DbAccess::shipCondition(*sound), 0.01f);
    EXPECT_FLOAT_EQ(DbAccess::shipHullRatio(*sound), 0.0f);
    sound->setHitPoints(20000);
    EXPECT_FLOAT_EQ(DbAccess::shipCondition(*sound), 1.0f);
}

TEST_F(ShipCostsTest, ConvoyRepairCountsOnlyDamagedShipsAndTheCaptainShortensIt)
{
    // 40 points missing take 7 days, 1 point 2 days; 999 thousandths are not counted.
    auto worn = ship(kCogType, nullptr, player.get());
    // The maximum is raised so that 40 whole points can be missing, more than a cog's usual 20
    // would allow.
    worn->setMaximumHitPoints(50000);
    worn->setHitPoints(10000);
    auto fleet = convoy(lubeck.get(), player.get(),
                        {worn, ship(kSmallType, nullptr, player.get(), 9000), ship(kSmallType, nullptr, player.get(), 9001)});
    EXPECT_EQ(DbAccess::shipRepairTime(*fleet->ships()[0]), 7u);
    // 40 points and 1 point at 100 each. The third ship, at 9001, lacks less than a whole point
    // and adds nothing.
    EXPECT_EQ(DbAccess::convoyRepairCost(*fleet), 4000 + 100);
    // The ships are repaired side by side: the convoy needs the 7 days of its slowest ship, not
    // the sum of 7 and 2.
    EXPECT_EQ(DbAccess::convoyRepairTime(*fleet), 7u);
    captain(*fleet, DbAccess::kRepairSkill, 4.9f);
    // The 99 rounds up: 560 hundredths are 5.6 days and become 6. The 16 fits 20 less the whole
    // part 4 of the skill 4.9, which is 5 percent off for each full skill point.
    EXPECT_EQ(DbAccess::convoyRepairTime(*fleet), 6u) << "(16 x 7 x 5 + 99) / 100";
    EXPECT_TRUE(DbAccess::canRepairConvoy(*fleet));
    setMoney(*player, 4099);
    EXPECT_FALSE(DbAccess::canRepairConvoy(*fleet));
}

TEST_F(ShipCostsTest, ConvoyTotalsAndDailyCosts)
{
    auto armed = ship(kCogType, nullptr, player.get(), 15000);
    armed->setValueByte(4);
    armed->setValueR(7001);
    armed->setValueS(12);
    auto trader = ship(kSmallType, nullptr, player.get(), 10000);
    trader->setValueByte(2);
    trader->setValueR(3000);
    trader->setValueS(6);
    auto fleet = convoy(lubeck.get(), player.get(), {armed, trader});
    armed->setFlag(true);
    // Hulls of 15 and 10 points against maxima of 20 and 10. The condition is taken from the two
    // sums, not as the mean of the ships' own conditions.
    EXPECT_EQ(DbAccess::convoyHullSum(*fleet), 25u);
    EXPECT_EQ(DbAccess::convoyMaxHullSum(*fleet), 30u);
    EXPECT_FLOAT_EQ(DbAccess::convoyCondition(*fleet), 25.0f / 30.0f);
    // The sums are 6 guns, 11 sailors and 18 places. A begun sailor counts as whole: 7001 is 8,
    // and with the other ship's 3 that makes 11.
    EXPECT_EQ(DbAccess::convoyGunsAndCrew(*fleet), (DbAccess::ConvoyGunsAndCrew{6, 11, 18, 16, 4}));
    EXPECT_EQ(DbAccess::countArmedShips(*fleet), 1u);

    // 20 and 10 for the two ships and 2 for each of the 11 sailors, 52 in all. The flag makes a
    // convoy lying in town count as well; without it the result is 0. The computer merchant's
    // convoy costs nothing even with the flag.
    EXPECT_EQ(DbAccess::convoyDailyCosts(*tables, *fleet, true), 20u + 10u + 11u * 2);
    EXPECT_EQ(DbAccess::convoyDailyCosts(*tables, *fleet, false), 0u) << "not on the sea map";
    auto computer = convoy(visby.get(), merchant.get(), {ship(kSmallType, nullptr, merchant.get())});
    EXPECT_EQ(DbAccess::convoyDailyCosts(*tables, *computer, true), 0u);
}

TEST_F(ShipCostsTest, ArrivalDaysMeasureTheRestOfTheRoute)
{
    auto fleet = convoy(nullptr, player.get(), {ship(kSmallType, nullptr, player.get())});
    auto route = Core::makeRef<Database::Route>();
    route->points() = {{0, 0}, {3, 4}, {3, 10}};
    Database::Mover& mover = fleet->mover();
    mover.setSpeed(2.0f);
    mover.setRoute(route.get(), false);
    EXPECT_FLOAT_EQ(DbAccess::convoyArrivalDays(*tables, *fleet), 0.0f) << "not on the sea map";

    Database::SeaMapNode anchor;
    // Being linked into a list is what puts the mover on the sea map. Before this the same route
    // gave 0 days.
    mover.linkBefore(anchor, 0);
    mover.setRoute(route.get(), false);
    tables->seaMapMovement.speedFactor = 0.5f;
    // From (0, 0), already at the first point: 5 to the second and 6 to the third.
    EXPECT_FLOAT_EQ(DbAccess::convoyArrivalDays(*tables, *fleet), 11.0f / 256.0f);
    // A speed of 0 is replaced by 0.01, which keeps the division finite: 11 / 1.28 is about 8.6
    // days.
    mover.setSpeed(0.0f);
    EXPECT_FLOAT_EQ(DbAccess::convoyArrivalDays(*tables, *fleet), 11.0f / (0.01f * 0.5f * 256.0f))
        << "the slowest speed";
    // The anchor is a local that ends before the convoy does, so the mover must leave the list
    // first or it would keep links to a node that is gone.
    mover.unlink();
}

TEST_F(ShipCostsTest, JoiningAndCargoState)
{
    auto fleet = convoy(lubeck.get(), player.get(), {ship(kSmallType, nullptr, player.get())});
    auto laidUp = ship(kCogType, lubeck.get(), player.get());
    EXPECT_TRUE(DbAccess::canJoinConvoy(*laidUp, *fleet));
    laidUp->setValueQ(kStartTime);
    EXPECT_FALSE(DbAccess::canJoinConvoy(*laidUp, *fleet)) << "busy";
    auto other = convoy(lubeck.get(), player.get(), {ship(kSmallType, nullptr, player.get())});
    // A ship may also come straight from another convoy of the same owner lying in the same town.
    // The foreign convoy below differs in its owner and is refused.
    EXPECT_TRUE(DbAccess::canJoinConvoy(*other->ships()[0], *fleet));
    auto foreign = convoy(lubeck.get(), merchant.get(), {ship(kSmallType, nullptr, merchant.get())});
    EXPECT_FALSE(DbAccess::canJoinConvoy(*foreign->ships()[0], *fleet));
    EXPECT_TRUE(DbAccess::isShipConvoyAt(*fleet->ships()[0], *lubeck));

    // Three answers: 2 for a sole ship without cargo, 1 once goods are aboard, 0 for a ship
    // outside any convoy.
    EXPECT_EQ(DbAccess::soleShipCargoState(*fleet->ships()[0]), 2u);
    fleet->cargo()->setCapacity(100);
    fleet->cargo()->setGoods(kTimber, 5, 1.0f);
    EXPECT_EQ(DbAccess::soleShipCargoState(*fleet->ships()[0]), 1u);
    EXPECT_EQ(DbAccess::soleShipCargoState(*laidUp), 0u);
    EXPECT_FALSE(DbAccess::isConvoyOverloaded(*fleet));
}

TEST_F(ShipCostsTest, ArmingCheckCodes)
{
    auto first = ship(kCogType, nullptr, player.get());
    first->setValueByte(4);
    auto second = ship(kCogType, nullptr, player.get());
    second->setValueByte(4);
    auto unarmed = ship(kSmallType, nullptr, player.get());
    auto fleet = convoy(lubeck.get(), player.get(), {first, second, unarmed});
    first->setFlag(true);
    auto loose = ship(kSmallType, lubeck.get(), player.get());

    // Asking for the state a ship already has is answered as Unchanged, not as Allowed.
    EXPECT_EQ(DbAccess::shipArmingCheck(true, *first), ArmingCheck::Unchanged);
    // This ship was made like the unarmed one, which gets NoGuns, so the convoy is looked at
    // before the guns.
    EXPECT_EQ(DbAccess::shipArmingCheck(true, *loose), ArmingCheck::NoConvoy);
    EXPECT_EQ(DbAccess::shipArmingCheck(true, *unarmed), ArmingCheck::NoGuns);
    EXPECT_EQ(DbAccess::shipArmingCheck(true, *second), ArmingCheck::Allowed);

    // In this mode the convoy must keep a battle ship, so disarming is refused while the first is
    // the only one and allowed once the second is armed.
    fleet->setMode(8);
    EXPECT_EQ(DbAccess::shipArmingCheck(false, *first), ArmingCheck::LastArmedNeeded) << "the only battle ship";
    second->setFlag(true);
    EXPECT_EQ(DbAccess::shipArmingCheck(false, *first), ArmingCheck::Allowed) << "two battle ships";
    fleet->setState(DbAccess::kConvoyOrderGuarding);
    // Both ships are still armed, yet guarding is stricter: a second battle ship no longer
    // suffices to let the first one go.
    EXPECT_EQ(DbAccess::shipArmingCheck(false, *first), ArmingCheck::LastArmedNeeded) << "guarding a town";
}

TEST_F(ShipCostsTest, GuardingATownNeedsRankGunsAndFullCrews)
{
    auto guard = ship(kHulkType, nullptr, player.get());
    guard->setValueByte(10);
    // 20 places and 20000 thousandths of a sailor make a full crew, so at first the guns alone
    // stand in the way.
    guard->setValueS(20);
    guard->setValueR(20000);
    auto fleet = convoy(lubeck.get(), player.get(), {guard});
    guard->setFlag(true);
    player->setRank(2);
    EXPECT_FALSE(DbAccess::canConvoyGuardTown(*fleet, *lubeck)) << "rank 2 needs 11 guns";
    guard->setValueByte(11);
    // The convoy keeps its own gun figures, which must be renewed after a ship's guns change. The
    // crew changes below take effect without this call.
    fleet->recalculate();
    EXPECT_TRUE(DbAccess::canConvoyGuardTown(*fleet, *lubeck));
    // 18999 counts as 19 sailors, one below the 20 needed; a begun sailor would still have counted
    // from 19001 on.
    guard->setValueR(18999);
    EXPECT_FALSE(DbAccess::canConvoyGuardTown(*fleet, *lubeck)) << "a sailor short";
    guard->setValueR(20000);
    player->setRank(1);
    // Guns and crew are those accepted a moment ago, so the refusal comes from rank 1 alone.
    EXPECT_FALSE(DbAccess::canConvoyGuardTown(*fleet, *lubeck));
    player->setRank(2);
    EXPECT_FALSE(DbAccess::canConvoyGuardTown(*fleet, *visby)) << "not lying there";
}

TEST_F(ShipCostsTest, ExpeditionCodesInTheirOrder)
{
    auto fleet = convoy(lubeck.get(), player.get(), {ship(kCogType, nullptr, player.get()), ship(kHulkType, nullptr, player.get())});
    fleet->setMode(7);
    // The cog makes the convoy unfit from the start, yet the privilege, the captain and the
    // condition are reported first. Callers get the first obstacle, not a set of bits.
    EXPECT_EQ(DbAccess::canStartExpedition(*fleet), ExpeditionCheck::NoPrivilege);
    auto guild = Core::makeRef<Database::Guild>();
    guild->setTown(lubeck.get());
    lubeck->attachGuild(guild.get());
    guild->getOrAddMember(player.get());
    // Membership is not enough; the guild must also have granted the expedition privilege.
    EXPECT_EQ(DbAccess::canStartExpedition(*fleet), ExpeditionCheck::NoPrivilege);
    guild->setMemberPrivilege(player.get(), Database::Guild::kPrivilegeExpedition);
    EXPECT_EQ(DbAccess::canStartExpedition(*fleet), ExpeditionCheck::NoCaptain);
    captain(*fleet, DbAccess::kExpeditionSkill, 5.0f);
    // 20 + 80 whole points of maximum.
    fleet->ships()[1]->setMaximumHitPoints(80000);
    // 20 and 69 points of 100 give 0.89 and are refused. With 70 the condition is 0.90 and passes,
    // so the next obstacle shows.
    fleet->ships()[1]->setHitPoints(69000);
    EXPECT_EQ(DbAccess::canStartExpedition(*fleet), ExpeditionCheck::PoorCondition) << "condition 0.89";
    fleet->ships()[1]->setHitPoints(70000);
    EXPECT_EQ(DbAccess::canStartExpedition(*fleet), ExpeditionCheck::BadShips) << "a cog is too small";
    fleet->removeShip(fleet->ships()[0].get());
    // The hulk has moved up to index 0. Alone, its 70 of 80 points would be 0.875 and again too
    // poor, so the hull must be filled before the convoy can be allowed.
    fleet->ships()[0]->setHitPoints(80000);
    EXPECT_EQ(DbAccess::canStartExpedition(*fleet), ExpeditionCheck::Allowed);
    fleet->setMode(DbAccess::kConvoyStateBattle);
    EXPECT_EQ(DbAccess::canStartExpedition(*fleet), ExpeditionCheck::Busy);
}

// standing x (hired lately + idle at the market), truncated, less those hired lately.
TEST_F(ShipCostsTest, HireableSailorsFollowTheTradersStandingInTheTown)
{
    struct Case {
        const char* what;
        bool entry;
        float standing;
        std::uint16_t hiredLately;
        std::uint32_t idle;
        std::int32_t hireable;
    };
    // For example 0.5 x (10 + 30) - 10 = 10, and 0.25 x 40 - 40 = -30. Negative results are kept,
    // so callers must expect them. In the last case the share exceeds 32 signed bits and is held
    // at the largest value instead of wrapping.
    const Case cases[] = {
        {"no standing in the town", false, 0.0f, 10, 30, -10},
        {"no standing, nobody hired", false, 0.0f, 0, 30, 0},
        {"half of the idle", true, 0.5f, 0, 30, 15},
        {"half of all, less the hired", true, 0.5f, 10, 30, 10},
        {"full standing", true, 1.0f, 10, 30, 30},
        {"truncated", true, 0.5f, 0, 3, 1},
        {"hired beyond the share", true, 0.25f, 40, 0, -30},
        {"bad standing", true, -0.5f, 0, 10, -5},
        {"every idle sailor of a huge market", true, 1.0f, 0, 0xFFFFFFFF, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto trader = Core::makeRef<Database::Trader>();
        if (c.entry) {
            trader->setReputationFactor(lubeck.get(), c.standing);
        }
        trader->setReputationFactor(visby.get(), 1.0f); // another town's standing counts not
        // Town and market are shared by all cases, so both numbers are set anew each time, while
        // the trader is fresh and carries no standing over.
        lubeck->setStateValue(c.hiredLately);
        lubeck->market()->setSailors(c.idle);
        EXPECT_EQ(DbAccess::hireableSailors(*trader, *lubeck), c.hireable);
    }
    auto marketless = Core::makeRef<Database::Town>();
    marketless->setStateValue(4);
    auto trader = Core::makeRef<Database::Trader>();
    trader->setReputationFactor(marketless.get(), 1.0f);
    // Without a market the idle count is 0: 1.0 x (4 + 0) - 4 = 0.
    EXPECT_EQ(DbAccess::hireableSailors(*trader, *marketless), 0) << "only those hired lately";
}

TEST_F(ShipCostsTest, FiveGuardsACartUpToTheLimit)
{
    auto trek = Core::makeRef<Database::Trek>();
    // The limit is reached at exactly 10000 carts. Beyond it the product is capped: 65535 carts
    // would otherwise give 327675 guards.
    const std::pair<std::uint16_t, std::uint32_t> cases[] = {{0, 0}, {3, 15}, {9999, 49995}, {10000, 50000}, {65535, 50000}};
    for (const auto& [carts, guards] : cases) {
        trek->setCounts(carts, 0, 0);
        EXPECT_EQ(DbAccess::trekGuardLimit(*trek), guards) << carts << " carts";
    }
}

} // namespace
