// The building proxy over a GUI player with the authored dialog movies: every dialog kind's
// class and the route of its two answers, the dialog list's entries (also for a movie the
// player has purged), the dialogs' own buttons reaching the proxy through their movie's owner,
// and the building windows opened by type and kept in step with their building.
#include "client/Ui/UiProxyBuilding.h"

#include "client/Action/Send/ActionGuild.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientDataDouble.h"
#include "client/MessageDatasetUpdate.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "core/Vfs/FsRoot.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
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

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using Client::UiProxyBuilding;

std::string dataFile(const std::string& relative)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BuildingClient : public ClientTest::ClientDataDouble {
public:
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }
    Client::SendActionQueue* getSendQueue() override { return &requests; }

    Client::SendActionQueue requests;
    Client::StateMgr state;
    Client::UiProxySet proxies;
};

class UiProxyBuildingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core.started());
        ASSERT_TRUE(TestSupport::eventually(
            [&] {
                TestSupport::StartedCore::frame();
                return player->init(nullptr, nullptr, Core::FsRoot::instance()->root(), 0, 0);
            },
            "the player's set-up"));
        NGFxGUI::registerGuiClasses(*player);
        client.guiPlayer = player.get();
        client.messageQueue = queue.get();
        ASSERT_TRUE(proxies().connect(&client));
        services.clear();
    }

    void TearDown() override
    {
        proxies().reset();
        player->shutdown();
    }

    Client::UiProxySet& proxies() { return client.proxies; }
    UiProxyBuilding& building() { return client.proxies.building(); }
    Client::UiDialogList& dialogs() { return client.proxies.dialogList(); }
    Client::Observation& observation() { return client.state.observation(); }

    TestSupport::StartedCore core{{{"ui/GuiGenericDialog.swf", dataFile("ui/GuiGenericDialog.swf")},
                                   {"ui/GuiConnectToServer.swf", dataFile("ui/GuiConnectToServer.swf")}}};
    TestSupport::RecordedReports reports;
    TestSupport::ClientServices services;
    Core::RefPtr<NGFxGUI::CGFxPlayer> player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    Core::RefPtr<Core::MessageQueue> queue = Core::makeRef<Core::MessageQueue>();
    BuildingClient client;
};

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
        {6, "TradeRouteLoadDialog", {"UiProxyAutoTrade::loadSelectedRoute"}, {}},
        {7, "TradeRouteDeleteDialog", {"UiProxyAutoTrade::deleteRoute"}, {}},
        {8, "TradeRouteOverwriteDialog", {"UiProxyAutoTrade::confirmOverwrite"}, {}},
        {9, "GameLoadDialog", {"UiProxyGame::loadChosenGame"}, {}},
        {10, "GameDeleteDialog", {"UiProxyGame::deleteChosenGame"}, {"UiProxyGame::forgetChosenDeleteSave"}},
        {11, "GameOverwriteDialog", {"UiProxyGame::sendSaveGame"}, {}},
        // The game proxy is built: its answers show as what it asks of the proxies still to come.
        {12, "QuitGameDialog", {"UiProxyNet::leaveGame(0)", "UiProxyMission::setGameShown(0)"}, {}},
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
        {22, "UpgradeBuildingDialog", {"UiProxyConstruction::upgradeAnswer(1)"}, {"UiProxyConstruction::upgradeAnswer(0)"}},
        {23, "WallCreatedDialog", {"UiProxyConstruction::sendPlannedWall"}, {"UiProxyConstruction::endWallPlanning"}},
        {24, "WallCreationImpossibleDialog", {}, {"UiProxyConstruction::endWallPlanning"}},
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
        {39, "SelectedShipHintDialog", {"UiProxyConvoy::openCreateConvoy"}, {}},
        {40, "CancelSiegeDialog", {"UiProxyConvoy::sendToPendingTarget"}, {"UiProxyConvoy::setPendingTarget(-1)"}},
        {41, "CancelBlockadeDialog", {"UiProxyConvoy::sendToPendingTarget"}, {"UiProxyConvoy::setPendingTarget(-1)"}},
        {42, "HideoutMissionDialog", {"UiProxyConvoy::sendToPendingTarget"}, {"UiProxyConvoy::setPendingTarget(-1)"}},
        {43, "HideoutMission2Dialog", {}, {}},
        {44, "VillageMissionDialog", {}, {}},
        {45, "AbortRepairDialog", {"UiProxyConvoy::sendToPendingTarget"}, {"UiProxyConvoy::setPendingTarget(-1)"}},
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
        {55, "KeepOptionsDialog", {"UiProxyGame::keepOptions(1)"}, {"UiProxyGame::keepOptions(0)"}},
        {56, "ControlAssignmentDialog", {}, {"UiProxyGame::cancelControlAssignment"}},
        {57, "ConvoyDisbandDialog", {"UiProxyConvoy::answerConvoyDisband"}, {}},
        {58, "ConvoyDisbandDialog", {}, {}},
        {59, "TrekDisbandDialog", {"UiProxyTrekList::disbandSelected"}, {}},
        {60, "TrekDisbandSellDialog", {"UiProxyCartDepot::sendDisassembleCart"}, {}},
        {61, "GuiKontorRelocationInvalid", {}, {}},
        {62, "GuiKontorRelocationCheck", {"UiProxyOffice::moveHomeOffice"}, {}},
        {63, "GuiKontorRelocationResponse", {}, {}},
        {64, "NetworkClientJoinRequest", {"UiProxyNet::answerJoinRequest(1)"}, {"UiProxyNet::answerJoinRequest(0)"}},
        {65, "NetworkClientRejected", {}, {}},
        {66, "NetworkClientKicking", {"UiProxyNet::kickChosen(1)"}, {"UiProxyNet::setKickSlot(255)"}},
        {67, "NetworkClientKicked", {}, {}},
        {68, "NetworkClientDisconnectServer", {}, {}},
        {69, "NetworkClientDisconnectTimeout", {}, {}},
        {70, "NetworkWaitingForServer", {}, {}},
        {71, "NetworkWaitingForServerAbort", {}, {"UiProxyNet::abortJoin"}},
        {72, "NetworkUserNameOk", {}, {}},
        {73, "NetworkUserNameInvalid", {}, {}},
        {74, "NetworkUserNameInUse", {}, {}},
        {75, "NetworkUserNameMissing", {}, {}},
        {76, "NetworkUserNameFailed", {}, {}},
        {77, "NetworkSignedInOnline", {}, {}},
        {78, "NetworkSignedInOffline", {}, {}},
        {79, "NetworkSignedOff", {}, {}},
        {80, "NetworkSignInFailed", {}, {}},
        {81, "NetworkOnlineUserName", {"UiProxyNet::openUserNameWindow"}, {}},
        {82, "NetworkOfflineUserName", {"UiProxyNet::openUserNameWindow"}, {}},
        {83, "NetworkUserAlreadyOnline", {"UiProxyNet::openUserNameWindow"}, {}},
        {84, "GuiConnectToServer", {"UiProxyNet::abortJoin"}, {"UiProxyNet::abortJoin"}},
        {85, "NetworkLoginNameMissing", {"UiProxyNet::openUserNameWindow"}, {}},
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
    const char* path = kind == 84 ? "_level0.connect2server" : NGFxGUI::CGFxPlayer::kGenericDialogPath;
    const NGFxGUI::GuiElement* element = movie.findElement(NGFxGUI::crc32(path));
    return element != nullptr ? element->typeName() : "none";
}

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
            EXPECT_EQ(entry->id, -1);
            const Core::RefPtr<NGFxGUI::GuiMovieBase> movie = entry->dialog;
            ASSERT_TRUE(movie);
            const std::string expected = row.kind == 43                  ? "HideoutMissionDialog"
                                         : row.kind == 54 || row.kind == 72 ? "GuiFocusElement"
                                                                            : row.className;
            EXPECT_EQ(shownClass(*movie, row.kind), expected);
            services.clear();
            if (accept) {
                building().dispatchDialogAnswer(dialogs(), movie.get());
            } else {
                building().dispatchDialogCancel(movie.get(), dialogs());
            }
            EXPECT_EQ(services.calls(), accept ? row.accepted : row.refused) << (accept ? "OK" : "Cancel");
            EXPECT_TRUE(dialogs().entries().empty());
            const bool staysOpen = accept && (row.kind == 15 || row.kind == 16);
            EXPECT_EQ(movie->isClosed(), !staysOpen) << (accept ? "OK" : "Cancel");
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
            proxies().autoTrade().setChosenRoute(3);
            NGFxGUI::GuiMovieBase* movie = building().openDialog(dialogs(), kind)->dialog.get();
            if (accept) {
                building().dispatchDialogAnswer(dialogs(), movie);
            } else {
                building().dispatchDialogCancel(movie, dialogs());
            }
            // Overwriting keeps its choice for the file it writes.
            EXPECT_EQ(proxies().autoTrade().chosenRoute(), kind == 8 && accept ? 3 : -1);
        }
    }
}

