// The logbook proxies over a client with a real state manager, send queue and id translation: the
// advisor rows of offices, towns, convoys and cart trains with their codes and tooltips, the
// warning check, the selection of a row, and the logbook window's pages and entry texts.
#include "client/Action/Send/ActionPlayer.h"
#include "client/Action/Send/ActionRequest.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/UiProxyLogbook.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/ProxyFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Client::AdvisorEntry;
using Client::StateMgr;
using Client::UiProxyLogbook;
using Client::UiProxyLogbookWindow;
using Codes = std::array<std::int32_t, 5>;

// Each test gets a fresh world with two towns and a human local player. The helpers office() and
// convoy() add holdings to that player, while entries() and tooltip() read back what the logbook
// proxy makes of them. Records are addressed by their translation ids: 10 and 11 for the towns,
// 100 upwards for the convoys in the order they are made. TearDown takes the object graph apart
// before the base fixture and the text table go.
class LogbookTest : public ClientTest::ProxyFixture {
protected:
    LogbookTest()
    {
        // The table is a member with its own initializer, so it is complete before this body runs.
        // The handle is kept so that TearDown can unload exactly this table.
        handle = NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size());
        rules->shipTypes.resize(8);
        // The warning thresholds, picked by the player's byte C: value 0 gives threshold 0 and
        // value 1 gives threshold 2.
        rules->gameRules.advisorHints = {0, 2};
        showWorld(world.get());
        player->kind = Database::Trader::kHumanPlayer;
        player->playerData = Core::makeRef<Database::PlayerData>();
        player->playerData->setCartCount(0, 0);
        player->world = world;
        observation().setLocalPlayer(player.get());
        // Town index and record id are different numbers. The towns have index 7 and 8, which pick
        // the name texts Visby and Riga, but the proxies find them under the ids 10 and 11.
        for (std::uint8_t i = 0; i < 2; ++i) {
            auto town = Core::makeRef<Database::Town>();
            town->index = static_cast<std::uint8_t>(7 + i);
            town->dataPart = Core::makeRef<Database::HideoutData>();
            town->dataPart->world = world;
            world->towns().push_back(town);
            client.translation.add(10 + i, *town);
            towns.push_back(town);
        }
    }
    void TearDown() override
    {
        // The loop runs over a copy, so it stays valid even if dissolve() changes the player's own
        // list.
        const auto convoys = player->convoys;
        for (const auto& convoy : convoys) {
            if (convoy) {
                convoy->dissolve();
            }
        }
        player->convoys.clear();
        player->treks.clear();
        player->offices.clear();
        // The member list still holds the towns here, so their data parts can be dropped before
        // the world lets go of them.
        for (const auto& town : towns) {
            town->dataPart.reset();
        }
        world->towns().clear();
        player->world.reset();
        ProxyFixture::TearDown();
        client.translation.clear();
        NL10nIntern::CL10nLib::instance().unload(handle);
    }

    UiProxyLogbook& logbook() { return client.proxies.logbook(); }
    UiProxyLogbookWindow& window() { return client.proxies.logbookWindow(); }

    // Adds an office of the player in the town. The flags go into value C of its balance, from
    // which the advisor row takes its codes. The player's list owns the office, so the returned
    // pointer is good until that list is cleared.
    Database::Office* office(Database::Town* town, std::uint32_t flags)
    {
        auto made = Core::makeRef<Database::Office>();
        made->town = town;
        made->balance = Core::makeRef<Database::OfficeBalance>();
        made->balance->setValueC(flags);
        player->offices.push_back(made);
        return made.get();
    }
    // A convoy of the player lying in the town since the world step, with ships of the types.
    Database::Convoy* convoy(Database::Town* town, std::uint32_t since, std::vector<std::uint8_t> ships = {1})
    {
        auto made = Core::makeRef<Database::Convoy>();
        made->initialize(player.get(), Core::makeRef<Database::GoodsContainer>().get(), 0);
        // The clock has to stand at the arrival step before the convoy is put in the town, because
        // idleness is measured from there. It stays at that step afterwards, so a test that needs
        // a later time sets it after its last convoy() call.
        world->setWorldTime(since);
        made->setLocation(town);
        // State 3 is a convoy lying still; the idle test switches to state 2 for a sailing one.
        made->setState(3);
        for (const std::uint8_t type : ships) {
            auto ship = Core::makeRef<Database::Ship>();
            ship->setType(type);
            made->addShip(ship.get());
        }
        player->convoys.push_back(made);
        // The first convoy of a test gets id 100, the next 101. Tests rely on this when they pass
        // or expect a record id.
        client.translation.add(nextId++, *made);
        return made.get();
    }
    // The proxy needs a flag to write to in any case, so a local one stands in when the caller
    // doesn't ask for it. It starts out false, so a true result comes from the proxy.
    std::vector<AdvisorEntry> entries(bool* production = nullptr)
    {
        std::vector<AdvisorEntry> rows;
        bool flag = false;
        logbook().advisorEntries(rows, flag);
        if (production != nullptr) {
            *production = flag;
        }
        return rows;
    }
    // The record is the translation id of a town, not its index. An empty result means that the
    // code has no text for that record.
    std::u16string tooltip(std::int32_t code, std::int32_t record)
    {
        Core::WideString text;
        logbook().townStatusText(code, record, text);
        return std::u16string(text.view());
    }

    // The numbers in the keys are derived by the code under test. Town names use the town index
    // with two digits, and the advisor tooltips lie 13 below their code: code 14 reads
    // ID_ADVISOR_TOOLTIP_1 and code 17 reads ID_ADVISOR_TOOLTIP_4.
    const l10ntest::Bytes table = l10ntest::buildTable(
        l10ntest::Layout::Wide, {{"ID_GUI_TOWN_07", u"Visby"},
                                 {"ID_GUI_TOWN_08", u"Riga"},
                                 {"ID_GUI_TTD_FREE_SHIPS", u"%1 ships"},
                                 {"ID_GUI_TTD_FREE_SHIP", u"a ship"},
                                 {"ID_GUI_TTD_FREE_CARTS", u"%1 carts"},
                                 {"ID_GUI_TTD_FREE_CART", u"a cart"},
                                 {"ID_ADVISOR_TOOLTIP_1", u"%1 workers short"},
                                 {"ID_ADVISOR_TOOLTIP_4", u"idle"},
                                 {"ID_GUI_LOGBOOK_ADVISOR_CONVOY_ANCHORED", u"%1 in %2"},
                                 {"ID_DASH", u"-"},
                                 {"ID_LOG_TIP_05_TITLE", u"Tip five"},
                                 {"ID_LOG_TIP_05_TEXT", u"News from %1"},
                                 {"ID_LOG_TIP_06_TEXT", u"Keep %1"},
                                 {"ID_CAMPAIGN_MOVIE", u"Film: "},
                                 {"ID_CAMPAIGN_MOVIE_03", u"The storm"}});
    NL10nIntern::TableHandle handle = nullptr;
    Core::RefPtr<Database::World> world = Core::makeRef<Database::World>();
    Core::RefPtr<Database::Trader> player = Core::makeRef<Database::Trader>();
    std::vector<Core::RefPtr<Database::Town>> towns;
    // Starts well above the town ids 10 and 11, so convoys and towns never share an id in these
    // tests.
    std::uint32_t nextId = 100;
};

