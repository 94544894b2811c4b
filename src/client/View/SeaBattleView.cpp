/*
 * Shows the sea battle that the local player observes. init() builds what outlasts a single
 * battle: the camera, the shadow, reflection, refraction and main passes and the parameters they
 * share. enter() then makes the scene's objects and connects the message handlers, and leave()
 * takes both down again. In between, messages create and destroy ship and cannon ball objects,
 * while each frame runs update(), which moves camera and objects and publishes the results, and
 * then render(), which fills the batches and submits them. Database records are matched to scene
 * objects through objectOf(), which gives null for a record without one.
 */
#include "client/View/SeaBattleView.h"

#include "client/Action/Send/ActionPlayer.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/MessageDatasetUpdate.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Helper/RenderHelper.h"
#include "client/View/Object/BattleShipComponent.h"
#include "client/View/Object/ColorInterface.h"
#include "client/View/Object/ComponentSupport.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/StaticLineRenderer.h"
#include "client/View/ParameterSet.h"
#include "client/View/ViewMgr.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/Attachments.h"
#include "components/EffectComponent.h"
#include "components/EffectSystem.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "core/Hash.h"
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleObstacle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "render/Batch.h"
#include "render/Context.h"
#include "render/Device.h"
#include "render/MatrixParameter.h"
#include "render/MirrorCamera.h"
#include "render/Particles/ParticleSystemMgr.h"
#include "render/RenderTarget.h"
#include "render/ShadowCamera.h"
#include "render/TextureParameter.h"
#include "render/TextureShader.h"
#include "render/TimeParameter.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/SeaBattle/SeaBattleFields.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Client {

namespace {

using ObjectLookup::componentOf;
using ObjectLookup::rulesOf;

constexpr float kPi = std::numbers::pi_v<float>;
// Serves both as the limit for inverting matrices and as the "no distance along z" test of the
// aiming arrow.
constexpr float kInverseTolerance = 1.1920929e-7f;
constexpr float kDegreesPerRadian = 57.295776f;
// Added to a projected ship position, so that a ship on the screen never reports exactly 0.
constexpr float kScreenNudge = 0.0001f;
// A plane with its normal along +y and no offset: the sea's surface at height 0, in which the
// reflection is mirrored.
constexpr Render::Vector4 kMirrorPlane{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Render::Vector4 kTerrainBox{0.0f, 0.0f, 1000000.0f, 1000000.0f};
constexpr std::uint32_t kClearColour = 0x00FFFFFFu;
// The height of the water-hit effect above the sea.
constexpr float kWaterHitHeight = 0.1f;
constexpr float kSailDamageStep = 0.2f;

constexpr std::uint32_t kShipUpdateId = MessageBattleShipUpdate::kId.value();
constexpr std::uint32_t kProjectileUpdateId = MessageProjectileUpdate::kId.value();
// The second number lands above the first one's byte: {9, 0x17} has the value 0x1709.
constexpr Core::MessageId kObservedShipChanged{9, 0x17};
constexpr Core::MessageId kMarkedShipsChanged{9, 0x18};
constexpr std::uint32_t kTimeStepId = MessageSimuTimeStep::kId.value();
// The ids are pinned, so a change to a message's definition stops the build here instead of
// leaving a handler without messages.
static_assert(kShipUpdateId == 0x709 && kProjectileUpdateId == 0x809 && kObservedShipChanged.value() == 0x1709 &&
              kMarkedShipsChanged.value() == 0x1809 && kTimeStepId == 0x2509);

// Row vector times matrix, with the translation in m[12] to m[14]. That part is scaled by p.w, so
// a point needs w = 1 to be moved, and w = 0 gives a direction that is only turned.
Render::Vector4 transformed(const Render::Vector4& p, const kit::Matrix4& m)
{
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + p.w * m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + p.w * m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + p.w * m[14], p.x * m[3] + p.y * m[7] + p.z * m[11] + p.w * m[15]};
}

Render::Vector4 renderOf(const anim::Vector4& v) { return {v.x, v.y, v.z, v.w}; }
Database::Vector4 databaseOf(const Render::Vector4& v) { return {v.x, v.y, v.z, v.w}; }

// White when there is no configuration. The index is not checked, so callers pass one of
// ClientConfigData's colour constants.
anim::Vector4 colourOf(ClientData* client, std::size_t which)
{
    const ClientConfig* config = client != nullptr ? client->getClientConfig() : nullptr;
    if (config == nullptr) {
        return {1.0f, 1.0f, 1.0f, 1.0f};
    }
    const ConfigColor& c = config->data.colors[which];
    return {c.red, c.green, c.blue, c.alpha};
}

// Null when the configuration lacks the parameter or holds one of another kind under that name;
// callers test for it.
Render::VectorParameter* globalVector(ClientData* client, const char* name)
{
    const ClientConfig* config = client != nullptr ? client->getClientConfig() : nullptr;
    if (config == nullptr || !config->data.contextParameters) {
        return nullptr;
    }
    return dynamic_cast<Render::VectorParameter*>(config->data.contextParameters->find(Components::internName(name)));
}

// Does nothing when the configuration has no set for this view. It writes straight into the set's
// own parameters, not into copies as ObjectView does.
void applyParameterSet(ClientData* client, float phase)
{
    ClientConfig* config = client != nullptr ? client->getClientConfig() : nullptr;
    if (config == nullptr) {
        return;
    }
    const auto found = config->parameterSetsByName.find(SeaBattleView::kParameterSetName);
    if (found != config->parameterSetsByName.end() && found->second) {
        found->second->applyAt(phase);
    }
}

void sendSignal(ClientData* client, GuiSignalId signal)
{
    if (const GuiSignalDispatcher* signals = client != nullptr ? client->getGuiSignals() : nullptr) {
        signals->send(signal, 0, -1, 0);
    }
}

std::uint32_t hashed(const char* name) { return Core::hashString(0, name); }

kit::Matrix4 inverseOf(const kit::Matrix4& m)
{
    kit::Matrix4 inverse = kit::identity4();
    kit::invert4(m, inverse, kInverseTolerance);
    return inverse;
}

} // namespace