TEST_F(UiProxyBuildingTest, AnAnswerForAMovieWithoutEntryDoesNothing)
{
    Client::UiDialogEntry* entry = building().openDialog(dialogs(), 40);
    const auto stranger = Core::makeRef<NGFxGUI::GuiMovieBase>(10, 4, &proxies(), player.get());
    building().dispatchDialogAnswer(dialogs(), stranger.get());
    building().dispatchDialogCancel(stranger.get(), dialogs());
    building().dispatchDialogAnswer(dialogs(), nullptr);
    EXPECT_TRUE(services.calls().empty());
    ASSERT_EQ(dialogs().entries().size(), 1u);
    EXPECT_EQ(dialogs().entries().front().get(), entry);
    EXPECT_FALSE(entry->dialog->isClosed());
}

TEST_F(UiProxyBuildingTest, TheListRemovesAnEntryByMovingTheLastIntoItsPlace)
{
    Client::UiDialogEntry* first = building().openDialog(dialogs(), 20);
    Client::UiDialogEntry* second = building().openDialog(dialogs(), 21);
    Client::UiDialogEntry* third = building().openDialog(dialogs(), 38);
    EXPECT_EQ(UiProxyBuilding::findDialogEntry(dialogs(), second->dialog.get()), second);
    UiProxyBuilding::removeDialogEntry(dialogs(), first);
    ASSERT_EQ(dialogs().entries().size(), 2u);
    EXPECT_EQ(dialogs().entries()[0].get(), third);
    EXPECT_EQ(dialogs().entries()[1].get(), second);
}