TEST_F(LogbookTest, OfficeAndTownRowsHoldAtMostFiveCodes)
{
    // The convoys below arrive at this same step. They are therefore not idle yet and add no rows
    // of their own, which leaves the two town rows.
    world->setWorldTime(10);
    // Bits 0 to 3 give the codes 13 to 16 and bit 4 gives 18. The number 17 is left out because it
    // is the code of an idle convoy.
    office(towns[0].get(), 0xFF)->settings.slotGood[0] = 3;
    convoy(towns[1].get(), 10);
    convoy(towns[1].get(), 10);
    // The count comes first, then the town index: one cart in the town with index 8, Riga.
    player->playerData->setCartCount(1, 8);
    bool production = false;
    const std::vector<AdvisorEntry> rows = entries(&production);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(production);
    EXPECT_EQ(rows[0].codes, (Codes{13, 14, 15, 16, 18})) << "all eight flag bits: only bits 0-4";
    EXPECT_EQ(std::u16string(rows[0].text.view()), u"Visby");
    EXPECT_EQ(rows[0].recordId, 10);
    EXPECT_EQ(rows[0].icon, 7);
    // 29 is the empty code that fills the unused places of a row.
    EXPECT_EQ(rows[1].codes, (Codes{12, 28, 29, 29, 29})) << "no office, two convoys, one cart";
    EXPECT_EQ(rows[1].kind, UiProxyLogbook::kTownRow);
    // Two convoys with the default single ship make two. The plural text is for larger counts;
    // both one and none read as "a ship".
    EXPECT_EQ(tooltip(12, 11), u"2 ships");
    EXPECT_EQ(tooltip(28, 11), u"a cart");
    EXPECT_EQ(tooltip(12, 10), u"a ship") << "none there";
    EXPECT_EQ(tooltip(12, 999), u"a ship") << "no town";
    EXPECT_EQ(tooltip(29, 10), u"");
    EXPECT_EQ(tooltip(17, 10), u"idle") << "a fixed text";

    // The towns themselves remain in the world, so this shows that a town without office, ships or
    // carts gets no row.
    player->offices.clear();
    player->convoys.clear();
    player->playerData->setCartCount(0, 8);
    EXPECT_TRUE(entries(&production).empty());
    EXPECT_FALSE(production);
}

