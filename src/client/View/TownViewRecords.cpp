// The town view's answers to the records changing under it: buildings, streets, walls, ships,
// convoys and cart trains, the town's status and wall work, decorations, effects and options;
// the selection's pick and the construction preview.
#include "client/View/TownView.h"

#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/GuiSignal.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/MessageDatasetUpdate.h"
#include "client/MessageTownAnimationCreate.h"
#include "client/MessageTownViewEffectCreate.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/UserOptions.h"
#include "client/View/Helper/BoidMan.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Helper/Minimap.h"
#include "client/View/Helper/ObjectGrid.h"
#include "client/View/Helper/RenderHelper.h"
#include "client/View/Helper/WeatherMgr.h"
#include "client/View/Object/BuildingComponent.h"
#include "client/View/Object/GatePreviewComponent.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/TownConvoyComponent.h"
#include "client/View/Object/TownShipComponent.h"
#include "client/View/Object/TownTrekComponent.h"
#include "client/View/Object/TownViewEffectComponent.h"
#include "client/View/Object/WallComponent.h"
#include "client/View/TownObjects.h"
#include "components/Asset/Asset.h"
#include "components/Object.h"
#include "core/Messaging/Message.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/DecoObject.h"
#include "database/TownMap/RoadSegment.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "render/TextureShader.h"
#include "render/VectorParameter.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DirectionAngle.h"
#include "shared/SeaBattle/SeaBattleGeometry.h"
#include "shared/Sync/StepTimer.h"
#include "shared/Sync/Translation.h"
#include "services/gui/CGFxPlayer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace Client {

namespace {

// Operation codes of the record-change messages.
constexpr std::uint32_t kCreated = 0;
constexpr std::uint32_t kRemoved = 1;
constexpr std::uint32_t kChanged = 2;
constexpr std::uint32_t kJoined = 3;

// Convoy changes by the message's flag word, the first that matches.
constexpr std::uint32_t kConvoyIconChange = 0x2;
// The flags are tested one after another and the first hit ends the test, so a word of 0x3 updates
// the icon and does not move the convoy, while 0x9 moves it and leaves the guard icon as it was.
constexpr std::uint32_t kConvoyMoved = 0x1;
constexpr std::uint32_t kConvoyGuardChange = 0x8;
// This value and the next are compared with the convoy's state: a match attaches the icon, a
// mismatch takes it off.
constexpr std::uint32_t kConvoyIconState = 1;
constexpr std::uint32_t kConvoyGuardState = 5;
constexpr std::uint32_t kGuardIcon = 32;
// Ship changes.
constexpr std::uint32_t kShipMoved = 0x4;
// Unlike the convoy flags, the two ship flags are tested independently. A word of 0x14 first makes
// the ship's object anew and then sets the icon on the new one.
constexpr std::uint32_t kShipIconChange = 0x10;
constexpr std::uint32_t kTargetIcon = 0;

// Road-spline kinds.
constexpr std::uint32_t kQuayWallKind = 9;
// The creation of a spline of this kind makes no object.
constexpr std::uint32_t kNoStreetKind = 10;
constexpr std::uint32_t kMarketKind = 12;
// Bounds the planned-wall slots. Splines with slot 0 to 3 index m_plannedWalls, and the same limit
// caps the wall roads taken from the planner.
constexpr std::size_t kPlans = 4;

// The town's status flags and second flag word.
constexpr std::uint32_t kFogStatus = 0x2u;
constexpr std::uint32_t kSwitchableStatus = 0x200u;
// Tested in the town's second flag word, not in the status word that holds kSwitchableStatus and
// kFogStatus.
constexpr std::uint32_t kSwitchableBlocked = 0x10u;
constexpr std::uint32_t kFifthGateMissing = 0x80u;
constexpr std::uint32_t kFogTypes[] = {23, 24, 27, 41};

// The wall pieces' assets (the static data's type 46 by region: built, under construction).
constexpr std::uint32_t kWallPieceType = 46;
constexpr std::int32_t kBuiltVariant = 0;
constexpr std::int32_t kBuildingVariant = 2;
constexpr float kWallPieceFootprint = 8.0f;
constexpr float kWallFlashSeconds = 2.0f;
// Handed over as a duration, the largest float keeps a marking from running out by time.
constexpr float kForever = std::numeric_limits<float>::max();

// Town-view effect codes: a marking with the sound, without it, of the smallest group.
constexpr std::uint32_t kEffectWithSound = 0;
// Also the highest code accepted: onTownViewEffectCreate drops a message whose code is above it.
constexpr std::uint32_t kEffectSmallest = 2;

constexpr std::uint32_t kGates = 5;
constexpr float kFlockHeight = 10.0f;
constexpr float kRedirectPause = 2.0f;
// The mask keeps the low seven bits of a random number, 0 to 127, and the draw must exceed 120.
// That leaves 121 to 127, seven values of 128, so about one draw in eighteen redirects the flock.
constexpr std::uint32_t kRedirectMask = 0x7F;
constexpr std::uint32_t kRedirectAbove = 120;

// This helper and the ones after it pass a null along instead of failing, so a handler can ask for
// a service and test just the final result.
ClientConfig* configOf(ClientData* client) { return client != nullptr ? client->getClientConfig() : nullptr; }
StateMgr* stateOf(ClientData* client) { return client != nullptr ? client->getStateMgr() : nullptr; }
UiProxySet* proxiesOf(ClientData* client) { return client != nullptr ? client->getUiProxies() : nullptr; }

Database::Trader* playerOf(ClientData* client)
{
    StateMgr* state = stateOf(client);
    return state != nullptr ? state->observation().localPlayer() : nullptr;
}

// Yields 0 when there is no simulation or timer. pickObject subtracts two of these values, so a
// missing timer gives a difference of 0 and the flock keeps its target.
float gameTimeOf(ClientData* client)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    const Shared::StepTimer* timer = simulation != nullptr ? simulation->timer() : nullptr;
    return timer != nullptr ? timer->gameSeconds() : 0.0f;
}

// The cast is unchecked. It holds because subscribeHandlers connects a handler under the id of the
// message type it casts to; a handler connected under a new id must be able to read that type.
// focusOnRecord serves three types and therefore compares the id before it casts.
template <class M>
const M& as(const Core::Message& message)
{
    return static_cast<const M&>(message);
}

// The effect the configuration names for a building group (by the footprint of the type).
const char* markingOf(const ClientConfig* config, const ClientConfigData::Effects ClientConfigData::*table,
                      std::size_t group)
{
    // The member pointer selects the table, so one function serves placement and construction
    // effects. The result points into the configuration's own string and must not be kept beyond
    // it.
    return config != nullptr ? (config->data.*table)[group].c_str() : nullptr;
}

std::string variantName(ClientData* client, const Database::Town& town, std::int32_t variant)
{
    const Shared::DataMgr* rules = ObjectLookup::rulesOf(client);
    // Without the static data the caller still gets a non-empty name, which can be passed on as a
    // C string.
    return rules != nullptr ? rules->buildings.variantAsset(kWallPieceType, town.region, variant) : "invalid";
}

