// The town hall proxy over a client in a small world: the mayor's requests, the refusals it
// answers with dialogs, and the figures it works out for the town hall's screens.
#include "../ActiveSound.h"
#include "TownBuildingFixture.h"
#include "client/Action/Send/ActionTown.h"
#include "client/Sound/Music.h"
#include "client/Ui/UiProxyTownhall.h"
#include "database/Events/EventTownElection.h"
#include "database/Towns/MayorBalance.h"
#include "database/Trade/TradeContainer.h"
#include "sound/EventSystem/EventCategory.h"
#include "l10n/TableFixtures.h"
#include "NamedTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Client::StateMgr;
using Client::UiProxyTownhall;

// Drives the town hall proxy directly and checks what it leaves behind: window requests in the
// state manager, dialogs in the dialog list, actions in the send queue and the structures it
// returns. Tests first shape the home town through its mayor, treasury, market slots or project
// list, then call the proxy. The sound test steps its fades by passing times to update. Requests
// and dialogs stay until they are taken or cleared, so a test that counts again has to allow for
// earlier ones.
class TownhallProxyTest : public ClientTest::TownBuildingFixture {
protected:
    UiProxyTownhall& proxy() { return client.proxies.townhall(); }

    void setProjects(std::vector<Database::TownUpgradeList::Entry> entries) { home->upgrades.entries = std::move(entries); }
    // Fills the guarantee slot with a good at the price factor.
    void guarantee(std::size_t slot, std::uint32_t good, float factor)
    {
        Database::ProductionEntry entry;
        entry.good = good;
        entry.value = 40;
        // Of the five values only the first varies. The share test moves with this one alone, so
        // it is the slot's price factor; the rest stay at 1.
        entry.values = {factor, 1.0f, 1.0f, 1.0f, 1.0f};
        home->market()->setProductionEntry(slot, entry);
    }
};

TEST_F(TownhallProxyTest, OpeningDimsTheSoundsAndARefusedWindowLeavesItClosed)
{
    ClientTest::ActiveSound sound{client.sound, client, std::vector<std::string>{UiProxyTownhall::kInsideLoop}};
    // Music starts at half its level so that the checks tell scaling from setting: a tenth of each
    // group's own level gives 0.05 here and 0.1 for the groups at 1.
    client.sound.setVolume(Client::Sound::kGroupMusic, 0.5f);
    // The volumes of the sound groups music, atmosphere, effects and speech.
    const auto groups = [&] {
        std::vector<float> volumes;
        for (const char* name : {"music", "atmo", "fx", "speech"}) {
            volumes.push_back(client.sound.getSoundService()->eventSystem()->getCategory(name)->getVolume());
        }
        return volumes;
    };
    const auto near = [](const std::vector<float>& found, const std::vector<float>& wanted) {
        bool same = found.size() == wanted.size();
        for (std::size_t i = 0; same && i < found.size(); ++i) {
            same = std::abs(found[i] - wanted[i]) < 1e-5f;
        }
        return same;
    };

    // The frames step the fades only: the fixture's own sound states stay as they are.
    proxy().setOpen(true);
    EXPECT_TRUE(proxy().isOpen());
    EXPECT_EQ(takeWindowRequests(), (std::vector<StateMgr::WindowRequest>{{UiProxyTownhall::kWindow, true}}));
    // The times are absolute seconds. The first update starts the fade's clock and the next one, 2
    // s later, completes it.
    client.sound.update(1.0f, false);
    client.sound.update(3.0f, false);
    EXPECT_TRUE(near(groups(), {0.05f, 0.1f, 0.1f, 0.1f})) << "every group at a tenth of its level after 2 s";
    EXPECT_EQ(sound.playingPaths(), (std::vector<std::string>{UiProxyTownhall::kInsideLoop}));
    EXPECT_EQ(client.sound.getMusic()->rampMode(), Client::SoundStateMachine::kNone) << "the music's own ramp is not the fade";
    proxy().setOpen(true);
    EXPECT_TRUE(takeWindowRequests().empty()) << "a second open asks nothing";

    client.proxies.closeAll();
    EXPECT_FALSE(proxy().isOpen());
    EXPECT_EQ(takeWindowRequests(), (std::vector<StateMgr::WindowRequest>{{UiProxyTownhall::kWindow, false}}));
    // The way back starts at this update. One second later each group has covered half the
    // distance: music 0.05 + 0.45 / 2 = 0.275, the others 0.1 + 0.9 / 2 = 0.55.
    client.sound.update(4.0f, false);
    client.sound.update(5.0f, false);
    EXPECT_TRUE(near(groups(), {0.275f, 0.55f, 0.55f, 0.55f})) << "half way back after 1 s";
    client.sound.update(6.0f, false);
    EXPECT_TRUE(near(groups(), {0.5f, 1.0f, 1.0f, 1.0f})) << "the levels are back after 2 s";
    sound.advanceKit(100);
    EXPECT_TRUE(sound.playingPaths().empty()) << "the loop stopped";

    // Out of the town the window is refused: nothing opens and nothing dims.
    goTo(StateMgr::kSeaMap);
    proxy().setOpen(true);
    EXPECT_FALSE(proxy().isOpen());
    // Two seconds pass between these updates, enough for a complete fade, so unchanged levels show
    // that none was started.
    client.sound.update(7.0f, false);
    client.sound.update(9.0f, false);
    EXPECT_TRUE(near(groups(), {0.5f, 1.0f, 1.0f, 1.0f}));
}

