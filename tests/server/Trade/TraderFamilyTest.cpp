// A player's family and the treasure hunt: the plague's deaths, fertility by the home town's mood,
// births with their names, the video of a death, and the start of a hunt from a found map.
#include "server/Players/UserMessages.h"
#include "server/Trade/TraderRules.h"
#include "shared/Names/NameMgr.h"
#include "support/Bytes.h"
#include "support/MissionScriptsDouble.h"

#include "server/TraderFixture.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::Bytes;

// Each test builds a family by hand, seeds the server's generator so that the wanted draws come
// first, runs one day, then compares the family block and the flushed bytes. A non-zero value
// marks a spouse or child as alive, and the helpers and checks both rely on that.
class TraderFamilyTest : public ServerTest::TraderFixture {
protected:
    // The two name counts differ on purpose: daughters choose among 3 first names, sons among the
    // 2 of region 2, so a birth that used the wrong list would show in the name. Region 2 is the
    // last byte of the triple that marry() sets.
    TraderFamilyTest()
    {
        m_server.setNames(m_names.get());
        m_names->femaleFirstNameCount = 3;
        std::array<Database::NameUsage::Counts, Database::NameUsage::kRegionCount> counts{};
        counts[2].firstNames = 2; // the spouse's name region
        m_world.world().resetNameUsage(counts, 0);
    }

    Database::FamilyBlock& family() { return player().family(); }
    // Value and triple go together: the value makes the player married, while the triple's bytes
    // return in the death video's parameter and its last two, 6 and 2, in a newborn's attributes.
    void marry()
    {
        family().value = 100; // the wedding's step
        family().triple = {{5, 6, 2}};
    }
    // 50 + slot keeps each value non-zero, so the child counts as living. The gender bit is only
    // ever set, never cleared: a daughter put where a son's bit remains would still read as a son.
    void child(std::uint32_t slot, std::uint8_t name, bool son)
    {
        family().childValues[slot] = 50 + slot;
        family().childAttributes[slot] = {{name, 6, 2}};
        family().childFlags = static_cast<std::uint8_t>(family().childFlags | (son ? 1u << slot : 0u));
    }
    void plague() { home().setStatusFlag2(true); }
    // The wish must draw from the generator in the same order as the server will, since the day
    // replays that sequence from its start.
    void seed(const std::function<bool(Core::MT19937&)>& wish) { m_server.random().seed(seedWhere(wish)); }

    // The first draw of the day finds the plague deadly (3 chances in 256).
    static bool deadly(Core::MT19937& g) { return static_cast<std::uint8_t>(g.nextUInt32() - 93) <= 2; }

    // Tests compare this with the end of the stream, so other messages of the day may come before
    // it.
    std::vector<std::uint8_t> video(Server::Video number, std::uint32_t parameter)
    {
        return Bytes().u8(115).u32(traderId()).u32(static_cast<std::uint32_t>(number)).u32(parameter).get();
    }

    void familyDay() { Server::DbAccess::updateFamily(m_server, trader()); }

    // The server is handed a plain pointer, so the fixture holds this reference to keep the names
    // alive while a test runs.
    Core::RefPtr<Shared::NameMgr> m_names = Core::makeRef<Shared::NameMgr>();
};

