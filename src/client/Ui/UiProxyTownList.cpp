/*
 * Answers the interface's questions about towns from the live game records and passes the player's
 * choices on to the state manager, the send queue and the other proxies. Queries take a position
 * in m_towns, which fillFromWorld must have filled first; the town's own index instead addresses
 * the rules tables and the world's marker index. Most methods fetch player, rules and world anew
 * through small helpers that yield null without a client, then fill a struct of the caller's.
 * enterTown records two ground points of the entered town, the point markers project them to the
 * screen, and leaveToSeaMap clears them again.
 */
#include "client/Ui/UiProxyTownList.h"

#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/Ui/UiProxyMessages.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/Observation.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/ViewMgr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Hideout.h"
#include "database/TownMap/Building.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/GuildMember.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/ReputationEntry.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "render/Camera.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCostRules.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Sync/Translation.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace Client {

namespace {

// These lookups hand a missing client on as null, so a method can chain them and test the results
// once, also while no game is loaded.
StateMgr* statesOf(ClientData* client) { return client != nullptr ? client->getStateMgr() : nullptr; }

Database::Trader* playerOf(ClientData* client)
{
    StateMgr* states = statesOf(client);
    return states != nullptr ? states->observation().localPlayer() : nullptr;
}

// The rules hang on the simulation, so they are null without one even though the client exists.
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

// Selects the branch in residentText; the three public resident methods differ in this value
// alone.
enum class ResidentText : std::uint8_t { Title, FirstName, LastName };

// One text of the resident of the town the player is in: the resident trader's rank title or
// names, else the profession or names of the candidate the town's residence goes by; empty
// without a town.
void residentText(ClientData* client, ResidentText which, Core::WideString& text)
{
    // Cleared before the first return, so that without a town the caller gets an empty text and
    // not its old one.
    text = Core::WideString();
    StateMgr* states = statesOf(client);
    const Database::Town* current = states != nullptr ? states->observation().town() : nullptr;
    if (current == nullptr) {
        return;
    }
    const Shared::NameMgr* names = namesOf(client);
    // A resident trader takes precedence. The return after this switch keeps the candidate's texts
    // from replacing the trader's.
    if (const Database::Trader* resident = current->getResidentTrader()) {
        switch (which) {
        case ResidentText::Title:
            text = Core::fromTextId(playerRankTextId(resident->rank()));
            break;
        case ResidentText::FirstName:
            traderFirstNameText(names, resident, text);
            break;
        case ResidentText::LastName:
            traderLastNameText(names, resident, text);
            break;
        }
        return;
    }
    // Without a resident trader the election's mayor id picks the candidate; title and names then
    // come from that one record.
    const Database::Town::Candidate candidate = current->getElectionCandidate(current->getElectionMayorId());
    switch (which) {
    case ResidentText::Title:
        // A candidate has no trader rank to show, so the title is a profession taken from its
        // further field, while both names are read from the same nameBytes.
        professionText(names, candidate.further, text);
        break;
    case ResidentText::FirstName:
        firstNameText(names, candidate.nameBytes, text);
        break;
    case ResidentText::LastName:
        lastNameText(names, candidate.nameBytes, text);
        break;
    }
}

ViewMgr* viewsOf(ClientData* client) { return client != nullptr ? client->getViewMgr() : nullptr; }

// Builds the text key from a town number padded to two digits: 7 gives "ID_GUI_TOWN_07", 12 gives
// "ID_GUI_TOWN_12". The buffer holds the 12 characters of the prefix plus any int. fillSiteMarker
// uses the same keys for its sites.
std::string townKeyOf(std::uint32_t index)
{
    char key[32];
    std::snprintf(key, sizeof key, "ID_GUI_TOWN_%02d", static_cast<int>(index));
    return key;
}

// The key follows the town's own index, not its place in the proxy's list.
std::string nameKeyOf(const Database::Town& town) { return townKeyOf(town.index); }

Render::Vector4 vectorOf(const std::array<float, 4>& values) { return {values[0], values[1], values[2], values[3]}; }

std::array<float, 4> valuesOf(const Render::Vector4& vector) { return {vector.x, vector.y, vector.z, vector.w}; }

// The current view's second projection (world to screen) of the position, in place; whether it
// shows there. Nothing without a current view.
bool projectInPlace(ViewMgr* views, std::array<float, 4>& position)
{
    if (views == nullptr || views->currentView() == nullptr) {
        return false;
    }
    const Render::Vector4 world = vectorOf(position);
    // Starts as a copy of the input, so the position keeps a defined value whatever the projection
    // writes.
    Render::Vector4 screen = world;
    const bool visible = views->projectToScreen(world, screen);
    // Written back even when the point does not show; a caller that needs to know must look at the
    // result.
    position = valuesOf(screen);
    return visible;
}

// Both projections of the current view (map to world, then world to screen), in place.
bool projectMapPointInPlace(ViewMgr* views, std::array<float, 4>& position)
{
    // Without a view the position stays in map coordinates and the result is false, so it must not
    // be taken for a screen point then.
    if (views == nullptr || views->currentView() == nullptr) {
        return false;
    }
    const Render::Vector4 map = vectorOf(position);
    Render::Vector4 world = map;
    // The first step's outcome is not tested; whether the point shows is decided by the projection
    // to the screen alone.
    views->mapToWorld(map, world);
    position = valuesOf(world);
    return projectInPlace(views, position);
}

bool ownedBy(const Database::Trader* owner, const Database::Trader* player)
{
    // The null test matters: without it a record without an owner would count as owned whenever
    // there is no local player.
    return player != nullptr && owner == player;
}

// The player's convoys and cart trains lying in the town.
bool hasConvoyIn(const Database::Town& town, const Database::Trader& player)
{
    const Database::HideoutData* data = town.dataPart.get();
    if (data == nullptr) {
        return false;
    }
    // Entries of the record array may be empty, so each is tested before its owner is read.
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
    // The data part is optional; a town without one has no cart trains, convoys or laid-up ships
    // to count.
    const Database::HideoutData* data = town.dataPart.get();
    if (data == nullptr) {
        return 0;
    }
    return static_cast<std::int32_t>(std::count_if(data->treks.begin(), data->treks.end(), [&](const auto& trek) {
        return trek && ownedBy(trek->owner(), player);
    }));
}

// Counts only entries of laidUpShips; the ships of convoys lying in the town are not added.
std::int32_t countShipsIn(const Database::Town& town, const Database::Trader* player)
{
    const Database::HideoutData* data = town.dataPart.get();
    if (data == nullptr) {
        return 0;
    }
    const auto own = [&](const auto& ship) { return ship && ownedBy(ship->owner(), player); };
    return static_cast<std::int32_t>(std::count_if(data->laidUpShips.begin(), data->laidUpShips.end(), own));
}

// The marker word's event bits 0..10 give icons 0..10 in bit order, bit 15 icon 11.
void iconsOf(std::uint16_t marker, std::vector<std::int32_t>& icons)
{
    // Appends without clearing, which is left to the caller. Marker 0x8005 has bits 0, 2 and 15
    // and adds the icons 0, 2 and 11. Bits 11 to 14 are passed over, since fillTownMarker reads
    // them as the size class.
    for (std::int32_t bit = 0; bit <= 10; ++bit) {
        if ((marker & (1u << bit)) != 0) {
            icons.push_back(bit);
        }
    }
    if ((marker & 0x8000u) != 0) {
        icons.push_back(11);
    }
}

// Open bounds for the id searches. They are 64 bits wide so that both 0 and the largest 32-bit id
// lie strictly between them; in 32 unsigned bits there would be no room below 0 or above the
// maximum.
constexpr std::int64_t kBelowAllIds = -1;
constexpr std::int64_t kAboveAllIds = std::int64_t{std::numeric_limits<std::uint32_t>::max()} + 1;

// Convoys busy with something of their own are left out of the fleet's steps and counts: those
// repairing, in a sea battle or on an expedition (the record's mode, from 10 on), on an automatic
// trade route or defending a town (the record's state, the convoy's order).
bool isFreeConvoy(const Database::Convoy& convoy)
{
    constexpr std::uint32_t kBusyModes = 10;
    return convoy.mode() < kBusyModes && convoy.mode() != Shared::kInPortRepairing &&
           convoy.state() != Shared::kOrderTradeRoute && convoy.state() != Shared::kOrderGuarding;
}

// Judged by the mover alone; the convoy's location is not consulted.
bool atSea(const Database::Convoy& convoy) { return convoy.mover().isLinked(); }

// A cart train whose route or expedition runs.
bool onOwnRoute(const Database::Trek& trek) { return trek.hasFlag(Database::Trek::kFlagRouteActive); }

// The player's record with the smallest id (the largest for kPreviousAny) strictly between the
// bounds that the step takes.
template <class R, class Takes>
R* searchFleet(const Database::RecordArray<R>& records, std::int32_t step, std::int64_t above, std::int64_t below,
               Takes takes)
{
    // Goes through all records once and keeps the best so far, so the array need not be sorted by
    // id. With the ids 12, 4 and 9, a forward step above 4 finds 9, and kPreviousAny below 12
    // finds 9 as well.
    R* hit = nullptr;
    for (const auto& record : records) {
        if (!record) {
            continue;
        }
        const std::int64_t id = record->id();
        // Both bounds are exclusive: passing the selected record's id leaves that record itself
        // out of the search.
        if (id <= above || id >= below || !takes(*record)) {
            continue;
        }
        // The first match is taken as it is; later ones must beat it, by a larger id going
        // backward and by a smaller one otherwise.
        const bool better = hit == nullptr || (step == UiProxyTownList::kPreviousAny ? id > std::int64_t{hit->id()}
                                                                                      : id < std::int64_t{hit->id()});
        if (better) {
            hit = record.get();
        }
    }
    return hit;
}

Database::Convoy* searchConvoys(const Database::Trader& player, std::int32_t step, std::int64_t above,
                                std::int64_t below)
{
    // The step also sets the filter. Only the two steps for moving and in town leave out busy
    // convoys; the others, kPreviousAny among them, take each convoy the bounds admit.
    return searchFleet(player.convoys, step, above, below, [step](const Database::Convoy& convoy) {
        switch (step) {
        case UiProxyTownList::kNextMoving: return atSea(convoy) && isFreeConvoy(convoy);
        case UiProxyTownList::kNextInTown: return !atSea(convoy) && isFreeConvoy(convoy);
        default: return true;
        }
    });
}

Database::Trek* searchTreks(const Database::Trader& player, std::int32_t step, std::int64_t above, std::int64_t below)
{
    // Cart trains are told apart by their location: null means on the road. The filtered steps
    // leave out those whose own route runs.
    return searchFleet(player.treks, step, above, below, [step](const Database::Trek& trek) {
        switch (step) {
        case UiProxyTownList::kNextMoving: return trek.location() == nullptr && !onOwnRoute(trek);
        case UiProxyTownList::kNextInTown: return trek.location() != nullptr && !onOwnRoute(trek);
        default: return true;
        }
    });
}

// The next of the player's records lying in the town after the selected one (see
// nextOwnConvoyInTown).
template <class R>
R* nextOwnIn(const Database::RecordArray<R>& lying, const Database::Town& town, const Database::Trader* player,
             R* selected, bool wrap)
{
    // The selection sets the starting point only if it belongs to the player and lies in this very
    // town. Otherwise the search starts below all ids and so finds the town's first own record.
    const bool selectedHere = selected != nullptr && player != nullptr && selected->owner() == player &&
                              static_cast<const Database::Hideout*>(selected->location()) == &town;
    const std::int64_t after = selectedHere ? std::int64_t{selected->id()} : kBelowAllIds;
    // One pass finds both the smallest own id after the selection and the smallest of all. With
    // the own ids 3, 7 and 9 and 7 selected, next is 9 and first is 3; with 9 selected there is no
    // next, and wrap decides between 3 and null.
    R* next = nullptr;
    R* first = nullptr;
    for (const auto& record : lying) {
        if (!record || player == nullptr || record->owner() != player) {
            continue;
        }
        const std::int64_t id = record->id();
        if (first == nullptr || id < std::int64_t{first->id()}) {
            first = record.get();
        }
        if (id > after && (next == nullptr || id < std::int64_t{next->id()})) {
            next = record.get();
        }
    }
    if (next != nullptr) {
        return next;
    }
    // With nothing of the player's here, a selection from elsewhere is handed back unchanged, so
    // the caller can keep it. One that claims to lie here but is not in the list gives null.
    if (first == nullptr) {
        return selectedHere ? nullptr : selected;
    }
    return wrap ? first : nullptr;
}

std::int32_t cartsFor(const Database::Trader* player, std::uint32_t townIndex)
{
    // Cart counts are kept in the player data by town index; a trader without player data has
    // none.
    if (player == nullptr || !player->playerData) {
        return 0;
    }
    return player->playerData->getCartCount(townIndex);
}

} // namespace

