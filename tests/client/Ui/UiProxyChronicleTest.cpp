// The chronicle proxy: the window opened and closed through the state manager, and each kind of
// chronicle entry turned into its line over a small string table whose templates show where
// every argument went.
#include "client/Simulation/Simulation.h"
#include "client/Ui/UiProxyChronicle.h"
#include "database/Towns/Town.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Names/NameMgr.h"
#include "support/ProxyFixture.h"
#include "support/ReplacedInstance.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using Client::StateMgr;
using Client::UiProxyChronicle;

// Every template writes its id's tail and its arguments between bars, so a line shows which
// template was taken and what filled it.
std::vector<l10ntest::Text> chronicleTexts()
{
    // These are the fixed texts that fill the templates. Town, rank and good numbers have two
    // digits in their ids, so town 5 reads ID_GUI_TOWN_05. A number without an id here has no
    // text, which some cases rely on.
    std::vector<l10ntest::Text> texts = {
        {"ID_GUI_TOWN_02", u"Visby"},
        {"ID_GUI_TOWN_05", u"Riga"},
        {"ID_GUI_TOWN_07", u"Bergen"},
        {"ID_NAME_SOVEREIGN_1", u"Knut"},
        {"ID_NAME_SOVEREIGN_2", u"Erik"},
        {"ID_GUI_RG_BELGIUM", u"Flanders"},
        {"ID_GUI_RG_GERMANY", u"Empire"},
        {"ID_GUI_PLAYER_RANK_03", u"Councillor"},
        {"ID_TYPE_UNKNOWN", u"?"},
        {"ID_GUI_GOOD_03", u"Salt"},
        {"ID_NAME_PIRATE_0", u"Redbeard"},
        {"ID_NAME_PIRATE_1", u"Stoertebeker"},
        {"ID_NAME_PRENAME_RG2_0", u"Arne"},
        {"ID_NAME_PRENAME_RG2_1", u"Bodo"},
        {"ID_NAME_NAME_RG2_0", u"Dahl"},
        {"ID_NAME_NAME_RG2_1", u"Ebert"},
        {"ID_FMT_TRADER_NAME", u"%1 %2"},
        {"ID_GUI_KONVOI", u"Convoy"},
        {"ID_FMT_GOODS_AMOUNT", u"%1 barrels"},
        {"ID_GUI_NUM_PLAYER_GOLD", u"%1"},
        {"ID_FMT_GOLD_REWARD", u"reward %1"},
        {"ID_GUI_UNIVERSITY_SCIENC_4_1_NAME", u"Compass"},
        {"ID_HISTORY_TEST", u"A plague year"},
        {"ID_VIDEO_WARNING_3", u"warning3|%1"},
        {"ID_VIDEO_WARNING_3A", u"warning3A|%1|%2"},
    };
    // Each tail becomes a template such as "02|%1|%2|%3|%4|%5". A placeholder that gets no
    // argument stays in the line, so the expected texts also show how many arguments a kind
    // passes.
    const char* const templates[] = {
        "01", "02", "03", "04", "05", "08", "09", "10", "11", "21", "35", "36", "37", "38_1", "38_2", "38_3", "39",
        "40", "41", "47", "48", "49", "50", "51", "52", "53", "54", "55", "59", "60_1", "60_2", "60_3", "60_4",
        "60_5", "60_6", "64", "65", "66", "67_NEW", "A01", "A02", "A04", "A05", "A08", "P00_START", "P00_END",
        "P02_START", "P02_END", "P10_START", "P10_END", "P11_START", "P11_END", "P12_START", "P12_END", "P15_START",
        "P20_START", "P20_END0", "P20_END1", "P30_START", "69", "70", "71", "60_7", "72", "A03", "73", "74"};
    for (const char* tail : templates) {
        const std::string id = std::string("ID_CHRONICLE_") + tail;
        // Widens the tail character by character to UTF-16, which works because the tails are
        // plain ASCII.
        std::u16string text(tail, tail + std::char_traits<char>::length(tail));
        text += u"|%1|%2|%3|%4|%5";
        texts.push_back({id, text});
    }
    return texts;
}

