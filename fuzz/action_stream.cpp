// Action streams come from peers: the host's actions to a joined client. Reading one must never
// end the process or leak; a refused stream queues nothing and leaves the reader's Translation
// exactly as it was; a taken one executes.
#include "database/DatabaseTypes.h"
#include "database/Teardown.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeAdd.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeChange.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeCopy.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeCreate.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeDelete.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeError.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeMode.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeName.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeOrder.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeRoute.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeSwitch.h"
#include "shared/DbAction/Captain/DbActionCaptainUpdateSkill.h"
#include "shared/DbAction/Captain/DbActionCreateCaptain.h"
#include "shared/DbAction/Captain/DbActionDeleteCaptain.h"
#include "shared/DbAction/Captain/DbActionTransferCaptain.h"
#include "shared/DbAction/Convoy/DbActionConvoyBattleReport.h"
#include "shared/DbAction/Convoy/DbActionConvoyBlockade.h"
#include "shared/DbAction/Convoy/DbActionConvoyDefence.h"
#include "shared/DbAction/Convoy/DbActionConvoyDestroy.h"
#include "shared/DbAction/Convoy/DbActionConvoyEnterMapAt.h"
#include "shared/DbAction/Convoy/DbActionConvoyEvade.h"
#include "shared/DbAction/Convoy/DbActionConvoyIntoPort.h"
#include "shared/DbAction/Convoy/DbActionConvoyMove.h"
#include "shared/DbAction/Convoy/DbActionConvoyMoveVia.h"
#include "shared/DbAction/Convoy/DbActionConvoyPirateAi.h"
#include "shared/DbAction/Convoy/DbActionConvoyReleaseAi.h"
#include "shared/DbAction/Convoy/DbActionConvoyRename.h"
#include "shared/DbAction/Convoy/DbActionConvoyStop.h"
#include "shared/DbAction/Convoy/DbActionConvoySwapCaptains.h"
#include "shared/DbAction/Convoy/DbActionConvoyTargetPos.h"
#include "shared/DbAction/Convoy/DbActionCreateConvoy.h"
#include "shared/DbAction/Convoy/DbActionFollowConvoy.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventCreate.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventUpdate.h"
#include "shared/DbAction/Event/DbActionEventExpeditionCreate.h"
#include "shared/DbAction/Event/DbActionEventExpeditionDestroy.h"
#include "shared/DbAction/Event/DbActionEventExpeditionDiscover.h"
#include "shared/DbAction/Event/DbActionEventExpeditionInfo.h"
#include "shared/DbAction/Event/DbActionEventExpeditionPosition.h"
#include "shared/DbAction/Event/DbActionEventExpeditionReturn.h"
#include "shared/DbAction/Event/DbActionEventExpeditionTrade.h"
#include "shared/DbAction/Event/DbActionEventTownCreate.h"
#include "shared/DbAction/Event/DbActionEventTownDestroy.h"
#include "shared/DbAction/Event/DbActionEventWorldCreate.h"
#include "shared/DbAction/Event/DbActionEventWorldDestroy.h"
#include "shared/DbAction/Event/DbActionEventWorldTrekAttackCreate.h"
#include "shared/DbAction/Game/DbActionGameActivity.h"
#include "shared/DbAction/Game/DbActionGameEldermann.h"
#include "shared/DbAction/Game/DbActionGameFlotsamCreate.h"
#include "shared/DbAction/Game/DbActionGameFlotsamRemove.h"
#include "shared/DbAction/Game/DbActionGameFlotsamTimer.h"
#include "shared/DbAction/Game/DbActionGameModeChange.h"
#include "shared/DbAction/Game/DbActionGamePauseInfo.h"
#include "shared/DbAction/Game/DbActionGameStormCreate.h"
#include "shared/DbAction/Game/DbActionGameStormRemove.h"
#include "shared/DbAction/Hideout/DbActionClanToHistory.h"
#include "shared/DbAction/Hideout/DbActionHideoutBlockade.h"
#include "shared/DbAction/Hideout/DbActionHideoutCreate.h"
#include "shared/DbAction/Hideout/DbActionHideoutDestroy.h"
#include "shared/DbAction/Hideout/DbActionHideoutTransfer.h"
#include "shared/DbAction/Hideout/DbActionPirateClanRespawn.h"
#include "shared/DbAction/Hideout/DbActionPirateCreate.h"
#include "shared/DbAction/Hideout/DbActionPirateDestroy.h"
#include "shared/DbAction/Trek/DbActionTrekCreate.h"
#include "shared/DbAction/Trek/DbActionTrekDestroy.h"
#include "shared/DbAction/Trek/DbActionTrekRename.h"
#include "shared/DbAction/Trek/DbActionTrekSend.h"
#include "shared/DbAction/Trek/DbActionTrekTarget.h"
#include "shared/DbAction/Mission/DbActionMissionCreate.h"
#include "shared/DbAction/Mission/DbActionMissionDestroy.h"
#include "shared/DbAction/Mission/DbActionMissionDone.h"
#include "shared/DbAction/Net/DbActionNetChat.h"
#include "shared/DbAction/Net/DbActionNetClient.h"
#include "shared/DbAction/Net/DbActionNetKick.h"
#include "shared/DbAction/Net/DbActionNetServer.h"
#include "shared/DbAction/Net/DbActionNetServerInfo.h"
#include "shared/DbAction/Player/DbActionPlayerConvoyToSlot.h"
#include "shared/DbAction/Player/DbActionPlayerCreate.h"
#include "shared/DbAction/Player/DbActionPlayerFamilyDeath.h"
#include "shared/DbAction/Player/DbActionPlayerLogbookAdd.h"
#include "shared/DbAction/Player/DbActionPlayerLogbookRemove.h"
#include "shared/DbAction/Player/DbActionPlayerNewChild.h"
#include "shared/DbAction/Player/DbActionPlayerRelocation.h"
#include "shared/DbAction/Player/DbActionPlayerStatistics.h"
#include "shared/DbAction/Player/DbActionPlayerTradeBuilding.h"
#include "shared/DbAction/Player/DbActionPlayerWedding.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyContent.h"
#include "shared/DbAction/Reply/DbActionReplyConvoySpeed.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyState.h"
#include "shared/DbAction/Reply/DbActionReplyTrekContent.h"
#include "shared/DbAction/Reply/DbActionReplyWorldinfo.h"
#include "shared/DbAction/SeaBattle/DbActionSeaBattleCreate.h"
#include "shared/DbAction/SeaBattle/DbActionSeaBattleDestroy.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleCreate.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleDestroy.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/DbAction/Ship/DbActionShipBuild.h"
#include "shared/DbAction/Ship/DbActionShipCancel.h"
#include "shared/DbAction/Ship/DbActionShipCompleted.h"
#include "shared/DbAction/Ship/DbActionShipDestroy.h"
#include "shared/DbAction/Ship/DbActionShipLayedDown.h"
#include "shared/DbAction/Ship/DbActionShipScrap.h"
#include "shared/DbAction/Ship/DbActionShipTrade.h"
#include "shared/DbAction/Ship/DbActionShipTransfer.h"
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperCopy.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperCreate.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperLock.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperPriority.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperRemove.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperUpdate.h"
#include "shared/DbAction/World/DbActionWorldChronicle.h"
#include "shared/DbAction/World/DbActionWorldChronicleCheck.h"
#include "shared/DbAction/World/DbActionWorldChroniclePlayer.h"
#include "shared/DbAction/World/DbActionWorldStatistics.h"
#include "shared/DbAction/World/DbActionWorldUpdateUniversities.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleCreate.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleRemove.h"
#include "shared/Sync/Translation.h"
#include "support/ActionQueueDoubles.h"
// Town maps and guilds.
#include "database/DecoObject.h"
#include "database/Guild.h"
#include "database/Town.h"
#include "database/Trader.h"
#include "database/BuildingConstruction.h"
#include "database/Office.h"
#include "shared/DbAction/Building/DbActionBuildingDamaged.h"
#include "shared/DbAction/Building/DbActionBuildingDestroy.h"
#include "shared/DbAction/Building/DbActionBuildingFinished.h"
#include "shared/DbAction/Building/DbActionBuildingRebuild.h"
#include "shared/DbAction/Building/DbActionBuildingRemove.h"
#include "shared/DbAction/Building/DbActionUpgradeTower.h"
#include "shared/DbAction/Road/DbActionRoadCreate.h"
#include "shared/DbAction/Road/DbActionRoadExpand.h"
#include "shared/DbAction/Road/DbActionRoadExpandMerge.h"
#include "shared/DbAction/Road/DbActionRoadRemove.h"
#include "shared/DbAction/Road/DbActionRoadSplit.h"
#include "shared/DbAction/Road/DbActionRoadTransform.h"
#include "shared/DbAction/Town/DbActionTownConstructWall.h"
#include "shared/DbAction/Town/DbActionTownCreateBalance.h"
#include "shared/DbAction/Town/DbActionTownCreateBuilding.h"
#include "shared/DbAction/Town/DbActionTownCreateOffice.h"
#include "shared/DbAction/Town/DbActionTownCreateShipYard.h"
#include "shared/DbAction/Town/DbActionTownCreateStaticTrader.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/DbAction/Town/DbActionTownRemoveBalance.h"
#include "shared/DbAction/Town/DbActionTownSovereignAdd.h"
#include "shared/DbAction/TownMap/DbActionJoinGuild.h"
#include "shared/DbAction/TownMap/DbActionTownMapDecoAdd.h"
#include "shared/DbAction/TownMap/DbActionTownMapDecoRemove.h"
#include "shared/DbAction/TownMap/DbActionTownMapPredefAdd.h"
#include "shared/DbAction/TownMap/DbActionTownMapPredefRemove.h"
#include "shared/DbAction/TownMap/DbActionTownMapStreet.h"
#include "support/SampleActions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