// Also drops the client. From then on the helpers return null and the queries give their empty
// results until a client is set again.
void UiProxyTownList::reset()
{
    m_client = nullptr;
    m_towns.clear();
}

// Ends one game but keeps the client, so the list can be filled again for the next one.
void UiProxyTownList::resetGame()
{
    m_firstPoint = {};
    m_secondPoint = {};
    m_towns.clear();
}

// Needs a local player with player data as well as the world; if one is missing the list stays as
// it was. Nothing is cleared here, so a repeated call adds just the towns not yet listed.
void UiProxyTownList::fillFromWorld()
{
    Database::Trader* player = playerOf(m_client);
    Database::World* world = worldOf(m_client);
    if (player == nullptr || !player->playerData || world == nullptr) {
        return;
    }
    // On an empty list this makes the list order that of the world's towns, with empty entries
    // skipped. A list position can therefore differ from the town's index.
    for (const auto& town : world->towns()) {
        addTown(town.get());
    }
}

void UiProxyTownList::addTown(Database::Town* town)
{
    // A town is listed once only. As new towns go to the end, the positions already handed out
    // stay valid until the list is cleared.
    if (town == nullptr || indexOf(town) >= 0) {
        return;
    }
    m_towns.emplace_back(town);
}

Database::Town* UiProxyTownList::town(std::int32_t index) const
{
    // Refuses negative numbers before the cast to unsigned, so a -1 from indexOf can be passed
    // straight in and gives null.
    if (index < 0 || static_cast<std::size_t>(index) >= m_towns.size()) {
        return nullptr;
    }
    return m_towns[static_cast<std::size_t>(index)].get();
}

