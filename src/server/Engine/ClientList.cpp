/*
 * Keeps the connected clients in a table of slots and gathers, from what each client plays or
 * looks at, the changed records to send. Clients enter through add(), which reuses emptied slots,
 * and later get a trader and observed records. Changes to a client's own entry go out through
 * announce(), while syncChanges() walks the records into the shared sync set and queues one action
 * for them. createSyncSet() has to run before syncChanges() can collect anything. The votes and
 * pause reasons are worked out afresh from the table at each call.
 */
#include "server/Engine/ClientList.h"

#include "database/SeaMap/HideoutData.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerActionSync.h"
#include "server/Engine/ServerData.h"
#include "shared/DbAction/Net/DbActionNetClient.h"

namespace Server {

namespace {

// A null record counts as unchanged, so the collecting methods can pass optional links without
// testing them first.
bool changed(const Database::Data* record)
{
    return record != nullptr && record->changeBits() != 0;
}

// The settings carry a change mask of their own, so an office whose settings alone changed counts
// too.
bool officeChanged(const Database::Office& office)
{
    return office.changeBits() != 0 || office.settings.changeMask != 0;
}

} // namespace

// Going straight from one battle to another returns false, although the battle is replaced. The
// observing flag belongs to the entry the clients are sent, and this method does not send it: the
// caller has to announce the slot.
bool ClientRecord::joinSeaBattle(Database::SeaBattle* battle)
{
    const bool had = seaBattle != nullptr;
    seaBattle = battle;
    info.observing = battle != nullptr ? 1 : 0;
    return battle != nullptr ? !had : had;
}

void ClientRecord::forgetConvoy(const Database::Convoy* convoy)
{
    // Both entries are tested, as the same convoy may stand in each of them.
    for (Core::RefPtr<Database::Convoy>& observed : convoys) {
        if (observed.get() == convoy) {
            observed.reset();
        }
    }
}

ClientList::~ClientList() = default;

void ClientList::createSyncSet()
{
    // A repeated call keeps the set that is already there.
    if (!m_set) {
        m_set = std::make_unique<SyncSet>();
    }
}

std::uint8_t ClientList::add(const Shared::ClientInfo& info)
{
    const std::uint8_t known = slotOf(info.peerId);
    if (known != kNoSlot) {
        return known;
    }
    std::size_t slot = 0;
    // Takes the lowest empty slot: with 0 and 2 occupied and 1 emptied, the new client gets 1.
    while (slot < m_slots.size() && m_slots[slot]) {
        ++slot;
    }
    // Tested before the table grows. With slots 0 to 254 occupied the search stops at 255, which
    // is kNoSlot, so the table never holds more than 255 entries and a slot number fits in 8 bits.
    if (slot >= kNoSlot) {
        return kNoSlot;
    }
    if (slot == m_slots.size()) {
        m_slots.emplace_back();
    }
    m_slots[slot] = std::make_unique<ClientRecord>(info);
    return static_cast<std::uint8_t>(slot);
}

bool ClientList::remove(std::uint64_t guid)
{
    const std::uint8_t slot = slotOf(guid);
    if (slot == kNoSlot) {
        return false;
    }
    // The entry is emptied rather than erased, because erasing would shift the later clients to
    // other slot numbers.
    m_slots[slot].reset();
    return true;
}

ClientRecord* ClientList::find(std::uint64_t guid) const
{
    const std::uint8_t slot = slotOf(guid);
    return slot == kNoSlot ? nullptr : m_slots[slot].get();
}

std::uint8_t ClientList::slotOf(std::uint64_t guid) const
{
    for (std::size_t slot = 0; slot < m_slots.size() && slot < kNoSlot; ++slot) {
        if (m_slots[slot] && m_slots[slot]->info.peerId == guid) {
            return static_cast<std::uint8_t>(slot);
        }
    }
    return kNoSlot;
}

ClientRecord* ClientList::at(std::uint8_t slot) const
{
    // kNoSlot gives null as well, since the last possible index is 254.
    return slot < m_slots.size() ? m_slots[slot].get() : nullptr;
}

std::size_t ClientList::count() const
{
    std::size_t occupied = 0;
    for (const auto& client : m_slots) {
        occupied += client ? 1 : 0;
    }
    return occupied;
}

void ClientList::clear()
{
    // Popping from the back fixes the order of destruction, so the host in slot 0 goes last.
    while (!m_slots.empty()) {
        m_slots.pop_back();
    }
}

bool ClientList::linkTrader(std::uint8_t slot, Database::Trader* trader)
{
    ClientRecord* client = at(slot);
    // A null trader passes this test: the client stays unlinked with trader id 0, the result is
    // true, and a later call can still link it.
    if (client == nullptr || client->trader) {
        return false;
    }
    client->trader = trader;
    client->info.traderId = trader != nullptr ? trader->id() : 0;
    return true;
}

std::uint8_t ClientList::slotPlaying(const Database::Trader* trader) const
{
    for (std::size_t slot = 0; slot < m_slots.size() && slot < kNoSlot; ++slot) {
        // Without the null test, a null trader would match the first client that has no trader
        // yet.
        if (m_slots[slot] && trader != nullptr && m_slots[slot]->trader.get() == trader) {
            return static_cast<std::uint8_t>(slot);
        }
    }
    return kNoSlot;
}

void ClientList::shareHostAvatar(Database::Trader& trader)
{
    ClientRecord* host = at(0);
    if (host == nullptr || !trader.playerData) {
        return;
    }
    // The player's profile keeps the avatar in its second byte.
    host->info.avatar = trader.playerData->byteB();
    announce(0);
}

// An empty slot is sent as a default entry. Each action also carries the table's length.
void ClientList::announceAll()
{
    const auto slots = static_cast<std::uint8_t>(slotCount());
    for (std::uint8_t slot = 0; slot < slots; ++slot) {
        const ClientRecord* client = at(slot);
        queueAction(m_server, new ServerActionDbUpdate<Shared::DbActionNetClient>(
                                  m_server, client != nullptr ? client->info : Shared::ClientInfo{}, slot, slots));
    }
}

void ClientList::announce(std::uint8_t slot)
{
    if (const ClientRecord* client = at(slot)) {
        queueAction(m_server, new ServerActionDbUpdate<Shared::DbActionNetClient>(
                                  m_server, client->info, slot, static_cast<std::uint8_t>(slotCount())));
    }
}

// The vote is held twice: in the record, which voteSummary() reads, and in the entry sent to the
// clients. A difference in either one causes an announcement. Any nonzero vote is stored as 1, and
// an empty slot changes nothing but still gets the summary.
bool ClientList::setBattleSpeedVote(std::uint8_t vote, std::uint8_t slot)
{
    if (ClientRecord* client = at(slot)) {
        const std::uint8_t flag = vote != 0 ? 1 : 0;
        const bool changedVote = client->battleSpeedVote != flag || client->info.speedFlag != flag;
        client->battleSpeedVote = flag;
        client->info.speedFlag = flag;
        if (changedVote) {
            announce(slot);
        }
    }
    return voteSummary();
}

// Clients in a battle outrank the others: one in a battle voting yes and one outside voting no
// give true.
bool ClientList::voteSummary() const
{
    bool anyVoterInBattle = false;
    bool everyoneVotes = true;
    std::size_t clients = 0;
    for (const auto& client : m_slots) {
        if (!client) {
            continue;
        }
        ++clients;
        const bool votes = client->battleSpeedVote != 0;
        if (client->seaBattle) {
            if (!votes) {
                // One refusal inside a battle settles the result, whatever the remaining slots
                // hold.
                return false;
            }
            anyVoterInBattle = true;
        }
        everyoneVotes = everyoneVotes && votes;
    }
    if (anyVoterInBattle) {
        return true;
    }
    // everyoneVotes starts as true, so an empty table needs the count to give false.
    return clients > 0 && everyoneVotes;
}

std::uint32_t ClientList::pauseReasons() const
{
    std::uint32_t reasons = 0;
    for (const auto& client : m_slots) {
        if (client) {
            reasons |= client->pauseBits;
        }
    }
    // Two clients reporting 0x81 and 0x01 combine to 0x81, which is cut to 0x01; a lone client
    // reporting 0x81 keeps both bits.
    if (count() > 1) {
        reasons &= ~kSoloPause;
    }
    return reasons;
}

void ClientList::forgetConvoy(const Database::Convoy* convoy)
{
    for (const auto& client : m_slots) {
        if (client) {
            client->forgetConvoy(convoy);
        }
    }
}

void ClientList::forgetTrek(const Database::Trek* trek)
{
    for (const auto& client : m_slots) {
        if (client && client->trek.get() == trek) {
            client->trek.reset();
        }
    }
}

void ClientList::leaveSeaBattle(const Database::SeaBattle* battle)
{
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        ClientRecord* client = m_slots[slot].get();
        // The null test matters: a null battle would otherwise match each client that is in none
        // and announce it needlessly.
        if (client != nullptr && battle != nullptr && client->seaBattle.get() == battle) {
            client->joinSeaBattle(nullptr);
            // joinSeaBattle() has just changed the observing flag in the entry, so it has to be
            // sent again.
            announce(static_cast<std::uint8_t>(slot));
        }
    }
}