bool isFreePlot(const Database::RoadSegment* segment)
{
    // A missing segment counts as not free, which lets the loops over the map pass the result of
    // presentSegment straight in. Code that wants to draw a segment must still test for null
    // itself.
    return segment != nullptr && segment->type() == TownView::kFreePlotKind;
}

} // namespace

// --- subscriptions ---

void TownView::subscribeHandlers()
{
    // Starting from an empty list leaves one set of connections after a repeated call, instead of
    // a second set beside the first.
    m_connections.clear();
    Core::MessageQueue* queue = m_client != nullptr ? m_client->getMessageQueue() : nullptr;
    if (queue != nullptr) {
        using Handler = void (TownView::*)(const Core::Message&);
        // The table pairs a message id with a handler. Several ids may share one: the three Ui
        // messages all move the camera, and the two step messages are passed on to the objects'
        // own queue.
        const std::pair<std::uint32_t, Handler> table[] = {
            {MessageBuildingUpdate::kId.value(), &TownView::onBuildingChanged},
            {MessageRoadSplineUpdate::kId.value(), &TownView::onRoadSplineChanged},
            {MessageTownConvoyUpdate::kId.value(), &TownView::onConvoyChanged},
            {MessageTownTrekUpdate::kId.value(), &TownView::onTrekChanged},
            {MessageTownUpdate::kId.value(), &TownView::onTownMapElementChanged},
            {MessageShipUpdate::kId.value(), &TownView::onShipChanged},
            {MessageDecoObjectUpdate::kId.value(), &TownView::onDecoObjectChanged},
            {MessageTownSyncUpdate::kId.value(), &TownView::onTownStatusChanged},
            {MessageTownBattleUpdate::kId.value(), &TownView::onTownBattleChanged},
            {MessageTownViewUpdate::kId.value(), &TownView::onWallProgressChanged},
            {MessageUiConvoyUpdate::kId.value(), &TownView::focusOnRecord},
            {MessageUiTrekUpdate::kId.value(), &TownView::focusOnRecord},
            {MessageUiShipUpdate::kId.value(), &TownView::focusOnRecord},
            {kShadowOptionId.value(), &TownView::onShadowOptionChanged},
            {kDecorationOptionId.value(), &TownView::onDecorationOptionChanged},
            {kCitizenOptionId.value(), &TownView::onCitizenOptionChanged},
            {kPostEffectOptionId.value(), &TownView::onPostEffectOptionChanged},
            {kWeatherOptionId.value(), &TownView::onWeatherOptionChanged},
            {MessageSimuTimeStep::kId.value(), &TownView::forwardToObjects},
            {kCitizenStepId.value(), &TownView::forwardToObjects},
            {ObjectMessage::kRemoveRequestId, &TownView::destroyObjectById},
            {MessageTownViewEffectCreate::kId.value(), &TownView::onTownViewEffectCreate},
            {MessageTownAnimationCreate::kId.value(), &TownView::onTownAnimationCreate},
            {MessageNotice::kLocalTrekArrived.value(), &TownView::onTrekArrived},
        };
        for (const auto& [id, handler] : table) {
            m_connections.push_back(queue->connect(id, this, handler));
        }
    }
    // The GUI signals arrive on the player's own queue, not on the client's, so this connection is
    // made separately and does not depend on the client's queue being there.
    if (NGFxGUI::CGFxPlayer* player = m_client != nullptr ? m_client->getGuiPlayer() : nullptr) {
        m_connections.push_back(player->messageQueue().connect(
            GuiSignal::messageId(static_cast<GuiSignalId>(kCartsSignal)), this, &TownView::onGuiSignal24));
    }
}

// Berths are kept under the registry serial of a ship's or convoy's record, turned into the
// table's signed key. The serial can change when the record's object is destroyed and made again,
// so a key read earlier must be carried over with rekeyBerth. Without a registry the result is the
// table's free mark.
std::int32_t TownView::keyOf(const void* record) const
{
    return m_objects ? static_cast<std::int32_t>(m_objects->serialOf(record)) : BerthTable::kFree;
}

// --- buildings ---

void TownView::removeBuilding(Database::Building& building)
{
    // The serial is read once, before the object goes, because the icon manager and the registry
    // must both be given the same number.
    const std::uint32_t id = m_objects->serialOf(&building);
    m_buildingIcons.removeBuilding(&building, id);
    m_objects->destroyById(id);
    if (m_minimap) {
        m_minimap->removeBuilding(&building);
    }
}

// The object comes first because the icon manager is handed it along with the record. The minimap
// entry needs just the record. An earlier object of the same building must be gone by now;
// onBuildingChanged sees to that before it calls.
Components::Object* TownView::addBuilding(Database::Building& building)
{
    Components::Object* object = m_objects->createBuilding(&building);
    m_buildingIcons.addBuilding(&building, object, true);
    addMinimapBuilding(&building);
    return object;
}

// Creation and change leave the switch by break and go on to the construction effect at the end.
// Removal returns early, since its building has no object left to carry one.
void TownView::onBuildingChanged(const Core::Message& message)
{
    const auto& update = as<MessageBuildingUpdate>(message);
    Database::Building* building = update.record();
    if (building == nullptr || !m_objects) {
        return;
    }
    switch (update.changeKind()) {
    case kCreated:
        // A wall tower still being built is the wall's.
        if (building->type == kConstructionType && building->construction && building->construction->counter() != 0) {
            return;
        }
        // Clears what may already stand under this serial, so a building announced twice ends up
        // with one object.
        m_objects->destroyById(m_objects->serialOf(building));
        addBuilding(*building);
        removeCoveredDecorations(*this);
        m_objects->createPlacementEffect(*building);
        break;
    case kRemoved:
        removeBuilding(*building);
        m_objects->createPlacementEffect(*building);
        m_objects->createDestructionEffect(*building);
        return;
    case kChanged:
        // A change is handled as removal and creation in one, which also renews the icons and the
        // minimap entry. Unlike a real creation or removal it shows no placement effect.
        removeBuilding(*building);
        addBuilding(*building);
        break;
    default:
        return;
    }
    // By now the building has a fresh object, whichever of the two cases led here.
    if (building->construction && building->construction->active() == 0) {
        m_objects->createConstructionEffect(*building);
    }
}

// --- streets and walls ---

