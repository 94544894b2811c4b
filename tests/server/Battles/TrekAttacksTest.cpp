// The robbers' attacks on the land treks: when a player's loaded trek sets out, the sovereign of
// the region it leaves decides whether robbers wait on the way and when along the journey they
// strike; when the attack comes, a trek still on the road meets them in a trek battle, one that
// has arrived does not; the attack's record goes either way.
#include "server/TrekWorld.h"

#include "core/MT19937.h"
#include "database/Battles/TrekBattle.h"
#include "database/Events/EventWorldTrekAttack.h"
#include "database/SeaMap/Route.h"
#include "database/Towns/Sovereign.h"
#include "server/Battles/TrekAttacks.h"
#include "server/Engine/DbEvent.h"
#include "server/World/EventRules.h"
#include "server/World/EventSendActions.h"
#include "shared/DbAction/Sv2ClActionType.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using TestSupport::RuleWorld;
using TrekTest::TrekWorld;

// Regions of sovereigns no town of the rule world belongs to.
constexpr std::uint8_t kNoSovereign = 200;
// Two sovereigns are added under this one region number, ratio 0 before ratio 1, so a test can
// tell which of them the planning listens to.
constexpr std::uint8_t kTwoSovereigns = 77;

// The first seed from 1 whose first float passes the test.
std::uint32_t seedWhere(const std::function<bool(float)>& first)
{
    // There is no upper bound: a test that no float passes would loop for ever. Each seed gets a
    // fresh generator, so seeding the server's generator with the result makes its very next float
    // the one that passed.
    for (std::uint32_t seed = 1;; ++seed) {
        Core::MT19937 draws(seed);
        if (first(draws.nextFloat())) {
            return seed;
        }
    }
}

// Sovereigns for the region of town 0 (in full mood), for no town (two: the first without
// ambition, the second in full mood).
RuleWorld::Extend withSovereigns()
{
    return [](TestSupport::TestWorld& plan) {
        const auto add = [&](std::uint8_t region, float ratio) {
            auto sovereign = Core::makeRef<Database::Sovereign>();
            sovereign->initialize(0, &plan.world(), region);
            sovereign->setRatio(ratio);
            plan.world().sovereigns().push_back(sovereign);
        };
        add(plan.townAt(0).region, 1.0f);
        // The order of these two matters. The case "the first sovereign of the region decides"
        // expects no attack from a low draw; with the ratio 1 sovereign in front, the same draw
        // would bring robbers.
        add(kTwoSovereigns, 0.0f);
        add(kTwoSovereigns, 1.0f);
    };
}

// Returns the first match in the world's list. The world keeps ownership, and a world built
// without withSovereigns() ends in the exception rather than in a null reference.
Database::Sovereign& sovereignOfTown0(Database::World& w)
{
    for (const auto& sovereign : w.sovereigns()) {
        if (sovereign->region() == RuleWorld::town(w, 0).region) {
            return *sovereign;
        }
    }
    throw std::logic_error("the world has a sovereign for town 0");
}

// The attacks planned on the trek: their records in the world and their events in the queue.
std::vector<Database::EventWorldTrekAttack*> attacksIn(Database::World& w, const Database::Trek& trek)
{
    // The pointers are borrowed from the world's event list. A test that looks at an attack after
    // its record has left the world must hold a RefPtr of its own.
    std::vector<Database::EventWorldTrekAttack*> attacks;
    for (const auto& event : w.worldEvents()) {
        auto* attack = dynamic_cast<Database::EventWorldTrekAttack*>(event.get());
        if (attack != nullptr && attack->trek.get() == &trek) {
            attacks.push_back(attack);
        }
    }
    return attacks;
}