TEST_F(LogbookTest, TheOfficesTownStateFollowsItsFlagsAndTheWorkerShortageIsCounted)
{
    Database::Office* own = office(towns[0].get(), 0x101);
    // Three town flags are set, yet the row shows one town code, 5 for bit 5. Bit 9 adds nothing
    // once bit 5 has been found.
    towns[0]->status.flagWord = (1u << 7) | (1u << 5) | (1u << 9);
    // The need is the maximum scaled by the efficiency in percent and rounded down: 100% of 10 is
    // 10 and 50% of 7 is 3, so 13. With 4 + 1 workers there, 8 are missing.
    own->settings.efficiency = {100, 50, 0, 0, 0};
    own->settings.workerMax = {10, 7, 0, 0, 0};
    own->settings.worker = {4, 1, 0, 0, 0};
    EXPECT_EQ(entries()[0].codes, (Codes{13, 5, 29, 29, 29})) << "bit 7 gives no code; bit 5 comes first";
    EXPECT_EQ(tooltip(14, 10), u"8 workers short") << "10 + 3 needed, 5 there";
    // The totals are compared, not the single slots: the second slot lacks 3 workers, but 20 there
    // against 13 needed leaves no shortage. The surplus of 7 is cut to 0 instead of turning
    // negative.
    own->settings.worker = {20, 0, 0, 0, 0};
    EXPECT_EQ(tooltip(14, 10), u"0 workers short");
    EXPECT_EQ(tooltip(14, 11), u"") << "no office in that town";
}

