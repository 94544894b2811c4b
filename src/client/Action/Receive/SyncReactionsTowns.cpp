/*
 * Turns freshly synchronised town records into view messages and signals, and corrects values that
 * the client must not keep as they came. Captures save old values, and those of towns and battles
 * also zero nested change words so that these hold the latest arrival alone. Each react then tests
 * the received bits, compares with the saved values where a transition matters, and reports mostly
 * what belongs to the observed town. Towns end with their change words cleared, while battles
 * leave the flags of towers and soldiers set for the town view.
 */
#include "client/Action/Receive/SyncReactionsTowns.h"

#include "client/Action/Receive/Reaction.h"
#include "client/ClientData.h"
#include "client/MessageDatasetUpdate.h"
#include "client/Action/Receive/BuildingPlacement.h"
#include "client/MessageTownViewEffectCreate.h"
#include "client/State/StateMgr.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/ShipYard.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/TownMarkerIndex.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"

#include <algorithm>
#include <cmath>

namespace Client {

namespace {

// The upgrade window, closed when the list's state turns to 2 (finished) while it is open.
constexpr std::uint32_t kUpgradeWindow = 34;
constexpr std::uint8_t kUpgradesFinished = 2;

// Change kinds of the dataset-update messages.
constexpr std::uint32_t kChangeValues = 0;
constexpr std::uint32_t kChangeShipYardGoods = 1;
constexpr std::uint32_t kChangeState = 2;
constexpr std::uint32_t kChangeDefence = 4;

// A repaired building's effect in the town view.
constexpr std::uint32_t kRepairEffect = 0;
constexpr float kRepairEffectValue = 1.0f;
constexpr std::uint32_t kNoEffectValue = 0xFFFFFFFFu;

// Shipyard progress is a percentage below 100 while the ship is on the stocks.
constexpr std::uint8_t kMostProgress = 99;

// A battle cheered at: the defence holds (state 3) and the battle ends (state 5).
constexpr std::uint32_t kBattleHolding = 3;
constexpr std::uint32_t kBattleWon = 5;
constexpr const char* kCheerSound = "vl/battle/atmo/cheerOne";

// A soldier's walking state once its hit points are gone; a dead soldier takes no other state.
constexpr std::uint8_t kDeadSoldier = 8;

// The town-state bit of a site's marker that announces its event.
constexpr std::uint16_t kMarkerAnnounced = Database::Town::kMarkerFlag2;
constexpr std::uint32_t kSpeechTownState = 37;

// Most signals here name no record, so the second value defaults to -1; the last argument is fixed
// at 0.
void signal(const Reaction& reaction, GuiSignalId id, std::int32_t a = 0, std::int32_t b = -1)
{
    reaction.signal(id, a, b, 0);
}

// The bits a record received that it did not hold before: those a reaction may take back.
std::uint32_t newlyMarked(std::uint32_t received, std::uint32_t before) { return received & ~before; }

// Works from the list's own change word, which capture set to 0 before the store, so the bits
// found here belong to this arrival. The administration signal needs the observed town with a
// local resident; the council signals go out for any town.
void reactToUpgrades(ClientData& client, const Reaction& reaction, Database::Town& town, bool current)
{
    Database::TownUpgradeList& list = town.upgrades;
    const std::uint16_t word = list.changeWord;
    if ((word & Database::TownUpgradeList::kValueChanged) != 0 && current &&
        reaction.isLocal(town.getResidentTrader())) {
        signal(reaction, GuiSignalId::TownAdministration);
    }
    // The limit is the number of entries, not the last index: with 3 entries an arriving 7 becomes
    // 3, which stands just behind the last one.
    if ((word & Database::TownUpgradeList::kByteAChanged) != 0) {
        // The current index never points past the list.
        list.byteA = static_cast<std::uint8_t>(std::min<std::size_t>(list.byteA, list.entries.size()));
        signal(reaction, GuiSignalId::Council);
    }
    if ((word & Database::TownUpgradeList::kByteBChanged) != 0) {
        signal(reaction, GuiSignalId::Council);
        StateMgr* states = client.getStateMgr();
        // The window is asked to close only if it is open at this moment. The state manager may be
        // absent, so it is tested first.
        if (list.byteB == kUpgradesFinished && states != nullptr && states->isWindowOpen(kUpgradeWindow)) {
            states->requestWindow(kUpgradeWindow, false);
        }
    }
    bool entries = false;
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        const std::uint16_t bit = Database::TownUpgradeList::entryBit(i);
        // A bit of 0 means that this entry has no place in the 16-bit change word, so there is
        // nothing left to test and the loop ends.
        if (bit == 0) {
            break;
        }
        entries = entries || (word & bit) != 0;
    }
    // However many entries changed, the council hears of them once.
    if (entries) {
        signal(reaction, GuiSignalId::Council);
    }
}

} // namespace

