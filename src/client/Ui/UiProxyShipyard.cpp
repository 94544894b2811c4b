/*
 * Runs the shipyard window of the observed town: building, the order list, repair, upgrade,
 * purchase and sale of ships, with a turning preview of the ship in question. Small accessors walk
 * from the client to the state manager, town and rules and give null when a link is absent, so the
 * methods begin with null tests. The pages share m_ship and m_convoy; the step methods change them
 * and report them to the state manager or the observation, and selection signals make
 * updatePreview swap the model. A player's choice is checked against the current data and then
 * pushed to the send queue as an action.
 */
#include "client/Ui/UiProxyShipyard.h"

#include "client/Action/Send/ActionConvoy.h"
#include "client/Action/Send/ActionShip.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/UiBuildingInterior.h"
#include "client/Ui/UiProxyMessages.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Object/ColorInterface.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/Object/Objects.h"
#include "client/View/ObjectView.h"
#include "client/View/ViewMgr.h"
#include "components/Asset/Asset.h"
#include "components/RenderMeshComponent.h"
#include "components/Object.h"
#include "core/StringDatabase.h"
#include "database/Fleet/ShipOrder.h"
#include "database/Fleet/ShipYard.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "platform/animation/Quaternion.h"
#include "platform/animation/Transform.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/RenderTarget.h"
#include "render/VectorParameter.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "sound/EventSystem/Event.h"

#include <algorithm>
#include <limits>

namespace Client {

namespace {

namespace Rules = Shared::DbAccess;

// Tested against a ship type's riverValue; a type without this bit is shown as having a deep
// draught.
constexpr std::uint8_t kRiverBit = Database::Ship::kFlagByteBit;
// The preview's wind, and the angle its yards stand to it.
constexpr float kWindX = -0.5f;
// Together with kWindX this makes a direction of length 1, since 0.25 + 0.75 = 1.
constexpr float kWindZ = -0.8660254f;
constexpr float kSailAngle = 0.5235988f; // 30 degrees
// The preview camera's settings after its record.
constexpr float kPreviewZoom = 0.9f;
constexpr float kPreviewZoomFactorA = 0.85f;
constexpr float kPreviewZoomFactorB = 0.0f;
constexpr float kPreviewTurnRate = 0.5f;
constexpr float kPreviewAspect = 1.83f;

// Ship hit points are kept in thousandths. The conversion is left to the shared rule so that the
// shipyard shows the same whole points as other users of it.
std::uint32_t thousands(std::uint32_t thousandths) { return Rules::wholePoints(thousandths); }

// The masks hold 16 types, so a larger number counts as absent and is never used as a shift. Mask
// 0x0005 contains types 0 and 2.
bool hasBit(std::uint16_t mask, std::uint32_t type) { return type < 16 && (mask & (1u << type)) != 0; }

// Gives null for a type beyond the table, which is how callers notice that a type number has no
// record.
const Shared::ShipTypeData* typeOf(const Shared::DataMgr* rules, std::uint32_t type)
{
    return rules != nullptr && type < rules->shipTypes.size() ? &rules->shipTypes[type] : nullptr;
}

// The town a ship lies in: its convoy's when it sails in one.
Database::Town* shipTown(const Database::Ship& ship)
{
    return ship.convoy() != nullptr ? ship.convoy()->getTown() : ship.getTown();
}

bool inPort(const Database::Convoy& convoy, const Database::Town& town) { return convoy.location() == &town; }

} // namespace

UiProxyShipyard::UiProxyShipyard() = default;

// The client may be gone by now: only the proxy's own references go.
UiProxyShipyard::~UiProxyShipyard() = default;

// --- what the proxy reaches ---

StateMgr* UiProxyShipyard::states() const { return m_client != nullptr ? m_client->getStateMgr() : nullptr; }

// Hands the manager's reference out as a pointer so that an absent manager can be told apart;
// player() and town() build on that null.
Observation* UiProxyShipyard::observation() const
{
    StateMgr* manager = states();
    return manager != nullptr ? &manager->observation() : nullptr;
}

Database::Trader* UiProxyShipyard::player() const
{
    const Observation* seen = observation();
    return seen != nullptr ? seen->localPlayer() : nullptr;
}

Database::Town* UiProxyShipyard::town() const
{
    const Observation* seen = observation();
    return seen != nullptr ? seen->town() : nullptr;
}

// Looked up anew on each call and not stored, so the proxy follows a change of the observed town
// at once. The pointer stays the town's property.
Database::ShipYard* UiProxyShipyard::yard() const
{
    const Database::Town* current = town();
    return current != nullptr ? current->shipYard.get() : nullptr;
}

const Shared::DataMgr* UiProxyShipyard::rules() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->rules() : nullptr;
}

// Without a running world the time is 0, which callers cannot tell from a real step 0.
std::uint32_t UiProxyShipyard::worldTime() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    return world != nullptr ? world->worldTime() : 0;
}

// Having exactly the cost is enough; without a local player nothing is affordable.
bool UiProxyShipyard::affords(std::int64_t cost) const
{
    const Database::Trader* own = player();
    return own != nullptr && own->money() >= cost;
}

void UiProxyShipyard::openDialog(std::int32_t kind) const
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->building().openDialog(proxies->dialogList(), kind);
    }
}

void UiProxyShipyard::signal(std::uint32_t id) const
{
    if (GuiSignalDispatcher* signals = m_client != nullptr ? m_client->getGuiSignals() : nullptr) {
        signals->send(static_cast<GuiSignalId>(id), 0, -1, 0);
    }
}

// --- opening and closing ---

void UiProxyShipyard::setOpen(bool open)
{
    if (open && !m_open) {
        // The parameter hides the method of the same name, hence the this->.
        this->open();
    } else if (!open && m_open) {
        closeNow();
    }
}