// With both matrices at identity, a map point and its world point have the same coordinates.
SeaBattleView::SeaBattleView() : m_mapToWorld(kit::identity4()), m_worldToMap(kit::identity4()) {}

SeaBattleView::~SeaBattleView() { releaseScene(); }

// Alpha goes into the top byte, then red, green and blue. Channels are held to 0 to 1 and cut, not
// rounded: x = 1, y = 0.5, z = 0, w = 1 gives 255, 127, 0 and 255, that is 0xFFFF7F00.
std::uint32_t SeaBattleView::packedArgb(const Render::Vector4& colour)
{
    const auto channel = [](float value) {
        return static_cast<std::uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
    };
    return (channel(colour.w) << 24) | (channel(colour.x) << 16) | (channel(colour.y) << 8) | channel(colour.z);
}

// Turns a step on the screen into degrees from 0 up to but not including 360. A step of (0, -1)
// gives pi + pi, which wraps to 0; (-1, 0) gives 90, (0, 1) gives 180 and (1, 0) gives 270.
float SeaBattleView::screenHeading(float dx, float dy)
{
    float heading = std::atan2(dx, dy) + kPi;
    if (heading >= 2.0f * kPi) {
        heading -= 2.0f * kPi;
    } else if (heading < 0.0f) {
        heading += 2.0f * kPi;
    }
    return heading * kDegreesPerRadian;
}

// --- init and release ---

