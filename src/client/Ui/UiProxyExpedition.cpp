/*
 * Serves the expedition screen: it draws the sea map with its explored parts, lists return towns
 * and discovered ports, and queues the order that sends the selected convoy off. Everything is
 * read afresh from the client's simulation, observation and translation on each call; the map
 * picture is the only state kept here. The map has to be built before it can be revealed further
 * or rendered, and its calls do nothing without it. Opening the screen and sending the convoy both
 * depend on the same check, where zero means the convoy may go.
 */
#include "client/Ui/UiProxyExpedition.h"

#include "client/Action/Send/ActionConvoy.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/Port.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/Sync/Translation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Client {

namespace {

// A port's size shrinks by a hundredth a day since its discovery.
constexpr float kSizeLossPerDay = 0.01f;

// Null at any link of the chain yields null, so callers test just the final result.
Database::World* worldOf(ClientData* client)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->world() : nullptr;
}

const Shared::DataMgr* rulesOf(ClientData* client)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->rules() : nullptr;
}

// Points at the state manager's own observation, so the caller must not free it.
const Observation* observationOf(ClientData* client)
{
    StateMgr* states = client != nullptr ? client->getStateMgr() : nullptr;
    return states != nullptr ? &states->observation() : nullptr;
}

// The number goes into a printf-style key, so town 7 with "ID_GUI_TOWN_%02d" looks up
// "ID_GUI_TOWN_07". Keys are cut at 39 characters.
Core::WideString textOfKey(const char* format, unsigned number)
{
    char key[40];
    std::snprintf(key, sizeof key, format, number);
    return Core::fromTextId(key);
}

// Tells whether a town may be chosen as return town; a null town may not, so callers can pass
// empty slots and a missing home directly.
bool offered(const Database::Town* town)
{
    return town != nullptr && (town->stickyFlags() & UiProxyExpedition::kNoReturnFlag) == 0;
}

} // namespace

// Can be called again to start over: the previous picture is released before its reference is
// replaced.
void UiProxyExpedition::buildMap()
{
    if (m_map) {
        m_map->release();
    }
    m_map = Core::makeRef<MediterraneanMap>();
    const Shared::DataMgr* rules = rulesOf(m_client);
    const float width = rules != nullptr ? static_cast<float>(rules->regions.mapSizeX) : 0.0f;
    const float height = rules != nullptr ? static_cast<float>(rules->regions.mapSizeY) : 0.0f;
    m_map->setup(m_client, width, height);

    const Database::World* world = worldOf(m_client);
    if (world == nullptr) {
        return;
    }
    // A visit time of 0 marks a port as undiscovered. Empty port slots don't count.
    const bool someUndiscovered = std::any_of(world->ports().begin(), world->ports().end(),
                                              [](const auto& port) { return port && port->visit() == 0; });
    // With nothing left to discover, no circles are carved at all.
    if (!someUndiscovered) {
        return;
    }
    const float size = rules != nullptr ? static_cast<float>(rules->regions.explorationDist) : 0.0f;
    // Replays each recorded sea cell as a circle of the exploration distance, the same size
    // revealAt uses for new positions.
    for (const Database::SeaMapCell& point : world->cells()) {
        m_map->carveCircle(static_cast<float>(point.x), static_cast<float>(point.y), size, size);
    }
}

void UiProxyExpedition::revealAt(float x, float y)
{
    if (!m_map) {
        return;
    }
    const Shared::DataMgr* rules = rulesOf(m_client);
    const float size = rules != nullptr ? static_cast<float>(rules->regions.explorationDist) : 0.0f;
    m_map->carveCircle(x, y, size, size);
}

void UiProxyExpedition::update()
{
    if (m_map) {
        m_map->render();
    }
}

// Releases the picture before dropping the reference; afterwards revealAt and update do nothing
// until buildMap runs again.
void UiProxyExpedition::releaseMap()
{
    if (m_map) {
        m_map->release();
    }
    m_map.reset();
}