// ---- Towns ----

SyncReaction<Database::Town>::Before SyncReaction<Database::Town>::capture(Database::Town& town)
{
    // Capture changes the town on purpose: bits left in these three nested words would later look
    // like part of the new arrival.
    town.upgrades.changeWord = 0;
    town.status.changeWord = 0;
    town.cartOrders.changeWord = 0;
    return {town.getResidentTrader()};
}

void SyncReaction<Database::Town>::react(ClientData& client, Database::Town& town, const Before& before,
                                         std::uint32_t received)
{
    const Reaction reaction(&client);
    const bool current = reaction.isCurrentTown(&town);
    const auto has = [received](std::uint32_t bit) { return (received & bit) != 0; };

    if (has(Database::Hideout::kResidentChanged)) {
        // The old resident has to come from capture, because the town already holds the new one.
        // The loss of the office is tested first, and the gain is looked at only when the local
        // player was not the resident before.
        if (reaction.isLocal(before.resident)) {
            signal(reaction, GuiSignalId::Player, PlayerSignal::kNoLongerMayor);
        } else if (reaction.isLocal(town.getResidentTrader())) {
            signal(reaction, GuiSignalId::Player, PlayerSignal::kBecameMayor);
        }
    }
    if (has(Database::Town::kUpgradesChanged)) {
        reactToUpgrades(client, reaction, town, current);
    }
    if (has(Database::Town::kWallChanged) && current) {
        reaction.post<MessageTownViewUpdate>(kChangeValues, &town);
    }
    if (has(Database::Town::kStatusChanged) && current) {
        reaction.post<MessageTownSyncUpdate>(kChangeValues, &town);
    }
    if (has(Database::Town::kByteBChanged) && current) {
        signal(reaction, GuiSignalId::Church, ChurchSignal::kDonations);
    }
    if (has(Database::Town::kCountdownsChanged) && current) {
        signal(reaction, GuiSignalId::Church, ChurchSignal::kFeeding);
        reaction.post<MessageTownSyncUpdate>(kChangeValues, &town);
    }
    if (has(Database::Town::kStateValueChanged)) {
        signal(reaction, GuiSignalId::TownSailors);
    }
    // The town's bit says that cart orders came, and their own word says which parts. If that word
    // is empty there is nothing to report.
    if (has(Database::Town::kCartOrdersChanged) && town.cartOrders.changeWord != 0) {
        if (current) {
            signal(reaction, GuiSignalId::TownDefence);
        }
        // This message is posted for any town, while the signal above needs the observed one.
        if ((town.cartOrders.changeWord & Database::CartOrders::kCartsChanged) != 0) {
            reaction.post<MessageTownSyncUpdate>(kChangeDefence, &town);
        }
    }

    // The words can be cleared only now, since the tests above still read those of the upgrades
    // and the cart orders. No change bit of a town outlasts its reaction.
    town.upgrades.changeWord = 0;
    town.status.changeWord = 0;
    town.cartOrders.changeWord = 0;
    town.clearChangeBits();
}

// ---- Buildings ----

SyncReaction<Database::Building>::Before SyncReaction<Database::Building>::capture(const Database::Building& building)
{
    return {building.byteC()};
}