void SeaBattleView::init(ClientData* client)
{
    // Set before anything can return early. The other methods take a client as proof that init()
    // ran and then use m_camera without a test, which is why the camera is also made ahead of the
    // device check.
    m_client = client;
    if (client == nullptr) {
        return;
    }
    m_device = client->getDevice();
    if (m_device) {
        m_renderHelper = Core::makeRef<RenderHelper>(m_device.get(), kPassCount);
        // One batch each feeds the shadow, reflection and refraction passes; the other ten, 3 to
        // 12, feed the main pass. What render() puts into a batch therefore shows in that batch's
        // pass.
        m_renderHelper->setPassBatches({0}, kShadowPass);
        m_renderHelper->setPassBatches({1}, kReflectionPass);
        m_renderHelper->setPassBatches({2}, kRefractionPass);
        m_renderHelper->setPassBatches({3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, kMainPass);
    }
    m_camera = Core::makeRef<GameCam>(client);
    configureCamera();
    if (!m_device) {
        return;
    }
    ViewMgr* views = client->getViewMgr();
    Render::BaseParameter* time = views != nullptr ? views->timeParameter() : nullptr;
    Render::Camera* camera = m_camera->getCamera();

    m_shadowCamera = Core::makeRef<Render::ShadowCamera>();
    Render::Context* shadowPass = m_renderHelper->pass(kShadowPass);
    if (m_shadowCamera->init(camera, m_device.get(), shadowPass)) {
        if (shadowPass != nullptr && shadowPass->stateSet() != nullptr && time != nullptr) {
            shadowPass->stateSet()->add(time);
        }
        placeShadowCamera();
    }
    const auto sampler = m_device->create<Render::TextureParameter::SamplerState>(hashed(kShadowSampler));

    m_mainPass = m_renderHelper->pass(kMainPass);
    Render::StateSet* mainSet = nullptr;
    if (m_mainPass != nullptr) {
        m_mainPass->init(m_device.get(), 0, kPassName, true);
        // Only a starting colour: update() replaces it with the water's colour when the
        // configuration has one.
        m_mainPass->setClearValues(kClearColour, 1.0f, 0);
        mainSet = m_mainPass->stateSet();
    }
    m_projection = Core::makeRef<Render::MatrixParameter>("g_Projection", kit::identity4());
    m_view = Core::makeRef<Render::MatrixParameter>("g_View", kit::identity4());
    m_viewProjection = Core::makeRef<Render::MatrixParameter>("g_ViewProjection", kit::identity4());
    m_viewInverse = Core::makeRef<Render::MatrixParameter>("g_ViewInverse", kit::identity4());
    // Made after the shadow camera was placed, so its first value already holds that placement.
    m_shadowViewProjection = Core::makeRef<Render::MatrixParameter>(
        "g_ShadowViewProjection",
        kit::transpose4(shadowViewProjection(m_shadowCamera->shadowViewProjection(), m_shadowCamera->depthOffset())));
    // The state sets receive the parameter objects themselves, so each frame only sets new values
    // and adds nothing again.
    if (mainSet != nullptr) {
        mainSet->add(Core::makeRef<Render::TextureParameter>("shdw", m_device.get(), m_shadowCamera->depthTexture(),
                                                             sampler.get())
                         .get());
        mainSet->add(m_shadowViewProjection.get());
        if (time != nullptr) {
            mainSet->add(time);
        }
        mainSet->add(m_projection.get());
        mainSet->add(m_view.get());
        mainSet->add(m_viewProjection.get());
        mainSet->add(m_viewInverse.get());
    }
    // publishMatrices() leaves the projection out, so g_Projection keeps the value set here while
    // the other camera matrices follow each frame.
    m_projection->setValue(kit::transpose4(camera->projection));
    publishMatrices();

    m_mirrorCamera = Core::makeRef<Render::MirrorCamera>();
    m_mirrorCamera->setPlane(kMirrorPlane);
    m_mirrorCamera->init(m_renderHelper->pass(kReflectionPass), m_device.get());
    // Gives the mirror camera a first position from the configured camera; update() repeats this
    // each frame.
    m_mirrorCamera->update(*camera);

    // The shader and target paths are constants that may be null, which switches off the step that
    // uses them. A null scene target leaves the main pass without a target set here.
    if (kEntryShader != nullptr) {
        m_entryShader = m_device->create<Render::TextureShader>(hashed(kEntryShader));
    }
    if (m_mainPass != nullptr && kSceneTarget != nullptr) {
        m_mainPass->setRenderTargetCount(1);
        m_mainPass->setRenderTarget(0, m_device->create<Render::RenderTarget>(hashed(kSceneTarget)).get());
    }
    if (kFrameShader != nullptr) {
        m_frameShader = m_device->create<Render::TextureShader>(hashed(kFrameShader));
    }

    m_refractionPass = m_renderHelper->pass(kRefractionPass);
    if (m_refractionPass != nullptr) {
        m_refractionPass->setRenderTargetCount(1);
        m_refractionPass->init(m_device.get(), 0, kRefractionPassName, true);
        m_refractionPass->setRenderTarget(0, m_device->create<Render::RenderTarget>(hashed(kRefractionTarget)).get());
        m_refractionPass->setDepthStencil(m_device->create<Render::RenderTarget>(hashed(kRefractionDepth)).get());
        // The refraction pass shares the main pass's matrix parameters and so is drawn from the
        // same camera.
        if (Render::StateSet* set = m_refractionPass->stateSet()) {
            set->add(m_projection.get());
            set->add(m_view.get());
            set->add(m_viewProjection.get());
        }
    }
    if (mainSet != nullptr) {
        mainSet->add(Core::makeRef<Render::VectorParameter>("g_TerrainAABB", kTerrainBox).get());
    }

    m_cloudOffset = {};
    m_skyMesh.reset();
    const Shared::DataMgr* rules = rulesOf(client);
    // The cloud layer's asset is named by the game rules. Without assets, rules or a mesh in it,
    // m_skyMesh stays null and render() leaves the sky out.
    if (Components::AssetDatabase* assets = client->getAssetDatabase(); assets != nullptr && rules != nullptr) {
        const Core::RefPtr<Components::Asset> sky = assets->asset(rules->seaBattle.cloudLayer.c_str());
        if (sky && !sky->meshGroups.empty()) {
            m_skyMesh = Components::createRenderMeshComponent(sky->meshGroups.front(), m_device.get());
        }
    }
    m_cloudPosition = Core::makeRef<Render::VectorParameter>("g_seabattleCloudPos", m_cloudOffset);
    if (mainSet != nullptr) {
        mainSet->add(m_cloudPosition.get());
    }
    // Main and reflection pass share one cloud position, so the mirrored clouds drift in step with
    // those in the sky.
    if (Render::Context* reflection = m_renderHelper->pass(kReflectionPass);
        reflection != nullptr && reflection->stateSet() != nullptr) {
        reflection->stateSet()->add(m_cloudPosition.get());
    }
    // The starting point for stepClouds(), so that the first step does not count all the
    // simulation time before init().
    m_lastTime = ComponentSupport::simulationTime(client);
}

// Runs at init() and again at each enter(), so a battle does not start with the mode and zoom
// factors the previous one left. Without game rules the camera takes its default record.
void SeaBattleView::configureCamera()
{
    const Shared::DataMgr* rules = rulesOf(m_client);
    m_camera->configure(rules != nullptr ? rules->cameraViews.views[Shared::CameraViewData::SeaBattleView]
                                         : GameCam::defaultRecord());
    m_camera->setMode(GameCam::SeaBattle);
    m_camera->setZoomFactors(kZoomFactorA, kZoomFactorB);
    m_camera->setTurningEnabled(false);
}

// Ends the view's use: with the client gone, the frame and camera calls return at once. The
// passes, camera and parameters are not dropped here; a new init() replaces them.
void SeaBattleView::release()
{
    releaseScene();
    m_frameShader.reset();
    m_entryShader.reset();
    m_client = nullptr;
}

// Takes down what enter() built; leave(), release() and the destructor share it, and a second call
// finds nothing left to do.
void SeaBattleView::releaseScene()
{
    m_observedShip.reset();
    m_markedShips = {};
    m_aimingArrow.reset();
    if (m_objects) {
        if (m_camera) {
            // The camera has to let go before the shutdown, or it would go on following an object
            // that is about to disappear.
            m_camera->follow(nullptr);
        }
        m_objects->shutdown();
        m_objects.reset();
    }
    // Dropping the connections ends the subscriptions made in enter(). The handlers also test
    // m_objects, so a message without a scene does nothing.
    m_connections.clear();
}

// --- enter and leave ---

void SeaBattleView::enter()
{
    // The steps below build on one another: the object list first, then its lines, the water and
    // the handlers, and the battle's objects last.
    if (m_client == nullptr) {
        return;
    }
    if (m_entryShader) {
        m_entryShader->requestRender();
    }
    configureCamera();

    m_objects = Core::makeRef<Objects>();
    Core::RefPtr<Render::Unit> lineUnit;
    if (m_device) {
        lineUnit = m_device->create<Render::Unit>();
        if (lineUnit) {
            lineUnit->setMaterial(m_device->create<Render::Material>(hashed(kLineMaterial)).get());
        }
    }
    Render::Unit* const lineUnits[] = {lineUnit.get()};
    // Without a device there is no unit to draw lines with, and the list gets an empty span
    // instead of an array holding null.
    m_objects->init(m_client, false, lineUnit ? std::span<Render::Unit* const>(lineUnits)
                                              : std::span<Render::Unit* const>());
    if (StaticLineRenderer* lines = m_objects->lineRenderer()) {
        if (const ClientConfig* config = m_client->getClientConfig()) {
            lines->setColor(kTargetLineRow, colourOf(m_client, ClientConfigData::BattleTargetLine));
            // Target lines borrow the width and border settings of the land routes; fabs turns a
            // negative setting into a usable width.
            lines->setWidth(kTargetLineRow, std::fabs(config->data.landRouteWidthScale),
                            std::fabs(config->data.landRouteBorderFrac));
        }
    }
    // Phase 0 holds only until the first update() applies the world's time of day.
    applyParameterSet(m_client, 0.0f);

    Core::RefPtr<Components::Asset> sea;
    if (Components::AssetDatabase* assets = m_client->getAssetDatabase()) {
        sea = assets->asset(kSeaAsset);
    }
    m_water.init(sea.get(), m_client);

    if (Core::MessageQueue* queue = m_client->getMessageQueue()) {
        // Connected before populate(), so no ship is missed in between. A creation message for a
        // ship that populate() has already made is ignored, because onShipUpdate() looks for its
        // object first.
        const std::pair<std::uint32_t, void (SeaBattleView::*)(const Core::Message&)> table[] = {
            {kShipUpdateId, &SeaBattleView::onShipUpdate},
            {kProjectileUpdateId, &SeaBattleView::onProjectileUpdate},
            {kObservedShipChanged.value(), &SeaBattleView::onObservedShipChanged},
            {kTimeStepId, &SeaBattleView::onTimeStep},
            // A sunk ship's object asks to go while its record stays in the battle.
            {ObjectMessage::kRemoveRequestId, &SeaBattleView::onRemoveRequest},
        };
        for (const auto& [id, handler] : table) {
            m_connections.push_back(queue->connect(id, this, handler));
        }
    }
    sendSignal(m_client, GuiSignalId::SeaBattleEntered);
    populate();
    if (Core::MessageQueue* queue = m_client->getMessageQueue()) {
        // m_observedShip is empty at this point, although a ship may already be observed. This
        // message makes onObservedShipChanged() attach its circle now that populate() has made the
        // objects.
        queue->post(*Core::makeRef<Core::Message>(kObservedShipChanged));
        queue->post(*Core::makeRef<Core::Message>(kMarkedShipsChanged));
    }
}

void SeaBattleView::populate()
{
    // Fills the new scene from the battle's records; later arrivals come through the update
    // messages. Without a battle only the info tip below is handled.
    Database::SeaBattle* battle = observedBattle();
    UiProxySet* proxies = m_client->getUiProxies();
    if (battle != nullptr) {
        for (const auto& ship : battle->ships()) {
            if (ship) {
                m_objects->createBattleShip(ship.get());
            }
        }
        for (const auto& obstacle : battle->obstacles()) {
            if (obstacle) {
                m_objects->createObstacle(obstacle.get());
            }
        }
        if (proxies != nullptr) {
            proxies->seaBattle().setAimMode(true);
        }
    }
    StateMgr* state = m_client->getStateMgr();
    Database::Trader* player = state != nullptr ? state->observation().localPlayer() : nullptr;
    const Database::PlayerData* data = player != nullptr ? player->playerData.get() : nullptr;
    // The bit in the player's data decides about the introduction. If it is clear, or there is no
    // data, the tip action is sent and the info dialog opened; otherwise the dialog pause is
    // lifted at once.
    if (data == nullptr || (data->valueC() & kInfoTipBit) == 0) {
        if (SendActionQueue* queue = m_client->getSendQueue()) {
            queue->push(new ActionPlayerTip(player, kInfoTip, 0));
        }
        if (proxies != nullptr) {
            proxies->building().openDialog(proxies->dialogList(), UiDialogList::kSeaBattleInfoDialog);
        }
    } else if (proxies != nullptr) {
        proxies->game().setDialogPause(false);
    }
}

void SeaBattleView::leave()
{
    if (m_client == nullptr) {
        return;
    }
    releaseScene();
    sendSignal(m_client, GuiSignalId::SeaBattleLeft);
    if (Components::EffectSystem* effects = m_client->getEffectSystem()) {
        if (Render::ParticleSystemMgr* particles = effects->particleMgr()) {
            // The effect system belongs to the client and not to this scene, so the battle's
            // remaining smoke and fire would otherwise carry on in the next view.
            particles->clearSystems();
        }
    }
}

// --- the frame ---

Database::SeaBattle* SeaBattleView::observedBattle() const
{
    // Asked anew each time instead of being stored, so it follows the observation. Null without a
    // client, a state manager or an observed battle.
    StateMgr* state = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return state != nullptr ? state->observation().seaBattle() : nullptr;
}

void SeaBattleView::update(float time)
{
    if (m_client == nullptr) {
        return;
    }
    Database::SeaBattle* battle = observedBattle();
    UiProxySet* proxies = m_client->getUiProxies();
    if (proxies != nullptr) {
        const UiProxyTownInfo::CursorInfo& cursor = proxies->townInfo().cursorInfo();
        // The camera still stands where the last frame left it, so the ground point matches the
        // picture that is under the cursor.
        screenToGround(cursor.x, cursor.y, m_cursorGround);
    }
    Simulation* simulation = m_client->getSimulation();
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    // The low byte of the world time is the phase of the day: time 0x1C0 has the low byte 192, and
    // 192 / 256 = 0.75. The phase stays below 1 and starts over every 256 units; without a world
    // it is 0.
    applyParameterSet(m_client,
                      static_cast<float>(static_cast<std::uint8_t>(world != nullptr ? world->worldTime() : 0)) /
                          256.0f);
    // Read after the parameter set was applied, so a set that drives the water's colour changes
    // the background in the same frame.
    if (const Render::VectorParameter* water = globalVector(m_client, "g_waterColor");
        water != nullptr && m_mainPass != nullptr) {
        m_mainPass->setClearValues(packedArgb(water->getValue()), 1.0f, 0);
    }
    stepClouds(battle);

    Render::Camera& camera = *m_camera->getCamera();
    // Decides on which side of the objects' update the camera moves. A free camera goes first, so
    // the objects are updated against the new view. A following camera goes after them, or it
    // would trail its ship by a frame. Only a free camera's move is signalled to the GUI.
    const bool following = m_camera->followedObject() != nullptr;
    if (!following) {
        m_camera->advance(time);
        sendSignal(m_client, GuiSignalId::CameraMoved);
    }
    if (Sound* sound = m_client->getSound()) {
        Render::Vector4 at;
        // The listener's position is given in map coordinates, its directions as the camera has
        // them.
        worldToMap(camera.position, at);
        sound->setListener(databaseOf(at), databaseOf(camera.getViewDirection()), databaseOf(camera.getUpVector()));
    }
    m_water.update(camera.target);
    if (m_objects) {
        const anim::Vector4 pick{m_cursorGround.x, m_cursorGround.y, m_cursorGround.z, m_cursorGround.w};
        m_objects->update(camera, &pick, time);
    }
    if (following) {
        m_camera->advance(time);
    }
    // From here on both camera and objects have their final places for the frame; screen
    // positions, shadows, the mirror and the markers have to come after this point to agree with
    // the picture.
    publishShipScreens(battle);
    if (m_shadowsOn) {
        placeShadowCamera();
    }
    if (m_mirrorCamera) {
        m_mirrorCamera->update(camera);
    }
    updateAimingArrow();
    updateTargetLines(battle);
    updateMarkedShips();
    publishMatrices();
}

// Publishes the battle's wind to the shaders and moves the clouds by the simulation time passed
// since the last step, so they rest while that time stands still.
void SeaBattleView::stepClouds(const Database::SeaBattle* battle)
{
    Render::VectorParameter* wind = globalVector(m_client, "g_wind");
    if (wind == nullptr || battle == nullptr) {
        return;
    }
    const float x = battle->windDirection().x;
    const float z = battle->windDirection().z;
    const float q = x * x + z * z;
    // Scales the wind to length 1 on the sea's plane, with the scale itself as the fourth value. A
    // wind of x = 3, z = 4 gives q = 25, s = 0.2 and the vector (0.6, 0, 0.8, 0.2). No wind gives
    // zeros instead of a division by zero.
    const float s = q == 0.0f ? 0.0f : 1.0f / std::sqrt(q);
    wind->setValue({x * s, 0.0f, z * s, s});
    const float t = ComponentSupport::simulationTime(m_client);
    // In kCloudPeriod of simulation time the clouds move by exactly 1 along the wind. The offset
    // is two-dimensional: its x falls with the wind's x, its y grows with the wind's z.
    const float k = (t - m_lastTime) / kCloudPeriod;
    m_cloudOffset.x -= x * s * k;
    m_cloudOffset.y += z * s * k;
    if (m_cloudPosition) {
        m_cloudPosition->setValue(m_cloudOffset);
    }
    m_lastTime = t;
}

// Tells the GUI where each ship stands on the screen and which way it points there. A ship that
// cannot be projected is still reported, as kOffScreen with heading 0, so that an old position
// does not linger.
void SeaBattleView::publishShipScreens(const Database::SeaBattle* battle)
{
    UiProxySet* proxies = m_client->getUiProxies();
    if (battle == nullptr || proxies == nullptr) {
        return;
    }
    for (const auto& ship : battle->ships()) {
        const Components::Object* object = objectOf(ship.get());
        if (object == nullptr) {
            continue;
        }
        Render::Vector4 screen = kOffScreen;
        float heading = 0.0f;
        const Render::Vector4 at = renderOf(object->transform().translation());
        Render::Vector4 projected;
        if (projectToScreen(at, projected)) {
            // Axis 2 is the ship's forward direction. Projecting the ship and a point one axis
            // length ahead of it gives the heading as the player sees it, with the camera's turn
            // and perspective included.
            const anim::Vector4& forward = object->transform().axis(2);
            const Render::Vector4 ahead{at.x + forward.x, at.y + forward.y, at.z + forward.z, at.w};
            Render::Vector4 aheadProjected;
            if (projectToScreen(ahead, aheadProjected)) {
                heading = screenHeading(aheadProjected.x - projected.x, aheadProjected.y - projected.y);
            }
            screen = projected;
            // Added after the heading was taken, so it does not enter into the direction.
            screen.x += kScreenNudge;
            screen.y += kScreenNudge;
        }
        proxies->seaBattle().rememberCamera(ship.get(), screen, heading);
    }
}

void SeaBattleView::placeShadowCamera() { placeShadow(m_shadowCamera.get(), m_shadowViewProjection.get()); }

void SeaBattleView::publishMatrices()
{
    // The matrix parameters exist only after an init() with a device.
    if (!m_view || !m_camera) {
        return;
    }
    const Render::Camera& camera = *m_camera->getCamera();
    m_viewInverse->setValue(kit::transpose4(inverseOf(camera.view)));
    m_view->setValue(kit::transpose4(camera.view));
    m_viewProjection->setValue(kit::transpose4(camera.viewProjection));
}

// --- markers ---

void SeaBattleView::updateAimingArrow()
{
    // Shows an arrow on the observed ship that turns towards the cursor while the GUI asks for
    // one. It is attached once and afterwards only its offset changes; when the request ends it is
    // detached.
    UiProxySet* proxies = m_client->getUiProxies();
    const bool wanted = proxies != nullptr && proxies->townInfo().cursorInfo().aimingArrow;
    Components::Object* ship = objectOf(m_observedShip.get());
    if (wanted && ship != nullptr) {
        if (!m_aimingArrow) {
            m_aimingArrow = m_objects->attachSelection(ship, kAimingArrow,
                                                       colourOf(m_client, ClientConfigData::SelectionShipBattle));
        }
        auto* attachments =
            componentOf<Components::AttachmentsInterface>(ship, Components::AttachmentsInterface::kInterfaceName);
        anim::Transform offset;
        // The present offset is read first because its translation is kept; only the rotation is
        // replaced.
        if (m_aimingArrow && attachments != nullptr && attachments->offsetByKey(kAimingArrow, offset)) {
            const anim::Vector4& at = ship->transform().translation();
            const float dx = m_cursorGround.x - at.x;
            const float dz = m_cursorGround.z - at.z;
            float angle = 0.0f;
            // The angle about the y axis, 0 towards +z and a quarter turn towards +x: dx = 1, dz =
            // 1 gives pi / 4. With almost no distance along z it is set to a quarter turn,
            // positive only if dx is above 0.
            if (std::fabs(dz) <= kInverseTolerance) {
                angle = dx > 0.0f ? kPi / 2.0f : -kPi / 2.0f;
            } else {
                angle = std::atan2(dx, dz);
            }
            anim::Vector4 rows[3];
            anim::Quaternion::fromAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, angle).toRows(rows[0], rows[1], rows[2]);
            attachments->setOffsetByKey(kAimingArrow, {rows[0], rows[1], rows[2], offset.translation()});
        }
    } else if (!wanted && m_aimingArrow) {
        // Without an object for the ship there is nothing to detach from, and only the reference
        // is dropped.
        if (ship != nullptr) {
            Objects::detachChildren(ship, kAimingArrow);
        }
        m_aimingArrow.reset();
    }
}

