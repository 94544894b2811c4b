// One script of every ship, trade-route, store-keeper and reply action the server pushes, read
// by the client from one stream: both worlds end alike, with the same ids.
#include "ActionWorld.h"

#include "database/TownMap/Building.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeRoute.h"
#include "database/Trade/AutoTradeStop.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Office.h"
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
#include "shared/DbAction/Reply/DbActionReplyConvoyContent.h"
#include "shared/DbAction/Reply/DbActionReplyConvoySpeed.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyState.h"
#include "shared/DbAction/Reply/DbActionReplyTrekContent.h"
#include "shared/DbAction/Reply/DbActionReplyWorldinfo.h"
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

namespace {

using namespace Shared;
using TestSupport::ServerDbUpdate;
using Order = DbActionAutoTradeOrder::Kind;
using Change = DbActionAutoTradeChange::Kind;

// The single test plays a long script of actions on the server's world, sends them to the client's
// copy and compares the two at the end. All that the script needs to find on both sides is built
// before the loopback starts, since later changes reach the client through actions alone. The
// actions are built from server records and then pushed. Later steps rest on the results of
// earlier ones, so the runs between them are part of the script. The sections cover ships, the
// store keeper, one trade route and the replies, in that order.
class AllActionsLoopbackTest : public SharedTest::ActionWorld {};

TEST_F(AllActionsLoopbackTest, EveryActionOfTheFamiliesLeavesBothWorldsAlike)
{
    auto yardBuilding = Core::makeRef<Database::Building>();
    yardBuilding->initialize(lubeck.get(), nullptr, nullptr, {0, 0, 0}, Database::BuildingType::kTownShipyard, 0);
    lubeck->addBuilding(yardBuilding.get());
    auto office = Core::makeRef<Database::Office>();
    office->initialize(player.get(), lubeck.get(), nullptr, nullptr);
    // The office is entered with its owner and with its town, so both lists agree before the copy
    // is taken.
    player->offices.push_back(office);
    lubeck->addOffice(office.get());
    auto fleet = convoy(lubeck.get(), player.get(), {ship(kCogType, nullptr, player.get())});
    fleet->cargo()->setGoods(kTimber, 12, 1.0f);
    auto offered = ship(kSmallType, lubeck.get(), nullptr);
    // The laid-up list is emptied before the yard takes the ship, so the ship is not left standing
    // in both places.
    lubeck->dataPart->laidUpShips.clear();
    yard->addShip(offered.get());

    // The client's copy is taken here. A record added to the server by hand after this point would
    // be unknown to the client.
    auto& l = start();

    // Ships.
    auto* create = new ServerDbUpdate<DbActionCreateShip>(*tables, player.get(), lubeck.get(), kCogType, false);
    // The new ship exists as soon as the action is built. The reference is taken before the push
    // hands the action over, because the upgrade, the transfer and the destruction still name this
    // ship.
    const Core::RefPtr<Database::Ship> made(create->ship());
    l.push(create);
    l.push(new ServerDbUpdate<DbActionShipUpgrade>(made.get(), 1));
    // Two orders enter the yard: the player's at place 0 and the merchant's at place 1. The cancel
    // below names place 1 and the completion takes the one left, so the yard must end without
    // orders.
    l.push(new ServerDbUpdate<DbActionShipBuild>(player.get(), yard.get(), 500, kCogType, 12));
    l.push(new ServerDbUpdate<DbActionShipBuild>(merchant.get(), yard.get(), 0, kSmallType, 4));
    auto* purchase = new ServerDbUpdate<DbActionShipTrade>();
    // The ship offered by the yard goes to the convoy. The run that follows settles the purchase
    // before the same ship is sold back.
    purchase->setPurchase(offered.get(), yard.get(), nullptr, fleet.get());
    l.push(purchase);
    l.run();
    l.push(new ServerDbUpdate<DbActionShipLayedDown>(yard.get()));
    l.push(new ServerDbUpdate<DbActionShipCancel>(yard.get(), 1));
    l.push(new ServerDbUpdate<DbActionShipCompleted>(yard.get()));
    l.push(new ServerDbUpdate<DbActionShipTransfer>(made.get(), fleet.get()));
    auto* sale = new ServerDbUpdate<DbActionShipTrade>();
    // The sale returns the bought ship to the yard, which has to come before the scrapping, as
    // that names the ship together with the yard. The convoy keeps its first cog and the newly
    // made ship.
    sale->setSale(yard.get(), offered.get());
    l.push(sale);
    l.push(new ServerDbUpdate<DbActionShipScrap>(offered.get(), yard.get()));
    l.run();

    // Store keepers.
    l.push(new ServerDbUpdate<DbActionStoreKeeperCreate>(office.get()));
    l.run();
    // The keeper is read after the run, when the office holds one. The pointer serves the actions
    // up to the removal and is not used after it.
    Database::StoreKeeper* keeper = office->storeKeeper.get();
    l.push(new ServerDbUpdate<DbActionStoreKeeperUpdate>(keeper, 5, false, 20, 1.0f));
    l.push(new ServerDbUpdate<DbActionStoreKeeperUpdate>(keeper, 6, false, 20, 1.0f));
    // Good 6 was entered after good 5 and is now moved to place 0.
    l.push(new ServerDbUpdate<DbActionStoreKeeperPriority>(keeper, 6, 0));
    l.push(new ServerDbUpdate<DbActionStoreKeeperLock>(keeper, 6, false, true));
    // This keeper is made after the client's copy and joins neither world, so the action has to
    // carry its contents and not refer to it by id.
    auto source = Core::makeRef<Database::StoreKeeper>();
    source->addToPriority(9);
    l.push(new ServerDbUpdate<DbActionStoreKeeperCopy>(keeper, *source));
    l.push(new ServerDbUpdate<DbActionStoreKeeperRemove>(office.get()));
    l.run();

    // A trade route.
    l.push(new ServerDbUpdate<DbActionAutoTradeCreate>(fleet.get(), 1));
    // The route can be read without a run, because creation takes effect at the push. The next
    // actions can therefore name it in the same stream.
    Database::AutoTradeLogic* route = fleet->autoTradeLogic();
    l.push(new ServerDbUpdate<DbActionAutoTradeName>(route, u"Hanse"));
    l.push(new ServerDbUpdate<DbActionAutoTradeAdd>(route, player.get(), lubeck.get()));
    l.push(new ServerDbUpdate<DbActionAutoTradeAdd>(route, player.get(), visby.get()));
    l.push(new ServerDbUpdate<DbActionAutoTradeOrder>(route, 0, 3, Order::SetFirst, 10, 1.0f));
    l.push(new ServerDbUpdate<DbActionAutoTradeOrder>(route, 0, 4, Order::SuspendSecond, 10, 0.0f));
    // The low byte is the stop to move and the high byte its new place, so 0x0100 takes stop 0 to
    // place 1. Lübeck with its orders for goods 3 and 4 is then stop 1, which is why the switch
    // and the mode below address stop 1.
    l.push(new ServerDbUpdate<DbActionAutoTradeChange>(route, 0x0100, Change::MoveStop));
    l.push(new ServerDbUpdate<DbActionAutoTradeChange>(route, 0, Change::SetFlag2));
    l.push(new ServerDbUpdate<DbActionAutoTradeSwitch>(route, 1, 1));
    l.push(new ServerDbUpdate<DbActionAutoTradeMode>(route, 1, 4, Database::AutoTradeStop::kActive, 2.0f, 3.0f));
    // The stop lives on the stack and belongs to no route. It holds an amount of 7 for good 8 and
    // overwrites stop 0.
    Database::AutoTradeStop stop(visby.get());
    stop.setSecond(7, 8, 1.5f);
    l.push(new ServerDbUpdate<DbActionAutoTradeCopy>(route, 0, stop, true, true));
    l.push(new ServerDbUpdate<DbActionAutoTradeError>(fleet.get(), nullptr, 2));
    l.run();
    auto content = Core::makeRef<Database::AutoTradeRoute>();
    content->addStop(visby.get());
    // The route is first replaced by one with a single stop and then deleted in the same stream,
    // so the client must apply both in this order to end without a route.
    l.push(new ServerDbUpdate<DbActionAutoTradeRoute>(fleet.get(), route, *content));
    l.push(new ServerDbUpdate<DbActionAutoTradeDelete>(fleet.get()));

    // Replies.
    auto* contents = new ServerDbUpdate<DbActionReplyConvoyContent>(player.get());
    contents->addAll();
    l.push(contents);
    auto* treks = new ServerDbUpdate<DbActionReplyTrekContent>(player.get());
    treks->addAll();
    l.push(treks);
    // The condition is set by hand on the server alone. The client can learn the 80 only from the
    // convoy state reply pushed next, and the check after the run looks for it.
    fleet->setCondition(80);
    l.push(new ServerDbUpdate<DbActionReplyConvoyState>(player.get()));
    l.push(new ServerDbUpdate<DbActionReplyWorldinfo>(u"Two towns"));
    l.push(new ServerDbUpdate<DbActionReplyConvoySpeed>(world.get()));
    auto* destroy = new ServerDbUpdate<DbActionShipDestroy>(made.get());
    l.push(destroy);
    l.run();

    EXPECT_EQ(client(fleet.get())->condition(), 80);
    EXPECT_EQ(fleet->autoTradeLogic(), nullptr);
    EXPECT_EQ(office->storeKeeper, nullptr);
    EXPECT_TRUE(yard->orders().empty()) << "the second order cancelled, the first completed, both at the flush";
    // The single checks above pin down a few results, while this compares everything saved from
    // the root, so an action applied differently on one side shows up here.
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
}

} // namespace