TEST_F(TownhallProxyTest, AnUnchangedTaxRateOnlyClosesTheWindow)
{
    makeMayor(player);
    home->mayorBalance->setRate(8);
    proxy().sendTaxRate(8);
    EXPECT_EQ(takeWindowRequests(), (std::vector<StateMgr::WindowRequest>{{UiProxyTownhall::kTaxRateWindow, false}}));
    EXPECT_EQ(requestCount(), 0u);

    proxy().sendTaxRate(12);
    const auto sent = queued<Client::ActionPlayerTownTaxRate>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->payload().rate, 12);
    EXPECT_EQ(sent[0]->payload().town.get(), home);
}

TEST_F(TownhallProxyTest, TheTreasuryWindowSendsAWithdrawalOnlyForANonZeroAmountOfTheMayor)
{
    makeMayor(player);
    proxy().closeTreasury(0);
    EXPECT_EQ(takeWindowRequests(), (std::vector<StateMgr::WindowRequest>{{UiProxyTownhall::kTreasuryWindow, false}}));
    EXPECT_EQ(requestCount(), 0u);

    proxy().closeTreasury(500);
    const auto sent = queued<Client::ActionPlayerTownTreasury>();
    ASSERT_EQ(sent.size(), 1u);
    // The payload carries the change to the treasury, so a withdrawal of 500 travels as -500.
    EXPECT_EQ(sent[0]->payload().amount, -500);

    // The accepted withdrawal is still queued; without clearing it the count below would be 1 even
    // though the second call sends nothing.
    sendQueue.clear();
    makeMayor(rival);
    proxy().closeTreasury(500);
    EXPECT_EQ(requestCount(), 0u) << "only the mayor takes from the treasury";
}

TEST_F(TownhallProxyTest, AFullSetOfGuaranteesShowsTheLimitDialogInsteadOfTheWindow)
{
    makeMayor(player);
    guarantee(0, 1, 1.2f);
    guarantee(1, 2, 1.2f);
    proxy().openGuarantee();
    EXPECT_EQ(takeWindowRequests(), (std::vector<StateMgr::WindowRequest>{{UiProxyTownhall::kGuaranteeWindow, true}}));
    EXPECT_TRUE(dialogs().empty());

    // The third slot makes the set full. From here the proxy opens a dialog in place of the
    // window, so exactly one of the two appears.
    guarantee(2, 3, 1.2f);
    proxy().openGuarantee();
    EXPECT_TRUE(takeWindowRequests().empty());
    EXPECT_EQ(dialogs(), (std::vector<std::string>{"DepartmentGuaranteeLimitDialog"}));
}

// The share is the slot's price factor above the world's price curve, from 10 to 100 percent.
TEST_F(TownhallProxyTest, AGuaranteeShowsItsShareInTensOfPercentWithinTenAndAHundred)
{
    // 1.05 is 5 percent above the curve and is raised to 10; 3.5 is 250 percent above it and is
    // held at 100. As a float 1.3 lies slightly below 1.3, so plain cutting to tens would turn
    // 29.99999 into 20 instead of 30.
    const struct {
        float factor;
        int percentage;
    } cases[] = {{1.05f, 10}, {1.1f, 10}, {1.3f, 30}, {1.7f, 70}, {1.9f, 90}, {2.0f, 100}, {3.5f, 100}};
    for (const auto& c : cases) {
        guarantee(0, 4, c.factor);
        const Client::GuaranteeInfo info = proxy().guaranteeInfo(0);
        EXPECT_EQ(info.good, 4);
        EXPECT_EQ(info.percentage, c.percentage) << "factor " << c.factor;
        EXPECT_EQ(info.amount, 40);
    }
    EXPECT_EQ(proxy().guaranteeInfo(1).good, 20) << "an empty slot";
}