// Sets up a client with its own string table, name tables and rules, and a world holding one known
// player. The tests add entries to the world's chronicle and compare the lines that the proxy
// builds from them.
class ChronicleTest : public ClientTest::ProxyFixture {
protected:
    ChronicleTest()
    {
        // The string library is one instance for the whole process, so whatever an earlier test
        // loaded is dropped before this table goes in.
        NL10nIntern::shutdown();
        const auto texts = chronicleTexts();
        const auto table = l10ntest::buildTable(l10ntest::Layout::Wide, texts);
        EXPECT_NE(NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size()), nullptr);
        std::set<std::string> keys;
        for (const auto& text : texts) {
            keys.insert(text.id);
        }
        // The name manager learns through this predicate which keys exist. The set is captured by
        // value, so the predicate does not depend on the local set, which ends with the
        // constructor.
        names->init([keys](const char* key) { return keys.contains(key); });
        client.names = names.get();

        // Eight records make town 7 the last one. The case with town 30 lies past the table on
        // purpose.
        rules->towns.resize(8);
        // Towns 5 and 7 lie in different regions, so a sovereign or a person's name shows which
        // town's region was looked up.
        rules->towns[5].region = 2;
        rules->towns[7].region = 1;
        rules->landRoutes.countryways.resize(2);
        // Countryway 1 joins towns 2 and 7, Visby and Bergen. Index 2 is past the table and serves
        // the case of a countryway that the rules lack.
        rules->landRoutes.countryways[1].townA = 2;
        rules->landRoutes.countryways[1].townB = 7;
        rules->chronicle.entries.resize(2);
        // Entry 0 keeps its empty text for the case in which a history entry yields no line.
        rules->chronicle.entries[1].text = "ID_HISTORY_TEST";

        connectProxies();
        showWorld(world.get());

        // A known player: rank 3, his own names and a convoy name in slot 1.
        player = TestSupport::TestWorld::addTrader(*world, {.kind = Database::Trader::kHumanPlayer}, nullptr);
        player->playerData = Core::makeRef<Database::PlayerData>();
        player->playerData->initialize(0, 0, u"Hanna", u"Wulf", 0);
        player->playerData->setCustomName(1, u"Seagull");
        player->setId(kPlayerId);
        // Only this id is made known to the client, so an entry that names 77 finds the player and
        // one that names 99 finds nobody.
        client.translation.add(kPlayerId, *player);
    }
    void TearDown() override
    {
        // The proxies are taken down while the string table is still loaded, and the table goes
        // last.
        ProxyFixture::TearDown();
        NL10nIntern::shutdown();
    }

    UiProxyChronicle& chronicle() { return client.proxies.chronicle(); }

    // The line of a single entry of the kind.
    struct Line {
        bool built = false;
        std::u16string text;
    };
    // Appends an entry with time 1024 and reads it back by the last index, so entries left by
    // earlier calls in the same test do not matter. The time is checked even when no line is
    // built: a known kind reports it although its text fails.
    Line lineOf(std::uint8_t kind, std::uint32_t a, std::uint16_t v, std::uint8_t p)
    {
        world->addChronicleEntry({1024, a, v, p, kind});
        Core::WideString text;
        std::uint32_t time = 0;
        Line line;
        line.built = chronicle().entryText(static_cast<std::uint32_t>(world->chronicle().entries.size() - 1), text, time);
        line.text = std::u16string(text.view());
        EXPECT_EQ(time, 1024u);
        return line;
    }

    static constexpr std::uint32_t kPlayerId = 77;
    // Never added to the client's translation, so a lookup of this id fails.
    static constexpr std::uint32_t kGoneId = 99;

    Core::RefPtr<Shared::NameMgr> names = Core::makeRef<Shared::NameMgr>();
    // The process's name tables stay empty: the names come from the client's own.
    TestSupport::ReplacedInstance<Shared::NameMgr> noInstalledNames{nullptr};
    Core::RefPtr<Database::World> world = Core::makeRef<Database::World>();
    Core::RefPtr<Database::Trader> player;
};

TEST_F(ChronicleTest, OpeningAndClosingGoThroughTheStateManager)
{
    // A town is a state that allows the chronicle window. The next test stays in the front end,
    // where the same call is refused.
    goTo(StateMgr::kTown);
    simulation.setWorld(world.get());
    chronicle().setOpen(true);
    EXPECT_TRUE(chronicle().isOpen());
    // This already holds before the queued requests are processed.
    EXPECT_TRUE(state().isWindowOpen(UiProxyChronicle::kWindow));
    state().processWindowRequests();

    client.proxies.closeAll();
    EXPECT_FALSE(chronicle().isOpen());
    state().processWindowRequests();
    EXPECT_FALSE(state().isWindowOpen(UiProxyChronicle::kWindow));
}

TEST_F(ChronicleTest, AWindowTheStateRefusesLeavesTheChronicleClosed)
{
    // The front end allows no in-game window.
    chronicle().setOpen(true);
    EXPECT_FALSE(chronicle().isOpen());
}

