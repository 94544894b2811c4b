// The building proxy over a GUI player with the authored dialog movies: every dialog kind's
// class and the route of its two answers, the dialog list's entries (also for a movie the
// player has purged), the dialogs' own buttons reaching the proxy through their movie's owner,
// and the building windows opened by type and kept in step with their building.
#include "client/Ui/UiProxyBuilding.h"

#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/ActionGuild.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientDataDouble.h"
#include "client/MessageDatasetUpdate.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiProxySet.h"
#include "core/Vfs/FsRoot.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Fleet/ShipYard.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/LimitedContainer.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/World/World.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Dialogs/GuiGenericDialog.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/GuiClassRegistry.h"
#include "support/ClientServices.h"
#include "support/Eventually.h"
#include "support/RecordedReports.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using Client::UiProxyBuilding;

// Reads a data file from the source tree into a string, byte for byte; binary mode keeps the movie
// bytes unchanged on platforms that translate line ends. A file that cannot be opened gives an
// empty string and no error here, so a wrong path shows up only later, when the player or a dialog
// needs the movie.
std::string dataFile(const std::string& relative)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stands in for the client and hands the proxies real objects of the test's own: send queue, state
// manager and proxy set. The proxies are declared last, so they are destroyed first, while the
// state manager and the queue they reach through this client still exist. Keep that order when
// adding members.
class BuildingClient : public ClientTest::ClientDataDouble {
public:
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }
    Client::SendActionQueue* getSendQueue() override { return &requests; }
    Client::Simulation* getSimulation() override { return simulation; }

    Client::SendActionQueue requests;
    Client::Simulation* simulation = nullptr; // none unless a test gives the rules
    Client::StateMgr state;
    Client::UiProxySet proxies;
};

class UiProxyBuildingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core.started());
        // The wait runs one core frame per try and then asks the player to initialise, so the work
        // that the set-up depends on can advance between tries. Its result is asserted: without an
        // initialised player no dialog movie could be opened and the tests would fail far from the
        // cause.
        ASSERT_TRUE(TestSupport::eventually(
            [&] {
                TestSupport::StartedCore::frame();
                return player->init(nullptr, nullptr, Core::FsRoot::instance()->root(), 0, 0);
            },
            "the player's set-up"));
        // The element factories have to be registered before the first dialog opens. A dialog
        // class without a factory appears as a plain element, which has no buttons to answer with
        // and would fail the class checks below.
        NGFxGUI::registerGuiClasses(*player);
        client.guiPlayer = player.get();
        client.messageQueue = queue.get();
        // The client must hold its player and its message queue before the proxies are connected,
        // since connecting is what ties the dialog list to the player as its dialog host. The
        // recorded calls are dropped afterwards so that a test starts from an empty list.
        ASSERT_TRUE(proxies().connect(&client));
        services.clear();
    }

    void TearDown() override
    {
        // The proxies let go first because their dialog entries hold movies of this player and the
        // player points back at their dialog list; shutting the player down comes second.
        proxies().reset();
        player->shutdown();
    }

    Client::UiProxySet& proxies() { return client.proxies; }
    UiProxyBuilding& building() { return client.proxies.building(); }
    Client::UiDialogList& dialogs() { return client.proxies.dialogList(); }
    Client::Observation& observation() { return client.state.observation(); }

    // The core is started with two authored movies as its files: the generic dialog, in which the
    // element of nearly every kind is looked up, and the connection progress dialog, which kind 84
    // uses instead.
    TestSupport::StartedCore core{{{"ui/GuiGenericDialog.swf", dataFile("ui/GuiGenericDialog.swf")},
                                   {"ui/GuiConnectToServer.swf", dataFile("ui/GuiConnectToServer.swf")}}};
    TestSupport::RecordedReports reports;
    TestSupport::ClientServices services;
    Core::RefPtr<NGFxGUI::CGFxPlayer> player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    Core::RefPtr<Core::MessageQueue> queue = Core::makeRef<Core::MessageQueue>();
    BuildingClient client;
};

// One dialog kind with what is expected of it. The class name is the one the proxy asks for and
// stores in the entry; for a few kinds the movie then shows another class, which the test works
// out itself.
struct KindCase {
    std::int32_t kind;
    const char* className;
    Calls accepted; // what the accepting answer calls
    Calls refused;  // what the refusing answer calls
};

const std::vector<KindCase>& kindCases()
{
    static const std::vector<KindCase> cases = {
        {0, "GuiTestDialog", {}, {}},
        {1, "RejectEldermanCandidateDialog", {}, {}},
        {2, "OkEldermanCandidateDialog", {}, {}},
        {3, "RejectMayorCandidateRangDialog", {}, {}},
        {4, "RejectMayorCandidateTownDialog", {}, {}},
        {5, "AcceptMayorCandidateDialog", {}, {}},
        // The trade-route proxy is built: its answers are tested with it.
        {6, "TradeRouteLoadDialog", {}, {}},
        {7, "TradeRouteDeleteDialog", {}, {}},
        {8, "TradeRouteOverwriteDialog", {}, {}},
        // The game proxy's load, save and options answers are its own (its tests show them).
        {9, "GameLoadDialog", {}, {}},
        {10, "GameDeleteDialog", {}, {}},
        {11, "GameOverwriteDialog", {}, {}},
        // The game proxy is built: its answers show as what it asks of the proxies still to come.
        {12, "QuitGameDialog", {"UiProxyMission::setGameShown(0)"}, {}},
        {13, "BackToWindowsDialog", {}, {}},
        {14, "BackToWindowsMainMenuDialog", {}, {}},
        // The sea-battle proxy is built: without a battle its answers ask nothing of the others.
        {15, "SeabattleAttackImpossibleDialog", {}, {}},
        {16, "SeabattleResultDefault", {}, {}},
        {17, "SeabattleAbortDialog", {}, {}},
        {18, "SeabattleInfoDialog", {}, {}},
        {19, "SeabattleHelpDialog", {}, {}},
        {20, "OfficeCreatedDialog", {}, {}},
        {21, "StaticBuildingCreatedDialog", {}, {}},
        // The construction proxy is built: its answers are tested with it.
        {22, "UpgradeBuildingDialog", {}, {}},
        {23, "WallCreatedDialog", {}, {}},
        {24, "WallCreationImpossibleDialog", {}, {}},
        {25, "SellBuildingDialog", {}, {}},
        {26, "BuyBuildingDialog", {}, {}},
        {27, "BuyBuildingNotEnoughGoldDialog", {}, {}},
        {28, "SellBuildingNoBuyerDialog", {}, {}},
        {29, "BuyBuildingNoPrivilegeDialog", {}, {}},
        {30, "DemolishBuildingDialog", {}, {}},
        {31, "DemolishBuildingDialog", {"UiProxyTower::demolishTower"}, {}},
        {32, "TownGateRankTooLowDialog", {}, {}},
        {33, "TownGateReputationTooLowDialog", {}, {}},
        {34, "TownGateOfficeRequiredDialog", {}, {}},
        {35, "GuiWerftCancelBuildDialog", {}, {}}, // the shipyard's answers: its own tests
        {36, "GuiWerftAlreadyBuildDialog", {}, {}},
        {37, "GuiWerftConfirmBuildDialog", {}, {}},
        {38, "GuildJoinedDialog", {}, {}},
        // The convoy proxy is built: its answers (39 to 45, 57) are tested with it.
        {39, "SelectedShipHintDialog", {}, {}},
        {40, "CancelSiegeDialog", {}, {}},
        {41, "CancelBlockadeDialog", {}, {}},
        {42, "HideoutMissionDialog", {}, {}},
        {43, "HideoutMission2Dialog", {}, {}},
        {44, "VillageMissionDialog", {}, {}},
        {45, "AbortRepairDialog", {}, {}},
        {46, "MissionDialog", {"UiProxyMission::sendMissionAnswer(1)"}, {"UiProxyMission::sendMissionAnswer(0)"}},
        {47, "CancelMissionDialog", {"UiProxyMission::abortOrDeleteMission(1)"},
         {"UiProxyMission::abortOrDeleteMission(0)"}},
        {48, "DepartmentUpgradeTownDialog", {}, {}},
        {49, "DepartmentGuaranteeLimitDialog", {}, {}},
        {50, "GuiTownhallDefenceDialog", {}, {}},
        {51, "GuiExpeditionNoPrivilegeDialog", {}, {}},
        {52, "GuiExpeditionIllegalConvoyDialog", {}, {}},
        {53, "CancelResearchDialog", {"UiProxyUniversity::cancelResearch"}, {}},
        {54, "NoResearchDialog", {}, {}},
        {55, "KeepOptionsDialog", {}, {}},
        {56, "ControlAssignmentDialog", {}, {}},
        {57, "ConvoyDisbandDialog", {}, {}},
        {58, "ConvoyDisbandDialog", {}, {}},
        {59, "TrekDisbandDialog", {"UiProxyTrekList::disbandSelected"}, {}},
        {60, "TrekDisbandSellDialog", {"UiProxyCartDepot::sendDisassembleCart"}, {}},
        {61, "GuiKontorRelocationInvalid", {}, {}},
        // The office proxy is built: without an office its relocation answer does nothing.
        {62, "GuiKontorRelocationCheck", {}, {}},
        {63, "GuiKontorRelocationResponse", {}, {}},
        // The network proxy's answers are its own (UiProxyNetTest); they call no stand-in.
        {64, "NetworkClientJoinRequest", {}, {}},
        {65, "NetworkClientRejected", {}, {}},
        {66, "NetworkClientKicking", {}, {}},
        {67, "NetworkClientKicked", {}, {}},
        {68, "NetworkClientDisconnectServer", {}, {}},
        {69, "NetworkClientDisconnectTimeout", {}, {}},
        {70, "NetworkWaitingForServer", {}, {}},
        {71, "NetworkWaitingForServerAbort", {}, {}},
        {72, "NetworkUserNameOk", {}, {}},
        {73, "NetworkUserNameInvalid", {}, {}},
        {74, "NetworkUserNameInUse", {}, {}},
        {75, "NetworkUserNameMissing", {}, {}},
        {76, "NetworkUserNameFailed", {}, {}},
        {77, "NetworkSignedInOnline", {}, {}},
        {78, "NetworkSignedInOffline", {}, {}},
        {79, "NetworkSignedOff", {}, {}},
        {80, "NetworkSignInFailed", {}, {}},
        {81, "NetworkOnlineUserName", {}, {}},
        {82, "NetworkOfflineUserName", {}, {}},
        {83, "NetworkUserAlreadyOnline", {}, {}},
        {84, "GuiConnectToServer", {}, {}},
        {85, "NetworkLoginNameMissing", {}, {}},
        {86, "GuiCarDepotConfirmBuildDialog", {"UiProxyCartDepot::sendBuildCart"}, {}},
        {87, "GuiCarDepotConfirmCancelBuildDialog", {"UiProxyCartDepot::sendCancelBuildCart"}, {}},
        {88, "GuiCarDepotConfirmDisassemblyDialog", {"UiProxyCartDepot::sendDisassembleCart"}, {}},
        {89, "GuiTestDialog", {}, {}},
    };
    return cases;
}