// Opens the window, forgets earlier selections, lists the ship types this yard can build and
// starts preview, signals and sound. If the state manager refuses the window, nothing has been
// changed.
void UiProxyShipyard::open()
{
    StateMgr* manager = states();
    // A manager can be had only through m_client, so past this test the client is known to exist
    // and is used below without another check.
    if (manager == nullptr || !manager->requestWindow(kWindow, true)) {
        return;
    }
    m_open = true;
    m_buildSelection = 0;
    m_repair = RepairCandidate{};
    m_ship.reset();
    m_convoy.reset();
    manager->selectSecondShip(nullptr);
    manager->selectSecondConvoy(nullptr);
    m_buildList.clear();
    const Database::ShipYard* shipyard = yard();
    const Shared::DataMgr* data = rules();
    if (shipyard != nullptr && data != nullptr) {
        // The bound kNoType keeps the value that means "no type" out of the list and the cast
        // within range. A type must be in both masks: with 0x0007 and 0x0005 types 0 and 2 are
        // offered.
        for (std::uint32_t type = 0; type < data->shipTypes.size() && type < kNoType; ++type) {
            if (hasBit(shipyard->shortA(), type) && hasBit(shipyard->shortB(), type)) {
                m_buildList.push_back(static_cast<std::uint8_t>(type));
            }
        }
    }
    // Comes after the list is filled and the selection is set to 0, because the first preview
    // shows the selected build type.
    createPreview();
    // Both signals lead to the same handler. The connections are held in m_connections, and
    // clearing that list in closeNow or reset ends them.
    if (NGFxGUI::CGFxPlayer* gui = m_client->getGuiPlayer()) {
        for (const GuiSignalId id : {GuiSignalId::Selection, GuiSignalId::ShipSelection}) {
            m_connections.push_back(
                gui->messageQueue().connect(GuiSignal::messageId(id), this, &UiProxyShipyard::onSelectionSignal));
        }
    }
    m_sound = enterInteriorSound(m_client->getSound(), kInsideLoop, InteriorDimming::Machines);
}

// Undoes open. When the state manager refuses to close the window, the method returns before
// touching anything and the shipyard stays open.
void UiProxyShipyard::closeNow()
{
    StateMgr* manager = states();
    if (manager == nullptr || !manager->requestWindow(kWindow, false)) {
        return;
    }
    manager->selectSecondShip(nullptr);
    manager->selectSecondConvoy(nullptr);
    m_ship.reset();
    m_open = false;
    m_buildList.clear();
    releasePreview();
    m_connections.clear();
    m_pendingObjects.clear();
    // Only the shipyard's own loop stops; other sounds fade back in.
    leaveInteriorSound(m_client->getSound(), m_sound.get(), InteriorDimming::Machines);
    m_sound.reset();
}

// Lets go of the preview models that were replaced since the last frame; see removePreviewModel.
void UiProxyShipyard::update()
{
    if (m_open) {
        m_pendingObjects.clear();
    }
}

// Drops the proxy's state without asking the state manager about the window, unlike closeNow, and
// can run when nothing is open.
void UiProxyShipyard::reset()
{
    m_open = false;
    m_buildList.clear();
    m_repair = RepairCandidate{};
    m_ship.reset();
    m_convoy.reset();
    // Needs m_client to take the view out of the view manager, so the client pointer may be
    // cleared only after this.
    releasePreview();
    m_connections.clear();
    m_pendingObjects.clear();
    m_sound.reset();
    m_cancel = RememberedCancel{};
    m_client = nullptr;
}

// --- the preview ---

void UiProxyShipyard::createPreview()
{
    // Without a view manager m_preview stays empty, and updatePreview and getPreviewTexture then
    // have nothing to do.
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    if (views == nullptr) {
        return;
    }
    m_camera = Core::makeRef<GameCam>(m_client);
    if (const Shared::DataMgr* data = rules()) {
        // The camera record goes in first because the calls below set zoom, mode and turn rate on
        // top of it.
        m_camera->configure(data->cameraViews.views[Shared::CameraViewData::ShipyardPreview]);
    }
    m_camera->setZoom(kPreviewZoom);
    m_camera->setZoomFactors(kPreviewZoomFactorA, kPreviewZoomFactorB);
    m_camera->setMode(GameCam::Preview);
    m_camera->setAutoTurnRate(kPreviewTurnRate);
    if (Render::Camera* camera = m_camera->getCamera()) {
        camera->setPerspective(BaseCam::kFieldOfView, kPreviewAspect, BaseCam::kNearDistance, BaseCam::kFarDistance);
    }
    m_preview = views->addObjectView(ObjectView::kShipyardPass, ObjectView::kShipyardTarget,
                                     ObjectView::kShipyardDepth, m_camera.get());
    m_followBuildPage = true;
    m_previewObject = 0;
    // Marks the view as showing nothing, so that updatePreview sees any real type as a change and
    // builds the first model.
    m_shownType = kNoType;
    updatePreview();
}

// Takes the view out of the view manager before releasing it, so the manager no longer holds a
// view whose contents are gone. With no preview present only the remaining fields are cleared,
// which makes a second call harmless.
void UiProxyShipyard::releasePreview()
{
    if (m_preview) {
        if (ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr) {
            views->removeObjectView(m_preview.get());
        }
        m_preview->release();
        m_preview.reset();
    }
    m_camera.reset();
    m_previewObject = 0;
    m_shownType = kNoType;
    m_rig = ShipRig{};
}

void UiProxyShipyard::removePreviewModel()
{
    Objects* objects = m_preview ? m_preview->objects() : nullptr;
    if (objects != nullptr && m_previewObject != 0) {
        if (Components::Object* model = objects->find(m_previewObject)) {
            // The list keeps hold of the model beyond destroyById. It is let go when update,
            // closeNow or reset clears the list, and not in the middle of the current call.
            m_pendingObjects.emplace_back(model);
            objects->destroyById(m_previewObject);
        }
    }
    m_previewObject = 0;
}

void UiProxyShipyard::onSelectionSignal(const Core::Message&)
{
    if (m_open) {
        updatePreview();
    }
}