bool ClientList::syncChanges()
{
    if (m_server.preSimulating() || !m_set) {
        return false;
    }
    collectWorldBits();
    // The decrement sits in the test, so the unsigned index stops after slot 0 without wrapping
    // round.
    for (std::size_t slot = m_slots.size(); slot-- > 0;) {
        if (m_slots[slot]) {
            collect(*m_slots[slot]);
        }
    }
    // The mask decides whether there is anything to send, so a frame that leaves it at 0 queues no
    // action.
    if (m_set->mask() == 0) {
        return false;
    }
    m_server.sendQueue().push(new ServerActionSync(m_server, *m_set));
    return true;
}

void ClientList::collectWorldBits()
{
    const Database::World* world = m_server.simulation().world();
    if (world == nullptr) {
        return;
    }
    // Sites and research have separate change words, and each sets its own bit in the set.
    if (Database::SyncBody<Database::World>::sitesWord(*world) != 0) {
        m_set->addBits(Shared::SyncBit::kWorldSites);
    }
    if (Database::SyncBody<Database::World>::researchWord(*world) != 0) {
        m_set->addBits(Shared::SyncBit::kWorldResearch);
    }
}

// Adds the changed records reached from one client: the observed building, its trader with the
// trader's missions, the observed ships, towns and convoys, the sea battle and the trek. Each link
// may be empty and is then passed over.
void ClientList::collect(ClientRecord& client)
{
    SyncSet& set = *m_set;
    Database::Trader* trader = client.trader.get();
    if (Database::Building* building = client.building.get()) {
        if (changed(building)) {
            set.addBuilding(building);
        }
        const Database::Office* office = building->office.get();
        // Takes another trader's office, and only in the town the client has open. The client's
        // own office is left out here because collectTown() adds it.
        if (office != nullptr && office->owner.get() != trader && client.towns[0] &&
            office->town.get() == client.towns[0].get() && officeChanged(*office)) {
            set.addOffice(building->office.get());
        }
    }
    Database::World* world = trader != nullptr ? trader->world.get() : nullptr;
    // A trader not linked to a world contributes neither itself nor its player data or missions.
    if (world != nullptr) {
        if (changed(trader)) {
            set.addTrader(trader);
        }
        if (changed(trader->playerData.get())) {
            set.addPlayerData(trader->playerData.get());
        }
        for (const auto& mission : world->missionBlock().missions) {
            // A mission counts as changed through its own bits or through the change word of its
            // objects.
            if (mission && mission->trader() == trader &&
                (mission->changeBits() != 0 || mission->objects().changeWord != 0)) {
                set.addMission(mission.get());
            }
        }
    }
    for (std::size_t i = 0; i < 2; ++i) {
        if (changed(client.ships[i].get())) {
            set.addShip(client.ships[i].get());
        }
        if (client.towns[i]) {
            // Index 0 is the open town, which collectTown() searches in more detail than the
            // second one.
            collectTown(client, *client.towns[i], i == 0);
        }
        if (client.convoys[i]) {
            collectConvoy(*client.convoys[i]);
        }
    }
    if (Database::SeaBattle* battle = client.seaBattle.get()) {
        if (changed(battle)) {
            set.addSeaBattle(battle);
        }
        for (Database::Convoy* party : {battle->firstParty(), battle->secondParty()}) {
            if (party != nullptr) {
                collectConvoy(*party);
            }
        }
        for (const auto& battleShip : battle->ships()) {
            Database::Ship* ship = battleShip ? battleShip->ship() : nullptr;
            // A changed ship brings its battle record along even if that record is unchanged, but
            // a changed battle record alone does not bring the ship.
            if (battleShip && (changed(battleShip.get()) || changed(ship))) {
                set.addSeaBattleShip(battleShip.get());
                if (changed(ship)) {
                    set.addShip(ship);
                }
            }
        }
    }
    if (Database::Trek* trek = client.trek.get()) {
        if (changed(trek)) {
            set.addTrek(trek);
        }
        if (changed(trek->cargo())) {
            set.addGoods(trek->cargo());
        }
        if (changed(trek->autoTradeLogic())) {
            set.addRouteLogic(trek->autoTradeLogic());
        }
    }
    // The world's own bits were taken once for every client before the records.
    if (world != nullptr) {
        for (const auto& other : world->traders()) {
            // These two kinds of change are taken from each trader of the world, whether or not
            // the client looks at that trader.
            if (other && (other->changeBits() & (Database::Trader::kReputationsChanged | Database::Trader::kPirateInfoChanged)) != 0) {
                set.addTrader(other.get());
            }
        }
    }
}

