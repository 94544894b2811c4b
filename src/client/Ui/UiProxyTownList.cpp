#include "client/Ui/UiProxyTownList.h"

#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/Interim/UiProxyMessages.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/ReputationEntry.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <cstdio>

namespace Client {

namespace {

StateMgr* statesOf(ClientData* client) { return client != nullptr ? client->getStateMgr() : nullptr; }

Database::Trader* playerOf(ClientData* client)
{
    StateMgr* states = statesOf(client);
    return states != nullptr ? states->observation().localPlayer() : nullptr;
}

const Shared::DataMgr* rulesOf(ClientData* client)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->rules() : nullptr;
}

Database::World* worldOf(ClientData* client)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->world() : nullptr;
}

std::string nameKeyOf(const Database::Town& town)
{
    char key[32];
    std::snprintf(key, sizeof key, "ID_GUI_TOWN_%02d", static_cast<int>(town.index));
    return key;
}

bool ownedBy(const Database::Trader* owner, const Database::Trader* player)
{
    return player != nullptr && owner == player;
}

// The player's convoys and cart trains lying in the town.
bool hasConvoyIn(const Database::Town& town, const Database::Trader& player)
{
    const Database::HideoutData* data = town.dataPart.get();
    if (data == nullptr) {
        return false;
    }
    return std::any_of(data->convoys.begin(), data->convoys.end(),
                       [&](const auto& convoy) { return convoy && convoy->owner() == &player; });
}

bool hasTrekIn(const Database::Town& town, const Database::Trader& player)
{
    const Database::HideoutData* data = town.dataPart.get();
    if (data == nullptr) {
        return false;
    }
    return std::any_of(data->treks.begin(), data->treks.end(),
                       [&](const auto& trek) { return trek && trek->owner() == &player; });
}

std::int32_t countTreksIn(const Database::Town& town, const Database::Trader* player)
{
    const Database::HideoutData* data = town.dataPart.get();
    if (data == nullptr) {
        return 0;
    }
    return static_cast<std::int32_t>(std::count_if(data->treks.begin(), data->treks.end(), [&](const auto& trek) {
        return trek && ownedBy(trek->owner(), player);
    }));
}

std::int32_t cartsFor(const Database::Trader* player, std::uint32_t townIndex)
{
    if (player == nullptr || !player->playerData) {
        return 0;
    }
    return player->playerData->getCartCount(townIndex);
}

} // namespace

void UiProxyTownList::reset()
{
    m_client = nullptr;
    m_towns.clear();
}

void UiProxyTownList::resetGame()
{
    m_firstPoint = {};
    m_secondPoint = {};
    m_towns.clear();
}

void UiProxyTownList::fillFromWorld()
{
    Database::Trader* player = playerOf(m_client);
    Database::World* world = worldOf(m_client);
    if (player == nullptr || !player->playerData || world == nullptr) {
        return;
    }
    for (const auto& town : world->towns()) {
        addTown(town.get());
    }
}

void UiProxyTownList::addTown(Database::Town* town)
{
    if (town == nullptr || indexOf(town) >= 0) {
        return;
    }
    m_towns.emplace_back(town);
}

Database::Town* UiProxyTownList::town(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_towns.size()) {
        return nullptr;
    }
    return m_towns[static_cast<std::size_t>(index)].get();
}

std::int32_t UiProxyTownList::currentTownIndex() const
{
    StateMgr* states = statesOf(m_client);
    return states != nullptr ? indexOf(states->observation().town()) : -1;
}