// The moods sit on both sides of the thresholds: 61 raises the count by one, 39 lowers it by one,
// and 40 to 60 inclusive leave it. A count of 0 stays 0 instead of wrapping, as it is unsigned.
TEST_F(TraderFamilyTest, FertilityFollowsTheHomeTownsMoodWithoutADraw)
{
    struct Case {
        const char* what;
        bool married;
        std::uint8_t mood;
        std::uint32_t before;
        std::uint32_t after;
    };
    const Case cases[] = {
        {"above 60 it grows", true, 61, 10, 11},
        {"60 leaves it", true, 60, 10, 10},
        {"40 leaves it", true, 40, 10, 10},
        {"below 40 it falls", true, 39, 10, 9},
        {"not below 0", true, 0, 0, 0},
        {"an unmarried player's stays", false, 90, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one player, so the block is emptied or a marriage would carry over into
        // the unmarried case.
        family() = {};
        if (c.married) {
            marry();
        }
        family().lastValue = c.before;
        home().setPercentValue(c.mood);
        m_server.random().seed(7);
        familyDay();
        EXPECT_EQ(family().lastValue, c.after);
        // The server's next number equals the first one of a fresh generator with the same seed,
        // which holds only if the day drew nothing.
        EXPECT_EQ(m_server.random().nextUInt32(), Core::MT19937(7).nextUInt32()) << "no plague, no draw";
        EXPECT_TRUE(flush().empty());
    }
}

TEST_F(TraderFamilyTest, PastTheLimitAChildIsBornIntoTheFirstFreeSlotWithAFreeName)
{
    struct Case {
        const char* what;
        bool son;
        std::uint8_t name; // the one name of the three (daughters) or two (sons) no living child has
    };
    const Case cases[] = {
        {"a daughter, named past her living sisters", false, 2},
        {"a son, named from the spouse's region", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        family() = {};
        marry();
        child(0, 0, false);              // a daughter named 0
        child(2, 1, c.son);              // a living child of the newborn's gender named 1
        child(3, c.name, c.son);         // the free name, last held by a child no longer alive
        // Only the value is zeroed; name and gender bit stay behind. The name search therefore has
        // to go by the value, or this dead child would still block the one free name.
        family().childValues[3] = 0;
        // Mood 61 lifts 280 to 281 on this day, which is enough for a birth.
        family().lastValue = 280;
        home().setPercentValue(61);
        // The gender's draw, then a first name tried that a living child has.
        const std::uint32_t names = c.son ? 2 : 3;
        // A remainder above 1100 means a son. The second draw is forced onto a taken name, so the
        // server has to move on: for a son it picks 1, held by slot 2, and must end at 0. The
        // daughter named 0 in slot 0 does not block that, being of the other gender.
        seed([&](Core::MT19937& g) {
            return (g.nextUInt32() % 1987 > 1100) == c.son && g.nextUInt32() % names != c.name;
        });

        familyDay();
        const std::vector<std::uint8_t> stream = flush();

        EXPECT_TRUE(endsWith(stream, video(Server::Video::ChildBorn, 1))) << "slot 1 was the first free";
        EXPECT_NE(family().childValues[1], 0u);
        EXPECT_EQ(family().childAttributes[1], (Database::ByteTriple{{c.name, 6, 2}}));
        EXPECT_EQ(family().childFlag(1), c.son);
        EXPECT_EQ(family().lastValue, 0u) << "a birth starts the count again";
    }
}

TEST_F(TraderFamilyTest, NoBirthWhileTheFourthSlotIsTaken)
{
    marry();
    for (std::uint32_t slot = 0; slot < 4; ++slot) {
        child(slot, static_cast<std::uint8_t>(slot), false);
    }
    // The same start as in the birth test, with a mood that also raises it. Ending at 281 rather
    // than 0 shows that the count went on growing and only the birth was held back.
    family().lastValue = 280;
    home().setPercentValue(90);
    familyDay();
    EXPECT_EQ(family().lastValue, 281u);
    EXPECT_TRUE(flush().empty());
}

TEST_F(TraderFamilyTest, TheDeadlyPlagueTakesAMemberAndNothingElseHappensThatDay)
{
    struct Case {
        const char* what;
        bool married;
        bool hasChild;
        std::function<bool(Core::MT19937&)> draws;
        bool spouseDies;
        bool childDies;
    };
    // deadly() has to run first because it uses up the day's first draw, passing when its low byte
    // is 93, 94 or 95. The second draw then chooses: remainders 0 to 133 of 234 take the spouse,
    // 134 to 233 the child. With only one kind of member there is nothing to choose, so those
    // cases ask for deadly() alone.
    const auto spouseDraw = [](Core::MT19937& g) { return deadly(g) && g.nextUInt32() % 234 < 134; };
    const auto childDraw = [](Core::MT19937& g) { return deadly(g) && g.nextUInt32() % 234 >= 134; };
    const Case cases[] = {
        {"a married player without children loses the spouse", true, false, deadly, true, false},
        {"with a child the draw may take the spouse", true, true, spouseDraw, true, false},
        {"or the child", true, true, childDraw, false, true},
        {"an unmarried player loses a child", false, true, deadly, false, true},
        {"a player alone loses no one", false, false, deadly, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        family() = {};
        if (c.married) {
            marry();
        }
        if (c.hasChild) {
            child(0, 4, true);
        }
        family().lastValue = 280;
        home().setPercentValue(90);
        plague();
        seed(c.draws);

        familyDay();
        const std::vector<std::uint8_t> stream = flush();

        // Mood 90 would have made 281 of 280, so an unchanged count proves that the fertility step
        // was skipped. The spouse's death sets it to 0.
        EXPECT_EQ(family().lastValue, c.spouseDies ? 0u : 280u) << "no fertility, no birth that day";
        EXPECT_EQ(family().value == 0, c.spouseDies || !c.married);
        EXPECT_EQ(family().childValues[0] == 0, c.childDies || !c.hasChild);
        if (!c.spouseDies && !c.childDies) {
            EXPECT_TRUE(stream.empty());
        }
    }
}

TEST_F(TraderFamilyTest, APlagueThatSparesTheFamilyLeavesTheDayAsUsual)
{
    marry();
    family().lastValue = 5;
    home().setPercentValue(90);
    plague();
    // The plague is in town but the first draw misses its three deadly values, so the usual step
    // from 5 to 6 must still follow.
    seed([](Core::MT19937& g) { return !deadly(g); });
    familyDay();
    EXPECT_EQ(family().lastValue, 6u);
    EXPECT_NE(family().value, 0u);
}

// The parameter packs the member's three bytes below a gender flag worth 256 * 65536. The wife {5,
// 6, 2} gives 0x01050602 and the husband 0x00050602; a son named 9 gives 0x01090602.
TEST_F(TraderFamilyTest, TheDeathVideoNamesTheMemberWithItsGenderAboveItsBytes)
{
    // The spouse's flag is the opposite of the player's own; a child's is its gender bit.
    struct Case {
        const char* what;
        std::uint8_t playerFemale;
        bool spouse;
        bool son;
        std::uint32_t parameter;
    };
    const Case cases[] = {
        {"a male player's wife", 0, true, false, (256u + 5) * 65536 + 6 * 256 + 2},
        {"a female player's husband", 1, true, false, 5u * 65536 + 6 * 256 + 2},
        {"a son", 0, false, true, (256u + 9) * 65536 + 6 * 256 + 2},
        {"a daughter", 1, false, false, 9u * 65536 + 6 * 256 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player().initialize(0, 0, u"", u"", c.playerFemale);
        marry();
        child(0, 9, c.son);
        child(2, 1, false); // past the empty slot 1: never the one who dies
        // Called directly, so no plague or seed is needed: the last argument selects spouse or
        // child, and only one child stands before the gap.
        Server::DbAccess::familyMemberDies(m_server, trader(), c.spouse);
        const std::vector<std::uint8_t> stream = flush();
        EXPECT_TRUE(endsWith(stream, video(Server::Video::FamilyDeath, c.parameter)));
        EXPECT_EQ(family().value == 0, c.spouse);
        // Slot 1 is empty, so what moves up into slot 0 is an empty entry and the value there
        // reads 0.
        EXPECT_EQ(family().childValues[0] == 0, !c.spouse) << "the later children move up";
    }
}

TEST_F(TraderFamilyTest, NoDeathWithoutTheMember)
{
    child(1, 3, true); // no first child: no child counts
    Server::DbAccess::familyMemberDies(m_server, trader(), true);
    Server::DbAccess::familyMemberDies(m_server, trader(), false);
    EXPECT_TRUE(flush().empty());
}

struct MapListener {
    // The cast holds because the listener is connected under the id of MsgTreasureMap alone.
    void onMap(const Core::Message& message)
    {
        const auto& map = static_cast<const Server::MsgTreasureMap&>(message);
        maps.push_back(map.mapNumber());
        traders.push_back(map.trader());
    }
    std::vector<std::uint8_t> maps;
    std::vector<Database::Trader*> traders;
};

class TreasureMissionTest : public ServerTest::TraderFixture {
protected:
    TreasureMissionTest()
    {
        m_server.missions().setServer(&m_server);
        m_server.missions().setScripts(&m_scripts);
    }
    // This body runs before the members are destroyed, so the missions are cleared while
    // m_scripts, which they point to, still exists.
    ~TreasureMissionTest() override { m_server.missions().clear(); }

    // Missions are looked up through an index, so it is rebuilt after the entry has been added.
    void treasureHunt()
    {
        Shared::MissionData hunt;
        hunt.name = "TM00";
        m_rules->missions.push_back(hunt);
        m_rules->rebuildMissionIndex();
    }

    TestSupport::MissionScriptsDouble m_scripts;
};

// Either way one mission is created for the trader and the home town. If it starts, the player
// gets a user message and the listener hears nothing; if not, the map number and trader go out as
// a MsgTreasureMap and the player is sent nothing.
TEST_F(TreasureMissionTest, AStartedHuntIsToldToThePlayerAnUnstartedOneToTheMissionLogics)
{
    treasureHunt();
    struct Case {
        bool starts;
        std::uint8_t map;
        std::uint8_t first; // the user message's first parameter
    };
    const Case cases[] = {{true, 0, 2}, {true, 3, 0}, {false, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "starts " << c.starts << ", map " << int{c.map});
        m_scripts.created.clear();
        m_scripts.startsMissions = c.starts;
        // Declared before the connection, so it is destroyed after it and outlives the pointer
        // handed over there.
        MapListener listener;
        const auto connection =
            m_server.messages().connect(Server::MsgTreasureMap::kId, &listener, &MapListener::onMap);

        Server::DbAccess::startTreasureMission(m_server, trader(), c.map);
        // The listener's vectors are filled during this dispatch, so it has to come before the
        // checks.
        m_server.messages().dispatchAll();

        // An ASSERT, because the lines below index the first entry.
        ASSERT_EQ(m_scripts.created.size(), 1u);
        EXPECT_EQ(m_scripts.created[0].trader, &trader());
        EXPECT_EQ(m_scripts.created[0].town, &home());
        EXPECT_EQ(m_scripts.created[0].kindKey, Shared::DataMgr::missionNameHash("TM00"));
        const std::vector<std::uint8_t> told =
            c.starts ? Bytes().u8(114).u32(traderId()).u8(50).u8(c.first).u8(0).u32(1).get() : Bytes().get();
        EXPECT_EQ(flush(), told);
        EXPECT_EQ(listener.maps, c.starts ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{c.map});
        EXPECT_EQ(listener.traders,
                  c.starts ? std::vector<Database::Trader*>{} : std::vector<Database::Trader*>{&trader()});
    }
}

// treasureHunt() is deliberately not called, so the rules lack TM00 and the call must end before
// any script is created or message sent.
TEST_F(TreasureMissionTest, WithoutTheHuntInTheRulesNothingHappens)
{
    Server::DbAccess::startTreasureMission(m_server, trader(), 0);
    EXPECT_TRUE(m_scripts.created.empty());
    EXPECT_TRUE(flush().empty());
}

} // namespace