// Picks the type to show and rebuilds the model if it differs from the last one. A selected ship
// comes first, then the lead ship of a selected convoy unless the build page is followed, then the
// type chosen on the build page.
void UiProxyShipyard::updatePreview()
{
    if (!m_preview) {
        return;
    }
    std::uint8_t type = kNoType;
    if (m_ship) {
        type = m_ship->type();
    } else if (m_convoy && !m_followBuildPage) {
        const Database::Ship* lead = m_convoy->leadShip();
        type = lead != nullptr ? lead->type() : kNoType;
    } else if (m_followBuildPage) {
        type = selectedBuildType();
    }
    // The comparison is by type and not by ship, so stepping between two ships of one type keeps
    // the model that is there.
    if (type == m_shownType) {
        return;
    }
    removePreviewModel();
    m_rig = ShipRig{};
    const Shared::DataMgr* data = rules();
    const Shared::ShipTypeData* typeData = typeOf(data, type);
    if (type != kNoType) {
        if (Render::StateSet* parameters = m_preview->localParameters()) {
            auto* wind = dynamic_cast<Render::VectorDataParameter*>(
                parameters->find(Core::StringDatabase::instance()->intern("g_wind")));
            // The parameter is looked up by name and may be absent or of another kind; the cast
            // then gives null and the view keeps its own wind. The value is the same as the rig's
            // below.
            if (wind != nullptr) {
                wind->setValue({kWindX, 0.0f, kWindZ, 0.0f});
            }
        }
        Core::RefPtr<Components::Asset> asset =
            typeData != nullptr ? ObjectLookup::lookUpAsset(m_client, typeData->battleAsset) : nullptr;
        // An unknown type or asset passes null here. The id 0 stands for no object, and the steps
        // on the model are then left out.
        m_previewObject = m_preview->createObject(asset.get(), anim::Transform::identity());
        Objects* objects = m_preview->objects();
        Components::Object* model =
            objects != nullptr && m_previewObject != 0 ? objects->find(m_previewObject) : nullptr;
        if (model != nullptr) {
            if (auto* colour = ObjectLookup::componentOf<ColorInterface>(model, ColorInterface::kInterfaceName)) {
                colour->setColour({1.0f, 1.0f, 1.0f, 0.0f});
                colour->setPaletteValue(1.0f);
            }
            if (auto* renderable = ObjectLookup::componentOf<Components::RenderableInterface>(
                    model, Components::RenderableInterface::kInterfaceName)) {
                // The first apply puts the rig on the model; wind and yard angle are set on the
                // rig afterwards and need the second apply to reach the model.
                m_rig.init(type, data, true, true);
                m_rig.apply(*renderable);
                m_rig.setWind({kWindX, 0.0f, kWindZ, 0.0f}, anim::Quaternion{});
                m_rig.turnYards(kSailAngle);
                m_rig.apply(*renderable);
            }
        }
    }
    // Stored even when no model could be made, so later signals for the same type do not try again
    // each time.
    m_shownType = type;
}

Render::Texture* UiProxyShipyard::getPreviewTexture() const
{
    const Render::RenderTarget* target = m_preview ? m_preview->colourTarget() : nullptr;
    return target != nullptr ? target->texture() : nullptr;
}

// --- construction ---

std::uint8_t UiProxyShipyard::selectedBuildType() const
{
    // A negative selection has to be refused before the cast to size_t, which would turn it into a
    // huge index. An index past the list also gives kNoType.
    if (!m_followBuildPage || m_buildSelection < 0 ||
        static_cast<std::size_t>(m_buildSelection) >= m_buildList.size()) {
        return kNoType;
    }
    return m_buildList[static_cast<std::size_t>(m_buildSelection)];
}

// Collects the figures of the build page for one type in the observed town. On false, info is left
// as the caller passed it.
bool UiProxyShipyard::getBuildInfo(std::uint8_t shipType, ShipBuildInfo& info) const
{
    const Shared::DataMgr* data = rules();
    const Shared::ShipTypeData* type = typeOf(data, shipType);
    const Database::Town* current = town();
    const Database::ShipYard* shipyard = yard();
    if (type == nullptr || player() == nullptr || current == nullptr || shipyard == nullptr) {
        return false;
    }
    info = ShipBuildInfo{};
    // Negative table values become 0 before the change to unsigned.
    info.capacity = static_cast<std::uint32_t>(std::max<std::int16_t>(type->capacity, 0));
    // Whole-number division drops the rest: a speedMin of 30 shows as 7, and a maxHp of 12500
    // shows as a hull of 12.
    info.minSpeed = static_cast<std::uint16_t>(type->speedMin / 4);
    info.maxSpeed = static_cast<std::uint16_t>(type->speedMax / 4);
    info.hull = static_cast<std::uint16_t>(type->maxHp / 1000);
    info.manoeuvrability = type->manoeuvrability;
    info.deepDraught = (type->riverValue & kRiverBit) == 0;
    info.dailyCosts = type->dailyCosts;
    for (std::size_t i = 0; i < Shared::ShipTypeData::kMaterials; ++i) {
        // A material slot with a good number outside the range of goods is unused and is left out,
        // so the list can be shorter than kMaterials.
        if (type->materialGoods[i] < Database::kGoodCount) {
            info.materials.emplace_back(type->materialGoods[i], type->materialAmounts[i]);
        }
    }
    info.cost = Rules::shipBuildCost(*data, *current, shipType);
    // The part of the price that this town adds to the type's base costs: a cost of 11500 on a
    // base of 10000 gives 1500. It turns negative if the town's price lies below the base.
    info.surcharge = info.cost - static_cast<std::int32_t>(type->costs);
    info.buildDays = Rules::shipBuildDuration(*data, shipType, *shipyard);
    info.affordable = affords(info.cost);
    return true;
}

void UiProxyShipyard::askBuild() { openDialog(kConfirmBuildDialog); }