// Counts the queue's side of the plan, which attacksIn() does not see: a record in the world
// without an event in the queue would never strike. Events with due step 0 are left out.
std::size_t scheduledAttacks(Server::ServerData& server, const Database::Trek& trek)
{
    using AttackEvent = Server::DbEvent<Database::World, Database::EventWorldTrekAttack>;
    std::size_t count = 0;
    server.eventQueue().forEach([&](const Server::Event& event) {
        const auto* attack = dynamic_cast<const AttackEvent*>(&event);
        if (attack != nullptr && attack->stored()->trek.get() == &trek && attack->dueStep() != 0) {
            ++count;
        }
    });
    return count;
}

// A player's trek loaded with goods on its way from town 0 to town 1; the region's sovereign had
// no ambition while it set out, and is in full mood again.
void sendQuietly(TrekWorld& treks)
{
    // The ratio must be 0 before send(), because setting out plans an attack by itself. The chance
    // scales with the ratio, so at 0 no draw is low enough, and the trek is on the road with no
    // attack for the test to plan its own.
    treks.world().run([](Server::ServerData&, Database::World& w) { sovereignOfTown0(w).setRatio(0.0f); });
    treks.createTrek(RuleWorld::Role::Player, 1, 0, {{2, 40}, {12, 10}});
    treks.send();
    // Back to 1 so that the test's own call of planTrekAttack has the full chance of 0.05. This
    // also undoes a ratio that an earlier case in the same world has set.
    treks.world().run([](Server::ServerData&, Database::World& w) { sovereignOfTown0(w).setRatio(1.0f); });
}

TEST(TrekAttacksTest, ASovereignInFullMoodSendsRobbersOnOneJourneyInTwenty)
{
    // "drew" tells whether planning took a number from the server's generator, which separates a
    // roll that missed from a case turned down before any roll. "sent" is false only for the trek
    // that stays in town.
    struct Case {
        const char* what;
        std::function<bool(float)> first; // the seed's first float
        std::function<void(Server::ServerData&, Database::World&, Database::Trek&)> prepare;
        bool regionOfTown0;
        std::uint8_t otherRegion;
        bool attacked;
        bool drew;
        bool sent = true;
    };
    const auto nothing = [](Server::ServerData&, Database::World&, Database::Trek&) {};
    // The limit is 0.05 times the ratio. A draw of 0.03 brings robbers at ratio 1, but not at
    // ratio 0.5, where the limit is 0.025.
    const auto below5 = [](float f) { return f < 0.05f; };
    const Case cases[] = {
        {"ratio 1, a draw below 0.05", below5, nothing, true, 0, true, true},
        {"ratio 1, a draw of 0.05 or more", [](float f) { return f >= 0.05f && f < 0.06f; }, nothing, true, 0, false,
         true},
        {"ratio 0.5, a draw below 0.05 but not 0.025", [](float f) { return f >= 0.025f && f < 0.05f; },
         [](Server::ServerData&, Database::World& w, Database::Trek&) { sovereignOfTown0(w).setRatio(0.5f); }, true,
         0, false, true},
        {"no sovereign rules the region", below5, nothing, false, kNoSovereign, false, false},
        {"the first sovereign of the region decides", below5, nothing, false, kTwoSovereigns, false, true},
        {"no goods on the trek", below5,
         [](Server::ServerData&, Database::World&, Database::Trek& trek) {
             // Both goods loaded by sendQuietly() have to be emptied; one left over would still
             // make the trek worth a roll. Keep these numbers in step with the load there.
             trek.cargo()->setGoods(2, 0, -1.0f);
             trek.cargo()->setGoods(12, 0, -1.0f);
         },
         true, 0, false, false},
        {"not on the road", below5, nothing, true, 0, false, false, false},
    };
    // All cases share this world, so attacks planned for earlier treks may still be in it. The
    // counts stay right because both helpers filter by the current trek.
    TrekWorld treks(withSovereigns());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sent) {
            sendQuietly(treks);
        } else {
            treks.createTrek(RuleWorld::Role::Player, 1, 0, {{2, 40}, {12, 10}});
        }
        const std::uint32_t seed = seedWhere(c.first);
        treks.world().run([&](Server::ServerData& server, Database::World& w) {
            ASSERT_TRUE(attacksIn(w, treks.trek()).empty()) << "no attack was planned as it set out";
            c.prepare(server, w, treks.trek());
            const std::uint8_t region = c.regionOfTown0 ? RuleWorld::town(w, 0).region : c.otherRegion;
            // Seeded directly before the planning: any draw in between would use up the float that
            // the seed was chosen for.
            server.random().seed(seed);
            Core::MT19937 untouched(seed);
            Server::DbAccess::planTrekAttack(server, treks.trek(), region);
            // The twin generator starts from the same seed and is never drawn from before this
            // line. Equal next numbers therefore mean that planning drew nothing, different ones
            // that it rolled.
            EXPECT_EQ(server.random().nextUInt32() != untouched.nextUInt32(), c.drew);
        });
        EXPECT_TRUE(treks.world().clientAgrees());
        treks.world().run([&](Server::ServerData& server, Database::World& w) {
            EXPECT_EQ(attacksIn(w, treks.trek()).size(), c.attacked ? 1u : 0u);
            EXPECT_EQ(scheduledAttacks(server, treks.trek()), c.attacked ? 1u : 0u);
        });
    }
}