std::uint32_t UiProxyExpedition::checkSelectedConvoy() const
{
    const Observation* seen = observationOf(m_client);
    const Database::Convoy* convoy = seen != nullptr ? seen->convoy() : nullptr;
    if (convoy == nullptr) {
        return kNoConvoy;
    }
    // The null test matters: without it, an ownerless convoy would match a missing local player.
    if (convoy->owner() == nullptr || convoy->owner() != seen->localPlayer()) {
        return kForeignConvoy;
    }
    // Zero lets the expedition start; other values pass through as the reason for refusal.
    return static_cast<std::uint32_t>(Shared::DbAccess::canStartExpedition(*convoy));
}

void UiProxyExpedition::sendExpedition(std::int32_t returnTown, std::int32_t x, std::int32_t y)
{
    const Observation* seen = observationOf(m_client);
    Database::Convoy* convoy = seen != nullptr ? seen->convoy() : nullptr;
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    // Checks again at sending time, since the selection or the convoy's state may have changed
    // after the screen opened.
    if (convoy != nullptr && queue != nullptr && checkSelectedConvoy() == 0) {
        Database::Town* town = nullptr;
        // An id of 0 or less, or one that belongs to something other than a town, leaves the town
        // null, and the order is still queued without it.
        if (const Shared::Translation* ids = m_client->getTranslation(); ids != nullptr && returnTown > 0) {
            town = dynamic_cast<Database::Town*>(ids->find(static_cast<std::uint32_t>(returnTown)));
        }
        // y fills the upper 16 bits and x the lower: x 300, y 200 gives 200 * 65536 + 300 =
        // 13107500. Going through 16 bits first keeps a negative x from overwriting y with its
        // sign bits.
        const auto packed = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                            static_cast<std::uint32_t>(static_cast<std::uint16_t>(x));
        queue->push(new ActionPlayerSendConvoyExpedition(convoy, town, packed));
    }
    // Runs whether or not an order was queued.
    if (StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr) {
        states->requestWindow(kWindow, false);
    }
}

// Picks the preselected town in three steps: the convoy's current town, then the player's home
// town, then the offered town nearest to home. Preferred stays 0 if none of them qualifies.
void UiProxyExpedition::returnTowns(std::int32_t& preferred, std::vector<UiReturnTown>& entries) const
{
    entries.clear();
    entries.reserve(kReturnTownCapacity);
    preferred = 0;
    const Database::World* world = worldOf(m_client);
    if (world == nullptr) {
        return;
    }
    // The client can't be null here, because a world was reached through it.
    const Shared::Translation* ids = m_client->getTranslation();
    const auto idOf = [ids](const Database::Town& town) {
        return ids != nullptr ? static_cast<std::int32_t>(ids->idOf(town)) : 0;
    };
    const Observation* seen = observationOf(m_client);
    const Database::Convoy* convoy = seen != nullptr ? seen->convoy() : nullptr;
    const Database::Trader* player = seen != nullptr ? seen->localPlayer() : nullptr;
    const Database::Town* home = player != nullptr ? player->homeTown.get() : nullptr;

    const Database::Town* chosen = nullptr;
    if (convoy != nullptr) {
        for (const auto& town : world->towns()) {
            if (town && town->index == convoy->townIndex()) {
                // A matching town that isn't offered ends the search with null, so the home town
                // gets its turn.
                chosen = offered(town.get()) ? town.get() : nullptr;
                break;
            }
        }
    }
    if (chosen == nullptr && offered(home)) {
        chosen = home;
    }
    if (chosen == nullptr && home != nullptr) {
        float best = std::numeric_limits<float>::max();
        for (const auto& town : world->towns()) {
            if (!offered(town.get())) {
                continue;
            }
            const float dx = town->mapNode.x() - home->mapNode.x();
            const float dy = town->mapNode.y() - home->mapNode.y();
            // Squared distance is enough for comparing: offsets (3, 4) give 25 and beat (0, 6)
            // with 36. On a tie the earlier town stays.
            const float distance = dx * dx + dy * dy;
            if (distance < best) {
                best = distance;
                chosen = town.get();
            }
        }
    }
    if (chosen != nullptr) {
        preferred = idOf(*chosen);
    }
    // Lists the offered towns in world order, the preferred one included.
    for (const auto& town : world->towns()) {
        if (offered(town.get())) {
            entries.push_back({textOfKey("ID_GUI_TOWN_%02d", town->index), idOf(*town)});
        }
    }
}