void SeaBattleView::updateTargetLines(const Database::SeaBattle* battle)
{
    StaticLineRenderer* lines = m_objects ? m_objects->lineRenderer() : nullptr;
    if (lines == nullptr) {
        return;
    }
    // The row is rebuilt each frame because the ships move. Clearing it ahead of the battle test
    // also removes the old lines once no battle is observed.
    lines->clearRow(kTargetLineRow);
    if (battle == nullptr) {
        return;
    }
    for (const auto& ship : battle->ships()) {
        const Database::SeaBattleShip* target = ship ? ship->target() : nullptr;
        // The owner is reached from the battle ship over its ship and convoy, and each link may be
        // missing. Only ships of human players get a line to their target.
        const Database::Ship* own = ship ? ship->ship() : nullptr;
        const Database::Convoy* convoy = own != nullptr ? own->convoy() : nullptr;
        const Database::Trader* owner = convoy != nullptr ? convoy->owner() : nullptr;
        if (target == nullptr || owner == nullptr || owner->kind != Database::Trader::kHumanPlayer) {
            continue;
        }
        const Components::Object* from = objectOf(ship.get());
        const Components::Object* to = objectOf(target);
        if (from != nullptr && to != nullptr) {
            const anim::Vector4& a = from->transform().translation();
            const anim::Vector4& b = to->transform().translation();
            // Both ends lie at one fixed height, so the line stays level whatever height the ships
            // have; the fourth value is half the line's width.
            lines->addPolyline(kTargetLineRow, {{a.x, kTargetLineHeight, a.z, kTargetLineHalfWidth},
                                                {b.x, kTargetLineHeight, b.z, kTargetLineHalfWidth}});
        }
    }
}