TEST(TrekAttacksTest, TheAttackComesAfter10To40InAHundredOfTheJourney)
{
    TrekWorld treks(withSovereigns());
    sendQuietly(treks);
    const std::uint32_t seed = seedWhere([](float f) { return f < 0.05f; });
    std::uint32_t now = 0;
    float cellsPerStep = 0.0f;
    float length = 0.0f;
    std::uint32_t expected = 0;
    treks.world().run([&](Server::ServerData& server, Database::World& w) {
        now = w.worldTime();
        cellsPerStep = treks.trek().mover().speed() * server.rules().seaMapSpeedFactor();
        length = treks.trek().mover().route()->getLength();
        Core::MT19937 draws(seed);
        // The first float is the roll for whether robbers come at all; the second one picks the
        // point of the journey. Skipping this draw would put the expected delay on the wrong
        // number.
        draws.nextFloat();
        // With a second float of 0.5, a length of 100 and 2 cells per step, the attack comes after
        // (0.15 + 0.1) * 100 / 2 = 12.5 steps, cut to 12, plus 2, which is 14.
        expected = 2 + static_cast<std::uint32_t>((draws.nextFloat() * 0.3f + 0.1f) * length / cellsPerStep);
        server.random().seed(seed);
        Server::DbAccess::planTrekAttack(server, treks.trek(), RuleWorld::town(w, 0).region);
    });
    ASSERT_GT(cellsPerStep, 0.0f);
    EXPECT_TRUE(treks.world().clientAgrees());
    treks.world().run([&](Server::ServerData&, Database::World& w) {
        const auto attacks = attacksIn(w, treks.trek());
        ASSERT_EQ(attacks.size(), 1u);
        const Database::EventWorldTrekAttack& attack = *attacks[0];
        EXPECT_EQ(attack.trek.get(), &treks.trek());
        EXPECT_EQ(attack.value, RuleWorld::town(w, 0).region);
        const std::uint32_t delay = attack.dueTime() - now;
        EXPECT_EQ(delay, expected);
        // These bounds hold whatever the second float is. For a length of 100 at 2 cells per step
        // they are 7 and 22 steps.
        EXPECT_GE(delay, 2 + static_cast<std::uint32_t>(0.1f * length / cellsPerStep));
        EXPECT_LE(delay, 2 + static_cast<std::uint32_t>(0.4f * length / cellsPerStep));
    });
}