void TownView::onRoadSplineChanged(const Core::Message& message)
{
    const auto& update = as<MessageRoadSplineUpdate>(message);
    Database::RoadSpline* spline = update.record();
    if (spline == nullptr || !m_objects) {
        return;
    }
    const std::uint32_t kind = spline->kind();
    // The slot limit does two jobs: it separates planned walls from other splines of the gate
    // kind, and it keeps the index into m_plannedWalls in range when the spline is removed.
    const bool plannedWall = kind == Database::RoadSpline::kGate && spline->slot() < kPlans;
    // Taken before anything is destroyed, because the removal branch also derives a second id from
    // it.
    const std::uint32_t id = m_objects->serialOf(spline);
    if (update.changeKind() == kCreated) {
        if (plannedWall) {
            buildWallPieces(*this, spline, false);
            addSplineLines(*spline);
        } else if (kind == kQuayWallKind) {
            buildWallPieces(*this, spline, false);
        } else if (kind != kNoStreetKind) {
            // A street announced twice keeps one line.
            m_objects->destroyById(id);
            m_objects->createRoadLine(spline);
        }
    } else if (update.changeKind() == kRemoved) {
        // The view's lists hold references of their own, so destroying the pieces in the registry
        // is not enough: the list is emptied as well, and the next plan in that slot starts from
        // nothing.
        const auto destroyAll = [this](std::vector<Core::RefPtr<Components::Object>>& list) {
            for (const auto& piece : list) {
                m_objects->destroy(piece.get());
            }
            list.clear();
        };
        if (plannedWall) {
            destroyAll(m_plannedWalls[spline->slot()]);
            // Creation can simply add the spline's lines to the map, but removal builds the whole
            // set again.
            rebuildMapLines();
        } else if (kind == kQuayWallKind) {
            destroyAll(m_quayWallPieces);
        } else if (kind == kMarketKind && town() != nullptr) {
            // A market has a second object under the serial following its own. With serial 40, ids
            // 41 and 40 both go.
            m_objects->destroyById(id + 1);
        }
        // Reached for each kind of spline, after the pieces kept in the view's lists are gone.
        m_objects->destroyById(id);
    }
}

void TownView::onTownMapElementChanged(const Core::Message& message)
{
    const auto& update = as<MessageTownUpdate>(message);
    Database::Town* current = town();
    // The handler shows one town, so a change to another town's map ends here.
    if (current == nullptr || update.record() != current || !m_objects) {
        return;
    }
    Database::TownMap& map = current->map.roads();
    // The element index comes from the host: one the map has not names nothing.
    const std::uint32_t element = update.value();
    // Done before the range test, so the citizens are refreshed even when the element turns out to
    // name nothing on this map.
    m_citizens.setForceRefresh();
    if (element >= map.segmentCount()) {
        return;
    }
    // The cut to 16 bits must follow the test on the full number. Done the other way round, an
    // element of 65536 would become 0 and name the first segment.
    const auto index = static_cast<std::uint16_t>(element);
    const Database::RoadSegment* segment = map.presentSegment(index);
    switch (update.changeKind()) {
    case kCreated:
        // Free plots get no line here. Their outlines belong to the construction preview, which
        // draws them while a building type is being chosen.
        if (segment != nullptr && !isFreePlot(segment)) {
            m_objects->removeSegmentLine(map, element);
            m_objects->createSegmentLine(map, element);
            addElementLines(map, index);
        }
        break;
    case kRemoved:
        // The segment is not looked at, since it may already be gone from the map; the index alone
        // finds the line.
        m_objects->removeSegmentLine(map, element);
        rebuildMapLines();
        break;
    case kChanged:
        if (segment != nullptr && !isFreePlot(segment)) {
            // The old line goes first, so that the segment does not end up with two. The map's
            // lines are then rebuilt as a whole, where a new segment merely adds its own.
            m_objects->removeSegmentLine(map, element);
            m_objects->createSegmentLine(map, element);
            rebuildMapLines();
        }
        break;
    default:
        break;
    }
}

void TownView::onDecoObjectChanged(const Core::Message& message)
{
    const auto& update = as<MessageDecoObjectUpdate>(message);
    Database::DecoObject* decoration = update.record();
    if (decoration == nullptr || !m_decorationObjects) {
        return;
    }
    // These decorations live in a registry of their own, so the serial has to come from it. A
    // serial from m_objects would belong to a different numbering. The switchable decorations in
    // onTownStatusChanged, by contrast, are kept in m_objects.
    const std::uint32_t id = m_decorationObjects->serialOf(decoration);
    if (update.changeKind() == kCreated) {
        m_decorationObjects->destroyById(id);
        m_decorationObjects->createTownDeco(decoration);
    } else if (update.changeKind() == kRemoved) {
        m_decorationObjects->destroyById(id);
    }
}

// --- ships and convoys at the quays ---

void TownView::rekeyBerth(const void* record, std::int32_t before)
{
    // A record's serial goes with its object: a berth held under the old one follows it.
    const std::int32_t after = keyOf(record);
    // For example, a ship holds its berth under 41 and its new object gives it serial 57: the
    // entry moves from 41 to 57. With an unchanged serial, or no berth under the old one, the
    // table stays as it is.
    if (after != before && m_berths.find(before) != BerthTable::kNone) {
        m_berths.moveKey(before, after);
    }
}

// Replaces the convoy's object and keeps its berth. The key is read first, the old object
// destroyed, the new one made, and then the berth is moved to the new serial. If the key were read
// after the destruction, the entry under the old serial could no longer be found.
Components::Object* TownView::createConvoyAt(Database::Convoy& convoy, const BerthTable::Place& place, bool fromSea)
{
    const std::int32_t key = keyOf(&convoy);
    m_objects->destroyById(static_cast<std::uint32_t>(key));
    TownBerth berth;
    berth.approach = place.p1;
    berth.berth = place.p0;
    berth.wind = {m_wind.x, m_wind.y, m_wind.z, 0.0f};
    // True just when a newly announced convoy carries a message value above 0. Rebuilding a convoy
    // that already lies in the town passes false, so it does not sail in again.
    berth.startAtSea = fromSea;
    Components::Object* object = m_objects->createTownConvoy(&convoy, berth);
    rekeyBerth(&convoy, key);
    return object;
}

// Follows the same order of key, destruction, creation and re-keying as createConvoyAt, but the
// ship is put straight at its berth with no approach.
Components::Object* TownView::createShipAt(Database::Ship& ship, const BerthTable::Place& place)
{
    const std::int32_t key = keyOf(&ship);
    m_objects->destroyById(static_cast<std::uint32_t>(key));
    // The heading runs from the approach point to the berth. With p1 at (10, 0, 5) and p0 at (10,
    // 0, 25) the direction is (0, 0, 20), so the ship lies as if it had just come in along that
    // line.
    const float heading = Shared::headingAngle(Database::Vector4{place.p0.x - place.p1.x, place.p0.y - place.p1.y,
                                                                 place.p0.z - place.p1.z, 0.0f});
    Components::Object* object = m_objects->createTownShip(&ship, place.p0, heading);
    rekeyBerth(&ship, key);
    return object;
}

namespace {

// A ship has work waiting for it (a repair or its building under way).
bool hasTarget(const Database::Ship& ship) { return ship.valueQ() != 0; }

void showIcon(Objects& objects, Components::Object* object, std::uint32_t icon, bool on)
{
    // Callers hand over the result of a creation directly, and that may be null.
    if (object == nullptr) {
        return;
    }
    // One icon of a kind at a time.
    Objects::detachChildren(object, icon);
    if (on) {
        objects.attachIcons(object, icon, 0);
    }
}

} // namespace

