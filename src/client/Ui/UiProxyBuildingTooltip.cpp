// The tooltip of the town building under the cursor: the building's name and the icon entries
// of what waits there for the player (missions, the town's troubles, the office's state), or
// for the builder, the shipyard and the cart depot the goods they still lack.
#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/ScreenTexts.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiProxyBuilding.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "database/Fleet/ShipYard.h"
#include "database/Fleet/Trek.h"
#include "database/GameNumbers.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "services/gui/ScreenHelpers.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"
#include "shared/DbAccess/ElectionRecords.h"
#include "shared/DbAccess/WorldQueries.h"

#include <array>
#include <vector>

namespace Client {

namespace {

namespace Type = Database::BuildingType;
// Bound of the types with a name text, and the type reported when the tooltip has no building to
// name.
constexpr std::uint32_t kNoType = 50;
constexpr std::uint32_t kMissionKindTownHall = 1;
constexpr std::uint32_t kMissionKindGuild = 2;
constexpr std::uint32_t kMissionKindSovereign = 3;
// State a mission must have for tavernMissions to count it.
constexpr std::uint32_t kMissionOffered = 0;
// Compared through its hash, because a mission carries the key of its kind and not the name.
constexpr const char* kPlainTavernMission = "KM00";
// The icon entries of the tooltips.
constexpr std::int32_t kSiegeEntry = 4;
// These numbers are collected in a list and handed to buildIconTooltipText, so they have to match
// the entries known there.
constexpr std::int32_t kOfficeBalanceEntry = 14;
constexpr std::int32_t kStorageFullEntry = 15;
constexpr std::int32_t kTavernMissionEntry = 16;
constexpr std::int32_t kOfficeSecondEntry = 19;
constexpr std::int32_t kOfficeWaitingEntry = 20;
constexpr std::int32_t kGoodsWantedEntry = 21;
constexpr std::int32_t kMissionEntry = 23;
constexpr std::int32_t kShipBuildingEntry = 42;
constexpr std::int32_t kUnfinishedEntry = 43;
// The town hall's entries of the town's status bits, and of its state.
struct StatusEntry {
    // A bit position to shift by, not a mask.
    std::uint32_t bit;
    std::int32_t entry;
};
constexpr std::uint32_t kFrozenBit = 9;
// When set, this bit suppresses the frozen entry even though the frozen bit itself is set.
constexpr std::uint32_t kFrozenHiddenBit = 4; // of the town's second status word
constexpr std::int32_t kFrozenEntry = 28;
constexpr std::int32_t kTopWealthEntry = 29;
constexpr std::uint8_t kTopWealth = 6;
constexpr std::int32_t kEventEntry = 34;

// The bound is checked before the lookup, so types of 50 and above get the unknown text.
const char* typeNameId(std::uint32_t type, std::uint8_t variant)
{
    return type < kNoType ? buildingTextId(type, variant) : "ID_TYPE_UNKNOWN";
}

Core::WideString typeNameText(std::uint32_t type, std::uint8_t variant)
{
    return Core::fromTextId(typeNameId(type, variant));
}

// Joins through a temporary u16string, then replaces the text as a whole.
void append(Core::WideString& text, const Core::WideString& more)
{
    std::u16string joined(text.view());
    joined += more.view();
    text = Core::WideString(joined);
}

// The type name, then, when any good is missing, the missing-goods heading and a line per good.
Core::WideString missingGoodsText(std::uint32_t type, const std::array<std::uint32_t, Database::kGoodCount>& missing)
{
    // The name is taken for variant 0, whatever the building's own variant is.
    Core::WideString text = typeNameText(type, 0);
    bool any = false;
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        if (missing[good] == 0) {
            continue;
        }
        // The heading is added just before the first missing good, so a list of zeros leaves the
        // name alone.
        if (!any) {
            append(text, Core::fromTextId("ID_GUI_ICON_GOOD_MISSING"));
            any = true;
        }
        NGFxGUI::appendGoodLine(text, good, missing[good]);
    }
    return text;
}

// Guards the arrays indexed by good against values outside the goods' range.
bool isGood(std::uint32_t good) { return good < Database::kGoodCount; }

// The builder's missing goods: what the town's sites waiting for goods still need, and the wall
// goods the town lacks for the wall work left (per ten pieces, the rules' amounts).
std::array<std::uint32_t, Database::kGoodCount> builderMissing(const Shared::DataMgr* rules, const Database::Town& town)
{
    std::array<std::uint32_t, Database::kGoodCount> missing = {};
    for (const auto& site : town.constructions) {
        // Zero means the site is not waiting for goods, so it adds nothing here.
        if (!site || site->active() == 0) {
            continue;
        }
        for (std::size_t slot = 0; slot < Database::BuildingConstruction::kSlotCount; ++slot) {
            const std::uint8_t good = site->slotGood()[slot];
            if (isGood(good)) {
                // Amounts for the same good add up over slots and sites. They are taken as they
                // stand; the town's stock is not subtracted, as it is for the wall below.
                missing[good] += site->slotAmount()[slot];
            }
        }
    }
    // Only full tens count: 37 pieces left give 3 steps, and 9 give 0, so no wall goods are asked
    // for.
    const std::uint32_t steps = town.wallWork() / 10u;
    const Shared::CostRecord* wall =
        rules != nullptr && steps > 0 ? rules->tradeSystem.constructionCost(Type::kDefenseWall) : nullptr;
    // Null when the rules are missing, no full step is left or the rules have no wall cost; the
    // sites' needs are then the whole result.
    if (wall != nullptr) {
        const Database::TradeContainer* market = town.market();
        for (std::size_t i = 0; i < wall->goods.size(); ++i) {
            const std::uint32_t good = wall->goods[i];
            if (!isGood(good)) {
                continue;
            }
            // Widened to 64 bits before multiplying. With 3 steps at 20 each, 60 are wanted; a
            // stock of 45 leaves 15 to add.
            const std::uint64_t wanted = std::uint64_t{steps} * wall->amounts[i];
            const std::uint64_t stock = market != nullptr ? market->amount(good) : 0;
            // The amounts are unsigned, so the comparison has to come before the subtraction, or a
            // surplus would wrap into a huge need.
            if (stock < wanted) {
                missing[good] += static_cast<std::uint32_t>(wanted - stock);
            }
        }
    }
    return missing;
}

// The player's offered missions at the town of the mission kind's place, by whether any is the
// plain tavern mission and whether any is another.
struct TavernMissions {
    bool plain = false;
    bool other = false;
};
// Walks all the world's missions and notes whether each of the two sorts occurs. How many there
// are makes no difference to the tooltip.
TavernMissions tavernMissions(const Shared::DataMgr& rules, const Database::Town& town, const Database::Trader& player)
{
    TavernMissions found;
    const Database::World* world = town.getWorld();
    if (world == nullptr) {
        return found;
    }
    const std::uint32_t plainKind = Shared::MissionData::hashName(kPlainTavernMission);
    for (const auto& mission : world->missionBlock().missions) {
        // A mission counts only if it belongs to this very trader, is still on offer and has a
        // town condition that fits this town.
        if (!mission || mission->trader() != &player || mission->state() != kMissionOffered ||
            !mission->objects().townCondition.matches(&town)) {
            continue;
        }
        const Shared::MissionData* kind = rules.missionByHash(mission->kindKey());
        // A kind the rules don't know, or one of another category, is passed over; the mission
        // places of other buildings are handled elsewhere.
        if (kind == nullptr || kind->category != Shared::MissionData::kTavern) {
            continue;
        }
        (mission->kindKey() == plainKind ? found.plain : found.other) = true;
    }
    return found;
}

} // namespace