TEST(TrekAttacksTest, WithoutSpeedTheAttackComesInTwoStepsAndACrawlingTreksNoLaterThanTwoToThe24)
{
    struct Case {
        float speedFactor;
        std::uint32_t delay;
    };
    TrekWorld treks(withSovereigns());
    // A factor of zero or below gives no usable travel time, so only the two fixed steps remain.
    // At 1e-30 the quotient is far beyond 32 bits; the limit of 16777216 applies to the whole
    // delay, the two steps included.
    for (const Case c : {Case{0.0f, 2u}, Case{-0.1f, 2u}, Case{1e-30f, 1u << 24}}) {
        SCOPED_TRACE(c.speedFactor);
        sendQuietly(treks);
        const std::uint32_t seed = seedWhere([](float f) { return f < 0.05f; });
        std::uint32_t now = 0;
        treks.world().run([&](Server::ServerData& server, Database::World& w) {
            now = w.worldTime();
            // Changed only after the trek has set out, right before planning reads it. The rules
            // last as long as the world, so the value stays until the next case overwrites it.
            const_cast<Shared::DataMgr&>(server.rules()).seaMapMovement.speedFactor = c.speedFactor;
            server.random().seed(seed);
            Server::DbAccess::planTrekAttack(server, treks.trek(), RuleWorld::town(w, 0).region);
        });
        EXPECT_TRUE(treks.world().clientAgrees());
        treks.world().run([&](Server::ServerData&, Database::World& w) {
            const auto attacks = attacksIn(w, treks.trek());
            ASSERT_EQ(attacks.size(), 1u);
            EXPECT_EQ(attacks[0]->dueTime() - now, c.delay);
        });
    }
}

TEST(TrekAttacksTest, APlayersTrekSettingOutIsPlannedForAComputersNever)
{
    struct Case {
        RuleWorld::Role owner;
        std::size_t attacks;
    };
    TrekWorld treks(withSovereigns());
    for (const Case c : {Case{RuleWorld::Role::Player, 1}, Case{RuleWorld::Role::Merchant, 0}}) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.owner));
        treks.createTrek(c.owner, 1, 0, {{2, 40}});
        const std::uint32_t seed = seedWhere([](float f) { return f < 0.05f; });
        // Here send() does the planning, so the seed is set before it. Both owners get a seed
        // whose first float would bring robbers, which leaves the owner as the only reason for a
        // different outcome.
        treks.world().run([&](Server::ServerData& server, Database::World&) { server.random().seed(seed); });
        treks.send();
        EXPECT_TRUE(treks.world().clientAgrees());
        treks.world().run([&](Server::ServerData& server, Database::World& w) {
            EXPECT_EQ(attacksIn(w, treks.trek()).size(), c.attacks);
            EXPECT_EQ(scheduledAttacks(server, treks.trek()), c.attacks);
        });
    }
}