// The convoy's object and key are read before the switch, while both still describe the state
// before the change. Each case then works on those values, and the berth table and the object
// registry are kept in step.
void TownView::onConvoyChanged(const Core::Message& message)
{
    const auto& update = as<MessageTownConvoyUpdate>(message);
    Database::Convoy* convoy = update.record();
    StateMgr* state = stateOf(m_client);
    if (convoy == nullptr || !m_objects) {
        return;
    }
    Components::Object* object = objectOf(convoy);
    const std::int32_t key = keyOf(convoy);
    switch (update.changeKind()) {
    case kCreated: {
        // An object already there means the convoy was announced before; it keeps its berth and
        // its place.
        if (object != nullptr) {
            return;
        }
        const Database::Trader* owner = convoy->owner();
        const Database::Ship* lead = convoy->leadShip();
        // The slot is sought by whether the convoy has an owner, the owner's kind and the lead
        // ship's type. A missing owner or ship counts as 0 for the value it would have supplied.
        const BerthTable::Place place = m_berths.place(m_berths.shipSlot(
            owner != nullptr, owner != nullptr ? owner->kind : 0, lead != nullptr ? lead->type() : 0, key));
        if (place.valid) {
            createConvoyAt(*convoy, place, update.value() > 0);
        }
        // If the interface already observes this convoy, the selection is set again now that it
        // has been announced. This happens even when no valid berth was found and thus no object
        // was made.
        if (state != nullptr && state->observation().convoy() == convoy) {
            setSelection(convoy, nullptr, nullptr);
        }
        break;
    }
    case kRemoved:
        // The berth is free before the object goes. The message's value is the convoy's network
        // id; the berths are kept under the registry's serial of the record it names.
        m_berths.release(key);
        m_objects->destroyById(m_objects->serialOf(convoy));
        if (m_highlightedConvoy.get() == convoy) {
            setSelection(nullptr, nullptr, nullptr);
        }
        break;
    case kChanged: {
        if (object == nullptr) {
            return;
        }
        const std::uint32_t flags = update.value();
        if ((flags & kConvoyIconChange) != 0) {
            showIcon(*m_objects, object, kTargetIcon, convoy->state() == kConvoyIconState);
        } else if ((flags & kConvoyMoved) != 0) {
            // The berth the convoy already holds is looked up, not a new one. Without a valid one
            // the present object stays untouched.
            const BerthTable::Place place = m_berths.placeKnown(key);
            if (place.valid) {
                createConvoyAt(*convoy, place, false);
            }
        } else if ((flags & kConvoyGuardChange) != 0) {
            showIcon(*m_objects, object, kGuardIcon, convoy->state() == kConvoyGuardState);
        }
        break;
    }
    default:
        break;
    }
}

void TownView::onShipChanged(const Core::Message& message)
{
    const auto& update = as<MessageShipUpdate>(message);
    Database::Ship* ship = update.record();
    Database::Town* current = town();
    if (ship == nullptr || !m_objects) {
        return;
    }
    const Database::Trader* player = playerOf(m_client);
    // The test for a player comes first on purpose: with no local player, a ship without an owner
    // would otherwise compare equal, null against null, and count as the player's.
    const bool players = player != nullptr && ship->owner() == player;
    const bool inTown = current != nullptr && ship->getTown() == current;
    Components::Object* object = objectOf(ship);
    const std::int32_t key = keyOf(ship);
    Database::Convoy* convoy = ship->convoy();
    const bool convoyInTown = convoy != nullptr && current != nullptr && convoy->getTown() == current;
    switch (update.changeKind()) {
    case kCreated:
        // A ship announced twice keeps the berth and object it has.
        if (!players || !inTown || object != nullptr) {
            return;
        }
        // Without a valid berth the ship gets no object. A later join message can still give it
        // one, since that branch asks for a berth again.
        if (const BerthTable::Place place = m_berths.placeNew(key); place.valid) {
            Components::Object* made = createShipAt(*ship, place);
            if (hasTarget(*ship)) {
                showIcon(*m_objects, made, kTargetIcon, true);
            }
        }
        break;
    case kRemoved:
        m_berths.release(key);
        m_objects->destroyById(m_objects->serialOf(ship));
        if (m_highlightedShip.get() == ship) {
            setSelection(nullptr, nullptr, nullptr);
        }
        break;
    case kChanged:
        if (!players) {
            return;
        }
        // The move is handled before the icon, and the object variable is overwritten with the new
        // ship. The icon would otherwise be hung on the object that has just been destroyed.
        if (object != nullptr) {
            if ((update.value() & kShipMoved) != 0 && m_berths.find(key) != BerthTable::kNone) {
                object = createShipAt(*ship, m_berths.placeKnown(key));
            }
            if ((update.value() & kShipIconChange) != 0) {
                showIcon(*m_objects, object, kTargetIcon, hasTarget(*ship));
            }
        } else if (convoyInTown && objectOf(convoy) != nullptr) {
            // A ship without an object of its own may be part of a convoy lying here. The convoy's
            // object is then made again at its berth, so that it is built from the changed ship.
            const std::int32_t convoyKey = keyOf(convoy);
            if (m_berths.find(convoyKey) != BerthTable::kNone) {
                createConvoyAt(*convoy, m_berths.placeKnown(convoyKey), false);
                if (m_highlightedConvoy.get() == convoy) {
                    m_highlightedConvoy.reset();
                }
            }
        }
        break;
    // One code covers both directions. A ship that has an object and whose convoy is in town has
    // joined it; a player's ship in town without an object has left one.
    case kJoined:
        if (object != nullptr && convoyInTown) {
            // The ship's berth passes to the convoy it joined.
            const BerthTable::Place place = m_berths.placeMoved(key, keyOf(convoy));
            // The berth has already been passed on at this point, while the ship's key was still
            // the one the table knew.
            m_objects->destroyById(m_objects->serialOf(ship));
            if (place.valid) {
                // The berth changes keys twice: from the ship to the convoy's present serial
                // above, and in here to the serial of the convoy's new object.
                createConvoyAt(*convoy, place, false);
                // A selected ship hands the selection to its convoy, since the ship's own object
                // is gone.
                if (m_highlightedShip.get() == ship) {
                    setSelection(convoy, nullptr, nullptr);
                }
            }
        } else if (object == nullptr && players && inTown) {
            // The convoy it left (named by its network id) hands its berth to the ship.
            Shared::Translation* ids = m_client != nullptr ? m_client->getTranslation() : nullptr;
            // For this code the message's value is a network id, while for a change it is a word
            // of flags. The id is translated to the record, whose serial is the key in the berth
            // table. If it names nothing, the ship looks for a berth of its own.
            const Database::Data* left = ids != nullptr ? ids->find(update.value()) : nullptr;
            const BerthTable::Place place =
                left != nullptr ? m_berths.placeMoved(keyOf(left), key) : m_berths.placeNew(key);
            if (place.valid) {
                createShipAt(*ship, place);
            }
        }
        break;
    default:
        break;
    }
}

// --- cart trains ---

void TownView::destroyTrek(const Database::Trek& trek)
{
    // Read once for both calls. After the first destruction the record's serial may be another,
    // and adding 1 to that would miss the cart.
    const std::uint32_t id = m_objects->serialOf(&trek);
    m_objects->destroyById(id);
    // The cart hangs at the team under the id after it.
    m_objects->destroyById(id + 1);
}