void SeaBattleView::updateMarkedShips()
{
    // Compares the GUI's marked ships with those shown, slot by slot, and touches only slots that
    // changed. The proxy's array must have at least as many entries as m_markedShips.
    UiProxySet* proxies = m_client->getUiProxies();
    if (proxies == nullptr || !m_objects) {
        return;
    }
    for (std::size_t i = 0; i < m_markedShips.size(); ++i) {
        Database::SeaBattleShip* marked = proxies->seaBattle().broadsideSectors()[i].get();
        if (marked == m_markedShips[i].get()) {
            continue;
        }
        // Each slot has its own key, so clearing one slot leaves the circles of the others alone,
        // even when two slots name the same ship.
        const auto key = static_cast<std::uint32_t>(kFirstMarkedCircle + i);
        if (Components::Object* old = objectOf(m_markedShips[i].get())) {
            Objects::detachChildren(old, key);
        }
        if (Components::Object* object = objectOf(marked)) {
            m_objects->attachSelection(object, key, colourOf(m_client, ClientConfigData::SelectionShipBattleTarget));
        }
        m_markedShips[i] = marked;
    }
}

void SeaBattleView::updateObservedShip()
{
    // Moves the observed ship's circle from the old ship to the new one. An unchanged ship returns
    // early, so a repeated message does not attach a second circle.
    StateMgr* state = m_client->getStateMgr();
    Database::SeaBattleShip* observed = state != nullptr ? state->observation().seaBattleShip() : nullptr;
    if (observed == m_observedShip.get() || !m_objects) {
        return;
    }
    if (Components::Object* old = objectOf(m_observedShip.get())) {
        Objects::detachChildren(old, kObservedCircle);
        Objects::detachChildren(old, kAimingArrow);
    }
    // The arrow went with the old ship. Once the reference is empty, updateAimingArrow() attaches
    // a new one to the new ship if the GUI still wants it.
    m_aimingArrow.reset();
    if (Components::Object* object = objectOf(observed)) {
        m_objects->attachSelection(object, kObservedCircle, colourOf(m_client, ClientConfigData::SelectionShipBattle));
    }
    m_observedShip = observed;
}