std::int32_t UiProxyTownList::currentTownIndex() const
{
    StateMgr* states = statesOf(m_client);
    // -1 also results when the player is in a town that is not in the list.
    return states != nullptr ? indexOf(states->observation().town()) : -1;
}

std::int32_t UiProxyTownList::indexOf(const Database::Town* town) const
{
    if (town == nullptr) {
        return -1;
    }
    // Compares record identity, not the town index; two different records never match.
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
    // An unknown position empties the key, so no name of an earlier call is left standing.
    key = listed != nullptr ? nameKeyOf(*listed) : std::string();
}

void UiProxyTownList::fillTownInfo(UiTownListEntry& entry, std::int32_t index) const
{
    const Database::Town* listed = town(index);
    // An invalid position leaves the entry as the caller passed it.
    if (listed == nullptr) {
        return;
    }
    const Database::Trader* player = playerOf(m_client);
    const Shared::DataMgr* rules = rulesOf(m_client);
    entry.listIndex = index;
    entry.nameKey = nameKeyOf(*listed);
    // The rules table is addressed with the town's own index and may be shorter than that index;
    // the entry then gets the unknown position instead of a read past the end.
    if (rules != nullptr && listed->index < rules->towns.size()) {
        const Shared::TownData& row = rules->towns[listed->index];
        entry.mapX = static_cast<std::uint16_t>(row.minimapX);
        entry.mapY = static_cast<std::uint16_t>(row.minimapY);
    } else {
        entry.mapX = UiTownListEntry::kUnknownPosition;
        entry.mapY = UiTownListEntry::kUnknownPosition;
    }
    entry.style = listed->region;
    // The node's list id is cut to 16 bits and split: the top bit is the flag, the other 15 the
    // point. 0x8012 gives flag 1 and point 18.
    const auto point = static_cast<std::uint16_t>(listed->mapNode.listId());
    entry.seaPointFlag = (point >> 15) & 1;
    entry.seaPoint = point & 0x7FFF;
    entry.ownShips = countShipsIn(*listed, player);
    entry.ownTreks = countTreksIn(*listed, player);
    entry.carts = cartsFor(player, listed->index);
    // No mark by default; buildTownEntriesWithMarks sets it afterwards, depending on the selected
    // convoy or cart train.
    entry.reachMark = 0;
}