// Removes team and cart before making them again, so neither is left over under its old id.
Components::Object* TownView::replaceTrek(Database::Trek& trek)
{
    destroyTrek(trek);
    return m_objects->createTownTrek(&trek);
}

void TownView::onTrekChanged(const Core::Message& message)
{
    const auto& update = as<MessageTownTrekUpdate>(message);
    Database::Trek* trek = update.record();
    if (trek == nullptr || !m_objects) {
        return;
    }
    // Noted before the switch because the cases below clear the selection, after which the
    // comparison could no longer tell.
    const bool highlighted = m_highlightedTrek.get() == trek;
    switch (update.changeKind()) {
    case kCreated:
        if (highlighted) {
            setSelection(nullptr, nullptr, nullptr);
        }
        if (town() != nullptr && trek->location() == town()) {
            replaceTrek(*trek);
        }
        break;
    case kRemoved:
        destroyTrek(*trek);
        if (highlighted) {
            setSelection(nullptr, nullptr, nullptr);
        }
        break;
    case kChanged:
        // The selection is taken off while the old object still exists and set again once the new
        // one is there. Replacing the team in between keeps the highlight from referring to the
        // destroyed object.
        if (highlighted) {
            setSelection(nullptr, nullptr, nullptr);
            replaceTrek(*trek);
            setSelection(nullptr, nullptr, trek);
        } else {
            replaceTrek(*trek);
        }
        break;
    default:
        break;
    }
    // Runs after whichever case was taken, so the cart display follows the trains in the town even
    // when no object was made.
    updateCartDisplay31(*this);
}

void TownView::onTrekArrived(const Core::Message&) { updateCartDisplay31(*this); }

void TownView::onGuiSignal24(const Core::Message&) { updateCartDisplay32(*this); }

// --- the town's status, battles and wall ---

void TownView::addStatusFog(Database::Town& town)
{
    if (!m_objects) {
        return;
    }
    const ClientConfig* config = configOf(m_client);
    // White stays in use when there is no configuration.
    anim::Vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    if (config != nullptr) {
        const ConfigColor& c = config->data.colors[ClientConfigData::FogEpidemic];
        colour = {c.red, c.green, c.blue, c.alpha};
    }
    for (const auto& building : town.buildings) {
        // Empty entries are passed over, and so are buildings still under construction.
        if (!building || building->construction) {
            continue;
        }
        const bool foggy = std::find(std::begin(kFogTypes), std::end(kFogTypes), building->type) != std::end(kFogTypes);
        if (!foggy) {
            continue;
        }
        // The fog is anchored at the plot's first corner. The map's y becomes the third
        // coordinate, as the second one is height.
        const Database::Vector2 at = building->plot.corner(0).point;
        const Render::Vector4 world = toWorld(at.x, 0.0f, at.y);
        if (Components::Object* fog = m_objects->createGroundFog({world.x, world.y, world.z, world.w}, colour)) {
            // The list also serves as the sign that the fog is on. If no building fits, it stays
            // empty and the next status message tries again.
            m_fog.emplace_back(fog);
        }
    }
}

void TownView::onTownStatusChanged(const Core::Message& message)
{
    const auto& update = as<MessageTownSyncUpdate>(message);
    Database::Town* current = town();
    if (current == nullptr || update.record() != current || !m_objects) {
        return;
    }
    using Rule = BuildingIconMgr::Rule;
    // The change codes have their own meaning in this message. They tell which part of the town's
    // state changed, and all but code 0 just renew the icon rules that depend on it.
    switch (update.changeKind()) {
    case 0: {
        m_buildingIcons.applyRule(Rule::TownHall);
        const std::uint32_t status = current->status.flagWord;
        const bool wanted = (status & kSwitchableStatus) != 0;
        // The blocking flag matters for showing but not for hiding. With 0x200 set and 0x10 clear
        // the decorations appear once; afterwards they go when 0x200 is cleared. m_switchableShown
        // keeps repeated status messages from making them again.
        if (wanted && (current->flagsB() & kSwitchableBlocked) == 0 && !m_switchableShown) {
            for (const auto& decoration : m_switchable) {
                m_objects->destroyById(m_objects->serialOf(decoration.get()));
                m_objects->createTownDeco(decoration.get());
            }
            m_switchableShown = true;
        } else if (!wanted && m_switchableShown) {
            for (const auto& decoration : m_switchable) {
                m_objects->destroyById(m_objects->serialOf(decoration.get()));
            }
            m_switchableShown = false;
        }
        if ((status & kFogStatus) != 0 && m_fog.empty()) {
            addStatusFog(*current);
        } else if ((status & kFogStatus) == 0 && !m_fog.empty()) {
            if (Core::MessageQueue* queue = m_objects->queue()) {
                // The fog objects are told to fade through their own queue and are not destroyed
                // here. Dropping the references afterwards marks the fog as off, so the flag can
                // start it anew.
                queue->post(*Core::makeRef<Core::Message>(kFogFadeId));
            }
            m_fog.clear();
        }
        break;
    }
    case 1: m_buildingIcons.applyRule(Rule::Shipyard); break;
    case 2: m_buildingIcons.applyRule(Rule::Office); break;
    case 3:
        for (const Rule rule : {Rule::Office, Rule::Type27, Rule::GatesAndType26, Rule::TownHall}) {
            m_buildingIcons.applyRule(rule);
        }
        break;
    case 4: m_buildingIcons.applyRule(Rule::Type33); break;
    default: break;
    }
}

void TownView::onTownBattleChanged(const Core::Message& message)
{
    const auto& update = as<MessageTownBattleUpdate>(message);
    switch (update.changeKind()) {
    case kCreated: {
        // A siege announced twice keeps its troops.
        const Database::Town* current = town();
        Database::TownBattle* battle = current != nullptr ? current->townBattle.get() : nullptr;
        // The ram stands for the whole siege: if its object is in the registry, the troops have
        // been built.
        if (battle != nullptr && m_objects && m_objects->find(m_objects->serialOf(&battle->ram())) != nullptr) {
            return;
        }
        buildSiege(*this);
        break;
    }
    case kRemoved: removeSiege(*this, update.record()); break;
    case kChanged: updateSiege(*this, update.record()); break;
    default: break;
    }
}

void TownView::onWallProgressChanged(const Core::Message&)
{
    updateWallProgress();
    m_buildingIcons.applyRule(BuildingIconMgr::Rule::Type29);
}