void UiProxyExpedition::ports(std::vector<UiExpeditionPort>& records, bool& openCoast) const
{
    records.clear();
    openCoast = false;
    const Database::World* world = worldOf(m_client);
    if (world == nullptr) {
        return;
    }
    const Shared::NameMgr* names = namesOf(m_client);
    for (const auto& port : world->ports()) {
        if (!port) {
            continue;
        }
        // Undiscovered ports get no record; they only report that there is still coast to find.
        if (port->visit() == 0) {
            openCoast = true;
            continue;
        }
        UiExpeditionPort record;
        record.name = textOfKey("ID_GUI_PORT_%02d", port->definitionIndex());
        // If the port is linked to nothing, or to something other than a trader, the founder names
        // stay empty.
        if (const auto* founder = dynamic_cast<const Database::Trader*>(port->linked())) {
            traderFirstNameText(names, founder, record.founderFirstName);
            traderLastNameText(names, founder, record.founderLastName);
        }
        // The port buys its imports and sells its exports.
        for (std::size_t i = 0; i < 2; ++i) {
            record.goodsBought[i] = port->goodsB()[i];
            record.goodsSold[i] = port->goodsA()[i];
        }
        record.x = port->cell().x;
        record.y = port->cell().y;
        // The visit time doubles as the discovery date; only full days count.
        const std::uint32_t days = (world->worldTime() - port->visit()) / Database::GameDate::kStepsPerDay;
        const float size = port->relSize() - kSizeLossPerDay * static_cast<float>(days);
        const auto whole = static_cast<std::int32_t>(size);
        // The fraction is dropped, then the value is limited before narrowing to a byte. Size 3.2
        // after 30 days is 2.9 and shows 2 stars; an old port never falls below 1.
        record.stars = static_cast<std::uint8_t>(std::clamp(whole, 1, 255));
        records.push_back(std::move(record));
    }
}

std::array<float, 2> UiProxyExpedition::mapSize() const
{
    const Shared::DataMgr* rules = rulesOf(m_client);
    // Without rules, the picture's own dimensions stand in for the map size.
    if (rules == nullptr) {
        return {static_cast<float>(MediterraneanMap::kPictureWidth), static_cast<float>(MediterraneanMap::kPictureHeight)};
    }
    return {static_cast<float>(rules->regions.mapSizeX), static_cast<float>(rules->regions.mapSizeY)};
}

// The area is both input and output: without rules the caller's values are the ones converted, and
// without a current view the result stays in map coordinates.
void UiProxyExpedition::mediterraneanArea(std::array<float, 4>& area) const
{
    const Shared::DataMgr* rules = rulesOf(m_client);
    if (rules != nullptr) {
        area = rules->regions.iconPosition;
    }
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    View* view = views != nullptr ? views->currentView() : nullptr;
    if (view == nullptr) {
        return;
    }
    Render::Vector4 point{area[0], area[1], area[2], area[3]};
    // Both conversions work in place and in this order, as the projection takes the world
    // coordinates the first one yields.
    view->mapToWorld(point, point);
    view->projectToScreen(point, point);
    area = {point.x, point.y, point.z, point.w};
}

void UiProxyExpedition::openScreen(bool open) { openExpeditionScreen(m_client, open); }

void openExpeditionScreen(ClientData* client, bool open)
{
    UiProxySet* proxies = client != nullptr ? client->getUiProxies() : nullptr;
    StateMgr* states = client != nullptr ? client->getStateMgr() : nullptr;
    if (proxies == nullptr) {
        return;
    }
    const std::uint32_t check = proxies->expedition().checkSelectedConvoy();
    // Closing is let through whatever the check says, so a convoy that has become unfit can't keep
    // the screen open.
    if (check == 0 || !open) {
        // A request the state manager doesn't allow is dropped without a dialog.
        if (states != nullptr && states->canOpenWindow(UiProxyExpedition::kWindow, open)) {
            states->pushWindowRequest(UiProxyExpedition::kWindow, open);
        }
        return;
    }
    // Reached only when opening is refused: code 1 selects the privilege dialog, any other nonzero
    // code the illegal convoy dialog.
    proxies->building().openDialog(proxies->dialogList(), check == 1 ? UiProxyExpedition::kNoPrivilegeDialog
                                                                     : UiProxyExpedition::kIllegalConvoyDialog);
}

} // namespace Client