void UiProxyTownList::buildTownEntries(std::vector<UiTownListEntry>& entries) const
{
    entries.clear();
    // One entry is pushed per listed town in list order, so entries[i] belongs to m_towns[i]. The
    // marking below relies on that.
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
        // Read once for the whole list, since it concerns the convoy and not the towns.
        const bool flagged = (convoy->flagWord() & Database::Convoy::kShipLacksFlagBit) != 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::uint32_t access = m_towns[i]->stickyFlags();
            // The closed harbour is tested first and outweighs the other mark. The second applies
            // only to a convoy carrying the flag bit; other convoys leave such a town unmarked.
            if ((access & kAccessHarbourClosed) != 0) {
                entries[i].reachMark = kReachHarbourClosed;
            } else if (flagged && (access & kAccessConvoyClosed) != 0) {
                entries[i].reachMark = kReachConvoyClosed;
            }
        }
        // A selected convoy settles the marks; the rules for land routes must not run over them.
        return;
    }
    const Database::Trek* trek = observation.trek();
    if (trek == nullptr) {
        return;
    }
    // 255 means no starting town. With fewer than 256 rows in the rules table it fails the bounds
    // test below, so a cart train on the road gets every town marked as not reachable by land.
    std::uint8_t from = 255;
    // A cart train on the road keeps no target town in the client's copy: it stands nowhere.
    if (trek->location() != nullptr) {
        from = trek->location()->index;
    }
    const Shared::DataMgr* rules = rulesOf(m_client);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Database::Town& listed = *m_towns[i];
        // The town the cart train stands in keeps mark 0.
        if (listed.index == from) {
            continue;
        }
        // Missing rules count as no connection, so the other towns are then marked rather than
        // shown as reachable.
        const bool connected = rules != nullptr && from < rules->towns.size() &&
                               rules->towns[from].landNeighbours.contains(listed.index);
        if (!connected) {
            // Both marks mean that no land route leads there from the start; the town's sticky
            // flag only selects which of the two is shown.
            entries[i].reachMark =
                (listed.stickyFlags() & kAccessLandNeighbours) != 0 ? kReachNoLandRouteNeighbour : kReachNoLandRoute;
        }
    }
}

// The town the player is in comes first, the trade town second. Details, goods, event icons and
// reputation all ask here, so they describe the same town as long as the observation does not
// change.
Database::Town* UiProxyTownList::infoTown() const
{
    StateMgr* states = statesOf(m_client);
    if (states == nullptr) {
        return nullptr;
    }
    Database::Town* current = states->observation().town();
    return current != nullptr ? current : states->observation().tradeTown();
}

// The result says whether there is a town to show, not whether its details were filled: true is
// also returned when the player, the rules or the town's row is missing, with the details at their
// defaults.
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
    // Stays 0 without a market, which keeps the occupancy below from dividing by zero.
    std::uint32_t housing = 0;
    if (const Database::TradeContainer* market = shown->market()) {
        details.citizens = static_cast<std::int32_t>(market->countValue());
        // The classes are taken in reverse: the first entry gets the market's value 2, the last
        // one its value 0.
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
        // Ownership goes by the building's office record. A building without one still counts in
        // the totals but is nobody's own here.
        const bool own = office != nullptr && office->owner.get() == player;
        // Business types form a range from 0 up to kLastBusinessType; the housing, depot and
        // office types are only reached above it.
        if (building->type <= kLastBusinessType) {
            ++details.businesses;
            details.ownBusinesses += own ? 1 : 0;
        } else if (building->type == kHousingType) {
            ++details.houses;
            details.ownHouses += own ? 1 : 0;
        } else if (building->type == kDepotType) {
            ++details.depots;
        } else if (building->type == kOfficeType) {
            // A mark and not a count: one office building in the town sets it, whoever owns it.
            details.officeBuilding = 1;
        }
    }
    // Without an entry the reputation keeps its default. reputationPercent looks up the same
    // player and town again, so it reads this same entry.
    if (player->findReputationEntry(shown) != nullptr) {
        details.reputation = reputationPercent();
    }
    const float wealth = shown->realA();
    const auto level = static_cast<float>(shown->wealth());
    // A trend shows only when the exact wealth is more than one whole level away from the stored
    // one. At level 3, 4.2 is rising and 1.8 falling, while anything from 2.0 to 4.0 gives 0.
    details.trend = wealth > level + 1.0f ? UiTownDetails::kRising
                    : wealth < level - 1.0f ? UiTownDetails::kFalling
                                            : std::uint8_t{0};
    // Unsigned, kept in 8 bits; no housing gives 0.
    details.occupancy = housing != 0 ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(details.citizens) * 100u /
                                                                 housing)
                                     : std::uint8_t{0};
    // The percentage was cut down to a whole number first: 2400 citizens in housing for 3000 make
    // 80 and count as crowded, 2399 make 79 and do not.
    details.crowded = details.occupancy >= 80 ? 1 : 0;
    const Database::World* world = worldOf(m_client);
    // The empty vector stands in for a missing world, so the bounds test below covers that case
    // too. Binding to a const reference keeps the temporary alive to the end of the method.
    const auto& rows = world != nullptr ? world->markerIndex().townKeys().rows : std::vector<Database::RowTable::Row>{};
    if (shown->index < rows.size()) {
        for (const std::uint32_t good : rows[shown->index].keys) {
            // Only keys below 20 are taken as goods, the same range the other goods loops run
            // over.
            if (good < 20) {
                details.productionGoods.push_back(static_cast<std::int32_t>(good));
            }
        }
    }
    return true;
}

// Unlike fillTownDetails this does not reset the struct first. Without a market only the town
// number is written, -1 if there is no town, and the other fields keep what the caller passed.
void UiProxyTownList::fillTownGoods(UiTownGoods& goods) const
{
    const Database::Town* shown = infoTown();
    goods.town = shown != nullptr ? static_cast<std::int32_t>(shown->index) : -1;
    const Database::TradeContainer* market = shown != nullptr ? shown->market() : nullptr;
    if (market == nullptr) {
        return;
    }
    for (std::uint32_t good = 0; good < 20; ++good) {
        goods.amounts[good] = market->amount(good);
        // The stock class is worked out from the same amount that was stored one line above.
        goods.levels[good] = market->getStockClass(good, market->amount(good));
        // Comes from the world's marker index and not from the market, so it holds even for a good
        // with no stock.
        goods.produced[good] = produces(shown, static_cast<std::int32_t>(good)) ? 1 : 0;
    }
    if (const Shared::DataMgr* rules = rulesOf(m_client)) {
        // Derived from the rules once and used for both lists, so demand and supply rest on the
        // same costs.
        const auto costs = Shared::DbAccess::buildingCostRules(*rules);
        const Shared::DbAccess::TownGoodsList demand = Shared::DbAccess::townGoodsDemand(*rules, *shown, *costs);
        const Shared::DbAccess::TownGoodsList supply = Shared::DbAccess::townGoodsSupply(*rules, *shown, *costs);
        // assign replaces earlier contents, so filling the same struct again does not pile up
        // entries.
        goods.consumption.assign(demand.begin(), demand.end());
        goods.production.assign(supply.begin(), supply.end());
    }
}