std::int32_t UiProxyTownList::indexOf(const Database::Town* town) const
{
    if (town == nullptr) {
        return -1;
    }
    for (std::size_t i = 0; i < m_towns.size(); ++i) {
        if (m_towns[i].get() == town) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

void UiProxyTownList::townNameKey(std::int32_t index, std::string& key) const
{
    const Database::Town* listed = town(index);
    key = listed != nullptr ? nameKeyOf(*listed) : std::string();
}

void UiProxyTownList::fillTownInfo(UiTownListEntry& entry, std::int32_t index) const
{
    const Database::Town* listed = town(index);
    if (listed == nullptr) {
        return;
    }
    const Database::Trader* player = playerOf(m_client);
    const Shared::DataMgr* rules = rulesOf(m_client);
    entry.listIndex = index;
    entry.nameKey = nameKeyOf(*listed);
    if (rules != nullptr && listed->index < rules->towns.size()) {
        const Shared::TownData& row = rules->towns[listed->index];
        entry.mapX = static_cast<std::uint16_t>(row.minimapX);
        entry.mapY = static_cast<std::uint16_t>(row.minimapY);
    } else {
        entry.mapX = UiTownListEntry::kUnknownPosition;
        entry.mapY = UiTownListEntry::kUnknownPosition;
    }
    entry.style = listed->region;
    const auto point = static_cast<std::uint16_t>(listed->mapNode.listId());
    entry.seaPointFlag = (point >> 15) & 1;
    entry.seaPoint = point & 0x7FFF;
    entry.ownShips = 0;
    entry.ownTreks = 0;
    if (const Database::HideoutData* data = listed->dataPart.get()) {
        entry.ownShips = static_cast<std::int32_t>(std::count_if(
            data->laidUpShips.begin(), data->laidUpShips.end(),
            [&](const auto& ship) { return ship && ownedBy(ship->owner(), player); }));
    }
    entry.ownTreks = countTreksIn(*listed, player);
    entry.carts = cartsFor(player, listed->index);
    entry.reachMark = 0;
}

void UiProxyTownList::buildTownEntries(std::vector<UiTownListEntry>& entries) const
{
    entries.clear();
    for (std::size_t i = 0; i < m_towns.size(); ++i) {
        UiTownListEntry entry;
        fillTownInfo(entry, static_cast<std::int32_t>(i));
        entries.push_back(std::move(entry));
    }
}

void UiProxyTownList::buildTownEntriesWithMarks(std::vector<UiTownListEntry>& entries) const
{
    buildTownEntries(entries);
    StateMgr* states = statesOf(m_client);
    if (states == nullptr) {
        return;
    }
    const Observation& observation = states->observation();
    if (const Database::Convoy* convoy = observation.convoy()) {
        const bool flagged = (convoy->flagWord() & Database::Convoy::kShipLacksFlagBit) != 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::uint32_t access = m_towns[i]->stickyFlags();
            if ((access & kAccessHarbourClosed) != 0) {
                entries[i].reachMark = kReachHarbourClosed;
            } else if (flagged && (access & kAccessConvoyClosed) != 0) {
                entries[i].reachMark = kReachConvoyClosed;
            }
        }
        return;
    }
    const Database::Trek* trek = observation.trek();
    if (trek == nullptr) {
        return;
    }
    std::uint8_t from = 255;
    // A cart train on the road keeps no target town in the client's copy: it stands nowhere.
    if (trek->location() != nullptr) {
        from = trek->location()->index;
    }
    const Shared::DataMgr* rules = rulesOf(m_client);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Database::Town& listed = *m_towns[i];
        if (listed.index == from) {
            continue;
        }
        const bool connected = rules != nullptr && from < rules->towns.size() &&
                               rules->towns[from].landNeighbours.contains(listed.index);
        if (!connected) {
            entries[i].reachMark =
                (listed.stickyFlags() & kAccessLandNeighbours) != 0 ? kReachNoLandRouteNeighbour : kReachNoLandRoute;
        }
    }
}

Database::Town* UiProxyTownList::infoTown() const
{
    StateMgr* states = statesOf(m_client);
    if (states == nullptr) {
        return nullptr;
    }
    Database::Town* current = states->observation().town();
    return current != nullptr ? current : states->observation().tradeTown();
}