// --- messages ---

Components::Object* SeaBattleView::objectOf(const void* record) const
{
    // The object list knows records by address and objects by serial, so the lookup takes two
    // steps. Null records and a missing scene give null, which lets callers pass unchecked
    // pointers.
    if (record == nullptr || !m_objects) {
        return nullptr;
    }
    return m_objects->find(m_objects->serialOf(record));
}

// Removes one object during the battle. The camera stops following it first, for the same reason
// as in releaseScene(). Null is accepted, so callers can pass on the result of a failed lookup.
void SeaBattleView::destroyObject(Components::Object* object)
{
    if (object == nullptr || !m_objects) {
        return;
    }
    if (m_camera && m_camera->followedObject() == object) {
        m_camera->follow(nullptr);
    }
    m_objects->destroy(object);
}

void SeaBattleView::onShipUpdate(const Core::Message& message)
{
    // The cast relies on the handler being connected to this message's id only. Kinds of change
    // other than creation and removal need no step here.
    const auto& update = static_cast<const MessageBattleShipUpdate&>(message);
    if (!m_objects || update.record() == nullptr) {
        return;
    }
    if (update.changeKind() == kCreated) {
        if (objectOf(update.record()) == nullptr) {
            m_objects->createBattleShip(update.record());
        }
    } else if (update.changeKind() == kRemoved) {
        destroyObject(objectOf(update.record()));
    }
}