// One entry and the line it should give. The text is compared even when built is false, because a
// failed lookup can leave the template with its placeholders unfilled, as for kind 4 with an
// unknown trader.
struct KindCase {
    const char* what;
    std::uint8_t kind;
    // The kind decides the meaning: a trader's id for kind 5, the gold of the reward for kind 44,
    // a good for kind 46, the index of the history text for kind 62.
    std::uint32_t a;
    // Kind 5 splits this value: 0x0403 gives rank 3 from the low byte and the number 4 from the
    // high byte. Kind 29 reads a convoy's name slot from it and kind 34 a town.
    std::uint16_t v;
    // This too depends on the kind: a pirate for kind 1, a town for kind 26, a good for kind 42
    // and a region for kind 54.
    std::uint8_t p;
    bool built;
    std::u16string text;
};

TEST_F(ChronicleTest, EachKindFillsItsTemplate)
{
    // The player's own rank is 3 as well. The case with 0x000A shows that the line takes the
    // entry's rank: it prints "?" for 10 and not Councillor.
    player->setRank(3);
    const std::uint32_t me = kPlayerId;
    const std::uint32_t gone = kGoneId;
    // Two traces: kind 61 with A 4 and V 1 looks up ID_GUI_UNIVERSITY_SCIENC_4_1_NAME and prints
    // Compass. Kind 65 takes the town from V and picks the longer template when there are goods,
    // so A 40 becomes "40 barrels".
    const std::vector<KindCase> cases = {
        {"pirate", 1, 0, 0, 1, true, u"02|Stoertebeker|%2|%3|%4|%5"},
        {"rank, names, town and number", 5, me, 0x0403, 5, true, u"08|Councillor|Hanna|Wulf|Riga|4"},
        {"rank 10 and more is unknown", 68, me, 0x000A, 5, true, u"74|?|Hanna|Wulf|Riga|0"},
        {"a trader the client does not know", 4, gone, 0x0403, 5, false, u"05|%1|%2|%3|%4|%5"},
        {"a player elected mayor, by the rank of the entry", 4, me, 3, 5, true, u"05|Councillor|Hanna|Wulf|Riga|0"},
        {"a player's first ship of a type, by rank", 18, me, 3, 7, true, u"41|Councillor|Hanna|Wulf|Bergen|0"},
        {"town", 26, 0, 0, 2, true, u"54|Visby|%2|%3|%4|%5"},
        {"rank and names", 9, me, 3, 0, true, u"21|Councillor|Hanna|Wulf|%4|%5"},
        {"no arguments", 59, 0, 0, 0, true, u"69|%1|%2|%3|%4|%5"},
        {"sovereign, region and town", 11, 0, 2, 5, true, u"36|Erik|Empire|Riga|%4|%5"},
        {"sovereign and town", 14, 0, 1, 7, true, u"38_2|Knut|Bergen|%3|%4|%5"},
        {"known names and town", 27, me, 0, 2, true, u"55|Hanna|Wulf|Visby|%4|%5"},
        {"pirate and own convoy", 29, me, 1, 0, true, u"60_1|Redbeard|Seagull|%3|%4|%5"},
        {"pirate and a convoy without a name", 32, me, 4, 0, true, u"60_4|Redbeard|Convoy|%3|%4|%5"},
        {"pirate and names", 30, me, 0, 1, true, u"60_2|Stoertebeker|Hanna|Wulf|%4|%5"},
        {"pirate and the town of V", 34, 0, 7, 0, true, u"60_6|Redbeard|Bergen|%3|%4|%5"},
        {"own convoy needs personal data", 36, me, 1, 0, true, u"65|Seagull|%2|%3|%4|%5"},
        {"the sovereign of the town's region", 38, 0, 0, 7, true, u"67_NEW|Knut|%2|%3|%4|%5"},
        {"no sovereign for a town the rules lack", 38, 0, 0, 30, true, u"67_NEW|%1|%2|%3|%4|%5"},
        {"names of nobody are empty", 40, gone, 0, 2, true, u"A02|||Visby|%4|%5"},
        {"names and good", 42, me, 0, 3, true, u"A05|Hanna|Wulf|Salt|%4|%5"},
        {"town and gold reward", 44, 250, 0, 2, true, u"P00_START|Visby|reward 250|%3|%4|%5"},
        {"town and good of A", 46, 3, 0, 5, true, u"P02_START|Riga|Salt|%3|%4|%5"},
        {"sovereign of P", 57, 0, 0, 2, true, u"P20_END1|Erik|%2|%3|%4|%5"},
        {"region and sovereign of P", 54, 0, 0, 1, true, u"P15_START|Flanders|Knut|%3|%4|%5"},
        {"no merchant of the region", 58, 0, 0, 1, true, u"P30_START||Knut|%3|%4|%5"},
        {"town and science", 61, 4, 1, 7, true, u"71|Bergen|Compass|%3|%4|%5"},
        {"history text", 62, 1, 0, 0, true, u"A plague year"},
        {"history text past the table", 62, 2, 0, 0, false, u""},
        {"empty history text", 62, 0, 0, 0, false, u""},
        {"trader name, convoy and pirate", 63, me, 1, 0, true, u"60_7|Hanna Wulf|Seagull|Redbeard|%4|%5"},
        {"convoy of a trader gone", 64, gone, 1, 1, true, u"72|Stoertebeker|Convoy|%3|%4|%5"},
        {"warning of a town", 65, 0, 0x0007, 8, true, u"warning3|Bergen"},
        {"warning with goods", 65, 40, 0x0002, 3, true, u"warning3A|Visby|40 barrels"},
        {"countryway of two towns", 67, me, 3, 1, true, u"73|Councillor|Hanna|Wulf|Visby|Bergen"},
        {"countryway the rules lack", 67, me, 3, 2, false, u"73|%1|%2|%3|%4|%5"},
    };
    for (const KindCase& c : cases) {
        const Line line = lineOf(c.kind, c.a, c.v, c.p);
        EXPECT_EQ(line.built, c.built) << c.what;
        EXPECT_EQ(line.text, c.text) << c.what;
    }
}