// The class a dialog's movie shows: its screen's type, or a plain element's for a name without
// a factory.
std::string shownClass(const NGFxGUI::GuiMovieBase& movie, std::int32_t kind)
{
    // Elements are found by the checksum of their path. Kind 84 has its own movie and therefore
    // its own path; the other kinds are looked up at the generic dialog's path. If nothing is
    // found the answer is "none", so a failed comparison names the problem instead of reading
    // through a null pointer.
    const char* path = kind == 84 ? "_level0.connect2server" : NGFxGUI::CGFxPlayer::kGenericDialogPath;
    const NGFxGUI::GuiElement* element = movie.findElement(NGFxGUI::crc32(path));
    return element != nullptr ? element->typeName() : "none";
}

// Opens each kind twice, once to accept and once to refuse, because an answer uses up the entry.
// After either answer the entry must be gone from the list and the recorded calls must equal the
// row's list for that answer, in content and order.
TEST_F(UiProxyBuildingTest, EachKindShowsItsClassAndItsAnswersGoToTheProxyThatAsked)
{
    for (const KindCase& row : kindCases()) {
        SCOPED_TRACE("kind " + std::to_string(row.kind));
        EXPECT_STREQ(UiProxyBuilding::dialogClassName(row.kind), row.className);
        for (const bool accept : {true, false}) {
            Client::UiDialogEntry* entry = building().openDialog(dialogs(), row.kind);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->kind, row.kind);
            EXPECT_EQ(entry->className, row.className);
            // Nothing but the kind was given to the opener, and an entry opened that way carries
            // -1 as its id.
            EXPECT_EQ(entry->id, -1);
            // Holds a reference of its own, because the answer removes the entry and the movie is
            // still examined and removed from the player afterwards.
            const Core::RefPtr<NGFxGUI::GuiMovieBase> movie = entry->dialog;
            ASSERT_TRUE(movie);
            // Three kinds show something other than their class name. Kind 43 asks for
            // HideoutMission2Dialog but shows HideoutMissionDialog; 54 and 72 ask for names
            // without a factory and show the plain GuiFocusElement.
            const std::string expected = row.kind == 43                  ? "HideoutMissionDialog"
                                         : row.kind == 54 || row.kind == 72 ? "GuiFocusElement"
                                                                            : row.className;
            EXPECT_EQ(shownClass(*movie, row.kind), expected);
            // Calls made while the dialog was opening are dropped, so that what is compared below
            // comes from the answer alone.
            services.clear();
            if (accept) {
                building().dispatchDialogAnswer(dialogs(), movie.get());
            } else {
                // Mind the argument order: the accepting call takes the list first and the movie
                // second, the refusing call takes them the other way round.
                building().dispatchDialogCancel(movie.get(), dialogs());
            }
            EXPECT_EQ(services.calls(), accept ? row.accepted : row.refused) << (accept ? "OK" : "Cancel");
            EXPECT_TRUE(dialogs().entries().empty());
            // Accepting kind 15 or 16 removes the entry but leaves the movie open; refusing them
            // closes it as for the other kinds. Code that relies on an answered dialog being
            // closed has to allow for these two.
            const bool staysOpen = accept && (row.kind == 15 || row.kind == 16);
            EXPECT_EQ(movie->isClosed(), !staysOpen) << (accept ? "OK" : "Cancel");
            // Removed by hand because of the kinds that stay open. Otherwise their movie would
            // still be with the player when the next dialog opens, and the following rounds would
            // not start alike.
            player->removeMovie(movie.get());
            player->purgeClosedMovies();
        }
    }
}

TEST_F(UiProxyBuildingTest, TheRouteAnswersForgetTheChosenRoute)
{
    for (const std::int32_t kind : {6, 7, 8}) {
        for (const bool accept : {true, false}) {
            SCOPED_TRACE(std::to_string(kind) + (accept ? " OK" : " Cancel"));
            // A route is chosen anew in each round, so the -1 checked at the end must come from
            // this answer and not from the round before. The value 3 matters only in that it
            // differs from -1.
            proxies().autoTrade().setChosenRoute(3);
            // A bare pointer is enough here: the entry keeps the movie alive up to the answer, and
            // the movie is not looked at afterwards.
            NGFxGUI::GuiMovieBase* movie = building().openDialog(dialogs(), kind)->dialog.get();
            if (accept) {
                building().dispatchDialogAnswer(dialogs(), movie);
            } else {
                building().dispatchDialogCancel(movie, dialogs());
            }
            // Overwriting uses its choice for the file it writes, then forgets it too.
            EXPECT_EQ(proxies().autoTrade().chosenRoute(), -1);
        }
    }
}