// Works out when a ship ordered now would be done. The yard builds one after the other, so the
// waiting orders' durations are added before the new ship's own.
bool UiProxyShipyard::buildCompletionDate(Database::GameDate& date) const
{
    const Database::ShipYard* shipyard = yard();
    const Shared::DataMgr* data = rules();
    const std::uint8_t type = selectedBuildType();
    if (shipyard == nullptr || data == nullptr || type == kNoType) {
        return false;
    }
    // Starts from the later of now and the build clock, so an idle yard does not count from a time
    // in the past. With time 1000, clock 900 and orders of 50 and 70 steps, the new ship is begun
    // at 1120.
    std::uint32_t step = std::max(worldTime(), shipyard->buildClock());
    for (const auto& order : shipyard->orders()) {
        if (order) {
            step += order->duration;
        }
    }
    // The rule gives days, while orders and clock count steps.
    step += Rules::shipBuildDuration(*data, type, *shipyard) * Database::GameDate::kStepsPerDay;
    date.fromStep(step);
    return true;
}

// Sends the order for the type selected on the build page. Yard, type and money are tested again
// here because the town's data can have changed since the dialog was opened.
void UiProxyShipyard::requestBuild()
{
    Database::Town* current = town();
    const Database::ShipYard* shipyard = yard();
    Database::Trader* own = player();
    const Shared::DataMgr* data = rules();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    const std::uint8_t type = selectedBuildType();
    if (current == nullptr || shipyard == nullptr || own == nullptr || !own->playerData || data == nullptr ||
        queue == nullptr || !hasBit(shipyard->shortA(), type) || !hasBit(shipyard->shortB(), type)) {
        return;
    }
    const std::int32_t cost = Rules::shipBuildCost(*data, *current, type);
    // A negative cost is refused as well; a cost equal to the player's money passes.
    if (cost < 0 || cost > own->money()) {
        return;
    }
    queue->push(new ActionShipRequestBuild(current, own, type));
}

// --- the order list ---

void UiProxyShipyard::fillOrderList(std::vector<ShipyardOrderRow>& rows) const
{
    // Lists the yard's build orders and the laid-up ships still being worked on, from all owners,
    // sorted by the step at which they are done.
    rows.clear();
    const Database::ShipYard* shipyard = yard();
    const Database::Town* current = town();
    if (shipyard == nullptr || current == nullptr) {
        return;
    }
    const Database::Trader* own = player();
    // Each order begins when the one before it ends: with the clock at 100 and durations of 30 and
    // 50 the rows end at 130 and 180.
    std::uint32_t step = shipyard->buildClock();
    for (std::size_t i = 0; i < shipyard->orders().size(); ++i) {
        const auto& order = shipyard->orders()[i];
        if (!order) {
            continue;
        }
        step += order->duration;
        // An orderer that is not a trader gives null here; the row is kept but does not count as
        // the player's own.
        const auto* owner = dynamic_cast<const Database::Trader*>(order->orderer.get());
        ShipyardOrderRow row;
        traderFirstNameText(namesOf(m_client), owner, row.firstName);
        traderLastNameText(namesOf(m_client), owner, row.lastName);
        row.completionStep = step;
        row.date.fromStep(step);
        row.shipType = order->flag;
        row.kind = ShipyardOrderRow::kBuild;
        row.own = owner != nullptr && owner == own;
        // Price and order index are filled only for the player's rows. The index is the place in
        // the yard's list, empty slots included, as askCancel expects it, and not the row number
        // after sorting.
        if (row.own) {
            row.price = static_cast<std::int32_t>(order->value);
            row.orderIndex = static_cast<std::int16_t>(i);
        }
        rows.push_back(std::move(row));
    }
    const std::uint32_t now = worldTime();
    if (const Database::HideoutData* data = current->dataPart.get()) {
        for (const auto& ship : data->laidUpShips) {
            // valueQ holds the step at which work on the ship ends, so a ship whose step has been
            // reached is finished and gets no row.
            if (!ship || ship->valueQ() <= now) {
                continue;
            }
            ShipyardOrderRow row;
            traderFirstNameText(namesOf(m_client), ship->owner(), row.firstName);
            traderLastNameText(namesOf(m_client), ship->owner(), row.lastName);
            row.completionStep = ship->valueQ();
            row.date.fromStep(ship->valueQ());
            row.shipType = ship->type();
            // The ship does not say which work is being done, so it is read from its hull: below
            // the maximum means repair, a full hull means upgrade.
            row.kind = ship->hitPoints() < ship->maximumHitPoints() ? ShipyardOrderRow::kRepair
                                                                     : ShipyardOrderRow::kUpgrade;
            row.own = own != nullptr && ship->owner() == own;
            rows.push_back(std::move(row));
        }
    }
    // The stable sort keeps build orders ahead of laid-up ships that are done at the same step.
    std::stable_sort(rows.begin(), rows.end(), [](const ShipyardOrderRow& a, const ShipyardOrderRow& b) {
        return a.completionStep < b.completionStep;
    });
}

// Checks that the order can be cancelled by this player and then asks him. Nothing is sent from
// here; the answer arrives in requestCancel.
void UiProxyShipyard::askCancel(std::int32_t index)
{
    const Database::ShipYard* shipyard = yard();
    const Database::Trader* own = player();
    if (shipyard == nullptr || own == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= shipyard->orders().size()) {
        return;
    }
    const auto& order = shipyard->orders()[static_cast<std::size_t>(index)];
    if (!order || order->orderer.get() != own || order->value < 1) {
        return;
    }
    // The first order in the list is the one being built, so the player gets a notice in place of
    // the question.
    if (index == 0) {
        openDialog(kAlreadyBuildingDialog);
        return;
    }
    // Price and duration are remembered with the index so that requestCancel can tell whether the
    // same order still stands there.
    m_cancel = {.price = order->value, .duration = order->duration, .index = index};
    openDialog(kCancelDialog);
}

void UiProxyShipyard::requestCancel()
{
    Database::ShipYard* shipyard = yard();
    Database::Trader* own = player();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    const std::int32_t index = m_cancel.index;
    if (shipyard == nullptr || own == nullptr || queue == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= shipyard->orders().size()) {
        return;
    }
    const auto& order = shipyard->orders()[static_cast<std::size_t>(index)];
    // The list can move up while the dialog is open. If place 2 was asked about at price 8000 and
    // now holds an order at 9000, nothing is sent, so the wrong order is not cancelled.
    if (!order || order->orderer.get() != own || order->duration != m_cancel.duration ||
        order->value != m_cancel.price) {
        return;
    }
    queue->push(new ActionShipRequestCancel(shipyard, own, static_cast<std::uint16_t>(index)));
}