TEST_F(ChronicleTest, AnEntryOfATraderGoneNamesThePersonFromItsNameBytes)
{
    // First-name byte 1 and surname byte 0 in region 2, the region of Riga's record.
    const Line line = lineOf(27, kGoneId, 0x0100, 5);
    EXPECT_TRUE(line.built);
    EXPECT_EQ(line.text, u"55|Bodo|Dahl|Riga|%4|%5");
}

TEST_F(ChronicleTest, TheFirstMerchantOfTheRegionIsNamed)
{
    auto riga = TestSupport::TestWorld::addTown(*world, {.index = 5});
    // Added before the others, so the search for region 2 has to pass over a merchant that has no
    // home there.
    auto homeless = TestSupport::TestWorld::addTrader(*world, {.kind = Database::Trader::kComputerMerchant}, nullptr);
    homeless->nameBytes = {3, 0, 0};
    // This trader lives in Riga and comes before the merchant, but he is of another kind and must
    // not be named.
    auto townsman = TestSupport::TestWorld::addTrader(*world, {.kind = Database::Trader::kTownTrader}, riga.get());
    auto merchant = TestSupport::TestWorld::addTrader(*world, {.kind = Database::Trader::kComputerMerchant}, riga.get());
    merchant->nameBytes = {2, 1, 1};
    EXPECT_EQ(lineOf(58, 0, 0, 2).text, u"P30_START|Bodo Ebert|Erik|%3|%4|%5");
    // The name format is "%1 %2", so two missing names still leave the single blank between the
    // bars. The sovereign of region 3 has no text either, which leaves the second field empty.
    EXPECT_EQ(lineOf(58, 0, 0, 3).text, u"P30_START| ||%3|%4|%5")
        << "a merchant without a home counts as region 3, whose names the table lacks";
}

TEST_F(ChronicleTest, NoLineOutsideTheListOrForAnUnknownKind)
{
    world->addChronicleEntry({512, 0, 0, 0, 10});
    Core::WideString text;
    // A marker value: if it is still 7 after a call, the call has not touched the time.
    std::uint32_t time = 7;
    EXPECT_FALSE(chronicle().entryText(1, text, time)) << "an index equal to the count";
    EXPECT_EQ(time, 7u);
    EXPECT_TRUE(chronicle().entryText(0, text, time));
    EXPECT_EQ(time, 512u);

    world->addChronicleEntry({768, 0, 0, 0, 69});
    time = 7;
    // Index 1 exists by now, so only the kind can be the reason for the refusal.
    EXPECT_FALSE(chronicle().entryText(1, text, time)) << "kind 69";
    EXPECT_EQ(time, 7u);

    // Entry 0 gave its line a moment ago. Without the simulation the proxy finds no world to read
    // it from.
    simulation.reset();
    EXPECT_FALSE(chronicle().entryText(0, text, time)) << "no world";
}

} // namespace