void SyncReaction<Database::Building>::react(ClientData& client, Database::Building& building, const Before& before,
                                             std::uint32_t received)
{
    const Reaction reaction(&client);
    bool notify = (received & Database::Building::kStateChanged) != 0;
    // The effect marks a repair that was completed: damage going from 40 to 0 brings it, while 40
    // to 10 or an arriving 0 on an undamaged building does not. It also sets notify, so the
    // building's views are told even if its state did not arrive.
    if ((received & Database::Building::kByteCChanged) != 0 && before.damage != 0 && building.byteC() == 0) {
        notify = true;
        reaction.postMade<MessageTownViewEffectCreate>(kRepairEffect, buildingPlacement(building), kRepairEffectValue,
                                                       kNoEffectValue, std::uint32_t{building.type});
    }
    // State and repair share one message and one signal, so a building for which both arrived is
    // reported once.
    if (notify && reaction.isCurrentTown(building.town.get())) {
        reaction.post<MessageBuildingUpdate>(kChangeState, &building);
        signal(reaction, GuiSignalId::Building, 0, Reaction::idOf(&building));
    }
}

// ---- Building production ----

SyncReaction<Database::BuildingConstruction>::Before
SyncReaction<Database::BuildingConstruction>::capture(const Database::BuildingConstruction& site)
{
    // The slots are saved because the store overwrites them, and react may have to put the old
    // contents back.
    return {site.changeBits(), site.slotGood(), site.slotAmount()};
}

void SyncReaction<Database::BuildingConstruction>::react(ClientData& client, Database::BuildingConstruction& site,
                                                         const Before& before, std::uint32_t received)
{
    using Site = Database::BuildingConstruction;
    const bool stateArrived = (received & Site::kStateChanged) != 0;
    // Only 1 is active; an inactive site holds no amounts (cleared before the slots that
    // follow in the entry).
    const bool cleared = stateArrived && site.active() != 1;
    // The stored value becomes either 0 or 1, whatever number arrived.
    if (stateArrived) {
        site.applyActive(site.active() == 1 ? 1 : 0);
    }
    // Each slot is decided anew from its old contents. An inactive state empties it first, and an
    // arrived slot is applied after that and wins. If a slot held 12 and the site turns inactive,
    // it ends at 0; if good 3 with amount 5 arrives in the same entry, it ends with those.
    for (std::size_t slot = 0; slot < Site::kSlotCount; ++slot) {
        const std::uint32_t bit = Site::kSlotChanged << slot;
        std::uint16_t amount = before.amounts[slot];
        std::uint8_t good = before.goods[slot];
        bool marked = false;
        if (cleared && amount != 0) {
            amount = 0;
            marked = true;
        }
        if ((received & bit) != 0) {
            // An arrived slot counts if its good is within the table and its amount is not 0.
            // Otherwise the old contents, or the 0 of a cleared site, are written back over it.
            if (site.slotGood()[slot] < Database::kGoodCount && site.slotAmount()[slot] != 0) {
                good = site.slotGood()[slot];
                amount = site.slotAmount()[slot];
                marked = true;
            }
        }
        site.applySlot(slot, good, amount);
        // A slot emptied by the state is marked even though its own bit did not arrive. An
        // unmarked slot loses its bit only if this arrival set it; an earlier mark is kept.
        if (marked) {
            site.markChanged(bit);
        } else {
            site.clearChangeBits(newlyMarked(received, before.changeBits) & bit);
        }
    }
    if (stateArrived && site.building) {
        const Reaction reaction(&client);
        // The building's town is preferred, and the site's own town stands in when the building
        // has none.
        Database::Town* town = site.building->town ? site.building->town.get() : site.town.get();
        if (reaction.isCurrentTown(town)) {
            reaction.post<MessageBuildingUpdate>(kChangeState, site.building.get());
        }
    }
}

// ---- Shipyards ----

void SyncReaction<Database::ShipYard>::react(ClientData& client, Database::ShipYard& yard, const Before&,
                                             std::uint32_t received)
{
    const Reaction reaction(&client);
    // An arriving 100 or more is stored as 99, so the yard keeps to the range of a ship still
    // being built.
    if ((received & Database::ShipYard::kChangeByteA) != 0 && yard.byteA() > kMostProgress) {
        yard.setByteA(kMostProgress);
    }
    const bool current = reaction.isCurrentTown(yard.town());
    if ((received & Database::ShipYard::kChangeBuildClock) != 0 && current) {
        signal(reaction, GuiSignalId::ShipyardOrders);
    }
    if ((received & Database::ShipYard::kChangeMissingGoods) != 0 && current) {
        reaction.post<MessageTownSyncUpdate>(kChangeShipYardGoods, yard.town());
    }
}