void UiProxyTownList::townEventIcons(std::vector<std::int32_t>& icons) const
{
    // Needed because iconsOf only appends; it also leaves the list empty when there is no town or
    // world.
    icons.clear();
    const Database::Town* shown = infoTown();
    const Database::World* world = worldOf(m_client);
    if (shown == nullptr || world == nullptr) {
        return;
    }
    iconsOf(world->markerIndex().marker(shown->index), icons);
}

void UiProxyTownList::queueMainState(std::uint32_t state)
{
    if (StateMgr* states = statesOf(m_client)) {
        // The change is handed over as a queued request, so callers must not expect the new state
        // to be active on return.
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
    // The player may enter with an office, a convoy or a cart train in the town. Laid-up ships and
    // carts alone are not looked at here.
    const bool present =
        player->findOffice(target) != nullptr || hasConvoyIn(*target, *player) || hasTrekIn(*target, *player);
    if (!present) {
        // Picks the variant of the refusal: a closed harbour gives 1 and is tested first, a town
        // without the kAccessWayTown flag gives 0, one with it gives 2.
        const std::uint32_t access = target->stickyFlags();
        const std::uint32_t kind = (access & kAccessHarbourClosed) != 0 ? 1u
                                   : (access & kAccessWayTown) == 0     ? 0u
                                                                        : 2u;
        // The client needs no test of its own here: states came from it and is not null.
        if (UiProxySet* proxies = m_client->getUiProxies()) {
            proxies->messages().playSignal(kNothingInTownMessage, kind, 0, 0, u"");
        }
        return;
    }
    // In the town view the town is exchanged directly. From another state it is put into the
    // observation before the state is queued, so that the target is already set when the change
    // takes effect.
    if (states->currentState() == StateMgr::kTown) {
        states->setCurrentTown(target);
    } else {
        states->observation().observeTown(target);
        queueMainState(StateMgr::kTown);
    }
    // Clears the points of the town before, since the new one may lack either building.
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
        // The marker stands at the centre of the building's plot: a plot from 10 to 14 along x
        // gives 12. If a town has several buildings of the same point type, the last one in the
        // list counts.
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
    // The marks belong to buildings of the town being left, so they end with the stay, as do the
    // two points below.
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
    // Nothing is built here: the order goes to the send queue as an ordinary house request whose
    // type is the office, with zeros for the three numbers in between.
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
    // The cast cuts toward zero: 0.756 gives 75, and -0.005 gives 0. For the sign of such small
    // values isReputationNegative reads the factor itself.
    return entry != nullptr ? static_cast<std::int32_t>(entry->factor * 100.0f) : 0;
}

bool UiProxyTownList::isReputationNegative() const
{
    const Database::Trader* player = playerOf(m_client);
    const Database::Town* shown = infoTown();
    const Database::ReputationEntry* entry =
        player != nullptr && shown != nullptr ? player->findReputationEntry(shown) : nullptr;
    // A town without an entry counts as not negative, just as it counts as 0 percent above.
    return entry != nullptr && entry->factor < 0.0f;
}

bool UiProxyTownList::produces(const Database::Town* town, std::int32_t good) const
{
    const Database::World* world = worldOf(m_client);
    // Negative goods are refused before the cast to unsigned, which would turn -1 into 4294967295.
    if (town == nullptr || world == nullptr || good < 0) {
        return false;
    }
    return world->markerIndex().townKeys().findInRow(town->index, static_cast<std::uint32_t>(good));
}

// Goes through the goods in ascending order and returns the first that has bit 2 (value) in its
// flags and is made in the town the player is in. 0 is returned for good 0 and also when none fits
// or data is missing, so the result alone cannot tell these apart.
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
    // Asks about the town the player is in only, without infoTown's fallback to the trade town.
    return states != nullptr && produces(states->observation().town(), good);
}

bool UiProxyTownList::townProducesGood(std::int32_t index, std::int32_t good) const
{
    // An invalid list position becomes a null town, which produces answers with false.
    return produces(town(index), good);
}

void UiProxyTownList::setBuildingMark(const std::array<std::uint32_t, 4>& values, const Database::Building& building)
{
    const std::uint32_t key = building.id();
    // At most one mark is kept per building id; setting it again replaces the values in place.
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
    // Zeroed on a miss, so the caller does not go on with values from an earlier building.
    values = {};
    return false;
}

void UiProxyTownList::residentTitle(Core::WideString& text) const { residentText(m_client, ResidentText::Title, text); }

void UiProxyTownList::residentFirstName(Core::WideString& text) const
{
    residentText(m_client, ResidentText::FirstName, text);
}

void UiProxyTownList::residentLastName(Core::WideString& text) const
{
    residentText(m_client, ResidentText::LastName, text);
}

bool UiProxyTownList::pointMarker(const Point& point, std::int32_t count, UiPointMarker& marker) const
{
    // Such a point counts as not set; the negated form also refuses a NaN. The result tells
    // whether the point exists, while marker.visible tells whether it can be seen now, so a true
    // result may come with an invisible marker.
    if (!(point.x > 0.0f)) {
        return false;
    }
    // The stored point has only the two ground coordinates; the height is the same for all
    // markers.
    std::array<float, 4> position = {point.x, kGroundHeight, point.z, 0.0f};
    if (projectMapPointInPlace(viewsOf(m_client), position)) {
        // Count and position are written only when the point shows, so they must not be read while
        // visible is false.
        marker.visible = true;
        marker.count = count;
        marker.position = position;
    } else {
        marker.visible = false;
    }
    return true;
}

bool UiProxyTownList::firstPointMarker(UiPointMarker& marker) const
{
    StateMgr* states = statesOf(m_client);
    const Database::Town* current = states != nullptr ? states->observation().town() : nullptr;
    // The count is taken at each call, so it follows arrivals and departures while the point
    // itself stays as enterTown set it.
    const std::int32_t treks = current != nullptr ? countTreksIn(*current, playerOf(m_client)) : 0;
    return pointMarker(m_firstPoint, treks, marker);
}