void SeaBattleView::onRemoveRequest(const Core::Message& message)
{
    if (m_objects) {
        // The message carries the object's serial and not its record, since the record stays in
        // the battle.
        destroyObject(m_objects->find(static_cast<const ObjectMessage&>(message).value));
    }
}

void SeaBattleView::onProjectileUpdate(const Core::Message& message)
{
    const auto& update = static_cast<const MessageProjectileUpdate&>(message);
    Database::Projectile* shot = update.record();
    if (!m_objects || shot == nullptr) {
        return;
    }
    switch (update.changeKind()) {
    case kCreated:
        if (objectOf(shot) == nullptr) {
            m_objects->createProjectile(shot);
        }
        break;
    case kRemoved:
        destroyObject(objectOf(shot));
        break;
    case kHit:
        if (Components::Object* ball = objectOf(shot)) {
            // playHit() uses the ball's transform and effect component, so the ball can be
            // destroyed only afterwards.
            playHit(*shot, ball);
            destroyObject(ball);
        }
        break;
    default:
        break;
    }
}

// The effects play on the cannon ball's own effect component, placed relative to the ball: the
// hit point is taken into the ball's frame for every kind, so that the effect shows where the
// shot struck, on the water or on the ship.
void SeaBattleView::playHit(const Database::Projectile& shot, Components::Object* ball)
{
    auto* effects = componentOf<Components::EffectInterface>(ball, Components::EffectInterface::kInterfaceName);
    if (effects == nullptr) {
        return;
    }
    const std::uint32_t kind = Shared::shotHitKind(shot);
    const Database::Vector4& p = shot.position();
    anim::Transform inverse;
    // A transform that cannot be inverted leaves the hit point in world coordinates.
    if (!ball->transform().invert(inverse, kInverseTolerance)) {
        inverse = anim::Transform::identity();
    }
    Components::EffectInterface::Parameters trigger;
    trigger.factor = 0.0f;
    trigger.count = -1;
    // Takes a world point into the ball's frame and carries w along untouched. For an unturned
    // ball at (10, 2, 5), a hit at (10, 0.1, 5) becomes (0, -1.9, 0).
    const auto local = [&](const anim::Vector4& point) {
        const anim::Vector4 at = inverse.transformPoint({point.x, point.y, point.z, 1.0f});
        return Render::ParticleVector{at.x, at.y, at.z, point.w};
    };
    if (kind == kHitWater) {
        // The splash uses the shot's x and z but a fixed height just above the sea, so it does not
        // depend on how deep the shot's last position lies.
        trigger.position = local({p.x, kWaterHitHeight, p.z, p.w});
        trigger.direction = {0.0f, 1.0f, 0.0f, 0.0f};
        effects->playEffectAt("hit_water", true, trigger);
        return;
    }
    Database::SeaBattleShip* hitShip = Shared::shotHitShip(shot);
    Components::Object* shipObject = objectOf(hitShip);
    // A found object also shows that hitShip is not null, because objectOf() gives null for null;
    // the damage reads below depend on this test.
    if (shipObject == nullptr) {
        return;
    }
    auto* shipEffects =
        componentOf<Components::EffectInterface>(shipObject, Components::EffectInterface::kInterfaceName);
    trigger.position = local({p.x, p.y, p.z, p.w});
    if (kind == kHitHull) {
        trigger.direction = {0.0f, 1.0f, 0.0f, 0.0f};
        effects->playEffectAt("hit_shipbody", true, trigger);
        // The level selects lasting effects on the ship itself: 0 gives none, 1 and 2 give smoke,
        // 3 and above smoke and fire.
        const std::uint8_t damage = hitShip->byteA();
        if (damage != 0 && shipEffects != nullptr) {
            shipEffects->setEffectEmitting("smoke_ship", true);
            if (damage > 2) {
                shipEffects->setEffectEmitting("fire", true);
            }
        }
    } else if (kind == kHitSails) {
        const Database::Vector4& d = shot.velocity();
        // The sail effect points along the shot's flight, scaled to length 1. A shot at rest gives
        // a zero direction instead of a division by zero.
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const float scale = length != 0.0f ? 1.0f / length : 0.0f;
        trigger.direction = {d.x * scale, d.y * scale, d.z * scale, d.w * scale};
        effects->playEffectAt("hit_shipsail", true, trigger);
        if (auto* colour = componentOf<ColorInterface>(shipObject, ColorInterface::kInterfaceName)) {
            // Each step of sail damage takes 0.2 off the palette value: 0 gives 1.0, 2 gives 0.6
            // and 5 gives 0.
            colour->setPaletteValue(1.0f - kSailDamageStep * static_cast<float>(hitShip->byteB()));
        }
    }
}