// --- repair ---

std::vector<RepairCandidate> UiProxyShipyard::collectRepairCandidates() const
{
    // Gathers what the repair page can step through: the player's convoys in port at or below the
    // repair condition, and his laid-up ships that can be repaired. It is built anew for each
    // step, so finished or departed ones drop out.
    std::vector<RepairCandidate> candidates;
    const Database::Town* current = town();
    const Database::Trader* own = player();
    const Database::HideoutData* data = current != nullptr ? current->dataPart.get() : nullptr;
    if (data == nullptr || own == nullptr) {
        return candidates;
    }
    for (const auto& convoy : data->convoys) {
        if (convoy && convoy->owner() == own && convoy->mode() == kConvoyInPortState &&
            Rules::convoyCondition(*convoy) <= kRepairCondition) {
            const Database::GoodsContainer* cargo = convoy->cargo();
            candidates.push_back({.convoy = convoy,
                                  .ship = nullptr,
                                  .key = cargo != nullptr ? cargo->capacity() : 0,
                                  .isConvoy = true});
        }
    }
    for (const auto& ship : data->laidUpShips) {
        if (ship && ship->owner() == own && Rules::canRepairShip(*ship, false)) {
            candidates.push_back({.convoy = nullptr, .ship = ship, .key = ship->capacity(), .isConvoy = false});
        }
    }
    // Largest capacity first. Convoys were added before ships and the sort is stable, so on equal
    // capacity the convoy comes first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const RepairCandidate& a, const RepairCandidate& b) { return a.key > b.key; });
    return candidates;
}

void UiProxyShipyard::handSelectionsToState()
{
    if (StateMgr* manager = states()) {
        manager->selectSecondConvoy(m_convoy.get());
        manager->selectSecondShip(m_ship.get());
    }
}

// Moves the repair selection one place on or back, around the ends: of A, B and C, forward from C
// gives A and back from A gives C. A selection no longer in the list starts again at the front.
void UiProxyShipyard::stepRepair(bool forward, bool reportChange)
{
    const std::vector<RepairCandidate> candidates = collectRepairCandidates();
    RepairCandidate next;
    if (!candidates.empty()) {
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const RepairCandidate& c) { return c.sameAs(m_repair); });
        if (found == candidates.end()) {
            next = candidates.front();
        } else if (forward) {
            next = std::next(found) == candidates.end() ? candidates.front() : *std::next(found);
        } else {
            next = found == candidates.begin() ? candidates.back() : *std::prev(found);
        }
        // With a single candidate the step comes back to where it was. With reportChange set, the
        // selection is then emptied instead of staying.
        if (reportChange && next.sameAs(m_repair)) {
            next = RepairCandidate{};
        }
    }
    m_repair = next;
    // Convoy and ship exclude each other on this page: setting one clears the other, and an empty
    // candidate clears both.
    if (m_repair.isConvoy) {
        m_convoy = m_repair.convoy;
        m_ship.reset();
    } else {
        m_ship = m_repair.ship;
        m_convoy.reset();
    }
    handSelectionsToState();
}

void UiProxyShipyard::selectNextRepair(bool reportChange) { stepRepair(true, reportChange); }

void UiProxyShipyard::selectPreviousRepair() { stepRepair(false, false); }

// Not a pure query: a selection that is empty, cannot be repaired or is another trader's convoy is
// first moved on to the next candidate. False means that there is nothing to repair.
bool UiProxyShipyard::getRepairInfo(ShipRepairInfo& info)
{
    const Database::Trader* own = player();
    if ((!m_ship && !m_convoy) || (m_ship && !Rules::canRepairShip(*m_ship, false)) ||
        (m_convoy && m_convoy->owner() != own)) {
        selectNextRepair(false);
    }
    info = ShipRepairInfo{};
    if (m_convoy) {
        convoyDisplayName(m_client, *m_convoy, info.name);
        info.shipCount = static_cast<std::int32_t>(m_convoy->ships().size());
        info.hull = static_cast<std::int32_t>(Rules::convoyHullSum(*m_convoy));
        info.maximumHull = static_cast<std::int32_t>(Rules::convoyMaxHullSum(*m_convoy));
        info.repairCost = Rules::convoyRepairCost(*m_convoy);
        info.repairTime = static_cast<std::int32_t>(Rules::convoyRepairTime(*m_convoy));
        info.affordable = affords(info.repairCost);
        return true;
    }
    if (m_ship) {
        info.name = Core::fromTextId(shipTypeTextId(m_ship->type()));
        info.hull = static_cast<std::int32_t>(thousands(m_ship->hitPoints()));
        info.maximumHull = static_cast<std::int32_t>(thousands(m_ship->maximumHitPoints()));
        info.shipCount = 1;
        info.repairCost = Rules::shipRepairCost(*m_ship);
        info.repairTime = static_cast<std::int32_t>(Rules::shipRepairTime(*m_ship));
        info.affordable = affords(info.repairCost);
        return true;
    }
    return false;
}

// Sends the repair of the selected convoy or ship after testing owner and condition again; a
// convoy takes precedence over a ship.
void UiProxyShipyard::requestRepair()
{
    const Database::Trader* own = player();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (queue != nullptr && own != nullptr) {
        if (!m_convoy) {
            if (m_ship && m_ship->owner() == own && Rules::canRepairShip(*m_ship, true)) {
                queue->push(new ActionShipRequestRepair(m_ship.get()));
            }
        } else if (m_convoy->owner() == own && Rules::canRepairConvoy(*m_convoy)) {
            queue->push(new ActionPlayerRepairConvoy(m_convoy.get()));
        }
    }
    // The step is made even if no request was sent. The candidate just ordered can still be in the
    // list, since the server has not answered yet, so reportChange keeps it from being selected
    // again when it is the last one.
    selectNextRepair(true);
}

// --- the ship and convoy steps ---