// For both observed towns this takes the town, guild, market and the trader's own offices. The
// yard, buildings, constructions, convoys, laid-up ships, sovereign and town battle are taken only
// when the town is open.
void ClientList::collectTown(ClientRecord& client, Database::Town& town, bool open)
{
    SyncSet& set = *m_set;
    const Database::Trader* trader = client.trader.get();
    if (changed(&town)) {
        set.addTown(&town);
    }
    if (changed(town.guild.get())) {
        set.addGuild(town.guild.get());
    }
    // The market has two sets of change bits, and either is enough.
    if (Database::TradeContainer* market = town.market();
        market != nullptr && (market->changeBits() != 0 || market->secondChangeBits() != 0)) {
        set.addMarket(market);
    }
    for (const auto& office : town.offices) {
        if (!office) {
            continue;
        }
        // Office, storage and balance are tested apart, so a change in the storage alone does not
        // add the office. Of another trader's office only the owner is added, when its reputations
        // changed and the town is open.
        if (trader != nullptr && office->owner.get() == trader) {
            if (officeChanged(*office)) {
                set.addOffice(office.get());
            }
            if (Database::LimitedContainer* storage = office->storage.get();
                storage != nullptr && (storage->changeBits() != 0 || storage->limitChangeBits() != 0)) {
                set.addStorage(storage);
            }
            if (changed(office->balance.get())) {
                set.addOfficeBalance(office->balance.get());
            }
        } else if (open && office->owner &&
                   (office->owner->changeBits() & Database::Trader::kReputationsChanged) != 0) {
            set.addTrader(office->owner.get());
        }
    }
    const Database::HideoutData* place = town.dataPart.get();
    if (open) {
        if (changed(town.shipYard.get())) {
            set.addShipYard(town.shipYard.get());
        }
        for (const auto& building : town.buildings) {
            if (changed(building.get())) {
                set.addBuilding(building.get());
            }
        }
        for (const auto& construction : town.constructions) {
            if (changed(construction.get())) {
                set.addConstruction(construction.get());
            }
        }
        if (place != nullptr) {
            for (const auto& convoy : place->convoys) {
                // Only the trader's own convoys count here, and only for a change of mode; their
                // other changes are collected where a client observes the convoy or it fights in a
                // client's battle.
                if (convoy && trader != nullptr && convoy->owner() == trader &&
                    (convoy->changeBits() & Database::Convoy::kChangeMode) != 0) {
                    set.addConvoy(convoy.get());
                }
            }
            for (const auto& ship : place->laidUpShips) {
                if (changed(ship.get())) {
                    set.addShip(ship.get());
                }
            }
        }
        if (const Database::World* world = town.getWorld()) {
            // The sovereign whose region the town lies in.
            for (const auto& sovereign : world->sovereigns()) {
                if (sovereign && sovereign->hasTown(&town)) {
                    if (changed(sovereign.get())) {
                        set.addSovereign(sovereign.get());
                    }
                    // The search ends at the first sovereign holding the town, changed or not.
                    break;
                }
            }
        }
        if (changed(town.townBattle.get())) {
            set.addTownBattle(town.townBattle.get());
        }
    }
    // The mayor's balance is added only for a client playing the town's resident trader, but for
    // either observed town.
    if (place != nullptr && trader != nullptr && place->residentTrader.get() == trader &&
        changed(town.mayorBalance.get())) {
        set.addMayorBalance(town.mayorBalance.get());
    }
}

// Serves observed convoys and the parties of a sea battle alike. Ships, convoy, cargo, captain and
// trade logic each have their own change bits, so a changed ship is added even when the convoy
// itself is unchanged.
void ClientList::collectConvoy(Database::Convoy& convoy)
{
    SyncSet& set = *m_set;
    const auto& ships = convoy.ships();
    for (std::size_t i = ships.size(); i-- > 0;) {
        if (changed(ships[i].get())) {
            set.addShip(ships[i].get());
        }
    }
    if (changed(&convoy)) {
        set.addConvoy(&convoy);
    }
    if (changed(convoy.cargo())) {
        set.addGoods(convoy.cargo());
    }
    if (changed(convoy.captain())) {
        set.addCaptain(convoy.captain());
    }
    if (changed(convoy.autoTradeLogic())) {
        set.addRouteLogic(convoy.autoTradeLogic());
    }
}

} // namespace Server