// An answer is matched to its dialog by the movie pointer alone. With one real dialog open,
// answers for an unknown movie, and an accepting answer for a null one, must call no proxy, keep
// the entry in the list and leave the real dialog's movie open.
TEST_F(UiProxyBuildingTest, AnAnswerForAMovieWithoutEntryDoesNothing)
{
    Client::UiDialogEntry* entry = building().openDialog(dialogs(), 40);
    // The stranger has the same owner and player as a real dialog's movie, so the lack of an entry
    // is the one thing that can make the proxy ignore it.
    const auto stranger = Core::makeRef<NGFxGUI::GuiMovieBase>(10, 4, &proxies(), player.get());
    building().dispatchDialogAnswer(dialogs(), stranger.get());
    building().dispatchDialogCancel(stranger.get(), dialogs());
    building().dispatchDialogAnswer(dialogs(), nullptr);
    EXPECT_TRUE(services.calls().empty());
    ASSERT_EQ(dialogs().entries().size(), 1u);
    EXPECT_EQ(dialogs().entries().front().get(), entry);
    EXPECT_FALSE(entry->dialog->isClosed());
}

// Removal does not keep the order of the list. From [first, second, third], removing first gives
// [third, second], so nobody may keep an index into the list across a removal. Pointers to the
// remaining entries stay valid, as the checks on second and third show.
TEST_F(UiProxyBuildingTest, TheListRemovesAnEntryByMovingTheLastIntoItsPlace)
{
    Client::UiDialogEntry* first = building().openDialog(dialogs(), 20);
    Client::UiDialogEntry* second = building().openDialog(dialogs(), 21);
    Client::UiDialogEntry* third = building().openDialog(dialogs(), 38);
    EXPECT_EQ(UiProxyBuilding::findDialogEntry(dialogs(), second->dialog.get()), second);
    // From here on first must not be used any more: the list owned that entry and has dropped it.
    UiProxyBuilding::removeDialogEntry(dialogs(), first);
    ASSERT_EQ(dialogs().entries().size(), 2u);
    EXPECT_EQ(dialogs().entries()[0].get(), third);
    EXPECT_EQ(dialogs().entries()[1].get(), second);
}

// The join answer may close the progress dialog's movie and the player purge it before the
// player cancels: the entry still names a live movie, and the cancel is still taken (that it
// aborts the join is the network proxy's, UiProxyNetTest).
TEST_F(UiProxyBuildingTest, CancelOfTheProgressDialogAbortsTheJoinAlsoAfterItsMovieWasPurged)
{
    Client::UiDialogEntry* entry = building().openDialog(dialogs(), 84);
    ASSERT_TRUE(entry->dialog);
    NGFxGUI::GuiMovieBase* movie = entry->dialog.get();
    // The player's own reference to the movie goes away here, and the list of movies becomes
    // empty. The bare pointer stays usable because the entry still holds the movie; once the
    // cancel has removed the entry it is not touched again.
    player->removeMovie(movie);
    player->purgeClosedMovies();
    EXPECT_TRUE(player->movies().empty());
    EXPECT_TRUE(movie->isClosed());
    building().dispatchDialogCancel(movie, dialogs());
    EXPECT_TRUE(services.calls().empty());
    EXPECT_TRUE(dialogs().entries().empty());
}

// Follows an answer along its full way: the pressed button in the dialog element, the movie, the
// movie's owner, which is the proxy set, and from there the building proxy, which finds the entry
// and routes the answer of kind 12. The other tests call the last step directly.
TEST_F(UiProxyBuildingTest, TheDialogsButtonsReachTheProxyThroughTheirMoviesOwner)
{
    EXPECT_EQ(player->dialogHost, &dialogs());
    Client::UiDialogEntry* entry = building().openDialog(dialogs(), 12);
    const Core::RefPtr<NGFxGUI::GuiMovieBase> movie = entry->dialog;
    // The cast yields null when the element is not a generic dialog, for instance a plain one made
    // for want of a factory, so it is asserted before its button is used.
    auto* dialog = dynamic_cast<NGFxGUI::GuiGenericDialog*>(
        movie->findElement(NGFxGUI::crc32(NGFxGUI::CGFxPlayer::kGenericDialogPath)));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(movie->owner(), &proxies());
    // The press is followed by one update of a hundredth of a second, and the outcome is read only
    // after it, as in a running client where input and the player's frame alternate.
    dialog->okButton()->press(true);
    player->update(0.01f);
    EXPECT_EQ(services.calls(), (Calls{"UiProxyMission::setGameShown(0)"}));
    EXPECT_TRUE(movie->isClosed());
    EXPECT_TRUE(dialogs().entries().empty());

    // Without a factory the dialog cannot be answered; its entry stays until its proxy goes.
    building().openDialog(dialogs(), 72);
    // The call recorded for the button above has to go, or the check for no calls would find it.
    // The update then shows that a dialog without an answerable element produces no answer by
    // itself.
    services.clear();
    player->update(0.01f);
    EXPECT_TRUE(services.calls().empty());
    EXPECT_EQ(dialogs().entries().size(), 1u);
}

// Without a player the proxies still connect, and opening a dialog still returns an entry with its
// kind's class name, but its movie is null. Code that takes the movie from an entry has to expect
// that. The fixture keeps its own reference to the player, so the tear-down can still shut it
// down.
TEST_F(UiProxyBuildingTest, AConnectedListOpensNoMovieWithoutAPlayerButKeepsTheEntry)
{
    proxies().reset();
    client.guiPlayer = nullptr;
    ASSERT_TRUE(proxies().connect(&client));
    Client::UiDialogEntry* entry = building().openDialog(dialogs(), 20);
    EXPECT_FALSE(entry->dialog);
    EXPECT_EQ(entry->className, "OfficeCreatedDialog");
}

// Adds the two sides that the building windows tell apart: the local player with an office, and
// another trader with one. A building belongs to whoever owns its office, so a building changes
// hands in these tests when its office is exchanged.
class UiProxyBuildingWindowTest : public UiProxyBuildingTest {
protected:
    void SetUp() override
    {
        UiProxyBuildingTest::SetUp();
        client.state.pushState(Client::StateMgr::kTown);
        // Ownership is judged against the observed local player. Both offices get their owner
        // here, since the records are made without one.
        observation().setLocalPlayer(player_.get());
        ownOffice->owner = player_;
        otherOffice->owner = other;
    }

    // Makes a bare record with type and office only; a construction record attached to it is what
    // turns it into a building site. No town is set, so a test that needs one has to add it. The
    // caller holds the returned reference for as long as the proxy observes the building.
    Core::RefPtr<Database::Building> makeBuilding(std::uint8_t type, bool own, bool underConstruction = false)
    {
        auto building = Core::makeRef<Database::Building>();
        building->type = type;
        building->office = own ? ownOffice : otherOffice;
        if (underConstruction) {
            building->construction = Core::makeRef<Database::BuildingConstruction>();
        }
        return building;
    }

    // Sends a building change the way the client does, through the message queue, and delivers it
    // at once, so the proxy has already reacted when this returns.
    void post(std::uint32_t change, Database::Building* record)
    {
        Client::MessageBuildingUpdate::post(*queue, change, record);
        queue->dispatchAll();
    }

    Core::RefPtr<Database::Trader> player_ = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Trader> other = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Office> ownOffice = Core::makeRef<Database::Office>();
    Core::RefPtr<Database::Office> otherOffice = Core::makeRef<Database::Office>();
};