bool UiProxyTownList::secondPointMarker(UiPointMarker& marker) const
{
    StateMgr* states = statesOf(m_client);
    const Database::Town* current = states != nullptr ? states->observation().town() : nullptr;
    // The second point shows the player's carts in the town, a number from the player data, in
    // place of a count of records.
    const std::int32_t carts = current != nullptr ? cartsFor(playerOf(m_client), current->index) : 0;
    return pointMarker(m_secondPoint, carts, marker);
}

void UiProxyTownList::buildTownMarkers(std::vector<UiTownMarker>& markers) const
{
    markers.clear();
    for (std::size_t i = 0; i < m_towns.size(); ++i) {
        // A marker is added even if filling it fails, so markers[i] keeps matching list position
        // i.
        markers.emplace_back();
        fillTownMarker(markers.back(), static_cast<std::int32_t>(i));
    }
}

bool UiProxyTownList::fillTownMarker(UiTownMarker& marker, std::int32_t index) const
{
    const Database::Trader* player = playerOf(m_client);
    const Database::Town* listed = town(index);
    const Shared::DataMgr* rules = rulesOf(m_client);
    // On failure the marker is left untouched; this also guards the row read for the symbol
    // position further down.
    if (player == nullptr || listed == nullptr || rules == nullptr || listed->index >= rules->towns.size()) {
        return false;
    }
    const Database::World* world = worldOf(m_client);
    // Without a world the word is 0, which gives size class 0 and no icons.
    const std::uint16_t marks = world != nullptr ? world->markerIndex().marker(listed->index) : 0;
    marker.listIndex = index;
    // The highest set bit wins: 0x3000 has the bits for 3 and 2 and gives 3. Bits 11 to 14 serve
    // this alone, and iconsOf skips them.
    marker.sizeClass = (marks & 0x4000) != 0   ? 4
                       : (marks & 0x2000) != 0 ? 3
                       : (marks & 0x1000) != 0 ? 2
                       : (marks & 0x0800) != 0 ? 1
                                               : 0;
    marker.nameKey = nameKeyOf(*listed);
    marker.office = player->findOffice(listed) != nullptr ? 1 : 0;
    // The table may be missing or shorter than the town's index; kNewTownByte is then used as the
    // value.
    const auto* wanted = world != nullptr ? &world->markerIndex().townBytes() : nullptr;
    marker.wantedGood = wanted != nullptr && listed->index < wanted->size()
                            ? (*wanted)[listed->index]
                            : std::int32_t{Database::TownMarkerIndex::kNewTownByte};
    marker.ownShips = countShipsIn(*listed, player);
    marker.ownTreks = countTreksIn(*listed, player);
    marker.icons.clear();
    iconsOf(marks, marker.icons);
    marker.position = rules->towns[listed->index].symbolPosition;
    // The symbol position is already in world coordinates, so just the projection to the screen is
    // needed. Its result is dropped, so the marker does not record whether the town is in sight.
    projectInPlace(viewsOf(m_client), marker.position);
    return true;
}

bool UiProxyTownList::fillHideoutMarker(UiMapMarker& marker, const Database::Hideout& hideout,
                                        const Database::Trader& pirate) const
{
    const Shared::DataMgr* rules = rulesOf(m_client);
    // The site table is addressed by the hideout's own index; without a row there the marker is
    // left as it was.
    if (rules == nullptr || hideout.index >= rules->hideoutSites.size()) {
        return false;
    }
    const Shared::HideoutSite& site = rules->hideoutSites[hideout.index];
    marker.id = static_cast<std::int32_t>(hideout.id());
    // The pirate's kind byte is the byte that follows its rank in the trader record.
    marker.kind = pirate.byteI() == 1 ? UiMapMarker::kKnownHideout : UiMapMarker::kHideout;
    pirateNameText(namesOf(m_client), pirate.nameBytes.familyName, marker.name);
    // The site is given in map coordinates, of which the low 16 bits are read as unsigned. It
    // therefore takes both projections, unlike a town's symbol position.
    marker.position = {static_cast<float>(static_cast<std::uint16_t>(site.mapX)), 0.0f,
                       static_cast<float>(static_cast<std::uint16_t>(site.mapY)), 0.0f};
    marker.mapX = site.mapX;
    marker.mapY = site.mapY;
    projectMapPointInPlace(viewsOf(m_client), marker.position);
    return true;
}

void UiProxyTownList::buildHideoutMarkers(std::vector<UiMapMarker>& markers) const
{
    markers.clear();
    const Database::World* world = worldOf(m_client);
    if (world == nullptr) {
        return;
    }
    for (const auto& hideout : world->pirates().hideouts) {
        const Database::Trader* pirate = hideout ? hideout->getResidentTrader() : nullptr;
        // Only hideouts with a resident pirate of at least this reputation are listed; the negated
        // comparison also drops a NaN. fillHideoutMarkerById does not apply this threshold.
        if (pirate == nullptr || !(pirate->overallReputation() >= kKnownPirate)) {
            continue;
        }
        markers.emplace_back();
        fillHideoutMarker(markers.back(), *hideout, *pirate);
    }
}

bool UiProxyTownList::fillHideoutMarkerById(UiMapMarker& marker, std::uint32_t id) const
{
    Shared::Translation* ids = m_client != nullptr ? m_client->getTranslation() : nullptr;
    // The id may belong to a record of another kind; the cast then yields null and the method
    // returns false.
    const auto* place = ids != nullptr ? dynamic_cast<const Database::Hideout*>(ids->find(id)) : nullptr;
    const Database::Trader* pirate = place != nullptr ? place->getResidentTrader() : nullptr;
    return pirate != nullptr && fillHideoutMarker(marker, *place, *pirate);
}