TEST(TrekAttacksTest, TheAttackFindsATrekOnTheRoadWithARollAndOneThatHasArrivedNotAndGoesEitherWay)
{
    for (const bool onTheRoad : {true, false}) {
        SCOPED_TRACE(onTheRoad);
        // A new world for each case, since the checks below count all battles in the world and all
        // destroy messages the client has received.
        TrekWorld treks(withSovereigns());
        if (onTheRoad) {
            sendQuietly(treks);
        } else {
            treks.createTrek(RuleWorld::Role::Player, 1, 0, {{2, 40}});
        }
        Core::RefPtr<Database::EventWorldTrekAttack> attack;
        treks.world().run([&](Server::ServerData& server, Database::World& w) {
            auto* create =
                new Server::ServerActionEventWorldTrekAttackCreate(server, &w, &treks.trek(), w.worldTime() + 5, 3);
            // The test's own reference keeps the attack readable after its record has left the
            // world.
            attack = create->attack();
            Server::queueAction(server, create);
        });
        ASSERT_TRUE(treks.world().clientAgrees());
        float roll = -1.0f;
        treks.world().run([&](Server::ServerData& server, Database::World& w) {
            ASSERT_EQ(treks.trek().mover().routeIndex() != Database::Mover::kStopped, onTheRoad);
            // A copy of the generator, so the coming roll can be foretold without using it up.
            Core::MT19937 draws = server.random();
            roll = draws.nextFloat();
            // The event is run by hand, without waiting for the five steps until it is due.
            EXPECT_EQ((Server::runStoredEvent<Database::World, Database::EventWorldTrekAttack>(server, w, *attack)),
                      0u);
            // The copy is one draw ahead. If the attack rolled once, both generators are level and
            // give the same number; for the trek in town the server drew nothing, so they differ.
            EXPECT_EQ(server.random().nextUInt32() == draws.nextUInt32(), onTheRoad) << "one roll, if any";
        });
        EXPECT_EQ(attack->dueTime(), 0u);
        EXPECT_TRUE(treks.world().clientAgrees());
        treks.world().run([&](Server::ServerData&, Database::World& w) {
            EXPECT_TRUE(attacksIn(w, treks.trek()).empty()) << "the attack's record left the world";
            ASSERT_EQ(w.trekBattles().size(), onTheRoad ? 1u : 0u);
            if (onTheRoad) {
                const Database::TrekBattle& battle = *w.trekBattles()[0];
                EXPECT_EQ(battle.trek(), &treks.trek());
                EXPECT_EQ(battle.factor(), roll);
                // The 3 given to the attack as its value arrives as the battle's flag; for a
                // planned attack that value is the region.
                EXPECT_EQ(battle.flag(), 3u);
            }
        });
        EXPECT_EQ(treks.world().harness().client().fieldsOf(Shared::Sv2ClActionType::EventWorldDestroy).size(), 1u);
        attack.reset();
    }
}

TEST(TrekAttacksTest, APlannedAttackComesWhenDueAndStartsABattle)
{
    TrekWorld treks(withSovereigns());
    treks.createTrek(RuleWorld::Role::Player, 1, 0, {{2, 40}});
    const std::uint32_t seed = seedWhere([](float f) { return f < 0.05f; });
    treks.world().run([&](Server::ServerData& server, Database::World&) { server.random().seed(seed); });
    treks.send();
    ASSERT_TRUE(treks.world().clientAgrees());
    Core::RefPtr<Database::EventWorldTrekAttack> attack;
    std::uint8_t region = 0;
    treks.world().run([&](Server::ServerData&, Database::World& w) {
        const auto attacks = attacksIn(w, treks.trek());
        ASSERT_EQ(attacks.size(), 1u);
        attack = attacks[0];
        region = RuleWorld::town(w, 0).region;
    });
    ASSERT_TRUE(attack);
    // Copied now because the attack's own due time is set to 0 once it has run.
    const std::uint32_t due = attack->dueTime();
    const auto battles = [&] {
        return treks.world().look([](Server::ServerData&, Database::World& w) { return w.trekBattles().size(); });
    };
    // The check comes before each step, so a battle that starts even one step early is noticed.
    // The loop ends with the step that reaches the due time.
    while (treks.now() < due) {
        EXPECT_EQ(battles(), 0u);
        treks.step();
    }
    EXPECT_EQ(attack->dueTime(), 0u);
    treks.world().run([&](Server::ServerData& server, Database::World& w) {
        EXPECT_TRUE(attacksIn(w, treks.trek()).empty());
        EXPECT_EQ(scheduledAttacks(server, treks.trek()), 0u);
        ASSERT_EQ(w.trekBattles().size(), 1u);
        const Database::TrekBattle& battle = *w.trekBattles()[0];
        EXPECT_EQ(battle.trek(), &treks.trek());
        EXPECT_EQ(battle.flag(), region);
        // The battle's length counts from the step in which the attack was due, not from the
        // trek's departure.
        EXPECT_EQ(battle.dueStep(), due + Database::TrekBattle::kDuration);
    });
    attack.reset();
    EXPECT_TRUE(treks.world().clientAgrees());
}

} // namespace