// The window depends on type, owner and building state together. Type 3 opens 16 for its owner, 36
// for its owner while being built and 14 for anyone else. Being built does not always win: another
// trader's house site of type 49 still opens 15, while a monument site of type 30 opens 36.
TEST_F(UiProxyBuildingWindowTest, ABuildingOpensTheWindowOfItsTypeAndOwner)
{
    struct Case {
        const char* name;
        std::uint8_t type;
        bool own;
        bool underConstruction;
        std::uint32_t window;
    };
    const Case cases[] = {
        {"own business", 3, true, false, 16},
        {"own house", 49, true, false, 17},
        {"own business being built", 3, true, true, 36},
        {"another trader's business", 3, false, false, 14},
        {"another trader's house being built", 49, false, true, 15},
        {"a monument being built", 30, false, true, 36},
        {"the chapel", 34, false, false, 31},
        {"the hospital", 38, false, false, 33},
        {"the school", 39, false, false, 30},
        {"the coinage", 40, false, false, 32},
        {"the depot", 48, true, false, 37},
        {"a monument", 30, false, false, 13},
        {"the town hall, opened by its own proxy", 23, false, false, UiProxyBuilding::kNoWindow},
        {"a tower, opened by its own proxy", 44, false, false, UiProxyBuilding::kNoWindow},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto house = makeBuilding(row.type, row.own, row.underConstruction);
        building().open(house.get());
        EXPECT_EQ(building().openWindow(), row.window);
        // A building whose screen belongs to another proxy must not be left observed, because an
        // observed building blocks the next opening.
        EXPECT_EQ(observation().building(), row.window == UiProxyBuilding::kNoWindow ? nullptr : house.get());
        // Needed between the rows, since opening does nothing while a building is observed. For
        // the rows that opened no window it also shows that closing with nothing open is accepted
        // and changes nothing.
        building().closeWindow();
        EXPECT_EQ(observation().building(), nullptr);
        EXPECT_EQ(building().openWindow(), UiProxyBuilding::kNoWindow);
    }
}

// The first building keeps both the observation and its window, 16. Whoever wants to switch
// buildings has to close the window first; a second opening is neither queued nor an error.
TEST_F(UiProxyBuildingWindowTest, OpeningWhileABuildingIsObservedDoesNothing)
{
    const auto first = makeBuilding(3, true);
    const auto second = makeBuilding(49, true);
    building().open(first.get());
    building().open(second.get());
    EXPECT_EQ(observation().building(), first.get());
    EXPECT_EQ(building().openWindow(), 16u);
}

TEST_F(UiProxyBuildingWindowTest, ABoughtBuildingReopensWithTheOwnersScreenAndARemovedOneCloses)
{
    const auto bought = makeBuilding(3, false);
    building().open(bought.get());
    ASSERT_EQ(building().openWindow(), 14u);

    // A change of another building, or of the observed one still foreign, changes nothing.
    const auto elsewhere = makeBuilding(3, true);
    // This other building is the player's own and of the same type, so a proxy that looked only at
    // the message's owner and not at the record would wrongly switch windows here.
    post(UiProxyBuilding::kBuildingChanged, elsewhere.get());
    post(UiProxyBuilding::kBuildingChanged, bought.get());
    EXPECT_EQ(building().openWindow(), 14u);

    // The sale itself: the same record now has the player's office. The window follows only when
    // the change is posted; until then the foreign screen, 14, is still the open one.
    bought->office = ownOffice;
    post(UiProxyBuilding::kBuildingChanged, bought.get());
    EXPECT_EQ(building().openWindow(), 16u);
    EXPECT_EQ(observation().building(), bought.get());
    const auto& requests = client.state.windowRequests();
    // At least three requests are expected: open 14, close 14, open 16. The size is asserted first
    // because the checks index from the end. The order matters as well, for the old window has to
    // be closed before the new one opens.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[requests.size() - 2].window, 14u);
    EXPECT_FALSE(requests[requests.size() - 2].open);
    EXPECT_EQ(requests.back().window, 16u);
    EXPECT_TRUE(requests.back().open);

    post(UiProxyBuilding::kBuildingRemoved, bought.get());
    EXPECT_EQ(building().openWindow(), UiProxyBuilding::kNoWindow);
    EXPECT_EQ(observation().building(), nullptr);
}

// With a foreign building the demand opens no dialog at all. With the player's own it opens kind
// 30, and only the accepting answer closes the window and ends the observation; the demand alone
// does not demolish anything.
TEST_F(UiProxyBuildingWindowTest, TheDemolitionIsAskedOnlyForThePlayersOwnBuilding)
{
    const auto foreign = makeBuilding(3, false);
    building().open(foreign.get());
    building().requestDemolish();
    EXPECT_TRUE(dialogs().entries().empty());
    building().closeWindow();

    const auto own = makeBuilding(3, true);
    building().open(own.get());
    building().requestDemolish();
    ASSERT_EQ(dialogs().entries().size(), 1u);
    EXPECT_EQ(dialogs().entries().front()->kind, 30);
    building().dispatchDialogAnswer(dialogs(), dialogs().entries().front()->dialog.get());
    EXPECT_EQ(building().openWindow(), UiProxyBuilding::kNoWindow) << "the demolished building's window closes";
    EXPECT_EQ(observation().building(), nullptr);
}

} // namespace

namespace {

TEST_F(UiProxyBuildingWindowTest, TheDialogsReadThePlayersGoldAndTheObservedBuildingsType)
{
    // Without an observed building the type reads 50, the same number the tooltip uses when there
    // is no building to name. The gold and the type are read at the moment of asking, so a later
    // call sees the money and the house added in between.
    EXPECT_EQ(dialogs().dialogFacts("BuyBuildingDialog").buildingType, 50) << "no building observed";
    player_->addMoney(1234, 1);
    const auto house = makeBuilding(49, false);
    building().open(house.get());
    const NGFxGUI::DialogFacts facts = dialogs().dialogFacts("BuyBuildingDialog");
    EXPECT_EQ(facts.gold, 1234);
    EXPECT_EQ(facts.buildingType, 49);
}

} // namespace

namespace {

// The efficiency requests waiting in the queue, as (slot, percent), taken.
std::vector<std::pair<int, int>> efficiencyRequests(Client::SendActionQueue& queue)
{
    // Walks the queue as a linked list, picks the efficiency requests by their dynamic type and
    // skips the others. The queue is emptied afterwards, including the skipped requests, so a
    // second call returns only what was sent since.
    std::vector<std::pair<int, int>> out;
    for (auto* action = queue.head(); action != nullptr; action = action->next()) {
        if (const auto* request = dynamic_cast<const Client::ActionPlayerOfficeEfficiency*>(action)) {
            out.emplace_back(request->payload().slot, request->payload().percent);
        }
    }
    queue.clear();
    return out;
}

TEST_F(UiProxyBuildingWindowTest, TheEfficiencyOfTheOwnBusinessStepsByTenWithinItsBounds)
{
    using Steps = std::vector<std::pair<int, int>>;
    // A business finds its efficiency slot by the good that matches its type. Only slot 2 holds 3,
    // the type of this building, so each expected request names slot 2.
    ownOffice->settings.slotGood = {20, 20, 3, 20, 20};
    const auto business = makeBuilding(3, true);
    building().open(business.get());
    ASSERT_EQ(building().openWindow(), 16u);
    client.requests.clear();
    struct Case {
        std::uint8_t efficiency;
        bool up;
        Steps sent;
    };
    // The step is ten and is cut off at the bounds: 95 up asks for 100 rather than 105, and 5 down
    // asks for 0. At a bound already, 100 up or 0 down, no request is sent at all.
    const Case cases[] = {
        {50, true, {{2, 60}}}, {95, true, {{2, 100}}}, {100, true, {}},
        {50, false, {{2, 40}}}, {5, false, {{2, 0}}},   {0, false, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.efficiency) + (row.up ? " up" : " down"));
        ownOffice->settings.efficiency[2] = row.efficiency;
        building().setOfficeEfficiency(row.up);
        EXPECT_EQ(efficiencyRequests(client.requests), row.sent);
    }