bool UiProxyTownList::researchedSite(std::int32_t id, std::uint32_t& site) const
{
    const Database::World* world = worldOf(m_client);
    // Undoes the numbering of fillSiteMarker: -1 gives site 0, -6 gives site 5. An id of 0 or more
    // yields a negative complement and is refused.
    const std::int32_t complement = ~id;
    if (world == nullptr || complement < 0 || complement > kLastMissionSite) {
        return false;
    }
    // Written before the lookup, so it may be set even if the result is false. The range must be
    // tested first, since the cast to 8 bits would fold 256 back to 0.
    site = static_cast<std::uint32_t>(complement);
    return world->researchSites().containsUnchecked(static_cast<std::uint8_t>(site));
}

bool UiProxyTownList::fillSiteMarker(UiMapMarker& marker, std::uint32_t site) const
{
    // The complement makes site ids negative, 0 becoming -1 and 5 becoming -6, so that
    // researchedSite can recognise and reverse them.
    marker.id = ~static_cast<std::int32_t>(site);
    marker.kind = UiMapMarker::kSite;
    marker.name = Core::fromTextId(townKeyOf(site).c_str());
    const Shared::DataMgr* rules = rulesOf(m_client);
    // Without a row the marker still has its id, kind and name, but its coordinates keep their
    // former values; the result is true all the same.
    if (rules != nullptr && site < rules->towns.size()) {
        const Shared::TownData& row = rules->towns[site];
        marker.mapX = row.minimapX;
        marker.mapY = row.minimapY;
        marker.position = row.symbolPosition;
        projectInPlace(viewsOf(m_client), marker.position);
    }
    return true;
}

void UiProxyTownList::buildSiteMarkers(std::vector<UiMapMarker>& markers) const
{
    markers.clear();
    const Database::World* world = worldOf(m_client);
    const Shared::DataMgr* rules = rulesOf(m_client);
    // A scenario keeps the sites to itself until it has become a free game.
    if (world == nullptr || rules == nullptr || world->campaignStage() != 0) {
        return;
    }
    // Bounded by both the rules table and the set's capacity, because the set is asked by number
    // without a check of its own.
    const std::size_t sites = std::min<std::size_t>(rules->towns.size(), Database::TownSiteSet::kMaxSites);
    for (std::uint32_t site = 0; site < sites; ++site) {
        if (world->researchSites().containsUnchecked(static_cast<std::uint8_t>(site))) {
            markers.emplace_back();
            fillSiteMarker(markers.back(), site);
        }
    }
}

bool UiProxyTownList::fillSiteMarkerById(UiMapMarker& marker, std::int32_t id) const
{
    std::uint32_t site = 0;
    // The order counts: site is filled in by the first call, and a failed check keeps the marker
    // untouched.
    return researchedSite(id, site) && fillSiteMarker(marker, site);
}

void UiProxyTownList::openSiteMission(std::int32_t id)
{
    std::uint32_t site = 0;
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    // Only an id of a researched site opens the dialog. The site number serves as that check and
    // is not passed on.
    if (proxies == nullptr || !researchedSite(id, site)) {
        return;
    }
    proxies->building().openDialog(proxies->dialogList(), kSiteMissionDialog);
}

Database::Convoy* UiProxyTownList::nextOwnConvoyInTown(std::int32_t index, bool wrap) const
{
    const Database::Town* listed = town(index);
    StateMgr* states = statesOf(m_client);
    if (listed == nullptr || states == nullptr) {
        return nullptr;
    }
    // Stands in for a town without a data part. Being static, it can be passed by reference, and
    // nextOwnIn still applies its rule for a selection from elsewhere.
    static const Database::RecordArray<Database::Convoy> kNone;
    const Database::HideoutData* data = listed->dataPart.get();
    return nextOwnIn(data != nullptr ? data->convoys : kNone, *listed, playerOf(m_client),
                     states->observation().convoy(), wrap);
}

Database::Trek* UiProxyTownList::nextOwnTrekInTown(std::int32_t index, bool wrap) const
{
    const Database::Town* listed = town(index);
    StateMgr* states = statesOf(m_client);
    if (listed == nullptr || states == nullptr) {
        return nullptr;
    }
    static const Database::RecordArray<Database::Trek> kNone;
    const Database::HideoutData* data = listed->dataPart.get();
    // Follows the same rules as the convoys above, with the selected cart train as the starting
    // point.
    return nextOwnIn(data != nullptr ? data->treks : kNone, *listed, playerOf(m_client), states->observation().trek(),
                     wrap);
}

// Steps through one ring: the convoys by id, then the cart trains by id, then the convoys again.
// With the convoys 3 and 8 and the cart train 5, forward goes 3, 8, 5, 3; kPreviousAny goes 3, 5,
// 8, 3.
void UiProxyTownList::cycleFleet(std::int32_t step)
{
    const Database::Trader* player = playerOf(m_client);
    StateMgr* states = statesOf(m_client);
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (player == nullptr || states == nullptr || proxies == nullptr) {
        return;
    }
    const auto selectConvoy = [&](Database::Convoy* convoy) {
        proxies->convoy().selectConvoy(convoy);
        return true;
    };
    const auto selectTrek = [&](Database::Trek* trek) {
        proxies->trekList().selectTrek(trek);
        return true;
    };
    const bool backward = step == kPreviousAny;
    const Observation& observation = states->observation();
    if (const Database::Convoy* convoy = observation.convoy()) {
        const std::int64_t id = convoy->id();
        // Going backward the selected id is the upper bound, going forward the lower one, so the
        // selected convoy is not found again here.
        if (Database::Convoy* hit = backward ? searchConvoys(*player, step, kBelowAllIds, id)
                                             : searchConvoys(*player, step, id, kAboveAllIds)) {
            selectConvoy(hit);
            return;
        }
        // Past the end of the convoys all cart trains are open; searchFleet returns the smallest
        // id going forward and the largest going backward, so the ring is entered at the right
        // end.
        if (Database::Trek* hit = searchTreks(*player, step, kBelowAllIds, kAboveAllIds)) {
            selectTrek(hit);
            return;
        }
    } else if (const Database::Trek* trek = observation.trek()) {
        const std::int64_t id = trek->id();
        if (Database::Trek* hit = backward ? searchTreks(*player, step, kBelowAllIds, id)
                                           : searchTreks(*player, step, id, kAboveAllIds)) {
            selectTrek(hit);
            return;
        }
    }
    // Reached with nothing selected or once the ring has come round. The full range includes the
    // selected convoy, which is chosen again if it is the only one that fits the step.
    if (Database::Convoy* hit = searchConvoys(*player, step, kBelowAllIds, kAboveAllIds)) {
        selectConvoy(hit);
    } else if (Database::Trek* hit = searchTreks(*player, step, kBelowAllIds, kAboveAllIds)) {
        selectTrek(hit);
    } else {
        // Nothing of the fleet fits the step, so both selections are dropped, even one that was
        // valid before.
        states->selectConvoy(nullptr);
        states->selectTrek(nullptr);
    }
}