void SeaBattleView::onObservedShipChanged(const Core::Message&) { updateObservedShip(); }

void SeaBattleView::onTimeStep(const Core::Message& message)
{
    if (m_objects) {
        // Hands the simulation step on to the object list of the scene.
        m_objects->post(message);
    }
}

// --- render ---

void SeaBattleView::render()
{
    if (m_client == nullptr || !m_renderHelper) {
        return;
    }
    // The batches are filled from nothing each frame. The array below gives the helper's batches
    // under the same numbers that init() divided among the passes.
    m_renderHelper->clear();
    std::array<Render::Batch*, RenderHelper::kBatchCount> batches{};
    for (std::uint32_t i = 0; i < RenderHelper::kBatchCount; ++i) {
        batches[i] = m_renderHelper->batch(i);
    }
    if (Render::Unit* water = m_water.unit(); water != nullptr && batches[kWaterBatch] != nullptr) {
        batches[kWaterBatch]->add(water);
    }
    if (m_objects) {
        m_objects->submitVisible(*m_renderHelper, kLineBatch);
    }
    if (Components::EffectSystem* effects = m_client->getEffectSystem()) {
        Render::ParticleSystemMgr* particles = effects->particleMgr();
        if (particles != nullptr && !particles->systems().empty()) {
            particles->submit(batches, false);
            const Render::Vector4& eye = m_camera->getCamera()->position;
            // Sorted after the particles were added and by the distance from the camera that
            // update() left.
            batches.back()->sortByDistance({eye.x, eye.y, eye.z});
        }
    }
    if (m_skyMesh) {
        m_skyMesh->submit(batches);
    }
    m_renderHelper->submit(m_device.get());
    // Requested after the scene's own batches were submitted.
    if (m_frameShader) {
        m_frameShader->requestRender();
    }
}

// --- camera, conversions and the GUI ---

void SeaBattleView::cameraInput(std::uint32_t command, std::int32_t value)
{
    if (m_client != nullptr) {
        m_camera->input(command, static_cast<float>(value));
    }
}

void SeaBattleView::focusCamera(const Render::Vector4& mapPoint)
{
    if (m_client != nullptr) {
        // The matrix moves the point only if its w is 1.
        m_camera->moveTo(transformed(mapPoint, m_mapToWorld), false);
    }
}

void SeaBattleView::followObject(std::uint32_t objectId)
{
    if (m_client == nullptr) {
        return;
    }
    Components::Object* object = m_objects ? m_objects->find(objectId) : nullptr;
    // Starting to follow from a free camera first moves it to the object; a change from one
    // followed object to another skips that. An id without an object ends the following, since
    // follow() then gets null.
    if (m_camera->followedObject() == nullptr && object != nullptr) {
        m_camera->moveTo(renderOf(object->transform().translation()), false);
    }
    m_camera->follow(object);
}

void SeaBattleView::followRecord(const Database::Data* record)
{
    if (m_client == nullptr) {
        return;
    }
    // A null record or a missing scene becomes id 0, the value that stands for no object.
    followObject(record != nullptr && m_objects ? m_objects->serialOf(record) : 0);
}

float SeaBattleView::cameraZoom() { return m_client != nullptr ? m_camera->zoom() : 0.0f; }

void SeaBattleView::updateHoverInfo()
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr) {
        return;
    }
    UiProxyTownInfo::CursorInfo& cursor = proxies->townInfo().cursorInfo();
    const Components::Object* hovered = m_objects ? m_objects->hovered() : nullptr;
    // The logic type is tested before the casts below, which are unchecked. Over anything but a
    // battle ship the cursor's record is left as it was.
    if (const auto* logic = componentOf<LogicInterface>(hovered, LogicInterface::kInterfaceName);
        logic != nullptr && logic->logicType() == LogicInterface::kBattleShip) {
        cursor.tooltipRecord = static_cast<const BattleShipComponent*>(logic)->record();
        proxies->townInfo().setHoveredBattleShip(static_cast<const BattleShipComponent*>(logic)->record());
    }
    Render::Vector4 cell;
    worldToMap(m_cursorGround, cell);
    const auto whole = [](float value) {
        // Rounded and held to 16 bits before the cast, as converting a float outside the target's
        // range is undefined: 12.6 becomes 13 and -3.2 becomes 0.
        return static_cast<std::uint16_t>(std::clamp(std::round(value), 0.0f, 65535.0f));
    };
    cursor.cellA = whole(cell.x);
    cursor.cellB = whole(cell.z);
}

bool SeaBattleView::worldToMap(const Render::Vector4& world, Render::Vector4& map)
{
    // Like the conversions below, it returns false without a client and then leaves the output
    // untouched.
    if (m_client == nullptr) {
        return false;
    }
    map = transformed(world, m_worldToMap);
    return true;
}

bool SeaBattleView::mapToWorld(const Render::Vector4& map, Render::Vector4& world)
{
    if (m_client == nullptr) {
        return false;
    }
    world = transformed(map, m_mapToWorld);
    return true;
}

bool SeaBattleView::screenToGround(float x, float y, Render::Vector4& world)
{
    if (m_client == nullptr) {
        return false;
    }
    world = GameCam::screenToGround(m_device.get(), *m_camera->getCamera(), {x, y, 0.0f, 0.0f});
    return true;
}

bool SeaBattleView::projectToScreen(const Render::Vector4& world, Render::Vector4& screen)
{
    if (m_client == nullptr) {
        return false;
    }
    // The result is also false when the camera cannot project the point, which
    // publishShipScreens() reports as off the screen.
    return GameCam::projectToScreen(*m_camera->getCamera(), world, screen);
}

} // namespace Client