bool UiProxyShipyard::qualifies(const Database::Ship& ship, std::int32_t mode) const
{
    const Shared::DataMgr* data = rules();
    const Database::Trader* own = player();
    // Asks about the level directly above the present one. Any mode other than kUpgradeMode is
    // handled as sale. The upgrade rule is not given the player, so laidUpShipsByCapacity and
    // requestUpgrade compare the owner themselves.
    if (mode == kUpgradeMode) {
        return data != nullptr && Rules::canUpgradeShip(*data, ship, ship.byteT() + 1u, false);
    }
    return own != nullptr && Rules::canSellShip(ship, *own);
}

// The player's convoys that are docked in the observed town, sorted by id because the convoy steps
// take the first hit in this order. The raw pointers are meant for use within one step.
std::vector<Database::Convoy*> UiProxyShipyard::serviceableConvoys() const
{
    std::vector<Database::Convoy*> convoys;
    const Database::Town* current = town();
    const Database::Trader* own = player();
    const Database::HideoutData* data = current != nullptr ? current->dataPart.get() : nullptr;
    if (data == nullptr || own == nullptr) {
        return convoys;
    }
    for (const auto& convoy : data->convoys) {
        if (convoy && convoy->owner() == own && inPort(*convoy, *current) && Rules::isConvoyDocked(*convoy)) {
            convoys.push_back(convoy.get());
        }
    }
    std::sort(convoys.begin(), convoys.end(),
              [](const Database::Convoy* a, const Database::Convoy* b) { return a->id() < b->id(); });
    return convoys;
}

// Signals only when the observed convoy really changes, so repeated steps that end on the same
// convoy do not set off updates.
void UiProxyShipyard::observeConvoy()
{
    Observation* seen = observation();
    if (seen != nullptr && seen->secondConvoy() != m_convoy.get()) {
        seen->observeSecondConvoy(m_convoy.get());
        signal(static_cast<std::uint32_t>(GuiSignalId::Selection));
    }
}

// As with the convoy, an unchanged ship gives no signal. The signal sent here comes back through
// onSelectionSignal and renews the preview while the window is open.
void UiProxyShipyard::observeShip()
{
    Observation* seen = observation();
    if (seen != nullptr && seen->secondShip() != m_ship.get()) {
        seen->observeSecondShip(m_ship.get());
        signal(static_cast<std::uint32_t>(GuiSignalId::ShipSelection));
    }
}

// Keeps the convoy if it is still usable and no step is forced; otherwise goes to the next higher
// id. After the last convoy follows "none", which stands for the laid-up ships: with ids 4 and 9,
// forced steps give 4, 9, none, 4.
void UiProxyShipyard::selectConvoy(std::int32_t mode, bool force, bool resetShip)
{
    const Database::Trader* own = player();
    const Database::Town* current = town();
    const bool keeps = m_convoy && !force && Rules::isConvoyDocked(*m_convoy) && current != nullptr &&
                       inPort(*m_convoy, *current) && m_convoy->owner() == own;
    if (!keeps) {
        const bool hadConvoy = static_cast<bool>(m_convoy);
        // The id is read before the reference is dropped. Starting from 0 also covers a convoy
        // that has passed to another owner: the search then begins at the lowest id.
        const std::uint32_t start = hadConvoy && own != nullptr && m_convoy->owner() == own ? m_convoy->id() : 0;
        m_convoy.reset();
        // With no convoy before and no forced step, the page stays with the laid-up ships and does
        // not jump to a convoy.
        if (hadConvoy || force) {
            for (Database::Convoy* convoy : serviceableConvoys()) {
                if (convoy->id() > start) {
                    m_convoy = convoy;
                    break;
                }
            }
        }
    }
    observeConvoy();
    // With no convoy selected the ship step is always forced, so the ship changes even if the old
    // one would still do.
    selectShip(mode, resetShip || !m_convoy);
}

// The mirror of a forced selectConvoy: with ids 4 and 9 the steps give 9, 4, none, 9. Without an
// own convoy the search starts below the largest number and so finds the highest id.
void UiProxyShipyard::selectPreviousConvoy(std::int32_t mode)
{
    const Database::Trader* own = player();
    std::uint32_t below = std::numeric_limits<std::uint32_t>::max();
    if (m_convoy && own != nullptr && m_convoy->owner() == own) {
        below = m_convoy->id();
    }
    m_convoy.reset();
    const std::vector<Database::Convoy*> convoys = serviceableConvoys();
    for (auto it = convoys.rbegin(); it != convoys.rend(); ++it) {
        if ((*it)->id() < below) {
            m_convoy = *it;
            break;
        }
    }
    observeConvoy();
    selectShip(mode, !m_convoy);
}

std::vector<Database::Ship*> UiProxyShipyard::laidUpShipsByCapacity(std::int32_t mode) const
{
    std::vector<Database::Ship*> ships;
    const Database::Town* current = town();
    const Database::Trader* own = player();
    const Database::HideoutData* data = current != nullptr ? current->dataPart.get() : nullptr;
    if (data != nullptr && own != nullptr) {
        for (const auto& ship : data->laidUpShips) {
            // The current ship is listed even if it no longer qualifies, so that the steps can
            // find its place and go on from there to its neighbour.
            if (ship && (ship == m_ship || (ship->owner() == own && qualifies(*ship, mode)))) {
                ships.push_back(ship.get());
            }
        }
    }
    if (m_ship && std::find(ships.begin(), ships.end(), m_ship.get()) == ships.end()) {
        ships.push_back(m_ship.get());
    }
    std::stable_sort(ships.begin(), ships.end(),
                     [](const Database::Ship* a, const Database::Ship* b) { return a->capacity() > b->capacity(); });
    return ships;
}