TEST_F(LogbookTest, AConvoyIsIdleOnlyAfterThreeDays)
{
    Database::Convoy* lying = convoy(towns[1].get(), 1000, {});
    // Bits 1 and 2 of byte N are set, which gives the codes 21 and 22. This convoy has no town, so
    // its row doesn't depend on the clock and shows up in both cases below.
    Database::Convoy* flagged = convoy(nullptr, 0, {2, 4});
    flagged->setByteN(0x6);
    struct Case {
        std::uint32_t now;
        std::size_t convoyRows;
    };
    // The rows name the convoys as the convoy list does.
    const auto named = [this](const Database::Convoy& convoy) {
        Core::WideString name;
        Client::convoyDisplayName(&client, convoy, name);
        return std::u16string(name.view());
    };
    // The first convoy has been lying since step 1000. At 1768 that is 768 steps, three days of
    // 256, and still not idle; one step more makes it so.
    for (const Case c : {Case{1768, 1}, Case{1769, 2}}) {
        world->setWorldTime(c.now);
        std::vector<AdvisorEntry> rows = entries();
        // The town row is dropped here so that the count covers convoys alone.
        std::erase_if(rows, [](const AdvisorEntry& row) { return row.kind != UiProxyLogbook::kConvoyRow; });
        ASSERT_EQ(rows.size(), c.convoyRows) << c.now;
        // Rows follow the order in which the convoys were added, so the flagged one is last
        // whether or not the idle one precedes it.
        const AdvisorEntry& last = rows.back();
        if (c.convoyRows == 2) {
            EXPECT_EQ(rows[0].codes, (Codes{17, 29, 29, 29, 29}));
            EXPECT_EQ(rows[0].icon, -1) << "a convoy without ships";
            EXPECT_EQ(rows[0].recordId, 100);
            EXPECT_EQ(std::u16string(rows[0].text.view()), named(*lying) + u" in Riga");
        }
        EXPECT_EQ(last.codes, (Codes{21, 22, 29, 29, 29}));
        EXPECT_EQ(std::u16string(last.text.view()), named(*flagged) + u" in -");
    }
    // The clock still stands at 1769, so the idle row exists but isn't a warning. The flagged
    // convoy counts once although it carries two codes.
    EXPECT_EQ(logbook().warningCount(), 1u) << "only the flagged convoy";
    lying->setState(2);
    world->setWorldTime(5000);
    EXPECT_EQ(entries().size(), 2u) << "a sailing convoy is not idle: the town row and the flagged convoy";
}

TEST_F(LogbookTest, TheWarningCheckSpeaksUpOnlyFromTheThreshold)
{
    goTo(StateMgr::kTown);
    player->playerData->setByteC(1); // threshold 2
    office(towns[0].get(), 1);
    // Empties the queue of whatever the setup sent, so the checks below see the requests of the
    // warning check alone.
    sendQueue.clear();
    logbook().onAdvisorChange();
    EXPECT_TRUE(logbook().waiting()) << "one warning is below the threshold";
    EXPECT_TRUE(queued<Client::ActionPlayerUpdate>().empty());

    // A new flag merely marks a check as pending, and only while the logbook is waiting; the next
    // update() does the counting.
    logbook().onNewAdvisorFlag();
    EXPECT_TRUE(logbook().checkPending());
    logbook().update();
    EXPECT_FALSE(logbook().checkPending()) << "checked once";
    EXPECT_TRUE(logbook().waiting());
    EXPECT_TRUE(queued<Client::ActionPlayerUpdate>().empty());

    // Bit 1 of byte N is the second warning, next to the one of the office, which reaches the
    // threshold of 2.
    convoy(towns[0].get(), 0)->setByteN(2);
    client.proxies.game().setOptionFlag(Client::UiProxyGame::OptionFlag::AdvisorVideos, false);
    logbook().onNewAdvisorFlag();
    logbook().update();
    ASSERT_EQ(queued<Client::ActionPlayerUpdate>().size(), 1u) << "two warnings: the record is asked for";
    EXPECT_EQ(queued<Client::ActionPlayerUpdate>()[0]->payload().trader.get(), player.get());
    EXPECT_FALSE(logbook().waiting());
    sendQueue.clear();
    logbook().onNewAdvisorFlag();
    EXPECT_FALSE(logbook().checkPending()) << "nothing waits any more";

    // A threshold of 0 switches the check off: two warnings are still there, but nothing is asked
    // for and nothing waits.
    player->playerData->setByteC(0); // threshold 0
    logbook().onAdvisorChange();
    EXPECT_FALSE(logbook().waiting());
    EXPECT_TRUE(queued<Client::ActionPlayerUpdate>().empty());
}

TEST_F(LogbookTest, TheAdvisorRequestNeedsACurrentTown)
{
    logbook().requestAdvisorData();
    EXPECT_TRUE(queued<Client::ActionRequestAdvisor>().empty());
    // The request takes its town from the observation and its trader from the local player, so
    // observing a town is all that was lacking.
    observation().observeTown(towns[1].get());
    logbook().requestAdvisorData();
    ASSERT_EQ(queued<Client::ActionRequestAdvisor>().size(), 1u);
    EXPECT_EQ(queued<Client::ActionRequestAdvisor>()[0]->payload().town.get(), towns[1].get());
    EXPECT_EQ(queued<Client::ActionRequestAdvisor>()[0]->payload().trader.get(), player.get());
    observation().observeTown(nullptr);
}