bool UiProxyTownList::fillTownDetails(UiTownDetails& details) const
{
    details = UiTownDetails{};
    const Database::Town* shown = infoTown();
    if (shown == nullptr) {
        return false;
    }
    const Database::Trader* player = playerOf(m_client);
    const Shared::DataMgr* rules = rulesOf(m_client);
    if (player == nullptr || rules == nullptr || shown->index >= rules->towns.size()) {
        return true;
    }
    details.name = Core::fromTextId(nameKeyOf(*shown).c_str());
    details.townKind = rules->towns[shown->index].townType;
    details.wealthLevel = static_cast<std::uint8_t>(shown->wealth());
    details.wealthClass = static_cast<std::int32_t>(shown->rankValue());
    std::uint32_t housing = 0;
    if (const Database::TradeContainer* market = shown->market()) {
        details.citizens = static_cast<std::int32_t>(market->countValue());
        details.classCitizens = {static_cast<std::int32_t>(market->threeValue(2)),
                                 static_cast<std::int32_t>(market->threeValue(1)),
                                 static_cast<std::int32_t>(market->threeValue(0))};
        details.sailors = static_cast<std::int32_t>(market->sailors());
        details.growth = static_cast<std::int16_t>(market->smallValue());
        housing = market->valueA() + market->valueB();
    }
    for (const auto& building : shown->buildings) {
        if (!building) {
            continue;
        }
        const Database::Office* office = building->office.get();
        const bool own = office != nullptr && office->owner.get() == player;
        if (building->type <= kLastBusinessType) {
            ++details.businesses;
            details.ownBusinesses += own ? 1 : 0;
        } else if (building->type == kHousingType) {
            ++details.houses;
            details.ownHouses += own ? 1 : 0;
        } else if (building->type == kDepotType) {
            ++details.depots;
        } else if (building->type == kOfficeType) {
            details.officeBuilding = 1;
        }
    }
    if (player->findReputationEntry(shown) != nullptr) {
        details.reputation = reputationPercent();
    }
    const float wealth = shown->realA();
    const auto level = static_cast<float>(shown->wealth());
    details.trend = wealth > level + 1.0f ? UiTownDetails::kRising
                    : wealth < level - 1.0f ? UiTownDetails::kFalling
                                            : std::uint8_t{0};
    // Unsigned, kept in 8 bits; no housing gives 0.
    details.occupancy = housing != 0 ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(details.citizens) * 100u /
                                                                 housing)
                                     : std::uint8_t{0};
    details.crowded = details.occupancy >= 80 ? 1 : 0;
    const Database::World* world = worldOf(m_client);
    const auto& rows = world != nullptr ? world->markerIndex().townKeys().rows : std::vector<Database::RowTable::Row>{};
    if (shown->index < rows.size()) {
        for (const std::uint32_t good : rows[shown->index].keys) {
            if (good < 20) {
                details.productionGoods.push_back(static_cast<std::int32_t>(good));
            }
        }
    }
    return true;
}

void UiProxyTownList::fillTownGoods(UiTownGoods& goods) const
{
    const Database::Town* shown = infoTown();
    const Database::TradeContainer* market = shown != nullptr ? shown->market() : nullptr;
    if (market == nullptr) {
        return;
    }
    for (std::uint32_t good = 0; good < 20; ++good) {
        goods.amounts[good] = market->amount(good);
        goods.levels[good] = market->getStockClass(good, market->amount(good));
        goods.produced[good] = produces(shown, static_cast<std::int32_t>(good)) ? 1 : 0;
    }
}

void UiProxyTownList::townEventIcons(std::vector<std::int32_t>& icons) const
{
    icons.clear();
    const Database::Town* shown = infoTown();
    const Database::World* world = worldOf(m_client);
    if (shown == nullptr || world == nullptr) {
        return;
    }
    const std::uint16_t marker = world->markerIndex().marker(shown->index);
    for (std::int32_t bit = 0; bit <= 10; ++bit) {
        if ((marker & (1u << bit)) != 0) {
            icons.push_back(bit);
        }
    }
    if ((marker & 0x8000u) != 0) {
        icons.push_back(11);
    }
}

void UiProxyTownList::queueMainState(std::uint32_t state)
{
    if (StateMgr* states = statesOf(m_client)) {
        states->queueInGameState(state);
    }
}