// Keeps the current ship if it still suits the mode and no step is forced. Inside a convoy the
// step goes by ship id, among laid-up ships by falling capacity; both go around at the end.
void UiProxyShipyard::selectShip(std::int32_t mode, bool force)
{
    const Database::Trader* own = player();
    if (m_convoy) {
        const bool keeps =
            m_ship && m_ship->convoy() == m_convoy.get() && !force && qualifies(*m_ship, mode);
        if (!keeps) {
            // A ship from outside this convoy gives no starting point, so the search begins at 0.
            const std::uint32_t after = m_ship && m_ship->convoy() == m_convoy.get() ? m_ship->id() : 0;
            Database::Ship* best = nullptr;
            Database::Ship* first = nullptr;
            for (const auto& ship : m_convoy->ships()) {
                if (!ship || !qualifies(*ship, mode)) {
                    continue;
                }
                // One pass finds both the next higher id and the lowest of all. With ids 3, 7 and
                // 12, the step from 7 gives 12 and the step from 12 falls back to 3. If no ship
                // qualifies, the selection becomes empty.
                if (ship->id() > after && (best == nullptr || ship->id() < best->id())) {
                    best = ship.get();
                }
                if (first == nullptr || ship->id() < first->id()) {
                    first = ship.get();
                }
            }
            m_ship = best != nullptr ? best : first;
        }
    } else {
        const bool keeps = m_ship && !force && m_ship->owner() == own && qualifies(*m_ship, mode);
        if (!keeps) {
            const std::vector<Database::Ship*> ships = laidUpShipsByCapacity(mode);
            const auto found = m_ship ? std::find(ships.begin(), ships.end(), m_ship.get()) : ships.end();
            if (ships.empty()) {
                m_ship.reset();
            } else if (found == ships.end() || std::next(found) == ships.end()) {
                m_ship = ships.front();
            } else {
                m_ship = *std::next(found);
            }
        }
    }
    observeShip();
}

// Steps back in the same two orders as selectShip, but without keeping the current ship. With ids
// 3, 7 and 12 in a convoy, 7 gives 3 and 3 goes around to 12.
void UiProxyShipyard::selectPreviousShip(std::int32_t mode)
{
    if (m_convoy) {
        const std::uint32_t before = m_ship && m_ship->convoy() == m_convoy.get()
                                         ? m_ship->id()
                                         : std::numeric_limits<std::uint32_t>::max();
        Database::Ship* best = nullptr;
        Database::Ship* last = nullptr;
        for (const auto& ship : m_convoy->ships()) {
            if (!ship || !qualifies(*ship, mode)) {
                continue;
            }
            if (ship->id() < before && (best == nullptr || ship->id() > best->id())) {
                best = ship.get();
            }
            if (last == nullptr || ship->id() > last->id()) {
                last = ship.get();
            }
        }
        m_ship = best != nullptr ? best : last;
    } else {
        const std::vector<Database::Ship*> ships = laidUpShipsByCapacity(mode);
        const auto found = m_ship ? std::find(ships.begin(), ships.end(), m_ship.get()) : ships.end();
        if (ships.empty()) {
            m_ship.reset();
        } else if (found == ships.end() || found == ships.begin()) {
            m_ship = ships.back();
        } else {
            m_ship = *std::prev(found);
        }
    }
    observeShip();
}

// The observation is cleared in any case, but the signal goes out only if a ship had been
// selected.
void UiProxyShipyard::clearShip()
{
    const bool had = static_cast<bool>(m_ship);
    m_ship.reset();
    if (Observation* seen = observation()) {
        seen->observeSecondShip(nullptr);
    }
    if (had) {
        signal(static_cast<std::uint32_t>(GuiSignalId::ShipSelection));
    }
}

// --- the ship pages ---

void UiProxyShipyard::fillShip(const Database::Ship* ship, ShipInfo& info) const
{
    // The record is emptied first, so fields that cannot be filled keep their defaults and show
    // nothing of the ship before.
    info = ShipInfo{};
    if (ship == nullptr) {
        return;
    }
    info.shipType = ship->type();
    info.upgradeLevel = ship->byteT();
    if (const Shared::ShipTypeData* type = typeOf(rules(), ship->type())) {
        info.highestLevel = type->upgradeLevels;
    }
    info.capacity = ship->capacity();
    info.hull = thousands(ship->hitPoints());
    info.maximumHull = thousands(ship->maximumHitPoints());
    info.guns = ship->cannonCount();
}

// May change the selection: a ship that is absent or cannot be upgraded is first replaced through
// selectShip. The result tells whether a ship is selected.
bool UiProxyShipyard::getUpgradeInfo(ShipInfo& info)
{
    if (!m_ship || !qualifies(*m_ship, kUpgradeMode)) {
        selectShip(kUpgradeMode, false);
    }
    fillShip(m_ship.get(), info);
    // Without a ship, the selected convoy decides which kind of page is shown.
    info.inConvoy = m_ship ? m_ship->convoy() != nullptr : static_cast<bool>(m_convoy);
    const Shared::DataMgr* data = rules();
    const Shared::ShipTypeData* type = m_ship ? typeOf(data, m_ship->type()) : nullptr;
    if (type == nullptr) {
        return m_ship != nullptr;
    }
    if (info.upgradeLevel < info.highestLevel) {
        const auto next = static_cast<std::uint8_t>(info.upgradeLevel + 1);
        // The table gives totals per level, so the page needs the difference: 12 guns at the next
        // level and 8 at this one mean 4 more.
        info.capacityLoss = static_cast<std::int16_t>(type->capacityLoss(next) - type->capacityLoss(info.upgradeLevel));
        info.gunsGained = static_cast<std::int32_t>(type->gunCount(next)) - type->gunCount(info.upgradeLevel);
        if (const Database::Town* at = shipTown(*m_ship)) {
            info.upgradeCost = Rules::shipUpgradeCost(*data, *at, m_ship->type(), next);
        }
        // A negative cost must not pass as affordable, although affords alone would accept it.
        info.affordable = info.upgradeCost >= 0 && affords(info.upgradeCost);
    }
    return true;
}