TEST_F(LogbookTest, TheWindowKeepsItsFirstPageAndClosesToPageThree)
{
    window().setOpen(true, 1);
    EXPECT_FALSE(window().isOpen()) << "the boot state refuses the window";
    // Page 3 is the value of a closed logbook. A refused opening must leave it alone, although
    // page 1 was asked for.
    EXPECT_EQ(window().startPage(), 3);

    goTo(StateMgr::kTown);
    window().setOpen(true, 1);
    EXPECT_TRUE(window().isOpen());
    EXPECT_EQ(window().startPage(), 1);
    window().setOpen(true, 2);
    EXPECT_EQ(window().startPage(), 1) << "opening an open logbook keeps its page";

    client.proxies.closeAll();
    EXPECT_FALSE(window().isOpen()) << "leaving the town closes the logbook";
    EXPECT_EQ(window().startPage(), 3);
    window().setOpen(false, 0);
    EXPECT_EQ(window().startPage(), 3) << "closing a closed logbook changes nothing";
}

TEST_F(LogbookTest, SelectingAConvoyRowClosesTheLogbookAndSelectsIt)
{
    goTo(StateMgr::kTown);
    Database::Convoy* lying = convoy(towns[0].get(), 0);
    window().setOpen(true, 0);
    // No record was registered under 999, so the lookup fails before the window is touched.
    logbook().selectAdvisorEntry(999, 17);
    EXPECT_TRUE(window().isOpen()) << "a record that is gone does nothing";
    logbook().selectAdvisorEntry(100, 29);
    EXPECT_TRUE(window().isOpen()) << "the empty code does nothing";
    // The id leads to the convoy, which then becomes the observed one. The window closes as part
    // of the selection.
    logbook().selectAdvisorEntry(100, 17);
    EXPECT_FALSE(window().isOpen());
    EXPECT_EQ(observation().convoy(), lying);
}

TEST_F(LogbookTest, InfoEntriesNameTheirTownOnlyForSomeTips)
{
    Database::Logbook& book = player->playerData->logbook();
    // An entry holds its value, the number of the tip or film, a field left at 0 here, the town
    // index and the kind. The first one is tip 5 with value 40 for town 8, Riga, of kind 0.
    book.addEntry({40, 5, 0, 8, 0});
    book.addEntry({41, 6, 0, 8, 0});
    book.addEntry({42, 3, 0, 0, 1});
    book.addEntry({43, 1, 0, 0, 7});
    std::int32_t kind = -1;
    Core::WideString title;
    Core::WideString text;
    std::uint32_t value = 0;
    ASSERT_TRUE(window().infoEntry(0, kind, title, text, value));
    EXPECT_EQ(std::u16string(title.view()), u"Tip five");
    EXPECT_EQ(std::u16string(text.view()), u"News from Riga");
    EXPECT_EQ(value, 40u);
    EXPECT_EQ(kind, 0);
    ASSERT_TRUE(window().infoEntry(1, kind, title, text, value));
    EXPECT_EQ(std::u16string(text.view()), u"Keep %1") << "tip 6's text is used unchanged";
    ASSERT_TRUE(window().infoEntry(2, kind, title, text, value));
    EXPECT_EQ(kind, 1);
    // Kind 1 joins the prefix text and the name of film 3, and uses the result for both title and
    // text.
    EXPECT_EQ(std::u16string(text.view()), u"Film: The storm");
    EXPECT_EQ(std::u16string(title.view()), u"Film: The storm");
    EXPECT_FALSE(window().infoEntry(3, kind, title, text, value)) << "an unknown kind";
    EXPECT_FALSE(window().infoEntry(4, kind, title, text, value)) << "past the last entry";
    EXPECT_FALSE(window().infoEntry(-1, kind, title, text, value));
}

} // namespace