// A lasting mark takes its look from the construction effects and has no time limit, while the
// other kind takes it from the placement effects and shows for two seconds. The related id says
// which object the effect belongs to.
void TownView::markWallPiece(const Components::Object& piece, bool lasting, std::uint32_t relatedId)
{
    const auto* wall = ObjectLookup::componentOf<WallComponent>(&piece, LogicInterface::kInterfaceName);
    const ClientConfig* config = configOf(m_client);
    if (wall == nullptr || config == nullptr) {
        return;
    }
    // The 8 × 8 square across the piece's middle, on the town map.
    const kit::Matrix4& first = wall->piece().firstEnd;
    const kit::Matrix4& second = wall->piece().secondEnd;
    Render::Vector4 p;
    Render::Vector4 q;
    worldToMap({first[12], first[13], first[14], 1.0f}, p);
    worldToMap({second[12], second[13], second[14], 1.0f}, q);
    // The middle of the two ends and the half vector from there to the second end. For ends at
    // (10, 20) and (18, 20), c is (14, 20) and h is (4, 0), so the length is 4.
    const Database::Vector2 c{(p.x + q.x) * 0.5f, (p.z + q.z) * 0.5f};
    const Database::Vector2 h{q.x - c.x, q.z - c.y};
    const float length = std::sqrt(h.x * h.x + h.y * h.y);
    // The angle is taken from the normal of the piece, not from its own direction; for h = (4, 0)
    // that is (0, 1). Ends that coincide have no direction, and the angle 0 avoids a division by
    // zero.
    const float a = length > 0.0f ? Shared::oppositeDirectionAngle({-h.y / length, h.x / length}) : 0.0f;
    Database::CollisionBox::Transform frame{};
    frame[0] = {std::cos(a), 0.0f, -std::sin(a), 0.0f};
    frame[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    Database::CollisionBox footprint;
    footprint.setFromTransform(frame, kWallPieceFootprint, kWallPieceFootprint);
    // The box is built around its own frame first and then shifted by the difference between the
    // wanted middle and its actual centre. This is right wherever setFromTransform puts the
    // centre.
    const Database::Vector2 centre = footprint.getCentre();
    footprint.translate(c.x - centre.x, c.y - centre.y);
    const char* name = lasting ? markingOf(config, &ClientConfigData::constructionEffects, ClientConfigData::Cells2x2)
                               : markingOf(config, &ClientConfigData::placementEffects, ClientConfigData::Cells2x2);
    m_objects->createTownViewEffect(name, footprint, lasting ? kForever : kWallFlashSeconds, relatedId);
}

// Brings the pieces in line with the wall work left. Pieces before index done are finished, the
// piece at done is under construction, and later ones are untouched. With 10 pieces shown, 7
// remaining and 1 switched so far, done is 3: pieces 1 and 2 turn into built ones and piece 3 is
// marked as being worked on.
void TownView::updateWallProgress()
{
    Database::Town* current = town();
    if (current == nullptr || !m_objects) {
        return;
    }
    // The division drops the remainder, so less than one piece's worth of work counts as 0 and the
    // wall as finished.
    const auto remaining = static_cast<std::uint16_t>(current->wallWork() / kWallWorkPerPiece);
    const std::size_t pieces = m_wallPieceList.size();
    const std::uint16_t shown = m_wallPieces;
    const std::uint16_t switched = m_wallPiecesBuilt;
    // No pieces are counted yet although work is left, so the whole wall is built first. Progress
    // is then worked out from the next message on.
    if (shown == 0 && remaining != 0) {
        buildWallAndTowers(*this);
        return;
    }
    // Besides removing the pieces, this resets both counters. A later wall then finds 0 pieces
    // shown and takes the branch above again.
    if (remaining == 0) {
        for (const auto& tower : m_wallSections.towers) {
            if (tower) {
                tower->detach();
            }
        }
        m_wallSections = WallSections{};
        for (const auto& piece : m_wallPieceList) {
            m_objects->destroy(piece.get());
        }
        m_wallPieceList.clear();
        m_wallPieces = 0;
        m_wallPiecesBuilt = 0;
        return;
    }
    // Nothing has been finished since the pieces were made. The return also protects the unsigned
    // subtraction below, which would wrap to a huge count if more work remained than pieces were
    // shown.
    if (remaining >= shown) {
        return;
    }
    const auto done = static_cast<std::uint16_t>(shown - remaining);
    const std::string built = variantName(m_client, *current, kBuiltVariant);
    const std::string building = variantName(m_client, *current, kBuildingVariant);
    // Starts where the last update stopped, so a finished piece is not replaced again. The second
    // bound covers a count of done that is larger than the list.
    for (std::size_t i = switched; i < done && i < pieces; ++i) {
        // The reference keeps the old object alive while its component is being read and the
        // registry lets go of it.
        Core::RefPtr<Components::Object> piece = m_wallPieceList[i];
        if (auto* wall = ObjectLookup::componentOf<WallComponent>(piece.get(), LogicInterface::kInterfaceName)) {
            // A copy is needed because the component belongs to the object destroyed two lines on.
            // Its parameter is dropped, so that the new wall does not take over the old one's.
            WallPiece made = wall->piece();
            made.parameter.reset();
            m_objects->destroy(piece.get());
            Components::Object* object = m_objects->createWall(made, built.c_str());
            // The new object takes the same index, even if it is null, because progress is counted
            // by position in the list.
            m_wallPieceList[i] = object;
            if (object != nullptr) {
                markWallPiece(*object, false, TownViewEffectComponent::kUnbound);
            }
        } else if (auto* logic = ObjectLookup::componentOf<BuildingComponent>(piece.get(),
                                                                              LogicInterface::kInterfaceName)) {
            // The record is held by a reference of its own before the object and its component go,
            // as it is still needed for the new building.
            Core::RefPtr<Database::Building> tower = logic->record();
            m_objects->destroy(piece.get());
            if (tower) {
                // The state is changed before the object is made, so that the new building is
                // created from the finished record.
                tower->setState(0);
                m_wallPieceList[i] = m_objects->createBuilding(tower.get());
                m_objects->createPlacementEffect(*tower);
            }
        }
    }
    m_wallPiecesBuilt = done;
    // When done reaches the end of the list there is no next piece to show under construction.
    if (done >= pieces) {
        return;
    }
    Core::RefPtr<Components::Object> next = m_wallPieceList[done];
    if (auto* wall = ObjectLookup::componentOf<WallComponent>(next.get(), LogicInterface::kInterfaceName)) {
        WallPiece made = wall->piece();
        made.parameter.reset();
        m_objects->destroy(next.get());
        Components::Object* object = m_objects->createWall(made, building.c_str());
        m_wallPieceList[done] = object;
        if (object != nullptr) {
            // This marking is tied to the new object's id, unlike the unbound flash of a finished
            // piece, because it has no end in time of its own.
            markWallPiece(*object, true, object->id());
        }
    } else if (auto* logic =
                   ObjectLookup::componentOf<BuildingComponent>(next.get(), LogicInterface::kInterfaceName)) {
        const ClientConfig* config = configOf(m_client);
        if (logic->record() != nullptr && config != nullptr) {
            // A tower next in line keeps its object and merely gets a marking, taken from its plot
            // and bound to its id. It needs a larger footprint group than a wall piece.
            m_objects->createTownViewEffect(
                markingOf(config, &ClientConfigData::constructionEffects, ClientConfigData::Cells6x2),
                logic->record()->plot, kForever, next->id());
        }
    }
}

// --- selection, focus and pick ---

void TownView::focusOnRecord(const Core::Message& message)
{
    // Stays null unless the id matches one of the three types. The casts below are valid solely
    // because of these comparisons.
    const void* record = nullptr;
    if (message.id() == MessageUiConvoyUpdate::kId.value()) {
        record = as<MessageUiConvoyUpdate>(message).record();
    } else if (message.id() == MessageUiTrekUpdate::kId.value()) {
        record = as<MessageUiTrekUpdate>(message).record();
    } else if (message.id() == MessageUiShipUpdate::kId.value()) {
        record = as<MessageUiShipUpdate>(message).record();
    }
    const Components::Object* object = objectOf(record);
    if (object == nullptr || !m_camera) {
        return;
    }
    const anim::Vector4 at = object->transform().translation();
    m_camera->moveTo({at.x, at.y, at.z, at.w}, false);
}

// Called for what it writes into the town info; the returned code is of no use here.
void TownView::updateHoverInfo() { pickObject(); }

// Fills the town info with what lies under the cursor. The result is 0 when nothing is hovered or
// a building, convoy, ship or cart train was stored, -1 when the interface, the registry or the
// object's logic is missing, and otherwise the logic's type for the caller to deal with.
std::int32_t TownView::pickObject()
{
    UiProxySet* proxies = proxiesOf(m_client);
    if (proxies == nullptr || !m_objects) {
        return -1;
    }
    UiProxyTownInfo& info = proxies->townInfo();
    const Components::Object* previewed = m_previewObjects ? m_previewObjects->hovered() : nullptr;
    // While something is being placed, a preview object under the cursor takes precedence, and the
    // town's own objects are not looked at.
    if (proxies->construction().placement().active && previewed != nullptr) {
        const LogicInterface* logic = LogicInterface::of(previewed);
        if (logic == nullptr) {
            return -1;
        }
        if (logic->logicType() != LogicInterface::kGatePreview) {
            return logic->logicType();
        }
        const std::uint8_t gate = static_cast<const GatePreviewComponent*>(logic)->gate();
        if (info.hoveredGate != gate || info.hoveredGate == UiProxyTownInfo::kNoGate) {
            info.hoveredGate = gate;
        }
        return LogicInterface::kGatePreview;
    }
    const Components::Object* hovered = m_objects->hovered();
    if (hovered == nullptr) {
        // Citizens are not found through the registry's hovered object, so they are searched for
        // when it has none.
        m_citizens.nearestWalker(*this);
        return 0;
    }
    const LogicInterface* logic = LogicInterface::of(hovered);
    const float now = gameTimeOf(m_client);
    // The first pick just records a starting point. Otherwise the change from nothing to something
    // could already redirect the flock.
    if (!m_picked) {
        m_picked = true;
        m_lastHovered = logic;
        m_lastRedirect = now;
    } else if (logic != m_lastHovered && now - m_lastRedirect > kRedirectPause && m_client->getRandom() != nullptr &&
               (m_client->getRandom()->nextUInt32() & kRedirectMask) > kRedirectAbove) {
        // Reached when the hovered object has changed, more than two seconds of game time have
        // passed and the random draw succeeded. The flock then heads for the object's position at
        // a fixed height.
        if (m_flock) {
            const anim::Vector4 at = hovered->transform().translation();
            m_flock->target = {at.x, kFlockHeight, at.z, 0.0f};
        }
        m_lastRedirect = now;
    }
    // The pointer is kept for comparison and is not followed on the next pick, by which time the
    // object may be gone.
    m_lastHovered = logic;
    if (logic == nullptr) {
        return -1;
    }
    switch (logic->logicType()) {
    case LogicInterface::kBuilding: info.setHoveredBuilding(static_cast<const BuildingComponent*>(logic)->record()); return 0;
    case LogicInterface::kTownConvoy: info.setHoveredConvoy(static_cast<const TownConvoyComponent*>(logic)->convoy()); return 0;
    case LogicInterface::kTownShip: info.setHoveredShip(static_cast<const TownShipComponent*>(logic)->ship()); return 0;
    case LogicInterface::kTownTrek: info.setHoveredTrek(static_cast<const TownTrekComponent*>(logic)->trek()); return 0;
    default: return logic->logicType();
    }
}

// --- options ---

void TownView::onShadowOptionChanged(const Core::Message&)
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    // Missing options count as shadows on. The flag is stored even without a render helper, so the
    // choice is not lost.
    m_shadowsOn = options == nullptr || options->current.values.townView.shadow;
    if (m_renderHelper) {
        m_renderHelper->setPassEnabled(kShadowPass, m_shadowsOn);
    }
}

