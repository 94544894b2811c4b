#include "client/View/Helper/BuildingIconMgr.h"

#include "client/View/Object/BuildingComponent.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/ObjectDecorations.h"
#include "components/Object.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/Towns/Town.h"

#include <algorithm>

namespace Client {

namespace {

using ObjectList = std::vector<Core::RefPtr<Components::Object>>;

bool isOwnType(std::uint8_t type) { return type <= 18 || type == 48 || type == 49; }
bool isOwnViewType(std::uint8_t type) { return type >= 35 && type <= 37; }
constexpr std::uint8_t kOfficeType = 47;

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

BuildingIconMgr::BuildingIconMgr() = default;

BuildingIconMgr::~BuildingIconMgr() = default;

void BuildingIconMgr::bind(Database::Trader* player, ClientData* client, ObjectDecorations* registry,
                           Database::Town* town)
{
    reset();
    m_ownView = false;
    m_player = player;
    m_client = client;
    m_registry = registry;
    m_town = town;
    m_office = player != nullptr && town != nullptr ? player->findOffice(town) : nullptr;
}

void BuildingIconMgr::reset()
{
    m_client = nullptr;
    m_registry = nullptr;
    m_town.reset();
    m_player.reset();
    m_office.reset();
    m_playerOffice.reset();
    m_ownBuildings.clear();
    m_ownViewList.clear();
}

void BuildingIconMgr::attachIcon(Components::Object* object, std::int32_t icon, std::uint8_t place)
{
    if (m_registry != nullptr && object != nullptr && icon != kNoIcon && icon >= 0) {
        m_registry->attachIcons(object, static_cast<std::uint32_t>(icon), place);
    }
}

void BuildingIconMgr::detachIcon(Components::Object* object, std::int32_t icon)
{
    if (object != nullptr && icon >= 0) {
        ObjectDecorations::detachChildren(object, static_cast<std::uint32_t>(icon));
    }
}

bool BuildingIconMgr::ownedByPlayer(const Database::Building& building) const
{
    return m_office && building.office.get() == m_office.get();
}

std::int32_t BuildingIconMgr::ownSign(const Database::Building& building)
{
    return building.construction && building.construction->active() != 0 ? kGoodsWantedIcon : kUnfinishedIcon;
}

void BuildingIconMgr::attachOwnSign(Components::Object* object)
{
    const auto* logic = dynamic_cast<const BuildingComponent*>(LogicInterface::of(object));
    if (logic != nullptr && logic->logicType() == LogicInterface::kBuilding && logic->record() != nullptr) {
        attachIcon(object, ownSign(*logic->record()), 0);
    }
}

void BuildingIconMgr::addBuilding(Database::Building* building, Components::Object* object, bool)
{
    if (building == nullptr || object == nullptr) {
        return;
    }
    const std::uint8_t type = building->type;
    if (isOwnViewType(type)) {
        if (addOnce(m_ownViewList, object) && m_ownView) {
            attachIcon(object, kOwnedIcon, 0);
        }
        return;
    }
    if (type == kOfficeType) {
        if (ownedByPlayer(*building)) {
            m_playerOffice = object;
        }
        return;
    }
    if (!isOwnType(type) || !ownedByPlayer(*building)) {
        return;
    }
    if (building->construction && building->state() == 0 && addOnce(m_ownBuildings, object) && !m_ownView) {
        attachIcon(object, ownSign(*building), 0);
    }
    if (addOnce(m_ownViewList, object) && m_ownView) {
        attachIcon(object, kOwnedIcon, 0);
    }
}

void BuildingIconMgr::removeBuilding(Database::Building* building, std::uint32_t objectId)
{
    if (building == nullptr) {
        return;
    }
    const std::uint8_t type = building->type;
    if (isOwnType(type)) {
        if (const Core::RefPtr<Components::Object> own = takeById(m_ownBuildings, objectId)) {
            detachIcon(own.get(), kGoodsWantedIcon);
            detachIcon(own.get(), kUnfinishedIcon);
        }
    }
    if (isOwnType(type) || isOwnViewType(type)) {
        if (const Core::RefPtr<Components::Object> shown = takeById(m_ownViewList, objectId)) {
            detachIcon(shown.get(), kOwnedIcon);
        }
    }
    if (type == kOfficeType && m_playerOffice && m_playerOffice->id() == objectId) {
        m_playerOffice.reset();
    }
}

void BuildingIconMgr::setOwnView(bool on)
{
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
    m_ownView = on;
    applyRule(Rule::Office);
}

// The icons of the public buildings and of the office are not kept yet: their rules do nothing.
void BuildingIconMgr::applyRule(Rule) {}

void BuildingIconMgr::updateAll()
{
    for (const Rule rule : {Rule::TownHall, Rule::Shipyard, Rule::Office, Rule::Type27, Rule::Type29, Rule::Type33,
                            Rule::GatesAndType26}) {
        applyRule(rule);
    }
}

} // namespace Client