    // Another trader's business has no efficiency of the player's to set.
    building().closeWindow();
    const auto foreign = makeBuilding(3, false);
    // The other trader's office is prepared so that a request would be possible: slot 0 matches
    // the type and 50 leaves room to step up. Only the ownership can be what stops it.
    otherOffice->settings.slotGood = {3, 20, 20, 20, 20};
    otherOffice->settings.efficiency[0] = 50;
    building().open(foreign.get());
    client.requests.clear();
    building().setOfficeEfficiency(true);
    EXPECT_TRUE(efficiencyRequests(client.requests).empty());
}

} // namespace

namespace {

// The openers search the buildings of the observed town by type and return whether they opened
// something. They refuse without a current town, while a building window is open, and when the
// proxy of their own screen is already open.
TEST_F(UiProxyBuildingWindowTest, TheQuickOpenersFindTheCurrentTownsBuildingAndOpenItsScreen)
{
    const auto town = Core::makeRef<Database::Town>();
    const auto tavern = makeBuilding(26, false, true);
    const auto builder = makeBuilding(29, false);
    const auto foreignOffice = makeBuilding(47, false);
    const auto ownOfficeBuilding = makeBuilding(47, true);
    // The other trader's office is put in front of the player's own, so a search that took the
    // first building of type 47 would find the wrong one.
    for (const auto& each : {tavern, builder, foreignOffice, ownOfficeBuilding}) {
        town->buildings.push_back(each);
    }
    EXPECT_FALSE(building().openOwnOffice()) << "no current town";
    observation().observeTown(town.get());
    // The office screen shows the player's own office in the current town.
    ownOffice->town = town;
    player_->offices.push_back(ownOffice.get());

    // The tavern is being built: its site's window opens.
    EXPECT_TRUE(building().openTavern());
    EXPECT_EQ(building().openWindow(), 36u);
    EXPECT_EQ(observation().building(), tavern.get());
    EXPECT_FALSE(building().openBuilder()) << "a building window is open";
    // The site's window has to be closed before the builder can be opened, as the refusal just
    // above shows.
    building().closeWindow();

    EXPECT_TRUE(building().openBuilder());
    EXPECT_TRUE(proxies().construction().isOpen());
    EXPECT_FALSE(building().openBuilder()) << "its proxy is open";

    services.clear();
    // This succeeds although the test never closed the builder's screen: another proxy's open
    // screen does not block this opener, while its own does, as the second call shows.
    EXPECT_TRUE(building().openOwnOffice());
    EXPECT_TRUE(proxies().office().isOpen());
    EXPECT_EQ(proxies().office().shownTown(), town.get()) << "the player's own office, not the other";
    EXPECT_FALSE(building().openOwnOffice());
    // Office, town and trader name one another in this test, so the links are undone by hand
    // before the records go out of scope.
    proxies().office().setOpen(false);
    observation().observeTown(nullptr);
    player_->offices.clear();
    ownOffice->town = nullptr;
}

} // namespace

namespace {

// The pause requests waiting in the queue, as (set, reasons), taken.
std::vector<std::pair<bool, int>> pauseRequests(Client::SendActionQueue& queue)
{
    // Works like efficiencyRequests, for pauses: it keeps the order of sending and empties the
    // whole queue. In a pair, true sets the given reason for the pause and false takes it back.
    std::vector<std::pair<bool, int>> out;
    for (auto* action = queue.head(); action != nullptr; action = action->next()) {
        if (const auto* request = dynamic_cast<const Client::ActionGamePause*>(action)) {
            out.emplace_back(request->payload().set, request->payload().bits);
        }
    }
    queue.clear();
    return out;
}

// The quit questions and the sea-battle notes answered into the real game proxy: what reaches
// the state manager and the send queue.
TEST_F(UiProxyBuildingTest, TheQuitQuestionsChangeTheStateAndTheNotesEndTheirPause)
{
    using Pauses = std::vector<std::pair<bool, int>>;
    // The three reasons for a pause are separate, so each answer must take back exactly the one it
    // is responsible for. Accepting kind 12 first takes back the menu's reason and then sets the
    // loading one; accepting 18 or 19 takes back the dialog's.
    constexpr int kDialog = Client::ActionGamePause::kDialogOpen;
    constexpr int kMenu = Client::ActionGamePause::kMenuOpen;
    constexpr int kLoading = Client::ActionGamePause::kLoading;
    struct Case {
        std::int32_t kind;
        bool accept;
        Pauses pauses;   // what the answer sends, after the opener's pause
        bool menuClosed; // the in-game menu is asked closed
        bool quits;      // the quit state is queued
    };
    const Case cases[] = {
        {12, true, {{false, kMenu}, {true, kLoading}}, true, false}, // back to the network screen, loading
        {12, false, {}, false, false},
        {13, true, {{false, kMenu}}, true, true},
        {13, false, {}, false, false},
        {14, true, {}, false, true},
        {14, false, {}, false, false},
        {18, true, {{false, kDialog}}, false, false},
        {18, false, {{false, kDialog}}, false, false},
        {19, true, {{false, kDialog}}, false, false},
        {19, false, {}, false, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.kind) + (row.accept ? " OK" : " Cancel"));
        client.state.clearStateQueue();
        // The list of window requests keeps growing from row to row. Remembering its length lets
        // the check below look only at what this row's answer added.
        const std::size_t windowsBefore = client.state.windowRequests().size();
        if (row.kind == 18 || row.kind == 19) {
            proxies().game().setDialogPause(true); // as the note's opener does
            // Reading the opener's pause also takes it out of the queue, so the row's expected
            // list has to name only what the answer sends. Kinds 18 and 19 differ in this:
            // cancelling 18 ends the pause, cancelling 19 sends nothing.
            EXPECT_EQ(pauseRequests(client.requests), (Pauses{{true, kDialog}}));
        }
        const Core::RefPtr<NGFxGUI::GuiMovieBase> movie = building().openDialog(dialogs(), row.kind)->dialog;
        if (row.accept) {
            building().dispatchDialogAnswer(dialogs(), movie.get());
        } else {
            building().dispatchDialogCancel(movie.get(), dialogs());
        }
        EXPECT_EQ(pauseRequests(client.requests), row.pauses);
        const auto& windows = client.state.windowRequests();
        // Looks for a closing request for the in-game menu among the new requests, wherever it
        // stands, so other windows asked for by the same answer do not disturb the check.
        const bool menuClosed =
            std::any_of(windows.begin() + static_cast<std::ptrdiff_t>(windowsBefore), windows.end(),
                        [](const auto& request) {
                            return request.window == Client::UiProxyGame::kIngameMenuWindow && !request.open;
                        });
        EXPECT_EQ(menuClosed, row.menuClosed);
        const auto& queued = client.state.stateQueue();
        // The emptiness is tested first, because most of these rows queue no state and reading the
        // last element of an empty queue is undefined.
        EXPECT_EQ(!queued.empty() && queued.back() == Client::StateMgr::kQuit, row.quits);
        player->purgeClosedMovies();
    }

    // A second quit answer while the quit is already queued queues nothing more.
    client.state.clearStateQueue();
    // Each round opens a dialog of its own, since the first answer uses up its entry. The queue
    // must then hold exactly one quit state, not two.
    for (int round = 0; round < 2; ++round) {
        building().dispatchDialogAnswer(dialogs(), building().openDialog(dialogs(), 14)->dialog.get());
    }
    EXPECT_EQ(client.state.stateQueue(), std::vector<std::uint32_t>{Client::StateMgr::kQuit});
}

} // namespace