std::int32_t UiProxyTownList::countMoving() const
{
    const Database::Trader* player = playerOf(m_client);
    if (player == nullptr) {
        return 0;
    }
    // Uses the same test as the kNextMoving step, so busy convoys are missing from both the count
    // and the stepping.
    const auto convoys = std::count_if(player->convoys.begin(), player->convoys.end(), [](const auto& convoy) {
        return convoy && atSea(*convoy) && isFreeConvoy(*convoy);
    });
    // A cart train counts as moving when its mover is linked and it has no location, unless its
    // own route runs.
    const auto treks = std::count_if(player->treks.begin(), player->treks.end(), [](const auto& trek) {
        return trek && trek->mover().isLinked() && !onOwnRoute(*trek) && trek->location() == nullptr;
    });
    return static_cast<std::int32_t>(convoys + treks);
}

std::int32_t UiProxyTownList::countInPort() const
{
    const Database::Trader* player = playerOf(m_client);
    if (player == nullptr) {
        return 0;
    }
    // The location must be a town: a convoy lying at another kind of hideout is not counted.
    const auto convoys = std::count_if(player->convoys.begin(), player->convoys.end(), [](const auto& convoy) {
        return convoy && convoy->location() != nullptr && convoy->location()->isTown() && isFreeConvoy(*convoy);
    });
    const auto treks = std::count_if(player->treks.begin(), player->treks.end(), [](const auto& trek) {
        return trek && trek->location() != nullptr && !onOwnRoute(*trek);
    });
    return static_cast<std::int32_t>(convoys + treks);
}

std::int32_t UiProxyTownList::defenceConvoyId() const
{
    const Database::Trader* player = playerOf(m_client);
    StateMgr* states = statesOf(m_client);
    const Database::Town* current = states != nullptr ? states->observation().town() : nullptr;
    const Database::Convoy* defence = current != nullptr ? current->defenceConvoy.get() : nullptr;
    // Only a defence convoy owned by the local player is reported; someone else's gives -1, as
    // does a town without one.
    if (player == nullptr || defence == nullptr || defence->owner() != player) {
        return -1;
    }
    return static_cast<std::int32_t>(defence->id());
}

// Returns the progress to the next rank and writes what is still missing for it. At the top rank
// the four outputs change their meaning: they then give what has been reached, and the result is
// 1.
float UiProxyTownList::rankProgress(std::uint64_t& money, std::uint32_t& first, std::uint32_t& second,
                                    std::uint32_t& third) const
{
    // Zeroed first, so the early returns leave no old numbers with the caller.
    money = 0;
    first = 0;
    second = 0;
    third = 0;
    const Database::Trader* player = playerOf(m_client);
    const Shared::DataMgr* rules = rulesOf(m_client);
    if (player == nullptr || !player->playerData) {
        return 0.0f;
    }
    const Database::PlayerStatus& status = player->playerData->statusBlock();
    const std::uint8_t rank = player->rank();
    if (rank >= kTopRank) {
        money = status.total;
        first = status.word3;
        second = status.word4;
        if (const Database::World* world = worldOf(m_client)) {
            // At the top rank the third figure is counted afresh, as the number of towns whose
            // resident trader is the player, and not read from the status block.
            third = static_cast<std::uint32_t>(std::count_if(world->towns().begin(), world->towns().end(),
                                                             [&](const auto& listed) {
                                                                 return listed && listed->getResidentTrader() == player;
                                                             }));
        }
        return 1.0f;
    }
    // The row of the next rank must exist: rank 3 needs row 4 and so a table of at least five
    // rows.
    if (rules == nullptr || std::size_t{rank} + 1 >= rules->rankRequirements.rows.size()) {
        return 0.0f;
    }
    const Shared::RankRequirement& next = rules->rankRequirements.rows[std::size_t{rank} + 1];
    // Stops at 0 once the requirement is met. With 5 needed and 3 reached it gives 2; with 7
    // reached a plain unsigned subtraction would wrap to 4294967294.
    const auto missing = [](std::uint32_t needed, std::uint32_t have) { return have < needed ? needed - have : 0u; };
    money = status.total < next.requirement ? next.requirement - status.total : 0;
    first = missing(next.values[0], status.word3);
    second = missing(next.values[1], status.word4);
    third = missing(next.values[2], status.word5);
    // The progress is the value stored in the status block; it is not computed from the missing
    // amounts above.
    return status.factor;
}

bool UiProxyTownList::hasGuildPrivilege3() const
{
    const Database::Trader* player = playerOf(m_client);
    // The guild of the player's home town decides, wherever the player is now. Each link may be
    // missing, and null is then carried through to a false result.
    const Database::Town* home = player != nullptr && player->playerData ? player->homeTown.get() : nullptr;
    const Database::Guild* guild = home != nullptr ? home->guild.get() : nullptr;
    const Database::GuildMember* member = guild != nullptr ? guild->findMember(player) : nullptr;
    // The privileges are a bit mask, and the constant is a bit's position in it: number n is
    // tested with 1 << n.
    return member != nullptr && (member->privileges & (1u << Database::Guild::kPrivilegeExpedition)) != 0;
}

} // namespace Client