// Actions that read structures through the binary archives need the type library, as in the game.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    auto* library = new Serialization::TypeLibrary();
    Serialization::TypeLibrary::replaceInstance(library);
    library->removeReference(); // the singleton's reference keeps it
    Database::registerDatabaseTypes(*library);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        // A client's copy of a world of two towns, mapped as 1, 2 and 3.
        auto world = Core::makeRef<Samples::World>();
        std::array<Core::RefPtr<Samples::Town>, 2> towns = {Core::makeRef<Samples::Town>(), Core::makeRef<Samples::Town>()};
        Shared::Translation ids;
        ids.add(1, *world);
        for (std::size_t i = 0; i < towns.size(); ++i) {
            towns[i]->world = world;
            world->towns.push_back(towns[i]);
            ids.add(static_cast<std::uint32_t>(i + 2), *towns[i]);
        }

        TestSupport::ReceiveQueue<Shared::Sv2ClActionType> queue;
        queue.add<Shared::DbActionNetClient>();
        queue.add<Shared::DbActionNetChat>();
        queue.add<Shared::DbActionNetKick>();
        queue.add<Shared::DbActionNetServer>();
        queue.add<Shared::DbActionNetServerInfo>();
        // Battles (the sample world has no sea map).
        queue.add<Shared::DbActionSeaBattleCreate>();
        queue.add<Shared::DbActionSeaBattleDestroy>();
        queue.add<Shared::DbActionTrekBattleCreate>();
        queue.add<Shared::DbActionTrekBattleDestroy>();
        // Missions and town battles.
        queue.add<Shared::DbActionMissionCreate>();
        queue.add<Shared::DbActionMissionDestroy>();
        queue.add<Shared::DbActionMissionDone>();
        queue.add<Shared::DbActionTownBattleCreate>();
        queue.add<Shared::DbActionTownBattleRemove>();
        Samples::addSampleCreators(queue);
        // Convoy, captain, trek and game actions (a client without a sea map).
        queue.add<Shared::DbActionCreateConvoy>();
        queue.add<Shared::DbActionConvoyDestroy>();
        queue.add<Shared::DbActionConvoyMove>();
        queue.add<Shared::DbActionConvoyMoveVia>();
        queue.add<Shared::DbActionFollowConvoy>();
        queue.add<Shared::DbActionConvoyIntoPort>();
        queue.add<Shared::DbActionConvoyRename>();
        queue.add<Shared::DbActionConvoyStop>();
        queue.add<Shared::DbActionConvoySwapCaptains>();
        queue.add<Shared::DbActionConvoyBlockade>();
        queue.add<Shared::DbActionConvoyDefence>();
        queue.add<Shared::DbActionConvoyEvade>();
        queue.add<Shared::DbActionConvoyPirateAi>();
        queue.add<Shared::DbActionConvoyReleaseAi>();
        queue.add<Shared::DbActionConvoyBattleReport>();
        queue.add<Shared::DbActionConvoyTargetPos>();
        queue.add<Shared::DbActionConvoyEnterMapAt>();
        queue.add<Shared::DbActionCreateCaptain>();
        queue.add<Shared::DbActionTransferCaptain>();
        queue.add<Shared::DbActionDeleteCaptain>();
        queue.add<Shared::DbActionCaptainUpdateSkill>();
        queue.add<Shared::DbActionTrekCreate>();
        queue.add<Shared::DbActionTrekDestroy>();
        queue.add<Shared::DbActionTrekSend>();
        queue.add<Shared::DbActionTrekTarget>();
        queue.add<Shared::DbActionTrekRename>();
        queue.add<Shared::DbActionGameStormCreate>();
        queue.add<Shared::DbActionGameStormRemove>();
        queue.add<Shared::DbActionGameFlotsamCreate>();
        queue.add<Shared::DbActionGameFlotsamRemove>();
        queue.add<Shared::DbActionGameFlotsamTimer>();
        queue.add<Shared::DbActionGamePauseInfo>();
        queue.add<Shared::DbActionGameEldermann>();
        queue.add<Shared::DbActionGameActivity>();
        queue.add<Shared::DbActionGameModeChange>();
        // Ships, trade routes, store keepers and replies.
        queue.add<Shared::DbActionCreateShip>();
        queue.add<Shared::DbActionShipDestroy>();
        queue.add<Shared::DbActionShipUpgrade>();
        queue.add<Shared::DbActionShipTrade>();
        queue.add<Shared::DbActionShipBuild>();
        queue.add<Shared::DbActionShipCompleted>();
        queue.add<Shared::DbActionShipLayedDown>();
        queue.add<Shared::DbActionShipCancel>();
        queue.add<Shared::DbActionShipTransfer>();
        queue.add<Shared::DbActionShipScrap>();
        queue.add<Shared::DbActionAutoTradeCreate>();
        queue.add<Shared::DbActionAutoTradeDelete>();
        queue.add<Shared::DbActionAutoTradeName>();
        queue.add<Shared::DbActionAutoTradeAdd>();
        queue.add<Shared::DbActionAutoTradeChange>();
        queue.add<Shared::DbActionAutoTradeOrder>();
        queue.add<Shared::DbActionAutoTradeSwitch>();
        queue.add<Shared::DbActionAutoTradeRoute>();
        queue.add<Shared::DbActionAutoTradeError>();
        queue.add<Shared::DbActionAutoTradeCopy>();
        queue.add<Shared::DbActionAutoTradeMode>();
        queue.add<Shared::DbActionStoreKeeperCreate>();
        queue.add<Shared::DbActionStoreKeeperRemove>();
        queue.add<Shared::DbActionStoreKeeperUpdate>();
        queue.add<Shared::DbActionStoreKeeperPriority>();
        queue.add<Shared::DbActionStoreKeeperLock>();
        queue.add<Shared::DbActionStoreKeeperCopy>();
        queue.add<Shared::DbActionReplyConvoyContent>();
        queue.add<Shared::DbActionReplyTrekContent>();
        queue.add<Shared::DbActionReplyConvoyState>();
        queue.add<Shared::DbActionReplyWorldinfo>();
        // Events, hideouts and pirates, players, the world.
        queue.add<Shared::DbActionEventTownCreate>();
        queue.add<Shared::DbActionEventTownDestroy>();
        queue.add<Shared::DbActionEventExpeditionTrade>();
        queue.add<Shared::DbActionEventExpeditionReturn>();
        queue.add<Shared::DbActionEventExpeditionInfo>();
        queue.add<Shared::DbActionEventExpeditionDiscover>();
        queue.add<Shared::DbActionEventEldermanEventUpdate>();
        queue.add<Shared::DbActionHideoutBlockade>();
        queue.add<Shared::DbActionHideoutTransfer>();
        queue.add<Shared::DbActionPirateClanRespawn>();
        queue.add<Shared::DbActionPlayerTradeBuilding>();
        queue.add<Shared::DbActionPlayerRelocation>();
        queue.add<Shared::DbActionPlayerStatistics>();
        queue.add<Shared::DbActionPlayerLogbookAdd>();
        queue.add<Shared::DbActionPlayerLogbookRemove>();
        queue.add<Shared::DbActionPlayerWedding>();
        queue.add<Shared::DbActionPlayerNewChild>();
        queue.add<Shared::DbActionPlayerFamilyDeath>();
        queue.add<Shared::DbActionPlayerConvoyToSlot>();
        queue.add<Shared::DbActionWorldChronicle>();
        queue.add<Shared::DbActionWorldChroniclePlayer>();
        queue.add<Shared::DbActionWorldChronicleCheck>();
        queue.add<Shared::DbActionWorldUpdateUniversities>();
        queue.add<Shared::DbActionEventWorldCreate>();
        queue.add<Shared::DbActionEventWorldDestroy>();
        queue.add<Shared::DbActionEventExpeditionCreate>();
        queue.add<Shared::DbActionEventExpeditionDestroy>();
        queue.add<Shared::DbActionEventExpeditionPosition>();
        queue.add<Shared::DbActionEventEldermanEventCreate>();
        queue.add<Shared::DbActionEventWorldTrekAttackCreate>();
        queue.add<Shared::DbActionHideoutCreate>();
        queue.add<Shared::DbActionHideoutDestroy>();
        queue.add<Shared::DbActionPirateCreate>();
        queue.add<Shared::DbActionPirateDestroy>();
        queue.add<Shared::DbActionClanToHistory>();
        queue.add<Shared::DbActionPlayerCreate>();
        queue.add<Shared::DbActionWorldStatistics>();
        queue.add<Shared::DbActionReplyConvoySpeed>();

        const int live = Samples::g_live;
        const Shared::ActionStreamResult result = queue.deserializePeer(std::span(data, size), ids);
        if (!result.ok()) {
            check(queue.empty());
            check(Samples::g_live == live);
            check(ids.size() == 3 && ids.nextId() == 4);
            check(ids.find(1) == world.get() && world->id() == 1);
            for (std::size_t i = 0; i < towns.size(); ++i) {
                check(ids.find(static_cast<std::uint32_t>(i + 2)) == towns[i].get());
                check(towns[i]->id() == i + 2);
                check(towns[i]->referenceCount() == 3); // the world's, the Translation's, ours
            }
        }
        queue.executeAll();
        // The records the actions created may hold each other: taken apart once unmapped.
        std::vector<Core::RefPtr<Database::Data>> created;
        ids.forEachRecord([&](std::uint32_t, Database::Data& record) {
            if (record.id() > 3) {
                created.emplace_back(&record);
            }
        });
        ids.clear();
        for (const auto& record : created) {
            Database::takeApart(record.get());
        }
        Database::takeApart(world.get());
        for (auto& town : towns) {
            Database::takeApart(town.get());
        }
    }
    check(Samples::g_live == 0);
    {
        // A client's town with its map (a ring, a street and a house on it), guild and a
        // decoration, a trader, the house and its construction site: 1 to 6.
        auto town = Core::makeRef<Database::Town>();
        auto guild = Core::makeRef<Database::Guild>();
        auto trader = Core::makeRef<Database::Trader>();
        auto decoration = Core::makeRef<Database::DecoObject>();
        auto house = Core::makeRef<Database::Building>();
        auto site = Database::BuildingConstruction::create();
        decoration->initialize(town.get(), {}, 1);
        town->map.addDecoObject(decoration.get());
        town->guild = guild;
        town->map.roads().addSegment(15, std::vector<Database::Vector2>{{0, 0}, {100, 0}});
        town->map.roads().addSegment(6, std::vector<Database::Vector2>{{50, 0}, {50, 20}, {50, 40}});
        house->plot.setFromPoseDefault(Database::Pose{52, 10, 0});
        house->town = town;
        house->road = 1;
        house->sect = 0;
        house->construction = site;
        site->building = house;
        site->town = town;
        town->buildings.push_back(house);
        town->constructions.push_back(site);
        town->map.addBuilding(house.get());
        Shared::Translation ids;
        ids.add(1, *town);
        ids.add(2, *guild);
        ids.add(3, *trader);
        ids.add(4, *decoration);
        ids.add(5, *house);
        ids.add(6, *site);

        TestSupport::ReceiveQueue<Shared::Sv2ClActionType> queue;
        queue.add<Shared::DbActionTownMapStreetAdd>();
        queue.add<Shared::DbActionTownMapDecoAdd>();
        queue.add<Shared::DbActionTownMapDecoRemove>();
        queue.add<Shared::DbActionTownMapPredefAdd>();
        queue.add<Shared::DbActionTownMapPredefRemove>();
        queue.add<Shared::DbActionJoinGuild>();
        queue.add<Shared::DbActionRoadCreate>();
        queue.add<Shared::DbActionRoadRemove>();
        queue.add<Shared::DbActionRoadExpand>();
        queue.add<Shared::DbActionRoadExpandMerge>();
        queue.add<Shared::DbActionRoadSplit>();
        queue.add<Shared::DbActionRoadTransform>();
        queue.add<Shared::DbActionBuildingDestroy>();
        queue.add<Shared::DbActionBuildingRemove>();
        queue.add<Shared::DbActionBuildingDamaged>();
        queue.add<Shared::DbActionBuildingFinished>();
        queue.add<Shared::DbActionBuildingRebuild>();
        queue.add<Shared::DbActionUpgradeTower>();
        queue.add<Shared::DbActionTownCreateTown>();
        queue.add<Shared::DbActionTownCreateOffice>();
        queue.add<Shared::DbActionTownCreateBuilding>();
        queue.add<Shared::DbActionTownCreateStaticTrader>();
        queue.add<Shared::DbActionTownCreateShipYard>();
        queue.add<Shared::DbActionTownConstructWall>();
        queue.add<Shared::DbActionTownCreateBalance>();
        queue.add<Shared::DbActionTownRemoveBalance>();
        queue.add<Shared::DbActionTownSovereignAdd>();

        const Shared::ActionStreamResult result = queue.deserializePeer(std::span(data, size), ids);
        if (!result.ok()) {
            check(queue.empty());
            check(ids.size() == 6 && ids.nextId() == 7);
        }
        queue.executeAll();
        // Records the stream created may hold each other in cycles: each is taken apart too.
        std::vector<Core::RefPtr<Database::Data>> created;
        ids.forEachRecord([&created](std::uint32_t id, Database::Data& record) {
            if (id > 6) {
                created.emplace_back(&record);
            }
        });
        ids.clear();
        for (const auto& record : created) {
            Database::takeApart(record.get());
        }
        Database::takeApart(town.get());
        Database::takeApart(guild.get());
        Database::takeApart(trader.get());
        Database::takeApart(decoration.get());
        Database::takeApart(house.get());
        Database::takeApart(site.get());
    }
    return 0;
}
