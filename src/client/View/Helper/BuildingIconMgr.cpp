/*
 * Chooses the icons above a town's public buildings, the player's office and the player's own
 * buildings. After bind has set the player, registry and town, addBuilding keeps each relevant
 * object under its type, and the rules later turn the town's state into wanted icon numbers for
 * it. updateSlots compares these with the stored numbers, which are the record of what is
 * attached, and changes just the differences. The signs on own buildings follow a second path: two
 * lists hold the objects, and setOwnView swaps the site signs for the ownership sign.
 * removeBuilding undoes both by object id.
 */
#include "client/View/Helper/BuildingIconMgr.h"

#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/View/Object/BuildingComponent.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/ObjectDecorations.h"
#include "components/Object.h"
#include "database/TownMap/Building.h"
#include "database/Events/Event.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Fleet/ShipYard.h"
#include "database/Trade/TradeContainer.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"
#include "shared/DbAccess/ElectionRecords.h"
#include "shared/DbAccess/ElectionStandings.h"

#include <algorithm>

namespace Client {

namespace {

using ObjectList = std::vector<Core::RefPtr<Components::Object>>;

namespace Type = Database::BuildingType;

// Building types that count as the player's own, but only together with ownedByPlayer.
bool isOwnType(std::uint8_t type) { return type <= 18 || type == 48 || type == 49; }
// Types 35 to 37 join the ownership view without a check of their owner.
bool isOwnViewType(std::uint8_t type) { return type >= 35 && type <= 37; }
constexpr std::uint8_t kOfficeType = 47;

// Marks the mission hash as not yet computed. A real hash of this value would do no harm: bind
// would merely compute it again.
constexpr std::uint32_t kUnset = 0xFFFFFFFFu;
constexpr std::uint32_t kOffered = 0;
constexpr std::uint32_t kTaken = 1;
// Where a mission kind is offered: its category in the rules' mission table.
constexpr std::uint32_t kTavernPlace = Shared::MissionData::kTavern;
constexpr std::uint32_t kTownHallPlace = Shared::MissionData::kTownHall;
constexpr std::uint32_t kGuildPlace = Shared::MissionData::kGuild;
constexpr std::uint32_t kSovereignPlace = Shared::MissionData::kSovereign;

// The town hall's icons by the town's state, in the order they are chosen.
constexpr std::int32_t kSiegeIcon = 4;
constexpr std::int32_t kFogIcon = 27;
constexpr std::int32_t kFrozenHarbourIcon = 28;
constexpr std::int32_t kTopWealthIcon = 29;
constexpr std::int32_t kThirdKindIcon = 30;
constexpr std::int32_t kFamineIcon = 31;
constexpr std::int32_t kEventIcon = 34;
constexpr std::int32_t kFireIcon = 36;
constexpr std::int32_t kFirstKindIcon = 37;
constexpr std::int32_t kRatsIcon = 39;
// The guild's icon while the elder man has a task to decide.
constexpr std::int32_t kEldermanTaskIcon = 45;
// The shipyard's and the depot's: goods missing, or work under way.
constexpr std::int32_t kGoodsMissingIcon = 22;
constexpr std::int32_t kShipBuildingIcon = 42;
constexpr std::int32_t kCartBuildingIcon = 46;

// The status word's bits the town hall shows besides the town's own named ones: the famine, the
// fog and the first and third status kinds.
constexpr std::uint32_t kStatusFamineBit = 1u << 0;
constexpr std::uint32_t kStatusFogBit = 1u << 1;
constexpr std::uint32_t kStatusKind1Bit = 1u << 8;
constexpr std::uint32_t kStatusKind3Bit = 1u << 10;
// Bit 4 of the town's second flag word keeps the frozen harbour's icon off.
constexpr std::uint32_t kFrozenHarbourHiddenBit = 1u << 4;
constexpr std::uint32_t kTopWealth = 6;
// A task of the elder man offered and not yet decided.
constexpr std::uint32_t kTaskOffered = 0;

// The ring of a gate's road (inner, middle, outer), 3 for a road of no ring.
std::size_t gateRing(const Database::Building& building)
{
    // The road is tested for a negative value before the cast, which would turn -1 into segment
    // 65535.
    if (!building.town || building.road < 0) {
        return 3;
    }
    const Database::RoadSegment* segment =
        building.town->map.roads().segment(static_cast<std::uint16_t>(building.road));
    if (segment == nullptr) {
        return 3;
    }
    // The segment types come in pairs 16 apart, and both of a pair mean the same ring: 3 and 19
    // give the middle one.
    switch (segment->type()) {
    case 2:
    case 18: return 0;
    case 3:
    case 19: return 1;
    case 4:
    case 20: return 2;
    default: return 3;
    }
}

bool holds(const ObjectList& list, const Components::Object* object)
{
    return std::any_of(list.begin(), list.end(), [object](const auto& held) { return held.get() == object; });
}

// Adds the object once; true when it was new.
bool addOnce(ObjectList& list, Components::Object* object)
{
    if (object == nullptr || holds(list, object)) {
        return false;
    }
    list.emplace_back(object);
    return true;
}

// Removes the object of the id, the last entry taking its place; the removed object or none.
Core::RefPtr<Components::Object> takeById(ObjectList& list, std::uint32_t id)
{
    // The loop must end right after pop_back, since the range's stored end no longer fits the
    // shortened list.
    for (auto& held : list) {
        if (held && held->id() == id) {
            Core::RefPtr<Components::Object> taken = std::move(held);
            held = std::move(list.back());
            list.pop_back();
            return taken;
        }
    }
    return {};
}

} // namespace

// Shared by all managers, so the name is hashed once and not at each town entry.
std::uint32_t BuildingIconMgr::s_missionHash = kUnset;

BuildingIconMgr::BuildingIconMgr()
{
    // The header starts these arrays as zeros, and 0 would read as an attached icon; 47 is the
    // value for an empty slot.
    m_townHallIcons.fill(kNoIcon);
    m_officeIcons.fill(kNoIcon);
    m_guildIcons.fill(kNoIcon);
}

BuildingIconMgr::~BuildingIconMgr() = default;

void BuildingIconMgr::bind(Database::Trader* player, ClientData* client, ObjectDecorations* registry,
                           Database::Town* town)
{
    // reset leaves m_ownView as it is, so the flag is cleared separately here.
    reset();
    m_ownView = false;
    m_player = player;
    m_client = client;
    m_registry = registry;
    m_town = town;
    // The office is needed by ownedByPlayer, so bind has to come before the buildings are added.
    // Without a player, a town or an office there, no building counts as the player's.
    m_office = player != nullptr && town != nullptr ? player->findOffice(town) : nullptr;
    if (s_missionHash == kUnset) {
        s_missionHash = Shared::MissionData::hashName(kTavernMissionKind);
    }
}

// Drops references and icon records without a detach call: the objects keep the children they
// have. To take icons off an object that stays, removeBuilding or the rules have to run before
// this.
void BuildingIconMgr::reset()
{
    m_client = nullptr;
    m_registry = nullptr;
    m_town.reset();
    m_player.reset();
    m_office.reset();
    m_playerOffice.reset();
    m_shipyardBuilding.reset();
    m_townHall.reset();
    m_shipyard.reset();
    m_tavern.reset();
    m_guild.reset();
    m_builder.reset();
    m_depot.reset();
    for (auto& gate : m_gates) {
        gate.reset();
    }
    m_ownBuildings.clear();
    m_ownViewList.clear();
    m_townHallIcons.fill(kNoIcon);
    m_officeIcons.fill(kNoIcon);
    m_guildIcons.fill(kNoIcon);
    m_shipyardIcon = kNoIcon;
    m_tavernIcon = kNoIcon;
    m_builderIcon = kNoIcon;
    m_gatesIcon = kNoIcon;
    m_depotIcon = kNoIcon;
}

const Shared::DataMgr* BuildingIconMgr::rules() const
{
    // Null without a client or a simulation; hasMission and builderRule test for that.
    const Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->rules() : nullptr;
}

std::int32_t BuildingIconMgr::icon(Rule rule, std::size_t slot) const
{
    // A slot past the third reads as 47 instead of reaching outside the array.
    const auto of = [slot](const Slots& slots) { return slot < slots.size() ? slots[slot] : kNoIcon; };
    switch (rule) {
    case Rule::TownHall: return of(m_townHallIcons);
    case Rule::Office: return of(m_officeIcons);
    case Rule::Type27: return of(m_guildIcons);
    case Rule::Shipyard: return m_shipyardIcon;
    case Rule::Type29: return m_builderIcon;
    case Rule::Type33: return m_depotIcon;
    // This rule has two results: slot 0 is the gates' shared icon, and every other slot gives the
    // tavern's.
    case Rule::GatesAndType26: return slot == 0 ? m_gatesIcon : m_tavernIcon;
    }
    return kNoIcon;
}

// Needs two passes because detachIcon removes children by icon number and not by place. With {23,
// 27, 47} stored and {4, 23, 27} wanted, 23 and 27 come off first, then 4, 23 and 27 go to places
// 0, 1 and 2. In a single pass, detaching 27 for slot 1 could come after its new copy was attached
// elsewhere.
void BuildingIconMgr::updateSlots(Components::Object* object, std::int32_t* stored, const std::int32_t* wanted,
                                  std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // The stored number is left as it is in this pass, so that the second pass still sees
        // which slots differ.
        if (stored[i] != wanted[i] && stored[i] != kNoIcon) {
            detachIcon(object, stored[i]);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (wanted[i] != stored[i]) {
            if (wanted[i] != kNoIcon) {
                attachIcon(object, wanted[i], static_cast<std::uint8_t>(i));
            }
            // Written for 47 too, so that an emptied slot is not detached again at the next run.
            stored[i] = wanted[i];
        }
    }
}

bool BuildingIconMgr::hasMission(std::uint32_t place, std::uint32_t state) const
{
    const Database::World* world = m_town ? m_town->getWorld() : nullptr;
    const Shared::DataMgr* data = rules();
    if (world == nullptr || data == nullptr || !m_player) {
        return false;
    }
    for (const auto& mission : world->missionBlock().missions) {
        // The player is compared by object identity. The state is tested before the rules are
        // searched, so a mission in another state costs no lookup.
        if (!mission || mission->trader() != m_player.get() ||
            !mission->objects().townCondition.matches(m_town.get()) || mission->state() != state) {
            continue;
        }
        // A mission whose kind the rules do not list matches no place.
        const Shared::MissionData* kind = data->missionByHash(mission->kindKey());
        if (kind != nullptr && kind->category == place) {
            return true;
        }
    }
    return false;
}

bool BuildingIconMgr::hasMissionOfKind(std::uint32_t kind) const
{
    const Database::World* world = m_town ? m_town->getWorld() : nullptr;
    if (world == nullptr || !m_player) {
        return false;
    }
    for (const auto& mission : world->missionBlock().missions) {
        // The state is not looked at: a mission of this kind counts whether it is offered or
        // taken. The kind key is compared directly, so no rules are needed here.
        if (mission && mission->trader() == m_player.get() &&
            mission->objects().townCondition.matches(m_town.get()) && mission->kindKey() == kind) {
            return true;
        }
    }
    return false;
}

void BuildingIconMgr::attachIcon(Components::Object* object, std::int32_t icon, std::uint8_t place)
{
    // The sign is tested before the cast to unsigned, where a negative number would become a huge
    // icon index.
    if (m_registry != nullptr && object != nullptr && icon != kNoIcon && icon >= 0) {
        m_registry->attachIcons(object, static_cast<std::uint32_t>(icon), place);
    }
}

void BuildingIconMgr::detachIcon(Components::Object* object, std::int32_t icon)
{
    if (object != nullptr && icon >= 0) {
        // The removal is a static operation, so icons can be taken off even when no registry is
        // bound.
        ObjectDecorations::detachChildren(object, static_cast<std::uint32_t>(icon));
    }
}

bool BuildingIconMgr::ownedByPlayer(const Database::Building& building) const
{
    // The test of m_office comes first: with no office, a building without one would otherwise
    // match null against null.
    return m_office && building.office.get() == m_office.get();
}

std::int32_t BuildingIconMgr::ownSign(const Database::Building& building)
{
    // 21 while the site is active, and 43 for an inactive site or none at all.
    return building.construction && building.construction->active() != 0 ? kGoodsWantedIcon : kUnfinishedIcon;
}

void BuildingIconMgr::attachOwnSign(Components::Object* object)
{
    // The list holds objects alone, so the building record is reached through the object's logic
    // component. An object with other logic or without a record gets no sign.
    const auto* logic = dynamic_cast<const BuildingComponent*>(LogicInterface::of(object));
    if (logic != nullptr && logic->logicType() == LogicInterface::kBuilding && logic->record() != nullptr) {
        attachIcon(object, ownSign(*logic->record()), 0);
    }
}

// Stores the object under its building type and attaches at most the signs of own buildings; the
// icons of the public buildings come from the rules. Calling it again for the same object adds no
// second list entry and no second sign.
void BuildingIconMgr::addBuilding(Database::Building* building, Components::Object* object, bool refresh)
{
    if (building == nullptr || object == nullptr) {
        return;
    }
    const std::uint8_t type = building->type;
    if (type > Type::kTraderHousing) {
        return;
    }
    switch (type) {
    case Type::kTownHall: m_townHall = object; break;
    case Type::kTownShipyard:
        m_shipyard = object;
        m_shipyardBuilding = building;
        break;
    case Type::kTownTavern:
        // A tavern still under construction is not kept, so its rule does nothing until the
        // building is added again without a site. The builder's house is treated the same way.
        if (!building->construction) {
            m_tavern = object;
        }
        break;
    case Type::kTownGuild: m_guild = object; break;
    case Type::kTownCartDepot: m_depot = object; break;
    case Type::kTownBuilder:
        if (!building->construction) {
            m_builder = object;
            if (refresh) {
                // Sites may have been waiting before the builder's house was added, so its icon is
                // worked out at once.
                builderRule();
            }
        }
        break;
    case Type::kDefenseGate:
        // A gate on a road of no ring gives 3, which fails the size test, and the gate is left
        // out. A later gate on the same ring replaces the earlier one.
        if (const std::size_t ring = gateRing(*building); ring < m_gates.size()) {
            m_gates[ring] = object;
        }
        break;
    case kOfficeType:
        if (ownedByPlayer(*building)) {
            m_playerOffice = object;
        }
        break;
    default:
        if (isOwnViewType(type)) {
            if (addOnce(m_ownViewList, object) && m_ownView) {
                attachIcon(object, kOwnedIcon, 0);
            }
        } else if (isOwnType(type) && ownedByPlayer(*building)) {
            // The order of the tests matters: addOnce has to run even in the ownership view, so
            // that the site is listed and gets its sign back when the view is left. m_ownView is
            // therefore tested last and decides just about the sign.
            if (building->construction && building->state() == 0 && addOnce(m_ownBuildings, object) &&
                !m_ownView) {
                attachIcon(object, ownSign(*building), 0);
            }
            // Own buildings join this list whether finished or not, while m_ownBuildings takes
            // just those with a site in state 0.
            if (addOnce(m_ownViewList, object) && m_ownView) {
                attachIcon(object, kOwnedIcon, 0);
            }
        }
        break;
    }
    // A site waiting for goods shows at the builder's at once.
    if (refresh && building->construction && building->construction->active() != 0 && m_builder) {
        // Needs no scan of the town's sites: this one already answers the first question
        // builderRule asks. If 21 is already stored, updateSlots changes nothing.
        const std::int32_t wanted = kGoodsWantedIcon;
        updateSlots(m_builder.get(), &m_builderIcon, &wanted, 1);
    }
}

// Finds the objects by id, in the slot of the building's type and in the own lists. Icons are
// detached before the references are dropped, while the object is still held here.
void BuildingIconMgr::removeBuilding(Database::Building* building, std::uint32_t objectId)
{
    if (building == nullptr) {
        return;
    }
    const std::uint8_t type = building->type;
    const auto release = [objectId, this](Core::RefPtr<Components::Object>& held, std::int32_t* icons,
                                          std::size_t count) {
        // If another object has taken the slot since, the ids differ, and the newer object keeps
        // its icons.
        if (!held || held->id() != objectId) {
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (icons[i] != kNoIcon) {
                detachIcon(held.get(), icons[i]);
                icons[i] = kNoIcon;
            }
        }
        held.reset();
    };
    if (isOwnType(type)) {
        bool wasOwn = false;
        if (const Core::RefPtr<Components::Object> own = takeById(m_ownBuildings, objectId)) {
            // Which of the two signs is attached is not recorded, so both are removed.
            detachIcon(own.get(), kGoodsWantedIcon);
            detachIcon(own.get(), kUnfinishedIcon);
            wasOwn = true;
        }
        if (const Core::RefPtr<Components::Object> shown = takeById(m_ownViewList, objectId)) {
            detachIcon(shown.get(), kOwnedIcon);
        }
        // A site of the player's has gone, which may have been the one the builder's icon stood
        // for.
        if (wasOwn) {
            builderRule();
        }
    } else if (isOwnViewType(type)) {
        if (const Core::RefPtr<Components::Object> shown = takeById(m_ownViewList, objectId)) {
            detachIcon(shown.get(), kOwnedIcon);
        }
    }
    switch (type) {
    case Type::kTownHall: release(m_townHall, m_townHallIcons.data(), m_townHallIcons.size()); break;
    case Type::kTownGuild: release(m_guild, m_guildIcons.data(), m_guildIcons.size()); break;
    case kOfficeType: release(m_playerOffice, m_officeIcons.data(), m_officeIcons.size()); break;
    case Type::kTownShipyard:
        // Has to come before release, which empties m_shipyard and with it the id to compare.
        if (m_shipyard && m_shipyard->id() == objectId) {
            m_shipyardBuilding.reset();
        }
        release(m_shipyard, &m_shipyardIcon, 1);
        break;
    case Type::kTownTavern: release(m_tavern, &m_tavernIcon, 1); break;
    case Type::kTownBuilder: release(m_builder, &m_builderIcon, 1); break;
    case Type::kTownCartDepot: release(m_depot, &m_depotIcon, 1); break;
    case Type::kDefenseGate:
        for (auto& gate : m_gates) {
            if (gate && gate->id() == objectId) {
                // m_gatesIcon is one record for all three gates, so it stays as it is while the
                // other gates still show the icon.
                if (m_gatesIcon != kNoIcon) {
                    detachIcon(gate.get(), m_gatesIcon);
                }
                gate.reset();
            }
        }
        break;
    default: break;
    }
    if (building->construction) {
        builderRule();
    }
}

void BuildingIconMgr::setOwnView(bool on)
{
    // The call comes every frame, so an unchanged view must cost nothing and must not attach a
    // second sign.
    if (on == m_ownView) {
        return;
    }
    if (on) {
        for (const auto& own : m_ownBuildings) {
            detachIcon(own.get(), kGoodsWantedIcon);
            detachIcon(own.get(), kUnfinishedIcon);
        }
        for (const auto& shown : m_ownViewList) {
            attachIcon(shown.get(), kOwnedIcon, 0);
        }
    } else {
        for (const auto& shown : m_ownViewList) {
            detachIcon(shown.get(), kOwnedIcon);
        }
        for (const auto& own : m_ownBuildings) {
            attachOwnSign(own.get());
        }
    }
    // The flag must change before the office's rule runs, because officeRule reads it to choose
    // between 33 and 47.
    m_ownView = on;
    applyRule(Rule::Office);
}

void BuildingIconMgr::applyRule(Rule rule)
{
    // The guard for all rules: most of them use m_town without a test of their own. builderRule
    // tests the town itself, since addBuilding and removeBuilding call it directly.
    if (m_registry == nullptr || !m_town) {
        return;
    }
    switch (rule) {
    case Rule::TownHall: townHallRule(); break;
    case Rule::Shipyard: shipyardRule(); break;
    case Rule::Office: officeRule(); break;
    case Rule::Type27: guildRule(); break;
    case Rule::Type29: builderRule(); break;
    case Rule::Type33: depotRule(); break;
    case Rule::GatesAndType26: gatesAndTavernRule(); break;
    }
}

// Fills the three slots with the first three conditions that hold; later ones are dropped. A
// battle, an offered mission, fog and a fire give {4, 23, 27}, and the fire's 36 is not shown. The
// order of the choose calls is thus the order of importance.
void BuildingIconMgr::townHallRule()
{
    if (!m_townHall) {
        return;
    }
    const Database::Town& town = *m_town;
    const std::uint32_t status = town.status.flagWord;
    Slots wanted{kNoIcon, kNoIcon, kNoIcon};
    std::size_t chosen = 0;
    const auto choose = [&](bool when, std::int32_t icon) {
        if (when && chosen < wanted.size()) {
            wanted[chosen++] = icon;
        }
    };
    choose((status & Database::Town::kStatusBattle) != 0, kSiegeIcon);
    choose(hasMission(kTownHallPlace, kOffered), kMissionIcon);
    choose((status & kStatusFogBit) != 0, kFogIcon);
    // These three share one turn, so at most one of them is chosen. A frozen harbour with the
    // hiding bit set falls through to the wealth test.
    if ((status & Database::Town::kFrozenHarbour) != 0 && (town.flagsB() & kFrozenHarbourHiddenBit) == 0) {
        choose(true, kFrozenHarbourIcon);
    } else if (town.wealth() == kTopWealth) {
        choose(true, kTopWealthIcon);
    } else {
        choose((status & kStatusKind3Bit) != 0, kThirdKindIcon);
    }
    choose((status & kStatusFamineBit) != 0, kFamineIcon);
    choose(town.byteA() != 0 || town.byteB() != 0, kEventIcon);
    choose((status & Database::Town::kStatusFire) != 0, kFireIcon);
    choose((status & kStatusKind1Bit) != 0, kFirstKindIcon);
    choose((status & Database::Town::kStatusRats) != 0, kRatsIcon);
    updateSlots(m_townHall.get(), m_townHallIcons.data(), wanted.data(), wanted.size());
}

void BuildingIconMgr::shipyardRule()
{
    if (!m_shipyard) {
        return;
    }
    std::int32_t wanted = kNoIcon;
    const Database::ShipYard* yard = m_town->shipYard.get();
    // Just a finished shipyard with orders shows an icon: 22 while goods are missing, otherwise
    // 42. A yard under construction or without orders shows none.
    if (yard != nullptr && m_shipyardBuilding && !m_shipyardBuilding->construction && !yard->orders().empty()) {
        wanted = yard->missingGoods() != 0 ? kGoodsMissingIcon : kShipBuildingIcon;
    }
    updateSlots(m_shipyard.get(), &m_shipyardIcon, &wanted, 1);
}

void BuildingIconMgr::officeRule()
{
    if (!m_playerOffice) {
        return;
    }
    // The office record keeps none of the states its further icons would show.
    Slots wanted{m_ownView ? kOwnedIcon : kNoIcon, kNoIcon, kNoIcon};
    updateSlots(m_playerOffice.get(), m_officeIcons.data(), wanted.data(), wanted.size());
}

void BuildingIconMgr::guildRule()
{
    if (!m_guild) {
        return;
    }
    Slots wanted{kNoIcon, kNoIcon, kNoIcon};
    std::size_t chosen = 0;
    // A guild mission already taken hides the offers of further ones.
    if (hasMission(kGuildPlace, kOffered) && !hasMission(kGuildPlace, kTaken)) {
        wanted[chosen++] = kMissionIcon;
    }
    const Database::World* world = m_town->getWorld();
    const bool member = m_town->guild && m_player && m_town->guild->findMember(m_player.get()) != nullptr;
    // The task icon needs the player to be a member of this town's guild and also the world's
    // special record; either alone is not enough.
    if (member && world != nullptr && world->specialRecord() == m_player.get()) {
        const bool taskWaiting =
            std::any_of(world->worldEvents().begin(), world->worldEvents().end(), [](const auto& event) {
                // The cast gives null for events of other kinds, which are skipped.
                const auto* task = dynamic_cast<const Database::EventWorldEldermanEvent*>(event.get());
                return task != nullptr && task->stage == kTaskOffered;
            });
        if (taskWaiting) {
            wanted[chosen++] = kEldermanTaskIcon;
        }
    }
    updateSlots(m_guild.get(), m_guildIcons.data(), wanted.data(), wanted.size());
}

// Shows 21 when an active site exists, or otherwise when the market cannot cover the wall work.
// With wall work 25 there are 2 pieces, so a good the rules list with 30 needs 60 in the market.
// Work below 10 gives no piece and no icon.
void BuildingIconMgr::builderRule()
{
    if (!m_builder || !m_town) {
        return;
    }
    const Database::Town& town = *m_town;
    std::int32_t wanted = kNoIcon;
    const bool siteWaiting = std::any_of(town.constructions.begin(), town.constructions.end(),
                                         [](const auto& site) { return site && site->active() != 0; });
    if (siteWaiting) {
        wanted = kGoodsWantedIcon;
    } else if (const std::uint32_t pieces = town.wallWork() / 10u; pieces > 0) {
        // The wall's goods for the pieces still to build, per ten pieces in the rules.
        const Shared::DataMgr* data = rules();
        const Shared::CostRecord* wall =
            data != nullptr ? data->tradeSystem.constructionCost(Type::kDefenseWall) : nullptr;
        const Database::TradeContainer* market = town.market();
        if (wall != nullptr && market != nullptr) {
            for (std::size_t i = 0; i < wall->goods.size(); ++i) {
                const std::uint32_t good = wall->goods[i];
                // Good numbers outside the known goods are passed over, since the market could not
                // be asked for them. The product is taken in 64 bits so that it cannot overflow.
                if (good < Database::kGoodCount &&
                    market->amount(good) < std::uint64_t{pieces} * std::uint64_t{wall->amounts[i]}) {
                    wanted = kGoodsWantedIcon;
                    break;
                }
            }
        }
    }
    updateSlots(m_builder.get(), &m_builderIcon, &wanted, 1);
}

void BuildingIconMgr::depotRule()
{
    if (!m_depot) {
        return;
    }
    const Database::CartOrders& carts = m_town->cartOrders;
    std::int32_t wanted = kNoIcon;
    // Without carts on order there is no icon; with them, used slots give 22 and none give 46.
    if (carts.carts != 0) {
        wanted = carts.usedSlots != 0 ? kGoodsMissingIcon : kCartBuildingIcon;
    }
    updateSlots(m_depot.get(), &m_depotIcon, &wanted, 1);
}

void BuildingIconMgr::gatesAndTavernRule()
{
    std::int32_t gates = kNoIcon;
    // The sovereign's offer shows at the gates just while the player's candidacy state is one of
    // the two below; any other state leaves them bare.
    if (m_player && hasMission(kSovereignPlace, kOffered)) {
        const auto state = Shared::DbAccess::councilCandidacyState(*m_town, *m_player);
        if (state == Shared::DbAccess::CandidacyState::MayStand ||
            state == Shared::DbAccess::CandidacyState::StandingTooLow) {
            gates = kMissionIcon;
        }
    }
    // updateSlots does not fit here, as one stored number stands for three objects. All old icons
    // go before any new one is attached, and the number is stored once at the end.
    if (gates != m_gatesIcon) {
        for (const auto& gate : m_gates) {
            if (gate && m_gatesIcon != kNoIcon) {
                detachIcon(gate.get(), m_gatesIcon);
            }
        }
        for (const auto& gate : m_gates) {
            if (gate && gates != kNoIcon) {
                attachIcon(gate.get(), gates, 0);
            }
        }
        m_gatesIcon = gates;
    }
    if (m_tavern) {
        std::int32_t wanted = kNoIcon;
        if (hasMission(kTavernPlace, kOffered)) {
            // The special icon 16 needs an offered tavern mission first; the hash then decides
            // between 16 and the general 23.
            wanted = hasMissionOfKind(s_missionHash) ? kTavernMissionIcon : kMissionIcon;
        }
        updateSlots(m_tavern.get(), &m_tavernIcon, &wanted, 1);
    }
}

void BuildingIconMgr::updateAll()
{
    for (const Rule rule : {Rule::TownHall, Rule::Shipyard, Rule::Office, Rule::Type27, Rule::Type29, Rule::Type33,
                            Rule::GatesAndType26}) {
        applyRule(rule);
    }
}

} // namespace Client