// The join answer may close the progress dialog's movie and the player purge it before the
// player cancels: the entry still names a live movie, and the cancel still aborts the join.
TEST_F(UiProxyBuildingTest, CancelOfTheProgressDialogAbortsTheJoinAlsoAfterItsMovieWasPurged)
{
    Client::UiDialogEntry* entry = building().openDialog(dialogs(), 84);
    ASSERT_TRUE(entry->dialog);
    NGFxGUI::GuiMovieBase* movie = entry->dialog.get();
    player->removeMovie(movie);
    player->purgeClosedMovies();
    EXPECT_TRUE(player->movies().empty());
    EXPECT_TRUE(movie->isClosed());
    building().dispatchDialogCancel(movie, dialogs());
    EXPECT_EQ(services.calls(), Calls{"UiProxyNet::abortJoin"});
    EXPECT_TRUE(dialogs().entries().empty());
}

TEST_F(UiProxyBuildingTest, TheDialogsButtonsReachTheProxyThroughTheirMoviesOwner)
{
    EXPECT_EQ(player->dialogHost, &dialogs());
    Client::UiDialogEntry* entry = building().openDialog(dialogs(), 12);
    const Core::RefPtr<NGFxGUI::GuiMovieBase> movie = entry->dialog;
    auto* dialog = dynamic_cast<NGFxGUI::GuiGenericDialog*>(
        movie->findElement(NGFxGUI::crc32(NGFxGUI::CGFxPlayer::kGenericDialogPath)));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(movie->owner(), &proxies());
    dialog->okButton()->press(true);
    player->update(0.01f);
    EXPECT_EQ(services.calls(), (Calls{"UiProxyNet::leaveGame(0)", "UiProxyMission::setGameShown(0)"}));
    EXPECT_TRUE(movie->isClosed());
    EXPECT_TRUE(dialogs().entries().empty());

    // Without a factory the dialog cannot be answered; its entry stays until its proxy goes.
    building().openDialog(dialogs(), 72);
    services.clear();
    player->update(0.01f);
    EXPECT_TRUE(services.calls().empty());
    EXPECT_EQ(dialogs().entries().size(), 1u);
}