void TownView::onDecorationOptionChanged(const Core::Message&)
{
    if (m_decorationGrid && m_decorationObjects) {
        recreateDecorationObjects(*this);
    }
}

void TownView::onCitizenOptionChanged(const Core::Message&) { m_citizens.refill(m_objects.get()); }

void TownView::onPostEffectOptionChanged(const Core::Message&)
{
    if (m_postEffect) {
        refreshPostEffectStrength();
    }
}

void TownView::onWeatherOptionChanged(const Core::Message&)
{
    if (m_weather) {
        // The kind of weather does not change; setting it once more makes the weather manager go
        // through it again under the new option.
        m_weather->setWeather(m_weather->current().kind);
    }
}

// --- requests of the town's objects ---

void TownView::forwardToObjects(const Core::Message& message)
{
    // The objects listen on their registry's queue and do not hear the client's, so step messages
    // have to be posted there a second time.
    if (Core::MessageQueue* queue = m_objects ? m_objects->queue() : nullptr) {
        queue->post(message);
    }
}

void TownView::destroyObjectById(const Core::Message& message)
{
    if (!m_objects) {
        return;
    }
    const std::uint32_t id = as<ObjectMessage>(message).value;
    // A convoy or ship that takes itself out keeps its berth under its record's next serial.
    const void* record = nullptr;
    if (const LogicInterface* logic = LogicInterface::of(m_objects->find(id))) {
        if (logic->logicType() == LogicInterface::kTownConvoy) {
            record = static_cast<const TownConvoyComponent*>(logic)->convoy();
        } else if (logic->logicType() == LogicInterface::kTownShip) {
            record = static_cast<const TownShipComponent*>(logic)->ship();
        }
    }
    // The record was fetched beforehand, because the logic that names it disappears with the
    // object.
    m_objects->destroyById(id);
    if (record != nullptr) {
        // The object's id is at the same time the berth's old key, so it serves as the value
        // before the change.
        rekeyBerth(record, static_cast<std::int32_t>(id));
    }
}