// Returns type * 256 + variant, so type 12 with variant 3 gives 3075, and fills the text. Most
// building types collect icon entries and share the ending at the bottom; those that list goods or
// counts build their text and return early.
std::int32_t UiProxyBuilding::hoveredBuildingTooltip(Core::WideString& text) const
{
    text = Core::WideString();
    // 50 * 256 = 12800, returned together with an empty text when no building is hovered.
    constexpr std::int32_t kNothing = static_cast<std::int32_t>(kNoType * 256);
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr || !proxies->townInfo().cursorInfo().hover) {
        return kNothing;
    }
    // The hovered references are those of a fresh pick of the current view.
    if (ViewMgr* views = m_client->getViewMgr(); views != nullptr && views->currentView() != nullptr) {
        views->currentView()->updateHoverInfo();
    }
    const Database::Building* building = proxies->townInfo().hoveredBuilding.get();
    if (building == nullptr) {
        return kNothing;
    }
    const StateMgr* states = m_client->getStateMgr();
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    const Shared::DataMgr* rules = m_client->getSimulation() != nullptr ? m_client->getSimulation()->rules() : nullptr;
    const Database::Town* town = building->town.get();
    const std::uint8_t variant = building->state();
    // A copy on purpose, as the switch may replace the type without touching the building.
    std::uint32_t type = building->type;
    // Captures by reference, so it reports the type as it is at the moment of the call, including
    // a change made in the switch.
    const auto result = [&] { return static_cast<std::int32_t>(type * 256 + variant); };

    std::vector<std::int32_t> entries;
    switch (type) {
    case Type::kTownMarketStand:
    // Stands and piers are reported as unknown: the result becomes 12800 plus the variant, and the
    // name the unknown text.
    case Type::kTownPier: type = kNoType; break;
    case Type::kTownHall:
        if (town != nullptr) {
            const std::uint32_t status = town->status.flagWord;
            // The shift binds tighter than the &, so this isolates bit n: for n = 3 a status of 8
            // gives true.
            const auto bit = [status](std::uint32_t n) { return (status >> n & 1u) != 0; };
            // The entries are pushed in the order they are handed to the text builder, so moving
            // one of these blocks reorders the list.
            if (bit(14)) {
                entries.push_back(kSiegeEntry);
            }
            if (player != nullptr && rules != nullptr &&
                Shared::DbAccess::hasOpenMissionOfKind(*rules, *town, *player, kMissionKindTownHall)) {
                entries.push_back(kMissionEntry);
            }
            if (bit(1)) {
                entries.push_back(27);
            }
            // Frozen takes precedence over top wealth, and at most one of the two is added. If the
            // second status word hides the frozen entry, the wealth test still gets its turn.
            if (bit(kFrozenBit) && (town->flagsB() >> kFrozenHiddenBit & 1u) == 0) {
                entries.push_back(kFrozenEntry);
            } else if (town->wealth() == kTopWealth) {
                entries.push_back(kTopWealthEntry);
            }
            for (const StatusEntry each : {StatusEntry{10, 30}, StatusEntry{0, 31}}) {
                if (bit(each.bit)) {
                    entries.push_back(each.entry);
                }
            }
            // State codes 0 and 1 add this entry. It stands between the two groups of status bits
            // to keep its place in the order.
            if (town->getStateCode() < 2) {
                entries.push_back(kEventEntry);
            }
            for (const StatusEntry each : {StatusEntry{3, 36}, StatusEntry{8, 37}, StatusEntry{2, 39}}) {
                if (bit(each.bit)) {
                    entries.push_back(each.entry);
                }
            }
        }
        break;
    case Type::kTownShipyard:
        if (const Database::ShipYard* yard = town != nullptr ? town->shipYard.get() : nullptr;
            yard != nullptr && !yard->orders().empty()) {
            // With orders waiting for goods the tooltip becomes a list of those goods and returns
            // here. The icon entry is for a yard that has orders and lacks nothing.
            if (yard->missingGoods() != 0) {
                std::array<std::uint32_t, Database::kGoodCount> missing = {};
                for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                    missing[good] = yard->neededGoods(good);
                }
                text = missingGoodsText(type, missing);
                return result();
            }
            entries.push_back(kShipBuildingEntry);
        }
        break;
    case Type::kTownTavern:
        // A tavern still under construction shows no missions. Both entries may appear together,
        // the general one first.
        if (!building->construction && town != nullptr && player != nullptr && rules != nullptr) {
            const TavernMissions missions = tavernMissions(*rules, *town, *player);
            if (missions.other) {
                entries.push_back(kMissionEntry);
            }
            if (missions.plain) {
                entries.push_back(kTavernMissionEntry);
            }
        }
        break;
    case Type::kTownGuild:
        // The guild follows the same rule on construction, but needs only a yes or no from the
        // mission query.
        if (player != nullptr && !building->construction && town != nullptr && rules != nullptr &&
            Shared::DbAccess::hasOpenMissionOfKind(*rules, *town, *player, kMissionKindGuild)) {
            entries.push_back(kMissionEntry);
        }
        break;
    case Type::kTownBuilder:
        // Without a town there are no sites or walls to look at, so the name stands alone.
        if (town != nullptr) {
            text = missingGoodsText(type, builderMissing(rules, *town));
        } else {
            text = typeNameText(type, 0);
        }
        return result();
    case Type::kTownTrekSquare:
    case Type::kTownCartSquare: {
        text = typeNameText(type, variant);
        // Both squares share this case and differ only in the count and its text. The count is for
        // the observed town, not for the town the building belongs to.
        const std::uint32_t count = type == Type::kTownTrekSquare ? treksInTown(player, currentTown())
                                                                   : cartsForTown(player, currentTown());
        // Zero leaves the bare name, without a line break or a count line.
        if (count > 0) {
            append(text, Core::WideString(u"<br>"));
            Core::WideString line = Core::fromTextId(type == Type::kTownTrekSquare ? "ID_GUI_TT_ICON_BUILDING_TREK_TMPL"
                                                                                   : "ID_GUI_TT_ICON_BUILDING_CART_TMPL");
            insertNumber(line, static_cast<std::int32_t>(count), 1);
            append(text, line);
        }
        return result();
    }
    case Type::kTownCartDepot: {
        std::array<std::uint32_t, Database::kGoodCount> missing = {};
        if (const Database::Town* current = currentTown(); current != nullptr && rules != nullptr) {
            const auto& goods = rules->tradeSystem.cart.constructionGoods;
            // Slot i of the cart orders belongs to good i of the cart's construction goods. The
            // loop ends with the shorter of the two, and repeated goods add up.
            for (std::size_t slot = 0; slot < Database::CartOrders::kSlotCount && slot < goods.size(); ++slot) {
                if (isGood(goods[slot])) {
                    missing[goods[slot]] += current->cartOrders.slots[slot];
                }
            }
        }
        text = missingGoodsText(type, missing);
        return result();
    }
    case Type::kDefenseGate:
        // Both conditions must hold: a sovereign's mission is shown at the gate only while the
        // player may stand for the council.
        if (town != nullptr && player != nullptr && rules != nullptr &&
            Shared::DbAccess::councilCandidacyState(*town, *player) == Shared::DbAccess::CandidacyState::MayStand &&
            Shared::DbAccess::hasOpenMissionOfKind(*rules, *town, *player, kMissionKindSovereign)) {
            entries.push_back(kMissionEntry);
        }
        break;
    case Type::kTraderOffice:
        // Another trader's office shows just its name, as does an own one without a balance.
        if (const Database::Office* office = building->office.get();
            office != nullptr && player != nullptr && office->owner.get() == player && office->balance) {
            // Several bits can be set at once: a value of 0x9 adds the balance entry and the
            // waiting entry.
            const std::uint32_t flags = office->balance->valueC();
            if ((flags & 0x1u) != 0) {
                entries.push_back(kOfficeBalanceEntry);
            }
            if ((flags & 0x2u) != 0) {
                entries.push_back(kOfficeSecondEntry);
            }
            // Strictly more than the capacity: a store filled exactly to its limit adds no entry.
            if (office->storage && office->storage->total() > office->storage->capacity()) {
                entries.push_back(kStorageFullEntry);
            }
            if ((flags & 0x8u) != 0) {
                entries.push_back(kOfficeWaitingEntry);
            }
        }
        break;
    default:
        // Other types show an entry only while the player's own building is under construction
        // with a counter above zero.
        if (const Database::BuildingConstruction* site = building->construction.get();
            site != nullptr && site->counter() != 0 && player != nullptr && building->office &&
            building->office->owner.get() == player) {
            // As in builderMissing, nonzero active() means waiting for goods; zero means the work
            // is merely unfinished.
            entries.push_back(site->active() != 0 ? kGoodsWantedEntry : kUnfinishedEntry);
        }
        break;
    }
    // Shared ending for the cases that did not return early. With no entries collected, the
    // builder still receives the type name.
    text = NGFxGUI::buildIconTooltipText(entries, typeNameText(type, variant));
    return result();
}

// Compares towns by address, so a trek counts only when its location is this same town object.
// Without a player or town the count is 0.
std::uint32_t UiProxyBuilding::treksInTown(const Database::Trader* player, const Database::Town* town)
{
    if (player == nullptr || town == nullptr) {
        return 0;
    }
    std::uint32_t count = 0;
    for (const auto& trek : player->treks) {
        if (trek && trek->location() == town) {
            ++count;
        }
    }
    return count;
}

std::uint32_t UiProxyBuilding::cartsForTown(const Database::Trader* player, const Database::Town* town)
{
    if (player == nullptr || town == nullptr || !player->playerData) {
        return 0;
    }
    // Carts are not scanned like treks: the player data keeps a count for each town, looked up by
    // the town's index.
    return player->playerData->getCartCount(town->index);
}

} // namespace Client