void UiProxyShipyard::requestUpgrade()
{
    const Database::Trader* own = player();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    const Shared::DataMgr* data = rules();
    if (!m_ship || own == nullptr || queue == nullptr || data == nullptr || m_ship->owner() != own) {
        return;
    }
    // The next level is read from the ship at this moment and tested again, not taken from what
    // the page showed.
    const auto next = static_cast<std::uint8_t>(m_ship->byteT() + 1);
    if (!Rules::canUpgradeShip(*data, *m_ship, next, false)) {
        return;
    }
    queue->push(new ActionShipRequestUpgrade(m_ship.get(), next));
    // Shown in work at once; the server's answer brings the real step (or, refused, the old one).
    m_ship->setValueQ(worldTime() + Database::GameDate::kStepsPerDay);
}

// The ships for sale at this yard, largest capacity first. The references keep them alive while a
// step compares them with the old selection.
std::vector<Core::RefPtr<Database::Ship>> UiProxyShipyard::collectOffers() const
{
    std::vector<Core::RefPtr<Database::Ship>> offers;
    if (const Database::ShipYard* shipyard = yard()) {
        for (const auto& ship : shipyard->ships()) {
            if (ship) {
                offers.push_back(ship);
            }
        }
    }
    std::stable_sort(offers.begin(), offers.end(),
                     [](const auto& a, const auto& b) { return a->capacity() > b->capacity(); });
    return offers;
}

void UiProxyShipyard::stepOffer(bool forward, bool reportChange)
{
    // The old ship is moved out and not just cleared: its reference is still needed to find the
    // place in the list. An empty one matches no offer, so the step starts at the front.
    const Core::RefPtr<Database::Ship> dropped = std::move(m_ship);
    m_ship.reset();
    m_convoy.reset();
    const std::vector<Core::RefPtr<Database::Ship>> offers = collectOffers();
    if (!offers.empty()) {
        const auto found = std::find(offers.begin(), offers.end(), dropped);
        Core::RefPtr<Database::Ship> next;
        if (found == offers.end()) {
            next = offers.front();
        } else if (forward) {
            next = std::next(found) == offers.end() ? offers.front() : *std::next(found);
        } else {
            next = found == offers.begin() ? offers.back() : *std::prev(found);
        }
        // With reportChange set, coming back to the same ship leaves the selection empty, as in
        // stepRepair.
        if (!(reportChange && next == dropped)) {
            m_ship = next;
        }
    }
    if (StateMgr* manager = states()) {
        manager->selectSecondShip(m_ship.get());
    }
}

void UiProxyShipyard::selectNextOffer(bool reportChange) { stepOffer(true, reportChange); }

void UiProxyShipyard::selectPreviousOffer() { stepOffer(false, false); }

// Steps to an offer first if the selection is empty or the ship has an owner, since ships on offer
// have none. This is the case once a purchase has gone through.
bool UiProxyShipyard::getBuyInfo(ShipInfo& info)
{
    if (!m_ship || m_ship->owner() != nullptr) {
        selectNextOffer(false);
    }
    fillShip(m_ship.get(), info);
    const Shared::DataMgr* data = rules();
    if (!m_ship || data == nullptr) {
        return false;
    }
    info.offerPrice = Rules::shipOfferPrice(*data, *m_ship);
    info.affordable = affords(info.offerPrice);
    return true;
}

void UiProxyShipyard::requestBuy()
{
    Database::Trader* own = player();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    const Shared::DataMgr* data = rules();
    if (!m_ship || own == nullptr || queue == nullptr || data == nullptr || !Rules::canBuyShip(*data, *own, *m_ship)) {
        return;
    }
    queue->push(new ActionShipRequestBuy(m_ship.get(), own));
    // The bought ship can still stand among the offers until the server's answer, so the selection
    // moves past it, or to none if it was the only one.
    selectNextOffer(true);
}

// May change the selection like getUpgradeInfo. The sale price and the sale rule are both needed
// for valid, because after the step there may still be a selected ship that cannot be sold.
bool UiProxyShipyard::getSaleInfo(ShipInfo& info)
{
    if (!m_ship || !qualifies(*m_ship, kSaleMode)) {
        selectShip(kSaleMode, true);
    }
    fillShip(m_ship.get(), info);
    const Shared::DataMgr* data = rules();
    if (!m_ship || data == nullptr) {
        return false;
    }
    info.salePrice = Rules::shipSalePrice(*data, *m_ship);
    info.valid = info.salePrice >= 0 && qualifies(*m_ship, kSaleMode);
    return true;
}

void UiProxyShipyard::sell(Database::Ship& ship)
{
    if (SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr) {
        queue->push(new ActionShipRequestSell(&ship));
    }
    // The convoy is kept if it is still usable, but resetShip forces a step to another ship. This
    // can drop m_ship's reference, and ship refers to that same object, so ship must not be used
    // after this call.
    selectConvoy(kSaleMode, false, true);
}

// Sells the selected ship at once, asks first or refuses, depending on what the sale would do to
// its convoy. Ships outside a convoy skip these questions.
void UiProxyShipyard::requestSell()
{
    const Database::Trader* own = player();
    if (!m_ship || own == nullptr || !Rules::canSellShip(*m_ship, *own)) {
        return;
    }
    if (m_ship->convoy() != nullptr) {
        // State 1 ends with a message and no sale, state 2 opens the disband question whose answer
        // leads to confirmSell, and any other state goes on to the sale.
        switch (Rules::soleShipCargoState(*m_ship)) {
        case 1:
            if (UiProxySet* proxies = m_client->getUiProxies()) {
                proxies->messages().playSignal(kCargoLeftMessage, 0, 0, 0, {});
            }
            return;
        case 2: openDialog(kDisbandDialog); return;
        default: break;
        }
    }
    sell(*m_ship);
}

// The player's consent to disband the convoy. The state is tested afresh because time has passed
// since the question: if the convoy no longer consists of exactly one ship, the consent does not
// fit and nothing is sold.
void UiProxyShipyard::confirmSell()
{
    const Database::Trader* own = player();
    if (!m_ship || own == nullptr || m_ship->owner() != own || m_ship->convoy() == nullptr ||
        m_ship->convoy()->ships().size() != 1 || !Rules::canSellShip(*m_ship, *own)) {
        return;
    }
    sell(*m_ship);
}

} // namespace Client