// ---- Town battles ----

SyncReaction<Database::TownBattle>::Before SyncReaction<Database::TownBattle>::capture(Database::TownBattle& battle)
{
    Before before;
    // The old state is kept so that react can recognise one particular step between two states.
    // The flags of towers and soldiers are zeroed below, so that afterwards they show this arrival
    // alone.
    before.state = battle.state();
    for (Database::TowerEntry& tower : battle.towers()) {
        tower.changeBits = 0;
    }
    before.soldiers.reserve(battle.soldiers().size());
    for (Database::TownSoldier& soldier : battle.soldiers()) {
        soldier.changeBits = 0;
        // Soldiers are remembered by position, which is how react finds them again. Their number
        // is remembered along with them and shows whether the set was replaced.
        before.soldiers.push_back({soldier.hitPoints, soldier.furtherByte});
    }
    return before;
}

void SyncReaction<Database::TownBattle>::react(ClientData& client, Database::TownBattle& battle, const Before& before,
                                               std::uint32_t received)
{
    using Battle = Database::TownBattle;
    const Reaction reaction(&client);
    // The cheer belongs to the direct step from 3 to 5 in the observed town. A battle that reaches
    // 5 from another state, or gets 5 again, stays silent.
    if ((received & Battle::kChangeState) != 0 && before.state == kBattleHolding && battle.state() == kBattleWon &&
        reaction.isCurrentTown(battle.town())) {
        if (Sound* sound = reaction.soundOn()) {
            sound->playEvent(kCheerSound);
        }
    }

    bool notify = false;
    if ((received & Battle::kChangeTowers) != 0) {
        const Database::Building* observed = nullptr;
        if (const Observation* seen = reaction.observation()) {
            observed = seen->building();
        }
        const auto& defenders = battle.defenders();
        for (std::size_t i = 0; i < battle.towers().size(); ++i) {
            const std::uint8_t flags = battle.towers()[i].changeBits;
            // Towers and defenders are paired by index. A tower beyond the end of the defenders
            // has no building to compare with the observed one.
            const Database::Building* building = i < defenders.size() ? defenders[i].get() : nullptr;
            const bool shown = Reaction::is(building, observed);
            if ((flags & Database::TowerEntry::kChangeRealA) != 0 && shown) {
                signal(reaction, GuiSignalId::Tower, 0);
            }
            if ((flags & Database::TowerEntry::kChangeOrder) != 0 && shown) {
                signal(reaction, GuiSignalId::Tower, 1);
            }
            // This flag leads to the battle message for any tower, while the two signals above are
            // limited to the building being observed.
            notify = notify || (flags & Database::TowerEntry::kChangeValueA) != 0;
        }
    }
    if ((received & Battle::kChangeSoldiers) != 0) {
        // A fresh set of soldiers starts alive and without a state.
        const bool fresh = battle.soldiers().size() != before.soldiers.size();
        for (std::size_t i = 0; i < battle.soldiers().size(); ++i) {
            Database::TownSoldier& soldier = battle.soldiers()[i];
            const std::uint8_t flags = soldier.changeBits;
            // The old entry may be read only when the set is not fresh: equal sizes are what keep
            // the index within the saved list. The test of fresh therefore has to come first, here
            // and in the next line.
            const bool wasAlive = fresh || before.soldiers[i].hitPoints > 0.0f;
            const bool wasDead = !fresh && before.soldiers[i].state == kDeadSoldier;
            bool dead = wasDead;
            // Dying is a step from above 0 to 0 or less. A soldier that already had no hit points
            // does not die again, so a repeated 0 causes no message by itself.
            if ((flags & Database::TownSoldier::kChangeHitPoints) != 0 && wasAlive && soldier.hitPoints <= 0.0f) {
                dead = true;
                notify = true;
            }
            if ((flags & Database::TownSoldier::kChangeFurtherByte) != 0) {
                notify = true;
            }
            if ((flags & Database::TownSoldier::kChangeDirections) != 0) {
                notify = true;
            }
            // Written after the flags are looked at, so it replaces a state that came with this
            // arrival. A soldier saved with state 8 that now receives 2 is set back to 8.
            if (dead) {
                soldier.furtherByte = kDeadSoldier;
            }
        }
    }
    // The towers' and soldiers' flag bytes stay for the town view, which steps the siege by them
    // when it hears of the change and clears them.
    if (notify) {
        reaction.post<MessageTownBattleUpdate>(kChangeState, &battle);
    }
}