TEST_F(TownhallProxyTest, TheDonationStepGrowsWithTheProjectsCost)
{
    // The costs come in pairs around each limit: 49999 still has the step 1000, 50000 already the
    // next one. A limit therefore belongs to the higher step.
    const struct {
        std::uint32_t cost;
        std::int32_t step;
    } cases[] = {{0, 1000},      {49999, 1000},  {50000, 2000},  {99999, 2000},
                 {100000, 5000}, {249999, 5000}, {250000, 10000}, {900000, 10000}};
    for (const auto& c : cases) {
        EXPECT_EQ(UiProxyTownhall::donationStep(c.cost), c.step) << c.cost;
    }
    // The record of type 0 is passed over: place 0 is the first running project, here type 5, and
    // its price of 50000 gives the step 2000.
    setProjects({{.type = 0, .value = 1.0f}, {.type = 5, .value = 1.0f, .price = 50000}});
    Client::CouncilProjectDonation donation;
    ASSERT_TRUE(proxy().activeProjectDonation(0, donation));
    EXPECT_EQ(donation.project, 5);
    EXPECT_EQ(donation.step, 2000);
    EXPECT_EQ(donation.smallest, 2000);
}

TEST_F(TownhallProxyTest, StandingForMayorAsksRankAndHomeTown)
{
    // Rank 7 is enough and 6 is not. No row breaks both rules, so which refusal comes first is
    // left open here.
    const struct {
        std::uint8_t rank;
        bool homeHere;
        const char* dialog;
        std::size_t requests;
    } cases[] = {
        {7, false, "RejectMayorCandidateTownDialog", 0},
        {7, true, "AcceptMayorCandidateDialog", 1},
        {6, true, "RejectMayorCandidateRangDialog", 0},
    };
    for (const auto& c : cases) {
        sendQueue.clear();
        client.proxies.dialogList().clear();
        player->setRank(c.rank);
        player->homeTown = c.homeHere ? home : other;
        proxy().standForMayor();
        EXPECT_EQ(dialogs(), (std::vector<std::string>{c.dialog})) << "rank " << int{c.rank};
        EXPECT_EQ(queued<Client::ActionPlayerTownCandidate>().size(), c.requests);
    }
}

TEST_F(TownhallProxyTest, TheVotesGiveEachProjectItsShareOfAllVotes)
{
    // The donate part counts like the value, both in a project's share and in the total: 20 + 10 +
    // 10 + 60 = 100, so the first project has 30 percent.
    setProjects({{.type = 2, .value = 20.0f, .donate = 10.0f, .price = 500},
                 {.type = 4, .value = 10.0f},
                 {.type = 0, .value = 60.0f}});
    // The treasury's 200 counts towards the first project's price of 500, which leaves 300
    // missing.
    home->bookTreasury(200);
    const Client::CouncilProjectVotes votes = proxy().projectVotes();
    EXPECT_EQ(votes.places[0].project, 2);
    EXPECT_FLOAT_EQ(votes.places[0].share, 30.0f);
    EXPECT_EQ(votes.places[0].missingGold, 300);
    EXPECT_EQ(votes.places[1].project, 4);
    EXPECT_FLOAT_EQ(votes.places[1].share, 10.0f);
    EXPECT_EQ(votes.places[2].project, 0);
    EXPECT_FLOAT_EQ(votes.noProjectShare, 60.0f);
    EXPECT_FALSE(votes.result);

    // Without records the total is 0; the share must come out as 0 and not as the result of a
    // division by zero.
    setProjects({});
    EXPECT_FALSE(proxy().projectVotes().result);
    EXPECT_FLOAT_EQ(proxy().projectVotes().noProjectShare, 0.0f);
}

// A town that lists a single project shows no running project, as the screens have always had it.
TEST_F(TownhallProxyTest, ARunningProjectIsOnlyFoundAmongAtLeastTwoRecords)
{
    setProjects({{.type = 6, .value = 1.0f}});
    EXPECT_EQ(proxy().activeProjectCount(), 1u);
    EXPECT_EQ(proxy().activeProject(0), 0);
    setProjects({{.type = 3, .value = 0.0f}, {.type = 6, .value = 1.0f}});
    EXPECT_EQ(proxy().activeProject(0), 6) << "a project without votes is not running";
    EXPECT_EQ(proxy().activeProject(1), 0);
}

TEST_F(TownhallProxyTest, TheCellarMenuChangesWithTheDay)
{
    ClientTest::NamedTexts texts({{"ID_GUI_CELLAR_MENU_23_TITLE", u"Eel"},
                                  {"ID_GUI_CELLAR_MENU_23_DESC", u"Smoked"},
                                  {"ID_GUI_CELLAR_MENU_24_TITLE", u"Herring"}});
    home->index = 5;
    // A day has 256 steps, so 0x1234 is day 0x12 = 18. Town index 5 plus day 18 gives menu 23, and
    // one day later 24.
    world->setWorldTime(0x1234); // day 18
    Client::CellarMenu menu = proxy().cellarMenuText();
    EXPECT_EQ(menu.title.view(), u"Eel");
    EXPECT_EQ(menu.description.view(), u"Smoked");
    world->setWorldTime(0x1234 + 256);
    EXPECT_EQ(proxy().cellarMenuText().title.view(), u"Herring");
}

} // namespace