namespace {

// The buildings whose screens belong to other proxies open there: no building window of the
// proxy's own, nothing observed.
TEST_F(UiProxyBuildingWindowTest, BuildingsWithScreensOfTheirOwnOpenThroughTheirProxies)
{
    const auto town = Core::makeRef<Database::Town>();
    observation().observeTown(town.get());
    ownOffice->town = town;
    // The office screen needs an office of the player in the observed town, so town, office and
    // trader are linked before the rows run. The other screens in the table open without it.
    player_->offices.push_back(ownOffice.get());
    struct Case {
        const char* name;
        std::uint8_t type;
        // A small question to the proxy that should open, evaluated twice per row: it must be
        // false before the building is opened and true after. That way a screen left open by an
        // earlier row cannot pass for this one.
        std::function<bool()> opened;
    };
    const Case cases[] = {
        {"town hall", 23, [&] { return proxies().townhall().isOpen(); }},
        {"church", 24, [&] { return proxies().church().isOpen(); }},
        {"tavern", 26, [&] { return proxies().pub().isOpen(); }},
        {"town gate", 41, [&] { return proxies().townGate().isOpen(); }},
        {"office", 47, [&] { return proxies().office().isOpen() && proxies().office().isShownOffice(ownOffice.get()); }},
        {"shipyard", 25, [&] { return proxies().shipyard().isOpen(); }},
        {"guild", 27, [&] { return proxies().guild().isOpen(); }},
        {"market", 28, [&] { return proxies().trade().town() == town.get(); }},
        {"builder", 29, [&] { return proxies().construction().isOpen(); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The screens opened by earlier rows are not closed in between. They do not block the next
        // one, since opening a building whose screen is another proxy's leaves nothing observed
        // here.
        const auto house = makeBuilding(row.type, true);
        EXPECT_FALSE(row.opened());
        building().open(house.get());
        EXPECT_TRUE(row.opened());
        EXPECT_EQ(building().openWindow(), UiProxyBuilding::kNoWindow);
        EXPECT_EQ(observation().building(), nullptr);
    }
    for (const std::uint8_t type : {42, 43, 44, 45}) {
        const auto tower = makeBuilding(type, false);
        // Cleared before each round so that a pointer left from the previous tower cannot satisfy
        // the check.
        proxies().tower().setBuilding(nullptr);
        building().open(tower.get());
        EXPECT_EQ(proxies().tower().building(), tower.get()) << "type " << int{type};
    }
    // A site of one of them shows the site's window instead.
    const auto site = makeBuilding(25, false, true);
    building().open(site.get());
    EXPECT_EQ(building().openWindow(), 36u);
    proxies().office().setOpen(false);
    observation().observeTown(nullptr);
    player_->offices.clear();
    ownOffice->town = nullptr;
}

} // namespace

namespace {

// The tooltip of the hovered building, over hand-made records without rules: its result and the
// entries and goods lines it asks the screens' text helpers for.
// The tooltip's text over a string table whose templates spell out what went into it: the icon
// entries as "buildIconTooltipText(4, 27)" and each missing good as "appendGoodLine(2, 8)"; the
// type names are not in the table, so a tooltip without entries or goods is empty.
class HoveredBuildingTest : public UiProxyBuildingWindowTest {
protected:
    // The table is built and loaded in the constructor, so its texts are in place before the
    // proxies are connected in the set-up. The first entry uses the plain line template and the
    // later ones the one with the comma: 4, 27 and 28 become "4, 27, 28" inside the icon template.
    HoveredBuildingTest()
    {
        std::vector<l10ntest::Text> texts = {{"ID_GUI_TT_ICON_TMPL", u"buildIconTooltipText(%2)"},
                                             {"ID_GUI_TT_ICON_LINE_TMPL", u"%1"},
                                             {"ID_GUI_TT_ICON_LINE_TMPL_END", u", %1"},
                                             {"ID_GUI_ICON_GOOD_LINE_TMPL", u"appendGoodLine(%1, %2)\n"},
                                             {"ID_FMT_GOODS_AMOUNT", u"%1"}};
        for (int entry = 0; entry < 100; ++entry) {
            char id[40];
            // The id carries the entry with two digits while its text is the bare number, so entry
            // 4 is looked up under the ending 04 and shows as "4". Expected strings are therefore
            // written without leading zeros.
            std::snprintf(id, sizeof id, "ID_GUI_TT_ICON_BUILDING_%02d", entry);
            const std::string number = std::to_string(entry);
            texts.push_back({id, std::u16string(number.begin(), number.end())});
        }
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            const std::string number = std::to_string(good);
            texts.push_back({Client::goodIconTextId(good), std::u16string(number.begin(), number.end())});
        }
        m_table = l10ntest::buildTable(l10ntest::Layout::Wide, std::move(texts));
        // The table's bytes stay in a member and so exist for as long as the table is loaded. The
        // handle is checked with EXPECT because the fatal ASSERT macros cannot be used in a
        // constructor.
        m_handle = NL10nIntern::CL10nLib::instance().loadMemory(m_table.data(), m_table.size());
        EXPECT_NE(m_handle, nullptr);
    }
    // The text library is one shared instance that outlives this fixture. Without the unloading,
    // the test templates would stay in it for the tests that follow.
    ~HoveredBuildingTest() override
    {
        if (m_handle != nullptr) {
            NL10nIntern::CL10nLib::instance().unload(m_handle);
        }
    }

    // The tooltip's result; its text split into what went into it.
    std::int32_t hover(Database::Building* hovered, Calls& calls)
    {
        proxies().townInfo().cursorInfo().hover = true;
        proxies().townInfo().hoveredBuilding = hovered;
        Core::WideString text;
        const std::int32_t result = building().hoveredBuildingTooltip(text);
        calls.clear();
        std::string line;
        for (const char16_t unit : text.view()) {
            if (unit == u'\n') {
                calls.push_back(line);
                line.clear();
            } else {
                line.push_back(static_cast<char>(unit));
            }
        }
        if (!line.empty()) {
            calls.push_back(line);
        }
        proxies().townInfo().hoveredBuilding = nullptr;
        return result;
    }

    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();

private:
    l10ntest::Bytes m_table;
    NL10nIntern::TableHandle m_handle = nullptr;
};

TEST_F(HoveredBuildingTest, WithoutTheHoverFlagOrABuildingTheTooltipIsEmpty)
{
    const auto hall = makeBuilding(23, false);
    proxies().townInfo().hoveredBuilding = hall;
    // Starts with some text so that the check proves the tooltip empties it rather than leaving it
    // alone. The flag is not set yet here, only the building, and the result is 12800, which is 50
    // * 256: type 50 for no building, variant 0.
    Core::WideString text(u"old");
    EXPECT_EQ(building().hoveredBuildingTooltip(text), 12800);
    EXPECT_TRUE(text.isEmpty());
    Calls calls;
    EXPECT_EQ(hover(nullptr, calls), 12800);
    EXPECT_TRUE(calls.empty());
    // The helper leaves the flag set, so it is put back by hand.
    proxies().townInfo().cursorInfo().hover = false;
}

TEST_F(HoveredBuildingTest, TheResultIsTypeAndVariantAndTheEntriesFollowTheBuildingsState)
{
    // Writes the expected call for a list of entries, for example {4, 27} as
    // "buildIconTooltipText(4, 27)". An empty list gives no call at all, because the type names
    // are not in the table and a tooltip without entries is then empty text.
    const auto entriesOf = [](std::initializer_list<int> entries) {
        if (entries.size() == 0) {
            return Calls{};
        }
        std::string call = "buildIconTooltipText(";
        bool first = true;
        for (const int entry : entries) {
            call += (first ? "" : ", ") + std::to_string(entry);
            first = false;
        }
        return Calls{call + ")"};
    };
    Calls calls;

    const auto stand = makeBuilding(19, false);
    // The first state byte is the variant, which becomes the low part of the result. The stand is
    // of type 19 but reports 50, as if there were no building, and still keeps its variant: 50 *
    // 256 + 3 = 12803.
    stand->setStateBytes(3, 0);
    EXPECT_EQ(hover(stand.get(), calls), 50 * 256 + 3) << "a market stand shows nothing";
    EXPECT_EQ(calls, entriesOf({}));

    // The town hall: the town's troubles in their order; the state code's entry as the town has it.
    const auto hall = makeBuilding(23, false);
    hall->town = town;
    // Eight flags are set in mixed order and must give eight entries in ascending order. Entry 34
    // comes on top when the town's state code is below 2, so the expectation asks the town itself
    // instead of fixing that code.
    town->status.flagWord = (1u << 14) | (1u << 1) | (1u << 9) | (1u << 10) | (1u << 0) | (1u << 3) | (1u << 8) |
                            (1u << 2);
    EXPECT_EQ(hover(hall.get(), calls), 23 * 256);
    EXPECT_EQ(calls, town->getStateCode() < 2 ? entriesOf({4, 27, 28, 30, 31, 34, 36, 37, 39})
                                              : entriesOf({4, 27, 28, 30, 31, 36, 37, 39}));
    town->status.flagWord = 0;

    // The player's office: its balance's flags and a storage over its capacity.
    const auto office = makeBuilding(47, true);
    ownOffice->balance = Core::makeRef<Database::OfficeBalance>();
    // Three flags of the balance and a storage holding 9 with room for 5 make four entries. Their
    // order, 14, 19, 15, 20, is not ascending, so it must be kept as it is and not sorted.
    ownOffice->balance->setValueC(0x1 | 0x2 | 0x8);
    ownOffice->storage = Core::makeRef<Database::LimitedContainer>();
    ownOffice->storage->setCapacity(5);
    ownOffice->storage->setGoods(2, 9, -1.0f);
    hover(office.get(), calls);
    EXPECT_EQ(calls, entriesOf({14, 19, 15, 20}));
    // Both causes are taken away: no flag is left and 1 fits into a capacity of 5, so the tooltip
    // must fall back to no entries.
    ownOffice->balance->setValueC(0);
    ownOffice->storage->setGoods(2, 1, -1.0f);
    hover(office.get(), calls);
    EXPECT_EQ(calls, entriesOf({}));
    const auto foreignOffice = makeBuilding(47, false);
    otherOffice->balance = Core::makeRef<Database::OfficeBalance>();
    otherOffice->balance->setValueC(0x1);
    hover(foreignOffice.get(), calls);
    EXPECT_EQ(calls, entriesOf({})) << "another trader's office tells nothing";

    // The player's site: waiting for goods, or only building; another's site or a finished count nothing.
    struct Case {
        bool own;
        std::uint16_t counter;
        std::uint8_t active;
        Calls expected;
    };
    // The counter decides whether there is anything to tell, the active flag what it is: 12 with
    // active 1 gives entry 21, 12 with active 0 gives 43, and a counter of 0 gives nothing. The
    // result is 3 * 256 + 1 = 769 in all four rows, whoever owns the site.
    const Case sites[] = {
        {true, 12, 1, entriesOf({21})},
        {true, 12, 0, entriesOf({43})},
        {true, 0, 1, entriesOf({})},
        {false, 12, 1, entriesOf({})},
    };
    for (const Case& row : sites) {
        const auto site = makeBuilding(3, row.own, true);
        site->setStateBytes(1, 0);
        site->construction->setCounter(row.counter);
        site->construction->applyActive(row.active);
        EXPECT_EQ(hover(site.get(), calls), 3 * 256 + 1);
        EXPECT_EQ(calls, row.expected) << "own " << row.own << ", counter " << row.counter;
    }
}

// The builder adds up what the town's waiting sites need. Two of the three sites count, so good 7
// comes to 10 + 10 = 20 and good 2 to 4 + 4 = 8; counting the third would give 30 and 12. Slot 2
// names 25, which is no good, and is left out.
TEST_F(HoveredBuildingTest, TheBuilderAndTheShipyardListTheGoodsTheyLack)
{
    Calls calls;
    // Two sites waiting for goods and one that waits for none.
    for (const std::uint8_t active : {1, 1, 0}) {
        auto site = Core::makeRef<Database::BuildingConstruction>();
        site->applySlot(0, 7, 10);
        site->applySlot(1, 2, 4);
        site->applySlot(2, 25, 99); // no good
        site->applyActive(active);
        town->constructions.emplace_back(site.get());
    }
    const auto builder = makeBuilding(29, false);
    builder->town = town;
    EXPECT_EQ(hover(builder.get(), calls), 29 * 256);
    EXPECT_EQ(calls, (Calls{"appendGoodLine(2, 8)", "appendGoodLine(7, 20)"})) << "in good order, summed";

    const auto yard = Core::makeRef<Database::ShipYard>();
    town->shipYard = yard;
    const auto shipyard = makeBuilding(25, false);
    shipyard->town = town;
    hover(shipyard.get(), calls);
    EXPECT_TRUE(calls.empty()) << "no order";
    yard->addOrder(nullptr, 100, 0, 10);
    hover(shipyard.get(), calls);
    EXPECT_EQ(calls, Calls{"buildIconTooltipText(42)"}) << "an order with all its goods";
    // The amount and the lack are kept apart: needed goods hold 30 for good 4, and a mask with one
    // bit per good says which are lacking. Only with bit 4 set does the line appear, and it then
    // replaces entry 42.
    yard->setNeededGoods(4, 30);
    yard->setMissingGoods(1u << 4);
    hover(shipyard.get(), calls);
    EXPECT_EQ(calls, Calls{"appendGoodLine(4, 30)"});
    town->shipYard = nullptr;
    town->constructions.clear();
}

} // namespace

namespace {

// The names come from the observed building's owner when the question is about buying, and from
// the local player for the guild note. The two traders get different names so that a mix-up of the
// two would show.
TEST_F(UiProxyBuildingWindowTest, ThePurchaseQuestionsNameTheSellerAndTheGuildNoteThePlayer)
{
    other->playerData = Core::makeRef<Database::PlayerData>();
    other->playerData->initialize(0, 0, u"Anna", u"Berg", 0);
    player_->playerData = Core::makeRef<Database::PlayerData>();
    player_->playerData->initialize(0, 0, u"Jan", u"Hoek", 0);
    const auto house = makeBuilding(49, false);
    building().open(house.get());
    for (const char* question : {"BuyBuildingDialog", "BuyBuildingNotEnoughGoldDialog", "BuyBuildingNoPrivilegeDialog"}) {
        const NGFxGUI::DialogFacts facts = dialogs().dialogFacts(question);
        EXPECT_EQ(facts.firstName, u"Anna") << question;
        EXPECT_EQ(facts.lastName, u"Berg") << question;
        EXPECT_FALSE(facts.flag) << "a house is no super factory";
    }
    // A house is observed at this point, so the empty names are not due to a lack of a building:
    // these two dialogs simply find no party to fill in.
    EXPECT_TRUE(dialogs().dialogFacts("SellBuildingDialog").firstName.empty()) << "the town has no merchant";
    EXPECT_TRUE(dialogs().dialogFacts("OfficeCreatedDialog").firstName.empty()) << "no party to name";

    const NGFxGUI::DialogFacts joined = dialogs().dialogFacts("GuildJoinedDialog");
    EXPECT_EQ(joined.firstName, u"Jan");
    EXPECT_EQ(joined.lastName, u"Hoek");
    EXPECT_TRUE(dialogs().dialogFacts("DepartmentUpgradeTownDialog").flag) << "no current town";
}

} // namespace

namespace {

// The squares count the player's cart trains lying in the current town and the player's carts
// for it; only a count above zero adds its line.
TEST_F(HoveredBuildingTest, TheSquaresAddTheirCountOnlyWhenThereIsOne)
{
    // The carts are kept per town index, so the town needs one that matches the count set further
    // down. The player data has to exist as well, since the carts are counted there.
    town->index = 2;
    observation().observeTown(town.get());
    player_->playerData = Core::makeRef<Database::PlayerData>();
    const auto trekSquare = makeBuilding(31, false);
    const auto cartSquare = makeBuilding(32, false);
    // Like the fixture's hover helper, but it returns the text as it is, without cutting it into
    // calls, and drops the result.
    const auto textOf = [&](Database::Building* square) {
        proxies().townInfo().cursorInfo().hover = true;
        proxies().townInfo().hoveredBuilding = square;
        Core::WideString text;
        building().hoveredBuildingTooltip(text);
        proxies().townInfo().hoveredBuilding = nullptr;
        return std::u16string(text.view());
    };
    EXPECT_EQ(textOf(trekSquare.get()), u"") << "no cart train here";
    EXPECT_EQ(textOf(cartSquare.get()), u"") << "no carts for the town";

    const auto here = Core::makeRef<Database::Trek>();
    here->setLocation(town.get());
    // This cart train gets no location, so it must not be counted: with two trains in the player's
    // list the count for the town is 1.
    const auto elsewhere = Core::makeRef<Database::Trek>();
    player_->treks.emplace_back(here.get());
    player_->treks.emplace_back(elsewhere.get());
    // The count comes first and the town's index second: four carts for town 2, which is what
    // cartsForTown returns just below.
    player_->playerData->setCartCount(4, 2);
    EXPECT_EQ(UiProxyBuilding::treksInTown(player_.get(), town.get()), 1u);
    EXPECT_EQ(UiProxyBuilding::cartsForTown(player_.get(), town.get()), 4u);
    // Neither the square's name nor the count line is in the test's table, so both are empty and
    // only the break between them remains. That break is enough to tell a counted square from an
    // empty one.
    EXPECT_EQ(textOf(trekSquare.get()), u"<br>") << "the name and the count line (the texts are not loaded)";
    EXPECT_EQ(textOf(cartSquare.get()), u"<br>");
    player_->treks.clear();
    here->setLocation(nullptr);
    observation().observeTown(nullptr);
}

} // namespace

namespace {

// The missions offered to the player at the town add the mission entry at the buildings of
// their kinds; the tavern tells its plain missions by their own entry.
TEST_F(HoveredBuildingTest, TheMissionsOfferedAtTheTownAddTheirEntriesAtTheirBuildings)
{
    // The tooltip reaches the missions from the building over its town and the town's data part to
    // the world, so this chain has to be complete. The town's index, 7, is what the missions'
    // condition is compared with.
    const auto world = Core::makeRef<Database::World>();
    town->index = 7;
    town->dataPart = Core::makeRef<Database::HideoutData>();
    town->dataPart->world = world;
    const auto rules = Core::makeRef<Shared::DataMgr>();
    for (const auto& [name, place] : std::vector<std::pair<const char*, std::uint32_t>>{
             {"KM00", 0}, {"KM01", 0}, {"TM01", 1}, {"GM01", 2}}) {
        Shared::MissionData kind;
        kind.name = name;
        kind.category = place;
        rules->missions.push_back(kind);
    }
    // The index is built once all kinds are in the list and before the simulation takes the rules,
    // because a mission names its kind only by the hash of its name.
    rules->rebuildMissionIndex();
    Client::Simulation simulation;
    ASSERT_TRUE(simulation.init(&client, *rules));
    client.simulation = &simulation;
    // Replaces the offers by new ones. Old missions release their references to the player and
    // other records before the list drops them. Each new mission is tied to town 7 by its
    // condition, and state 0, the default, means it is still on offer.
    const auto offer = [&](std::initializer_list<const char*> kinds, std::uint32_t state = 0) {
        for (const auto& mission : world->missionBlock().missions) {
            mission->releaseReferences();
        }
        world->missionBlock().missions.clear();
        for (const char* kind : kinds) {
            auto mission = Core::makeRef<Database::Mission>();
            Database::MissionObjects objects;
            objects.townCondition = Database::TownCondition::make(Database::TownCondition::kTownIndex, 7);
            mission->assign(Shared::MissionData::hashName(kind), player_.get(), nullptr, state, objects);
            world->missionBlock().missions.push_back(mission);
        }
    };
    const auto at = [&](std::uint8_t type, bool underConstruction = false) {
        auto place = makeBuilding(type, false, underConstruction);
        place->town = town;
        Calls calls;
        hover(place.get(), calls);
        return calls;
    };
    struct Case {
        const char* name;
        std::initializer_list<const char*> offered;
        std::uint8_t type;
        bool underConstruction;
        const char* expected;
    };
    // The category places a kind: 0 at the tavern, 1 at the town hall, 2 at the guild. A guild
    // mission therefore adds nothing at the town hall, and a site adds nothing at all. With both
    // tavern kinds the order is 23, 16, although KM00 is offered first.
    const Case cases[] = {
        {"a town hall mission", {"TM01"}, 23, false, "buildIconTooltipText(23)"},
        {"a guild mission at the town hall", {"GM01"}, 23, false, "buildIconTooltipText()"},
        {"a guild mission", {"GM01"}, 27, false, "buildIconTooltipText(23)"},
        {"a guild being built", {"GM01"}, 27, true, "buildIconTooltipText()"},
        {"a tavern mission", {"KM01"}, 26, false, "buildIconTooltipText(23)"},
        {"a plain tavern mission", {"KM00"}, 26, false, "buildIconTooltipText(16)"},
        {"both tavern missions", {"KM00", "KM01"}, 26, false, "buildIconTooltipText(23, 16)"},
        {"a tavern being built", {"KM01"}, 26, true, "buildIconTooltipText()"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        offer(row.offered);
        std::string call = row.expected;
        if (row.type == 23 && town->getStateCode() < 2) {
            // The town's state adds its own entry at the end.
            call.insert(call.size() - 1, call[call.size() - 2] == '(' ? "34" : ", 34");
        }
        // A tooltip without entries is the type's name alone.
        const Calls expected = call == "buildIconTooltipText()" ? Calls{} : Calls{call};
        EXPECT_EQ(at(row.type, row.underConstruction), expected);
    }
    // The same mission as in the tavern row above, but in state 1, so the state alone makes the
    // entry disappear.
    offer({"KM01"}, 1);
    EXPECT_TRUE(at(26).empty()) << "a mission taken is no offer";
    offer({});
    // The simulation is a local object and the client holds only a plain pointer to it. It must be
    // taken back before the function ends, or the tear-down would run with a dangling pointer.
    client.simulation = nullptr;
    town->dataPart.reset();
}

} // namespace

namespace {

TEST_F(HoveredBuildingTest, TheCartDepotListsTheCartMaterialsTheCurrentTownLacks)
{
    const auto rules = Core::makeRef<Shared::DataMgr>();
    // The goods by slot come from the rules, the open amounts by slot from the town's cart orders.
    // Slots 1 and 3 both name good 3, which gives 2 + 5 = 7. Slot 0 names good 8 but lacks 0, and
    // slot 2 lacks 9 but names 20, which is no good, so neither makes a line.
    rules->tradeSystem.cart.constructionGoods = {8, 3, 20, 3, 20, 20, 20, 20};
    Client::Simulation simulation;
    ASSERT_TRUE(simulation.init(&client, *rules));
    client.simulation = &simulation;
    town->cartOrders.slots = {0, 2, 9, 5, 0, 0, 0, 0};
    // The depot itself is given no town, so the amounts can only come from the observed one.
    observation().observeTown(town.get());
    const auto depot = makeBuilding(33, false);
    Calls calls;
    EXPECT_EQ(hover(depot.get(), calls), 33 * 256);
    EXPECT_EQ(calls, Calls{"appendGoodLine(3, 7)"}) << "slots of one good summed, slots without a good left out";
    observation().observeTown(nullptr);
    client.simulation = nullptr;
}

} // namespace