// ---- Per-town shares ----

void SyncReaction<Database::Sovereign>::react(ClientData& client, Database::Sovereign& sovereign, const Before&,
                                              std::uint32_t)
{
    const Reaction reaction(&client);
    // The received bits play no part here: any arrival is signalled if the sovereign has the
    // observed town. Without an observed town nothing is asked or sent.
    if (const Database::Town* town = reaction.currentTown(); town != nullptr && sovereign.hasTown(town)) {
        signal(reaction, GuiSignalId::TownShares);
    }
}

// ---- Town balances ----

SyncReaction<Database::MayorBalance>::Before
SyncReaction<Database::MayorBalance>::capture(const Database::MayorBalance& balance)
{
    return {balance.changeBits()};
}

void SyncReaction<Database::MayorBalance>::react(ClientData& client, Database::MayorBalance& balance,
                                                 const Before& before, std::uint32_t received)
{
    // The sums and the total are stored without their bits.
    std::uint32_t quiet = Database::MayorBalance::kTotalChanged;
    // Builds one mask of the total and all categories, so that their bits can be taken back in a
    // single call.
    for (std::uint32_t k = 0; k < Database::MayorBalance::kCategoryCount; ++k) {
        quiet |= Database::MayorBalance::categoryBit(k);
    }
    // If 0x6 arrives and 0x2 was set before, 0x4 is new and is cleared if the mask holds it. Bits
    // outside the mask stay marked.
    balance.clearChangeBits(newlyMarked(received, before.changeBits) & quiet);

    const Reaction reaction(&client);
    Database::Town* town = balance.town();
    // The order of the two tests matters, since the town is used for its resident only after it
    // has proved to be the observed one.
    if (reaction.isCurrentTown(town) && reaction.isLocal(town->getResidentTrader())) {
        signal(reaction, GuiSignalId::TownAdministration);
    }
}

// ---- The world's town sites ----

SyncWorldReaction<Shared::SyncBit::kWorldSites>::Before
SyncWorldReaction<Shared::SyncBit::kWorldSites>::capture(const Database::World& world)
{
    // The markers are needed as they were before the store, because an announcement depends on a
    // bit that was not set earlier.
    return {world.markerIndex().markers()};
}

void SyncWorldReaction<Shared::SyncBit::kWorldSites>::react(ClientData& client, Database::World& world,
                                                            const Before& before, std::uint32_t received)
{
    const Reaction reaction(&client);
    if ((received & Database::TownMarkerIndex::kMarkersChanged) != 0) {
        const std::vector<std::uint16_t>& markers = world.markerIndex().markers();
        for (std::size_t site = 0; site < markers.size(); ++site) {
            // A site beyond the end of the old list counts as 0, so a newly added site that
            // arrives with the bit already set is announced too.
            const std::uint16_t was = site < before.markers.size() ? before.markers[site] : 0;
            // Only the change from unset to set is spoken. A marker that keeps the bit while its
            // other bits change is not announced again.
            if ((markers[site] & kMarkerAnnounced) != 0 && (was & kMarkerAnnounced) == 0) {
                if (UiProxyVideo* video = reaction.video()) {
                    video->playEventSpeech(kSpeechTownState, static_cast<std::int32_t>(site));
                }
            }
        }
    }
    if ((received & Database::World::kResearchedSitesChanged) != 0) {
        signal(reaction, GuiSignalId::TownSites);
    }
    if ((received & Database::World::kThirdSitesChanged) != 0) {
        signal(reaction, GuiSignalId::TownSites);
    }
    // Sent for each arrival of this part, whichever bits it carried, in addition to the signals
    // above.
    signal(reaction, GuiSignalId::Towns);
}

} // namespace Client