void UiProxyTownList::enterTown(std::int32_t index)
{
    Database::Town* target = town(index);
    Database::Trader* player = playerOf(m_client);
    StateMgr* states = statesOf(m_client);
    if (target == nullptr || player == nullptr || states == nullptr) {
        return;
    }
    const bool present =
        player->findOffice(target) != nullptr || hasConvoyIn(*target, *player) || hasTrekIn(*target, *player);
    if (!present) {
        const std::uint32_t access = target->stickyFlags();
        const std::uint32_t kind = (access & kAccessHarbourClosed) != 0 ? 1u
                                   : (access & kAccessWayTown) == 0     ? 0u
                                                                        : 2u;
        if (UiProxySet* proxies = m_client->getUiProxies()) {
            proxies->messages().playSignal(kNothingInTownMessage, kind, 0, 0, u"");
        }
        return;
    }
    if (states->currentState() == StateMgr::kTown) {
        states->setCurrentTown(target);
    } else {
        states->observation().observeTown(target);
        queueMainState(StateMgr::kTown);
    }
    m_firstPoint = {};
    m_secondPoint = {};
    const Database::Town* current = states->observation().town();
    if (current == nullptr) {
        return;
    }
    for (const auto& building : current->buildings) {
        if (!building) {
            continue;
        }
        const Point ground{(building->plot.minX() + building->plot.maxX()) * 0.5f,
                           (building->plot.minY() + building->plot.maxY()) * 0.5f};
        if (building->type == kFirstPointType) {
            m_firstPoint = ground;
        } else if (building->type == kSecondPointType) {
            m_secondPoint = ground;
        }
    }
}

void UiProxyTownList::leaveToSeaMap()
{
    m_buildingMarks.clear();
    queueMainState(StateMgr::kSeaMap);
    m_firstPoint = {};
    m_secondPoint = {};
}

void UiProxyTownList::requestOffice()
{
    StateMgr* states = statesOf(m_client);
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    Database::Trader* player = playerOf(m_client);
    Database::Town* current = states != nullptr ? states->observation().town() : nullptr;
    if (queue == nullptr || player == nullptr || current == nullptr) {
        return;
    }
    queue->push(new ActionPlayerBuildHouse(player, current, 0.0f, 0.0f, 0.0f, kOfficeType));
}

std::int32_t UiProxyTownList::reputationPercent() const
{
    const Database::Trader* player = playerOf(m_client);
    const Database::Town* shown = infoTown();
    if (player == nullptr || shown == nullptr) {
        return 0;
    }
    const Database::ReputationEntry* entry = player->findReputationEntry(shown);
    return entry != nullptr ? static_cast<std::int32_t>(entry->factor * 100.0f) : 0;
}

bool UiProxyTownList::isReputationNegative() const
{
    const Database::Trader* player = playerOf(m_client);
    const Database::Town* shown = infoTown();
    const Database::ReputationEntry* entry =
        player != nullptr && shown != nullptr ? player->findReputationEntry(shown) : nullptr;
    return entry != nullptr && entry->factor < 0.0f;
}

bool UiProxyTownList::produces(const Database::Town* town, std::int32_t good) const
{
    const Database::World* world = worldOf(m_client);
    if (town == nullptr || world == nullptr || good < 0) {
        return false;
    }
    return world->markerIndex().townKeys().findInRow(town->index, static_cast<std::uint32_t>(good));
}

std::int32_t UiProxyTownList::firstFlaggedProducedGood() const
{
    StateMgr* states = statesOf(m_client);
    const Shared::DataMgr* rules = rulesOf(m_client);
    const Database::Town* current = states != nullptr ? states->observation().town() : nullptr;
    if (current == nullptr || rules == nullptr) {
        return 0;
    }
    for (std::int32_t good = 0; good < 20; ++good) {
        if ((rules->tradeSystem.goodsFlags[static_cast<std::size_t>(good)] & 2) != 0 && produces(current, good)) {
            return good;
        }
    }
    return 0;
}

bool UiProxyTownList::currentTownProducesMark(std::int32_t good) const
{
    StateMgr* states = statesOf(m_client);
    return states != nullptr && produces(states->observation().town(), good);
}

bool UiProxyTownList::townProducesGood(std::int32_t index, std::int32_t good) const
{
    return produces(town(index), good);
}

void UiProxyTownList::setBuildingMark(const std::array<std::uint32_t, 4>& values, const Database::Building& building)
{
    const std::uint32_t key = building.id();
    for (UiBuildingMark& mark : m_buildingMarks) {
        if (mark.key == key) {
            mark.values = values;
            return;
        }
    }
    m_buildingMarks.push_back({key, values});
}

bool UiProxyTownList::findBuildingMark(std::uint32_t key, std::array<std::uint32_t, 4>& values) const
{
    for (const UiBuildingMark& mark : m_buildingMarks) {
        if (mark.key == key) {
            values = mark.values;
            return true;
        }
    }
    values = {};
    return false;
}

} // namespace Client