TEST_F(UiProxyBuildingTest, AConnectedListOpensNoMovieWithoutAPlayerButKeepsTheEntry)
{
    proxies().reset();
    client.guiPlayer = nullptr;
    ASSERT_TRUE(proxies().connect(&client));
    Client::UiDialogEntry* entry = building().openDialog(dialogs(), 20);
    EXPECT_FALSE(entry->dialog);
    EXPECT_EQ(entry->className, "OfficeCreatedDialog");
}

class UiProxyBuildingWindowTest : public UiProxyBuildingTest {
protected:
    void SetUp() override
    {
        UiProxyBuildingTest::SetUp();
        client.state.pushState(Client::StateMgr::kTown);
        observation().setLocalPlayer(player_.get());
        ownOffice->owner = player_;
        otherOffice->owner = other;
    }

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
        EXPECT_EQ(observation().building(), row.window == UiProxyBuilding::kNoWindow ? nullptr : house.get());
        building().closeWindow();
        EXPECT_EQ(observation().building(), nullptr);
        EXPECT_EQ(building().openWindow(), UiProxyBuilding::kNoWindow);
    }
}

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
    post(UiProxyBuilding::kBuildingChanged, elsewhere.get());
    post(UiProxyBuilding::kBuildingChanged, bought.get());
    EXPECT_EQ(building().openWindow(), 14u);

    bought->office = ownOffice;
    post(UiProxyBuilding::kBuildingChanged, bought.get());
    EXPECT_EQ(building().openWindow(), 16u);
    EXPECT_EQ(observation().building(), bought.get());
    const auto& requests = client.state.windowRequests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[requests.size() - 2].window, 14u);
    EXPECT_FALSE(requests[requests.size() - 2].open);
    EXPECT_EQ(requests.back().window, 16u);
    EXPECT_TRUE(requests.back().open);

    post(UiProxyBuilding::kBuildingRemoved, bought.get());
    EXPECT_EQ(building().openWindow(), UiProxyBuilding::kNoWindow);
    EXPECT_EQ(observation().building(), nullptr);
}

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
    otherOffice->settings.slotGood = {3, 20, 20, 20, 20};
    otherOffice->settings.efficiency[0] = 50;
    building().open(foreign.get());
    client.requests.clear();
    building().setOfficeEfficiency(true);
    EXPECT_TRUE(efficiencyRequests(client.requests).empty());
}

} // namespace

namespace {

TEST_F(UiProxyBuildingWindowTest, TheQuickOpenersFindTheCurrentTownsBuildingAndOpenItsScreen)
{
    const auto town = Core::makeRef<Database::Town>();
    const auto tavern = makeBuilding(26, false, true);
    const auto builder = makeBuilding(29, false);
    const auto foreignOffice = makeBuilding(47, false);
    const auto ownOfficeBuilding = makeBuilding(47, true);
    for (const auto& each : {tavern, builder, foreignOffice, ownOfficeBuilding}) {
        town->buildings.push_back(each);
    }
    EXPECT_FALSE(building().openOwnOffice()) << "no current town";
    observation().observeTown(town.get());

    // The tavern is being built: its site's window opens.
    EXPECT_TRUE(building().openTavern());
    EXPECT_EQ(building().openWindow(), 36u);
    EXPECT_EQ(observation().building(), tavern.get());
    EXPECT_FALSE(building().openBuilder()) << "a building window is open";
    building().closeWindow();

    EXPECT_TRUE(building().openBuilder());
    EXPECT_TRUE(proxies().construction().isOpen());
    EXPECT_FALSE(building().openBuilder()) << "its proxy is open";

    services.clear();
    EXPECT_TRUE(building().openOwnOffice());
    EXPECT_EQ(services.calls(), Calls{"UiProxyOffice::setOpen(1)"}) << "the player's own office, not the other";
    EXPECT_FALSE(building().openOwnOffice());
    observation().observeTown(nullptr);
}

} // namespace