void TownView::onTownViewEffectCreate(const Core::Message& message)
{
    const auto& effect = as<MessageTownViewEffectCreate>(message);
    const ClientConfig* config = configOf(m_client);
    if (!m_objects || config == nullptr || effect.effectKind() > kEffectSmallest) {
        return;
    }
    // The building's footprint: its type's size, centred on the placement's point and turned
    // as its matrix is.
    const MessageTownViewEffectCreate::Placement& placement = effect.placement();
    // Element 0 holds the cosine and element 2 the negative sine, the same layout markWallPiece
    // writes. With elements 0 and -1 this gives atan2(1, 0), a quarter turn.
    const float heading = std::atan2(-placement.matrix[2], placement.matrix[0]);
    Database::CollisionBox footprint;
    footprint.setFromPose({0.0f, 0.0f, heading}, effect.valueB());
    const Database::Vector2 centre = footprint.getCentre();
    footprint.translate(placement.point[0] - centre.x, placement.point[1] - centre.y);
    // The smallest kind uses a fixed group whatever the size; otherwise the group follows from the
    // building's size. The footprint itself keeps the given size in both cases.
    const std::size_t group =
        effect.effectKind() == kEffectSmallest ? ClientConfigData::Cells2x2 : ClientConfig::footprintOf(effect.valueB());
    m_objects->createTownViewEffect(markingOf(config, &ClientConfigData::placementEffects, group), footprint,
                                    effect.value(), effect.valueA());
    if (effect.effectKind() == kEffectWithSound) {
        if (Sound* sound = m_client->getSound()) {
            const Database::Vector2 at = footprint.corner(0).point;
            // Played at the first corner of the footprint, on the ground, and not at its centre.
            sound->playEvent3d(kTakeDownEvent, {at.x, 0.0f, at.y, 0.0f});
        }
    }
}

void TownView::onTownAnimationCreate(const Core::Message& message)
{
    if (!m_objects) {
        return;
    }
    const auto& animation = as<MessageTownAnimationCreate>(message);
    // An id already held is not made twice.
    if (m_objects->find(animation.animationId) != nullptr) {
        return;
    }
    m_objects->createBuildingAnimation(animation.animationId, animation.assetName.c_str(),
                                       animation.animationName.c_str(), animation.placement, animation.repeats,
                                       animation.buildingObjectId, animation.paletteValue);
}

// --- the construction preview ---

void TownView::removeFreePlotOutlines()
{
    // Cleared before the checks, so the flag is off even when no town is left to remove outlines
    // from.
    m_freePlotsShown = false;
    Database::Town* current = town();
    if (current == nullptr || !m_objects) {
        return;
    }
    const Database::TownMap& map = current->map.roads();
    for (std::size_t i = 0; i < map.segmentCount(); ++i) {
        if (isFreePlot(map.presentSegment(static_cast<std::uint16_t>(i)))) {
            m_objects->removeSegmentLine(map, static_cast<std::uint32_t>(i));
        }
    }
}

// The preview's references are dropped and its registry is emptied. The free plots' outlines must
// be removed one by one, because clearing the preview registry does not reach the main one.
void TownView::clearConstructionPreview()
{
    // The free plots' outlines stand in the main registry while a building is chosen.
    if (m_freePlotsShown) {
        removeFreePlotOutlines();
    }
    m_buildingCursor.reset();
    m_streetPreview.reset();
    m_wallPreview = WallPreview{};
    m_gatePreviews.clear();
    if (m_previewObjects) {
        m_previewObjects->clear();
    }
}

// Brings the preview in line with the current placement. The street line is made anew on each
// call, the wall pieces are reset for reuse, and the cursor, the outlines and the gates stay until
// the choice ends. When the placement is no longer active, everything is cleared instead.
void TownView::updateConstructionPreview()
{
    UiProxySet* proxies = proxiesOf(m_client);
    Database::Town* current = town();
    if (proxies == nullptr || current == nullptr || !m_previewObjects || !m_objects) {
        return;
    }
    if (m_streetPreview) {
        m_previewObjects->destroy(m_streetPreview.get());
        m_streetPreview.reset();
    }
    UiProxyConstruction& construction = proxies->construction();
    const UiProxyConstruction::Placement& placement = construction.placement();
    if (!placement.active) {
        clearConstructionPreview();
        return;
    }
    for (const auto& piece : m_wallPreview.pieces) {
        if (auto* wall = ObjectLookup::componentOf<WallComponent>(piece.get(), LogicInterface::kInterfaceName)) {
            // Pieces from the last call are reset and not destroyed. With the cursor back at 0,
            // building the walls again can begin at the first of them.
            wall->setEnds(255, 0, kit::identity4(), kit::identity4());
            m_previewObjects->placeObject(piece.get());
        }
    }
    m_wallPreview.cursor = 0;

    const Database::TownMap& map = current->map.roads();
    if (placement.hasBuildingType && placement.buildingType < kCursorTypeLimit) {
        // The flag guards the cursor and the outlines together, so both are made once when the
        // choice of a building begins and not on each update.
        if (!m_freePlotsShown) {
            m_buildingCursor = m_previewObjects->createCursor(placement.buildingType, current->region);
            m_freePlotsShown = true;
            for (std::size_t i = 0; i < map.segmentCount(); ++i) {
                if (isFreePlot(map.presentSegment(static_cast<std::uint16_t>(i)))) {
                    // Removing first keeps a plot from getting a second outline.
                    m_objects->removeSegmentLine(map, static_cast<std::uint32_t>(i));
                    m_objects->createSegmentLine(map, static_cast<std::uint32_t>(i));
                }
            }
        }
    } else if (m_freePlotsShown) {
        // No building is being chosen any more, though the placement goes on, for example with a
        // street. The cursor and outlines go, and the rest of the preview stays.
        m_previewObjects->destroy(m_buildingCursor.get());
        m_buildingCursor.reset();
        removeFreePlotOutlines();
    }

    if (!placement.streetPoints.empty()) {
        m_streetPreview = m_previewObjects->createTownLine(placement.streetPoints);
    }

    if (placement.wallPlanning) {
        // One verdict holds for the whole plan: a single handle or wall road that is not free
        // gives the entire preview the invalid colour.
        bool valid = true;
        for (const bool flag : construction.wallPlanner().handleFree) {
            valid = valid && flag;
        }
        for (const bool flag : construction.wallPlanner().wallRoadFree) {
            valid = valid && flag;
        }
        if (m_selectionColour) {
            m_selectionColour->setValue(valid ? kPreviewValid : kPreviewInvalid);
        }
        // Entries may be empty while the plan is incomplete, and those are skipped. The pieces go
        // to the preview because of the last argument, which is false for real walls.
        for (std::size_t i = 0; i < construction.wallPlanner().wallRoads.size() && i < kPlans; ++i) {
            if (construction.wallPlanner().wallRoads[i]) {
                buildWallPieces(*this, construction.wallPlanner().wallRoads[i].get(), true);
            }
        }
        // The gates are made once and kept across updates until clearConstructionPreview empties
        // the list.
        if (m_gatePreviews.empty()) {
            // With flag 0x80 clear the town gets gates 0 to 4. With it set the count drops to 4
            // and the last index is left out.
            const std::uint32_t gates = (current->flagsB() & kFifthGateMissing) == 0 ? kGates : kGates - 1;
            for (std::uint32_t i = 0; i < gates; ++i) {
                if (Components::Object* gate =
                        m_previewObjects->createGatePreview(current->region, static_cast<std::uint8_t>(i))) {
                    m_gatePreviews.emplace_back(gate);
                }
            }
        }
    }
}

} // namespace Client
