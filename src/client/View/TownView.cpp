/*
 * Runs the town scene from entry to exit. After init has made the render passes and cameras, enter
 * builds one town: terrain, object registries, buildings, minimap and flock, all placed through
 * the m_localToWorld shift. Each frame update moves the camera and publishes its matrices, and
 * render then gathers the batches and submits them. Both steps share m_loadingStage: render, or a
 * timeout in update, ends the loading screen, and the following update makes the one-time
 * first-frame checks. leave and release tear the town down through clearScene, while passes,
 * cameras and sky stay for the next town.
 */
#include "client/View/TownView.h"

#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/Observation.h"
#include "client/Sound/Atmo.h"
#include "client/Sound/Sound.h"
#include "client/Sound/TownObserver.h"
#include "client/Ui/UiProxySet.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/UserOptions.h"
#include "client/View/Helper/BoidMan.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Helper/Minimap.h"
#include "client/View/Helper/ObjectGrid.h"
#include "client/View/Helper/RenderHelper.h"
#include "client/View/Helper/WeatherMgr.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/StaticLineRenderer.h"
#include "client/View/ParameterSet.h"
#include "client/View/TownObjects.h"
#include "client/View/ViewMgr.h"
#include "client/View/ViewVectorParameter.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/EffectSystem.h"
#include "components/MotionManager.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "core/Hash.h"
#include "core/Report.h"
#include "database/Towns/Town.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "platform/os/LocalClock.h"
#include "platform/render/D3d9.h"
#include "render/Batch.h"
#include "render/Context.h"
#include "render/Device.h"
#include "render/Material.h"
#include "render/MatrixParameter.h"
#include "render/Mesh.h"
#include "render/MirrorCamera.h"
#include "render/Particles/ParticleSystemMgr.h"
#include "render/Patch.h"
#include "render/PipelineState.h"
#include "render/RenderTarget.h"
#include "render/Sector.h"
#include "render/ShadowCamera.h"
#include "render/Terrain.h"
#include "render/TextureParameter.h"
#include "render/TextureShader.h"
#include "render/TimeParameter.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"
#include "render/VertexBuffer.h"
#include "render/VertexDescriptor.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Sync/TimeInfo.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace Client {

namespace {

using ObjectLookup::rulesOf;

// The town's sound hears of the buildings in view anew each frame.
void clearSoundInput(Sound& sound)
{
    // Only the input gathered by the town observer is dropped. update does this each frame and
    // leave does it once more, so no building of the town left behind remains in the list.
    if (Atmo* atmo = sound.getAtmo()) {
        atmo->townObserver().clearInput();
    }
}

// The tolerance handed to the matrix inversion; it is the float epsilon, 2 to the power −23.
constexpr float kInverseTolerance = 1.1920929e-7f;
// Start value for a running minimum and, negated, for a running maximum, so that the first real
// coordinate compared replaces it.
constexpr float kLargest = 3.40282e38f;
// The wind's random turn: (u − 0.5) × this, at most 0.4712389 radians either way.
constexpr float kWindSpread = 0.9424779f;
// A random number modulo 1987 lies in 0 to 1986. The test "above 992" holds for the 994 values 993
// to 1986 and fails for the 993 values 0 to 992, so both sides of the wind are nearly equally
// likely.
constexpr std::uint32_t kWindModulus = 1987;
constexpr std::uint32_t kWindThreshold = 992;
// The flock's first target, a world point.
constexpr anim::Vector4 kFlockTarget{729.0f, 10.0f, -1119.0f, 0.0f};
// The mirror plane of the water at height 0.
constexpr Render::Vector4 kWaterPlane{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Render::Vector4 kGrey{0.5f, 0.5f, 0.5f, 1.0f};
// The post effect's strength with the option on.
constexpr float kPostEffectStrength = 0.5f;
// The town's status bits the first frame reads, and the weather kind of the hint.
constexpr std::uint32_t kOrdinaryStatusMask = 0x1u | 0x2u | 0x4u | 0x8u | 0x100u | 0x200u | 0x400u | 0x4000u;
constexpr std::uint32_t kHintWeather = 6;
constexpr std::uint32_t kOrdinaryStateCode = 2;
// The switchable decorations show with bit 9 of the status flags and without bit 4 of the
// second flag word; bit 1 of the status flags brings the ground fog.
constexpr std::uint32_t kSwitchableStatus = 0x200u;
constexpr std::uint32_t kSwitchableBlocked = 0x10u;
constexpr std::uint32_t kFogStatus = 0x2u;
// The trader state of a player whose home town greets him with its video.
constexpr std::uint8_t kGreetedState = 1;

// p × M for a row-vector matrix.
Render::Vector4 transformed(const Render::Vector4& p, const kit::Matrix4& m)
{
    // The shift sits in elements 12 to 14 and is multiplied by p.w: a point needs w = 1 to be
    // moved, and a vector with w = 0 is only turned.
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + p.w * m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + p.w * m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + p.w * m[14], p.x * m[3] + p.y * m[7] + p.z * m[11] + p.w * m[15]};
}

// Turned about y by the angle: x' = x cos a + z sin a, z' = z cos a − x sin a.
Render::Vector4 turned(const Render::Vector4& p, float angle)
{
    // Example: (1, 0, 0) turned by a quarter turn (angle π/2) has c = 0 and s = 1 and becomes (0,
    // 0, −1). The minimap's frame uses the same sense of turning, and focusCamera relies on that.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {p.x * c + p.z * s, p.y, p.z * c - p.x * s, p.w};
}

kit::Matrix4 translation(float x, float y, float z)
{
    // The shift goes into the last row, where transformed expects it for row vectors.
    kit::Matrix4 m = kit::identity4();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

kit::Matrix4 inverseOf(const kit::Matrix4& m)
{
    kit::Matrix4 inverse = kit::identity4();
    kit::invert4(m, inverse, kInverseTolerance);
    return inverse;
}

// The product is formed in double and only then narrowed, so 0x80000000 gives exactly 0.5. The
// narrowing can round up: 0xFFFFFFFF becomes 1.0, so the range includes both 0 and 1.
float unitFraction(std::uint32_t value) { return static_cast<float>(value * (1.0 / 4294967296.0)); }

ClientConfig* configOf(ClientData* client) { return client != nullptr ? client->getClientConfig() : nullptr; }

Render::VectorDataParameter* contextVector(ClientData* client, const char* name)
{
    // The result is null without a client or its parameters, and also when the parameter found is
    // not a vector, since the dynamic_cast then fails. Callers therefore test the pointer before
    // each use.
    const ClientConfig* config = configOf(client);
    if (config == nullptr || !config->data.contextParameters) {
        return nullptr;
    }
    return dynamic_cast<Render::VectorDataParameter*>(
        config->data.contextParameters->find(Components::internName(name)));
}

StateMgr* stateOf(ClientData* client) { return client != nullptr ? client->getStateMgr() : nullptr; }

Database::World* worldOf(ClientData* client)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->world() : nullptr;
}

float gameTimeOf(ClientData* client)
{
    // This is the simulation's game time, as opposed to clockOf, which reads the client's
    // TimeInfo. Both fall back to 0 when their source is absent.
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    const Shared::StepTimer* timer = simulation != nullptr ? simulation->timer() : nullptr;
    return timer != nullptr ? timer->gameSeconds() : 0.0f;
}

float clockOf(ClientData* client)
{
    const Shared::TimeInfo* time = client != nullptr ? client->getTimeInfo() : nullptr;
    return time != nullptr ? time->seconds : 0.0f;
}

UiProxySet* proxiesOf(ClientData* client) { return client != nullptr ? client->getUiProxies() : nullptr; }

bool videoRunning(ClientData* client)
{
    UiProxySet* proxies = proxiesOf(client);
    // update and render both return early while this holds, so the town neither moves nor draws
    // behind a video.
    return proxies != nullptr && proxies->video().holdsPause();
}

void sendSignal(ClientData* client, GuiSignalId signal)
{
    if (const GuiSignalDispatcher* signals = client != nullptr ? client->getGuiSignals() : nullptr) {
        signals->send(signal, 0, -1, 0);
    }
}

Render::Vector4 toRender(const Database::Vector4& v) { return {v.x, v.y, v.z, v.w}; }
Database::Vector4 toDatabase(const Render::Vector4& v) { return {v.x, v.y, v.z, v.w}; }

std::array<Render::Batch*, RenderHelper::kBatchCount> batchesOf(const RenderHelper& helper)
{
    std::array<Render::Batch*, RenderHelper::kBatchCount> batches{};
    for (std::uint32_t i = 0; i < RenderHelper::kBatchCount; ++i) {
        batches[i] = helper.batch(i);
    }
    return batches;
}

} // namespace

TownView::TownView()
    : m_localToWorld(translation(kDefaultOffsetX, 0.0f, kDefaultOffsetZ)),
      m_worldToLocal(translation(-kDefaultOffsetX, 0.0f, -kDefaultOffsetZ))
{
}

TownView::~TownView()
{
    // release comes first because clearScene still works with the weather and the other members
    // reset below it.
    release();
    m_renderHelper.reset();
    m_camera.reset();
    m_mirrorCamera.reset();
    m_shadowCamera.reset();
    m_weather.reset();
    m_flock.reset();
    m_skyBatch.reset();
}

float TownView::townYawOf(std::uint8_t orientation)
{
    // Orientation counts eighths of a turn downwards from π: 0 gives π, 2 gives π/2, 4 gives 0 and
    // 6 gives −π/2.
    return std::numbers::pi_v<float> - static_cast<float>(orientation) * (std::numbers::pi_v<float> / 4.0f);
}

float TownView::yearFraction(std::uint32_t worldStep)
{
    // The remainder is taken on the integers before the division, so a high step count loses no
    // precision to float. Step 0 and step kStepsPerYear both give 0, and half a year gives 0.5.
    return static_cast<float>(worldStep % kStepsPerYear) / static_cast<float>(kStepsPerYear);
}

Database::Town* TownView::town() const
{
    StateMgr* state = stateOf(m_client);
    return state != nullptr ? state->observation().town() : nullptr;
}

const Shared::TownData* TownView::townRecord(const Database::Town& town) const
{
    const Shared::DataMgr* rules = rulesOf(m_client);
    // A town whose index lies past the end of the rules' list has no record. enter then goes on
    // with the default offset, sea direction 0 and no terrain. The pointer returned points into
    // the rules' own list and is not the caller's to free.
    if (rules == nullptr || town.index >= rules->towns.size()) {
        return nullptr;
    }
    return &rules->towns[town.index];
}

Render::Vector4 TownView::toWorld(float x, float y, float z) const
{
    return transformed({x, y, z, 1.0f}, m_localToWorld);
}

Components::Object* TownView::objectOf(const void* record) const
{
    // Null records are accepted so that callers can pass an empty selection straight in. Without a
    // registry there is nothing to look up, so the scene must drop its selection before m_objects
    // goes.
    if (record == nullptr || !m_objects) {
        return nullptr;
    }
    return m_objects->find(m_objects->serialOf(record));
}

bool TownView::worldPaused() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    return simulation != nullptr && simulation->isPaused();
}

// --- set-up and release ---

void TownView::init(ClientData* client)
{
    // The client is stored first because the helper functions used below start from it. With no
    // client, init ends here and the null m_client makes enter, update, render and leave return at
    // once.
    m_client = client;
    m_device = client != nullptr ? client->getDevice() : nullptr;
    if (client == nullptr) {
        return;
    }
    if (m_device) {
        m_renderHelper = Core::makeRef<RenderHelper>(m_device.get(), kPassCount);
        // Each pass draws its own batches: 0 for the shadow, 1 for the reflection, 2 for the
        // refraction and the ten batches 3 to 12 for the main picture. Code that fills a batch by
        // its number depends on this split.
        m_renderHelper->setPassBatches({0}, kShadowPass);
        m_renderHelper->setPassBatches({1}, kReflectionPass);
        m_renderHelper->setPassBatches({2}, kRefractionPass);
        m_renderHelper->setPassBatches({3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, kMainPass);
        m_mainPass = m_renderHelper->pass(kMainPass);
        m_refractionPass = m_renderHelper->pass(kRefractionPass);
    }
    ViewMgr* views = client->getViewMgr();
    Render::BaseParameter* time = views != nullptr ? views->timeParameter() : nullptr;
    Render::StateSet* mainSet = nullptr;
    if (m_mainPass != nullptr) {
        m_mainPass->init(m_device.get(), 0, kPassName, true);
        mainSet = m_mainPass->stateSet();
        if (mainSet != nullptr && time != nullptr) {
            mainSet->add(time);
        }
    }

    const Shared::DataMgr* rules = rulesOf(client);
    // The camera is made even when there is no device, because enter and update use m_camera
    // without testing it.
    m_camera = Core::makeRef<GameCam>(client);
    m_camera->configure(rules != nullptr ? rules->cameraViews.views[Shared::CameraViewData::TownView]
                                         : GameCam::defaultRecord());
    m_camera->setMode(GameCam::Town);
    m_camera->setZoomFactors(kZoomFactorA, kZoomFactorB);
    // The camera's second stage: the player turns the town camera only while command 16 allows it.
    m_camera->setTurningEnabled(false);
    // From here on everything needs the device. Without one the passes, the view parameters and
    // the sky stay null, and render returns because m_renderHelper is missing.
    if (!m_device) {
        return;
    }
    Render::Camera* camera = m_camera->getCamera();

    m_mirrorCamera = Core::makeRef<Render::MirrorCamera>();
    // Water at height 0 is only the starting value; update replaces the plane each frame with the
    // height read from g_waterData.
    m_mirrorCamera->setPlane(kWaterPlane);
    m_mirrorCamera->init(m_renderHelper->pass(kReflectionPass), m_device.get());
    m_mirrorCamera->update(*camera);

    m_shadowCamera = Core::makeRef<Render::ShadowCamera>();
    Render::Context* shadowPass = m_renderHelper->pass(kShadowPass);
    if (m_shadowCamera->init(camera, m_device.get(), shadowPass)) {
        if (shadowPass != nullptr && shadowPass->stateSet() != nullptr && time != nullptr) {
            shadowPass->stateSet()->add(time);
        }
        placeShadowCamera();
    }
    if (mainSet != nullptr) {
        const auto sampler = m_device->create<Render::TextureParameter::SamplerState>(kShadowSamplerId);
        mainSet->add(Core::makeRef<Render::TextureParameter>("shdw", m_device.get(), m_shadowCamera->depthTexture(),
                                                             sampler.get())
                         .get());
        // The matrices here are made for row vectors, so each one is transposed before it is
        // handed to a shader parameter. A matrix added later must go through transpose4 as well;
        // only the identity start values can do without it, being their own transpose.
        m_shadowViewProjection =
            Core::makeRef<Render::MatrixParameter>("g_ShadowViewProjection", kit::transpose4(shadowViewProjection(
                                                                                 m_shadowCamera->shadowViewProjection(),
                                                                                 m_shadowCamera->depthOffset())));
        mainSet->add(m_shadowViewProjection.get());
        createViewParameters();
    }

    if (m_refractionPass != nullptr) {
        m_refractionPass->init(m_device.get(), 0, kRefractionPassName, true);
        m_refractionPass->setRenderTargetCount(1);
        m_refractionPass->setRenderTarget(0, m_device->create<Render::RenderTarget>(kRefractionTargetId).get());
        m_refractionPass->setDepthStencil(m_device->create<Render::RenderTarget>(kRefractionDepthId).get());
        // m_projection exists only if createViewParameters has run, which needs the main pass's
        // state set. The refraction pass gets the same parameter objects as the main pass, so one
        // call of publishMatrices serves both.
        if (Render::StateSet* set = m_refractionPass->stateSet(); set != nullptr && m_projection) {
            set->add(m_projection.get());
            set->add(m_view.get());
            set->add(m_viewProjection.get());
        }
    }
    createSkyDome();
}

void TownView::createViewParameters()
{
    // The caller must have checked that the main pass has a state set, since it is used here
    // untested. The six parameters are made together, which is why other code tests just one of
    // them.
    Render::StateSet* mainSet = m_mainPass->stateSet();
    m_projection = Core::makeRef<Render::MatrixParameter>("g_Projection", kit::identity4());
    m_view = Core::makeRef<Render::MatrixParameter>("g_View", kit::identity4());
    m_viewProjection = Core::makeRef<Render::MatrixParameter>("g_ViewProjection", kit::identity4());
    m_viewInverse = Core::makeRef<Render::MatrixParameter>("g_ViewInverse", kit::identity4());
    m_viewOld = Core::makeRef<Render::MatrixParameter>("g_ViewOld", kit::identity4());
    m_viewOldInverse = Core::makeRef<Render::MatrixParameter>("g_ViewOldInverse", kit::identity4());
    for (Render::MatrixParameter* parameter : {m_projection.get(), m_view.get(), m_viewProjection.get(),
                                               m_viewInverse.get(), m_viewOld.get(), m_viewOldInverse.get()}) {
        mainSet->add(parameter);
    }
    const Render::Camera& camera = *m_camera->getCamera();
    // The old-view pair starts with the current view, so the first frame sees no jump from an
    // identity matrix to the real camera.
    m_viewOld->setValue(kit::transpose4(camera.view));
    m_viewOldInverse->setValue(kit::transpose4(inverseOf(camera.view)));
    publishMatrices();
}

void TownView::publishMatrices()
{
    // g_ViewOld and its inverse are left out on purpose: update has to fill them before the camera
    // advances, while this method publishes the state after it.
    if (!m_projection || !m_camera) {
        return;
    }
    const Render::Camera& camera = *m_camera->getCamera();
    m_view->setValue(kit::transpose4(camera.view));
    m_viewInverse->setValue(kit::transpose4(inverseOf(camera.view)));
    m_projection->setValue(kit::transpose4(camera.projection));
    m_viewProjection->setValue(kit::transpose4(camera.viewProjection));
}

void TownView::placeShadowCamera() { placeShadow(m_shadowCamera.get(), nullptr); }

void TownView::createSkyDome()
{
    if (!m_device) {
        return;
    }
    using namespace Render::VertexData;
    // Signs of x, y and z, six vertices (two triangles) per face: y −, y +, z −, z +, x −, x +.
    static constexpr std::array<std::array<std::int8_t, 3>, kSkyDomeVertices> kCorners = {{
        {-1, -1, -1}, {-1, -1, 1},  {1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1},
        {-1, 1, -1},  {1, 1, -1},   {-1, 1, 1},  {-1, 1, 1},  {1, 1, -1},  {1, 1, 1},
        {-1, -1, -1}, {1, -1, -1},  {-1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {1, 1, -1},
        {-1, -1, 1},  {-1, 1, 1},   {1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1},
        {-1, -1, -1}, {-1, 1, -1},  {-1, -1, 1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1},
        {1, -1, -1},  {1, -1, 1},   {1, 1, -1},  {1, 1, -1},  {1, -1, 1},  {1, 1, 1},
    }};
    const Core::RefPtr<Render::VertexBuffer> vertices = m_device->createVertexBuffer(
        "SkyDome", {channel(D3DDECLTYPE_FLOAT4, kUsagePosition)}, kSkyDomeVertices, 0);
    const Core::RefPtr<Render::Mesh> mesh = m_device->create<Render::Mesh>();
    const Core::RefPtr<Render::Unit> unit = m_device->create<Render::Unit>();
    m_skyBatch = m_device->create<Render::Batch>();
    // If any part could not be made, the batch is dropped too. m_skyBatch being null is the sign
    // by which render leaves the sky out.
    if (!vertices || !mesh || !unit || !m_skyBatch) {
        m_skyBatch.reset();
        return;
    }
    // The device gives a buffer of its own every time: it is new, so it is filled.
    if (char* out = static_cast<char*>(vertices->lock(0, kSkyDomeVertices * 4 * sizeof(float), 0))) {
        // Each corner writes four floats, the three signed half sizes and w = 1. That is 16 bytes
        // a vertex, matching both the FLOAT4 channel and the locked length.
        for (const auto& corner : kCorners) {
            for (const std::int8_t sign : corner) {
                out = put(out, static_cast<float>(sign) * kSkyDomeHalfSize);
            }
            out = put(out, 1.0f);
        }
        vertices->unlock();
    }
    mesh->setPrimitiveType(Render::Mesh::kTriangleList);
    mesh->setStreamCount(1);
    mesh->setStream(0, vertices.get());
    mesh->setPartCount(1);
    // The vertices form a plain triangle list without an index buffer, three vertices to a
    // triangle: the 36 corners above make 12 triangles, two for each face of the cube.
    mesh->setPart(0, 0, kSkyDomeVertices, 0, kSkyDomeVertices / 3);
    unit->setMesh(mesh.get());
    const Core::RefPtr<Render::Material> material = m_device->create<Render::Material>(kSkyMaterialId);
    if (material) {
        material->requestLoad();
    }
    unit->setMaterial(material.get());
    if (Render::StateSet* set = unit->stateSet()) {
        // The corners are already world coordinates, so the world matrix is the identity and the
        // cube stands around the world's origin.
        set->add(Core::makeRef<Render::MatrixParameter>("g_World", kit::identity4()).get());
    }
    m_skyBatch->add(unit.get());
}

void TownView::release()
{
    // m_client is cleared last, because clearScene needs it to reach the effect system, the
    // construction preview and the citizens.
    m_selectionColour.reset();
    m_postEffect.reset();
    m_postEffectValue.reset();
    clearScene();
    m_client = nullptr;
}

// --- entering ---

void TownView::enter()
{
    // The order below matters. The offset matrices come before the first toWorld call, the terrain
    // before the registries that take its units, and the registries and splines before the
    // builders. The loading screen shown here stays up until finishLoading takes it down.
    if (m_client == nullptr) {
        return;
    }
    UiProxySet* proxies = proxiesOf(m_client);
    if (proxies != nullptr) {
        proxies->game().showLoadingScreen(true, false, false, true);
    }

    Database::Town* current = town();
    chooseWindDirection();
    m_flock = Core::makeRef<BoidMan>();

    const Shared::TownData* record = current != nullptr ? townRecord(*current) : nullptr;
    createTerrain(record);
    const float offsetX = record != nullptr ? record->terrainOffset[0] : kDefaultOffsetX;
    const float offsetZ = record != nullptr ? record->terrainOffset[1] : kDefaultOffsetZ;
    // The two matrices must stay each other's inverse, as worldToMap and mapToWorld rely on it.
    // They hold a shift only, no turn; the town's turn is kept apart in m_yaw.
    m_localToWorld = translation(offsetX, 0.0f, offsetZ);
    m_worldToLocal = inverseOf(m_localToWorld);

    // The camera's bounds: the town's square in the world.
    m_yaw = townYawOf(record != nullptr ? record->seaDirection : 0);
    const Shared::DataMgr* rules = rulesOf(m_client);
    Shared::CameraView camera =
        rules != nullptr ? rules->cameraViews.views[Shared::CameraViewData::TownView] : GameCam::defaultRecord();
    // The town's own square runs from 0 to kTownSize in x but from −kTownSize to 0 in z, so the
    // lower corner is the one with the negative z.
    const Render::Vector4 low = toWorld(0.0f, 0.0f, -kTownSize);
    const Render::Vector4 high = toWorld(kTownSize, 0.0f, 0.0f);
    camera.minPos = camera.minPos1 = {low.x, low.y, low.z, low.w};
    camera.maxPos = camera.maxPos1 = {high.x, high.y, high.z, high.w};
    m_camera->configure(camera);
    m_camera->setMode(GameCam::Town);
    m_camera->setZoomFactors(kZoomFactorA, kZoomFactorB);

    // These are plain pointers into the terrain, handed to all three registries. clearScene
    // accordingly shuts the registries down before it lets the terrain go. Without a terrain the
    // list is empty.
    std::vector<Render::Unit*> terrainUnits;
    if (m_terrain) {
        for (std::uint32_t i = 0; i < m_terrain->meshUnitCount(); ++i) {
            terrainUnits.push_back(m_terrain->meshUnit(i));
        }
    }
    m_objects = Core::makeRef<Objects>();
    m_objects->init(m_client, true, terrainUnits);
    m_previewObjects = Core::makeRef<Objects>();
    m_previewObjects->init(m_client, false, terrainUnits);
    m_decorationObjects = Core::makeRef<Objects>();
    m_decorationObjects->init(m_client, true, terrainUnits);

    m_townSplines.bind(m_client);
    if (Components::EffectSystem* effects = m_client->getEffectSystem()) {
        if (Render::ParticleSystemMgr* particles = effects->particleMgr()) {
            // Version 0 with an empty table makes the next update see a different version and
            // enter this town's settings. The clearing is needed because update uses try_emplace,
            // which would keep an older entry of the same name.
            particles->setParameterVersion(0);
            particles->parameters().clear();
        }
    }

    // The weather manager outlives a single town: clearScene only releases its cloud shader, so it
    // is made once and initialised again at each entry.
    if (!m_weather) {
        m_weather = Core::makeRef<WeatherMgr>();
    }
    m_weather->init(m_client);
    // The kind is remembered here so that update calls setWeather only when the town's weather
    // really changes.
    m_weatherKind = current != nullptr ? WeatherMgr::townWeather(*current) : kNoWeather;
    m_weather->setWeather(m_weatherKind);

    m_selectionColour = Core::makeRef<Render::VectorParameter>("g_selectionColor", Render::Vector4{1, 1, 1, 1});
    subscribeHandlers();

    configureCamera(current);
    // The lines come before the minimap, because createMinimap hands m_lineBatch over to it.
    createLines();
    createMinimap();

    if (current != nullptr) {
        buildBuildings(*this);
        buildRoadLines(*this);
        setUpHarbour(*this);
        buildCartDisplays(*this);
        buildGateWalls(*this);
        buildWallAndTowers(*this);
        buildWallPieces(*this, m_townSplines.quaySpline.get(), false);
        // The region row indexes the static data's region lists: a row the host sent that no list
        // has gets no decorations.
        if (current->region < Shared::BuildingData::kLists) {
            buildDecorationLayer(*this, current->region);
        }
        buildSiege(*this);
        m_citizens.init(current, m_client, m_objects.get());
    }
    createSeagulls();
    rebuildMinimapContent();
    sendSignal(m_client, GuiSignalId::TownViewEntered);

    m_townSet.reset();
    if (ClientConfig* config = configOf(m_client)) {
        if (record != nullptr && record->parameterSet != nullptr) {
            const auto found = config->parameterSetsByName.find(record->parameterSet);
            if (found != config->parameterSetsByName.end()) {
                m_townSet = found->second;
            }
        }
    }
    // The set starts at the beginning of the year; update then applies it in each frame at the
    // current fraction of the year.
    if (m_townSet) {
        m_townSet->applyAt(0.0f);
    }
    if (m_weather->current().kind < kNoWeather) {
        if (const ParameterSet* set = m_weather->parameterSet(m_weather->current().kind)) {
            set->applyAt(0.0f);
        }
    }

    // The minimap's pass is cleared with the water's colour, so whatever no unit covers looks like
    // water.
    if (const Render::VectorDataParameter* water = contextVector(m_client, "g_waterColor"); water && m_minimap) {
        const Render::Vector4& c = water->getValue();
        if (Render::Context* pass = m_minimap->pass()) {
            pass->setClearValues(packColor({c.x, c.y, c.z, c.w}), 1.0f, 0);
        }
    }
    // Only x and z belong to the wind's direction. The value is read first so that y and w of the
    // shared parameter keep what they hold.
    if (Render::VectorDataParameter* wind = contextVector(m_client, "g_wind")) {
        Render::Vector4 value = wind->getValue();
        value.x = m_wind.x;
        value.z = m_wind.z;
        wind->setValue(value);
    }
    m_iconAnimate = dynamic_cast<Render::VectorParameter*>(contextVector(m_client, "g_iconAnimate"));
    m_iconsStopped = false;

    const UserOptions* options = m_client->getUserOptions();
    // Missing options count as shadows on. With shadows off the pass is disabled here, and update
    // also skips placing the shadow camera and publishing its matrix.
    m_shadowsOn = options == nullptr || options->current.values.townView.shadow;
    if (m_renderHelper) {
        m_renderHelper->setPassEnabled(kShadowPass, m_shadowsOn);
    }

    if (current != nullptr) {
        m_switchableShown = (current->status.flagWord & kSwitchableStatus) != 0 &&
                            (current->flagsB() & kSwitchableBlocked) == 0;
        if (m_switchableShown && m_objects) {
            for (const Core::RefPtr<Database::DecoObject>& decoration : m_switchable) {
                m_objects->createIceFloe(decoration.get(), 0.0f);
            }
        }
        // Testing for an empty list keeps the fog from being added twice.
        if ((current->status.flagWord & kFogStatus) != 0 && m_fog.empty()) {
            addStatusFog(*current);
        }
    }

    // Starting at 59 makes ringBell treat an entry during minute 0 as the turn of the hour.
    // Entering at 14:00 rings at once; entering at 14:30 sets the value to 30, and the bell waits
    // for the change from 59 to 0.
    m_lastMinute = 59;
    m_loadingStage = kLoading;
    // With no start time stored, the first update in the loading stage sets it, so the minimap's
    // waiting time does not include the building done in enter.
    m_loadingSince.reset();
    m_flockClock = clockOf(m_client);
    m_lastFlockStep = 0.0f;
}

void TownView::createTerrain(const Shared::TownData* record)
{
    // The old terrain goes first, so each early return below leaves the town without one. Of the
    // asset's terrain groups only the first is used.
    m_terrain.reset();
    Components::AssetDatabase* assets = m_client->getAssetDatabase();
    if (record == nullptr || record->terrainAsset == nullptr || assets == nullptr || !m_device) {
        return;
    }
    const Core::RefPtr<Components::Asset> asset = assets->asset(record->terrainAsset);
    if (!asset || asset->terrainGroups.empty()) {
        return;
    }
    m_terrain = Components::AssetDatabase::createTerrain(asset->terrainGroups.front(), m_device.get());
}

void TownView::configureCamera(const Database::Town* town)
{
    // The town's camera starts over the middle of its built area.
    const Database::Vector2 start = town != nullptr ? town->map.centre() : Database::Vector2{};
    // The map's second coordinate is the world's z, hence start.y in the third place.
    m_camera->moveTo(toWorld(start.x, 0.0f, start.y), true);
    const Shared::CameraView& camera = m_camera->record();
    // The axis is turned from the camera's record, which enter has just configured afresh from the
    // rules. Calling this without that step would depend on what the record holds from before.
    m_camera->setAxis(turned(toRender(camera.axis), m_yaw));
}

void TownView::createLines()
{
    m_lines.reset();
    m_lineBatch.reset();
    m_lineUnit.reset();
    if (!m_device) {
        return;
    }
    m_lineMaterial = m_device->create<Render::Material>(kLineMaterialId);
    if (m_lineMaterial) {
        m_lineMaterial->requestLoad();
    }
    m_lineUnit = m_device->create<Render::Unit>();
    if (m_lineUnit) {
        m_lineUnit->setMaterial(m_lineMaterial.get());
    }
    // Both line kinds share one unit and thus one material; their colours are set separately
    // below, to the same grey.
    Render::Unit* const units[] = {m_lineUnit.get(), m_lineUnit.get()};
    m_lines = Core::makeRef<StaticLineRenderer>(m_device.get(), m_client, units);
    m_lines->clearAll();
    m_lines->setColor(0, {kGrey.x, kGrey.y, kGrey.z, kGrey.w});
    m_lines->setColor(1, {kGrey.x, kGrey.y, kGrey.z, kGrey.w});
    m_lineBatch = m_device->create<Render::Batch>();
}

void TownView::createMinimap()
{
    m_minimap = Core::makeRef<Minimap>();
    const Render::Vector4 centre = toWorld(kDefaultOffsetX, 0.0f, kDefaultOffsetZ);
    const float c = std::cos(m_yaw);
    const float s = std::sin(m_yaw);
    // The rows are a turn about y by m_yaw, equal to what turned does, around the point
    // kDefaultOffsetX, kDefaultOffsetZ of the town's square. focusCamera must use the same centre
    // and angle, or a click on the minimap would lead to another place.
    const anim::Transform frame({c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f},
                                {centre.x, centre.y, centre.z, 1.0f});
    m_minimap->init(m_client, frame, kMinimapWidth, kTownSize);
    // The box is gathered once for each town, when its terrain is ready. Flag and extremes are
    // therefore reset together, or the last town's extent would flow into the new one.
    m_terrainBoxDone = false;
    m_terrainMin.fill(kLargest);
    m_terrainMax.fill(-kLargest);
    m_minimap->addBatch(m_lineBatch.get(), 0);
    if (const ClientConfig* config = configOf(m_client)) {
        config->addContextParameters(m_minimap->parameters());
    }
}

void TownView::createSeagulls()
{
    if (!m_objects || !m_flock) {
        return;
    }
    // The generator has a fixed seed of its own, so the gulls draw the same numbers at each entry
    // and take none from the client's generator.
    Core::MT19937 random(kSeagullSeed);
    const Render::Vector4 far = toWorld(kTownSize, kSeagullHeight, -kTownSize);
    for (std::uint32_t i = 0; i < kSeagullCount; ++i) {
        const float r1 = unitFraction(random.nextUInt32());
        const float r2 = unitFraction(random.nextUInt32());
        const float r3 = unitFraction(random.nextUInt32());
        // The draws are not used in order: the first gives z, the second up to 0.1 of extra
        // height, the third x. Positions lie between the world's origin and the far corner; with
        // r3 = 0.5 a gull starts at half of far.x.
        const anim::Vector4 position{r3 * far.x, kSeagullHeight + 0.1f * r2, r1 * far.z, 0.0f};
        Components::Object* seagull = m_objects->createSeagull(position);
        // A gull without a logic interface is left out of the flock, as the flock moves its
        // members through that interface.
        if (LogicInterface* logic = LogicInterface::of(seagull)) {
            m_flock->addBoid(position, {0.0f, 0.0f, 1.0f, 0.0f}, logic);
        }
    }
    m_flock->target = kFlockTarget;
}

void TownView::chooseWindDirection()
{
    // The wind blows across the line between the two points of berth 0. That line is first turned
    // by the random angle a, then by a quarter turn to one side or the other. With dx = 1, dz = 0
    // and u = 0.5 the angle is 0, and the wind is (0, 0, 1) or (0, 0, −1).
    const BerthTable::Place berth = m_berths.place(0);
    const float dx = berth.p0.x - berth.p1.x;
    const float dz = berth.p0.z - berth.p1.z;
    Core::MT19937* random = m_client != nullptr ? m_client->getRandom() : nullptr;
    // Without a generator u is 0.5, which means no random turn, and the right-hand side is taken
    // below.
    const float u = random != nullptr ? unitFraction(random->nextUInt32()) : 0.5f;
    const float a = (u - 0.5f) * kWindSpread;
    const float x = dx * std::cos(a) + dz * std::sin(a);
    const float z = dz * std::cos(a) - dx * std::sin(a);
    const bool left = random != nullptr && random->nextUInt32() % kWindModulus > kWindThreshold;
    Render::Vector4 wind = left ? Render::Vector4{-z, 0.0f, x, 1.0f} : Render::Vector4{z, 0.0f, -x, 1.0f};
    const float length = std::sqrt(wind.x * wind.x + wind.y * wind.y + wind.z * wind.z);
    // If both berth points coincide in x and z the length is 0, and the scale of 0 gives a still
    // wind instead of a division by zero. The length counts x, y and z only, though w is scaled
    // along.
    const float scale = length != 0.0f ? 1.0f / length : 0.0f;
    m_wind = {wind.x * scale, wind.y * scale, wind.z * scale, wind.w * scale};
}

// --- the frame step ---

void TownView::update(float time)
{
    if (m_client == nullptr || videoRunning(m_client)) {
        return;
    }
    Database::Town* current = town();
    // The stages run from kLoading through kFirstFrame to kShown. finishLoading sets the middle
    // one, and this branch picks it up in the next update, so firstFrame runs once per entry, with
    // the loading screen already down.
    if (m_loadingStage == kFirstFrame) {
        if (current != nullptr) {
            firstFrame(*current);
        }
        m_loadingStage = kShown;
    } else if (m_loadingStage == kLoading) {
        // The first update only notes the time. Once kMinimapWait has passed since then, the town
        // is shown without its minimap rather than waiting on.
        if (!m_loadingSince) {
            m_loadingSince = time;
        } else if (time - *m_loadingSince >= kMinimapWait) {
            giveUpOnMinimap(time - *m_loadingSince);
        }
    }

    const Database::World* world = worldOf(m_client);
    const float f = yearFraction(world != nullptr ? world->worldTime() : 0);
    if (m_townSet) {
        Components::EffectSystem* effects = m_client->getEffectSystem();
        Render::ParticleSystemMgr* particles = effects != nullptr ? effects->particleMgr() : nullptr;
        // A hash of the set's name serves as the version of the particle parameters. The settings
        // are thus entered once when the set changes, not in each frame.
        const std::uint32_t identity = Core::hashString(0, m_townSet->name != nullptr ? m_townSet->name : "");
        if (particles != nullptr && particles->parameterVersion() != identity) {
            for (const Core::RefPtr<ParameterSetting>& setting : m_townSet->settings) {
                if (setting && setting->parameter && setting->parameter->getName() != nullptr) {
                    particles->parameters().try_emplace(setting->parameter->getName(), setting->parameter);
                }
            }
            particles->setParameterVersion(identity);
        }
        m_townSet->applyAt(f);
    }
    if (current != nullptr && m_weather) {
        const std::uint32_t kind = WeatherMgr::townWeather(*current);
        if (kind != m_weatherKind) {
            m_weatherKind = kind;
            m_weather->setWeather(kind);
        }
    }

    // This is read before the camera advances below, so it describes the last step, not the coming
    // one. The difference is old minus new: an eye that went from x = 10 to x = 12 gives −2.
    if (auto* delta = dynamic_cast<ViewVectorParameter*>(contextVector(m_client, "g_cameraPositionDelta"))) {
        const Render::Vector4& before = m_camera->eyeBeforeUpdate();
        const Render::Vector4& after = m_camera->eyeAfterUpdate();
        // The game camera's own scalar is 0: the glide is over as it starts.
        delta->recordMotion({before.x - after.x, before.y - after.y, before.z - after.z, 0.0f}, 0.0f);
    }
    if (Render::VectorDataParameter* wind = contextVector(m_client, "g_wind")) {
        Render::Vector4 value = wind->getValue();
        value.x = m_wind.x;
        value.z = m_wind.z;
        wind->setValue(value);
    }
    // The direction has to reach the shadow camera before placeShadowCamera further down uses it
    // in this frame.
    if (const Render::VectorDataParameter* light = contextVector(m_client, "g_light0Dir"); light && m_shadowCamera) {
        m_shadowCamera->setLightDirection(light->getValue());
    }
    const bool paused = worldPaused();
    if (m_iconAnimate && (paused || m_iconsStopped)) {
        // The icons stand still while the world is paused and move on as before when it runs.
        Render::Vector4 value = m_iconAnimate->getValue();
        // The value is saved only in the first paused frame; a later one would save the 0 written
        // here. Example: 1.5 is saved and 0 written at the pause, then the first running frame
        // writes 1.5 back and clears m_iconsStopped, after which the block is skipped.
        if (paused && !m_iconsStopped) {
            m_iconAnimateY = value.y;
        }
        value.y = paused ? 0.0f : m_iconAnimateY;
        m_iconAnimate->setValue(value);
        m_iconsStopped = paused;
    }

    const Render::Camera& camera = *m_camera->getCamera();
    // The old view must be stored before advance changes the camera; afterwards publishMatrices
    // writes the new one. Swapping the steps would make both views equal and lose the motion
    // between frames.
    if (m_viewOld) {
        m_viewOld->setValue(kit::transpose4(camera.view));
        m_viewOldInverse->setValue(kit::transpose4(inverseOf(camera.view)));
    }
    m_camera->advance(time);
    publishMatrices();

    // This is called in each frame, so an object that appears only after its record was selected
    // still gets its mark.
    setSelection(stateOf(m_client) != nullptr ? stateOf(m_client)->observation().convoy() : nullptr,
                 stateOf(m_client) != nullptr ? stateOf(m_client)->observation().ship() : nullptr,
                 stateOf(m_client) != nullptr ? stateOf(m_client)->observation().trek() : nullptr);

    UiProxySet* proxies = proxiesOf(m_client);
    Render::Vector4 ground;
    screenToGround(proxies != nullptr ? proxies->townInfo().cursorInfo().x : 0.0f,
                   proxies != nullptr ? proxies->townInfo().cursorInfo().y : 0.0f, ground);
    const anim::Vector4 pick{ground.x, ground.y, ground.z, ground.w};
    // The target points to the local pick and is good only for the update calls below. It is null
    // unless the cursor hovers over the scene, so the 0, 0 position used without proxies picks
    // nothing.
    const anim::Vector4* pickTarget = proxies != nullptr && proxies->townInfo().cursorInfo().hover ? &pick : nullptr;
    const float gameTime = gameTimeOf(m_client);
    if (m_objects) {
        m_objects->update(camera, pickTarget, time);
    }
    // The preview and decoration registries run on the simulation's game time, while the town's
    // own objects take the frame time passed in.
    if (m_previewObjects) {
        m_previewObjects->update(camera, pickTarget, gameTime);
    }
    if (m_decorationObjects) {
        m_decorationObjects->update(camera, pickTarget, gameTime);
    }

    m_citizens.update(m_objects.get(), paused);
    if (m_weather) {
        m_weather->update();
    }
    Sound* sound = m_client->getSound();
    if (sound != nullptr) {
        clearSoundInput(*sound);
    }
    updateConstructionPreview();

    if (m_shadowsOn) {
        placeShadowCamera();
        if (m_shadowViewProjection) {
            m_shadowViewProjection->setValue(kit::transpose4(
                shadowViewProjection(m_shadowCamera->shadowViewProjection(), m_shadowCamera->depthOffset())));
        }
    }

    if (m_terrain) {
        // These matrices are what the terrain's cull in render works with, so they are set after
        // the camera has moved.
        m_terrain->setCullMatrixA(camera.view);
        m_terrain->setCullMatrixB(camera.projection);
        m_terrain->setTime(time);
        if (!m_terrainBoxDone && m_terrain->isReady()) {
            gatherTerrainBox();
        }
    }
    if (m_lines) {
        m_lines->rebuild();
    }

    if (sound != nullptr) {
        Render::Vector4 at;
        // The listener's place is converted to the town's coordinates. The directions need no
        // conversion, because the two systems differ by a shift alone.
        worldToMap(camera.position, at);
        Render::Vector4 forward{camera.target.x - camera.position.x, camera.target.y - camera.position.y,
                                camera.target.z - camera.position.z, 0.0f};
        const float length = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
        if (length > 0.0f) {
            forward = {forward.x / length, forward.y / length, forward.z / length, 0.0f};
        }
        sound->setListener(toDatabase(at), toDatabase(forward), toDatabase(camera.up));
    }

    // A plane (0, 1, 0, −h) holds the points with y = h: a water height of 0.3 gives the last
    // component −0.3. It is set before the mirror camera's update so that the reflection uses this
    // frame's height.
    if (const Render::VectorDataParameter* water = contextVector(m_client, "g_waterData"); water && m_mirrorCamera) {
        m_mirrorCamera->setPlane({0.0f, 1.0f, 0.0f, -water->getValue().x});
    }
    if (m_mirrorCamera) {
        m_mirrorCamera->update(camera);
    }

    stepFlock(time, paused);
    if (proxies != nullptr) {
        m_buildingIcons.setOwnView(proxies->townInfo().cursorInfo().icon);
    }
    if (current != nullptr) {
        ringBell(*current);
    }
}

void TownView::firstFrame(Database::Town& town)
{
    // Without proxies there is nothing to show. The video and both hints are tested independently,
    // so one entry can ask for more than one of them.
    UiProxySet* proxies = proxiesOf(m_client);
    if (proxies == nullptr) {
        return;
    }
    StateMgr* state = stateOf(m_client);
    Database::Trader* player = state != nullptr ? state->observation().localPlayer() : nullptr;
    if (player != nullptr && player->byteI() == kGreetedState && player->homeTown.get() == &town) {
        proxies->video().playEventVideo(&town, 0);
    }
    // An ordinary town has none of the mask's bits (0x470F together), a weather other than 6 and
    // state code 2. One deviation is enough: bit 0x200 alone already brings the hint.
    const bool ordinary = (town.status.flagWord & kOrdinaryStatusMask) == 0 &&
                          WeatherMgr::townWeather(town) != kHintWeather && town.getStateCode() == kOrdinaryStateCode;
    if (!ordinary) {
        proxies->video().playAdvisorHint(kHintTownState, town.index);
    }
    if (player != nullptr && town.wealth() == 0 && town.getResidentTrader() == player) {
        proxies->video().playAdvisorHint(kHintNewTown, town.index);
    }
}

void TownView::gatherTerrainBox()
{
    // The terrain must exist and be ready; update checks both. One walk over the sectors serves
    // two ends, collecting the extent and giving the units of the patches to the minimap.
    for (std::int32_t row = 0; row < m_terrain->sectorsDown(); ++row) {
        for (std::int32_t column = 0; column < m_terrain->sectorsAcross(); ++column) {
            const Render::Sector* sector = m_terrain->sector(column, row);
            if (sector == nullptr) {
                continue;
            }
            const Render::Patch::Bounds& box = sector->bounds();
            for (std::size_t i = 0; i < 4; ++i) {
                // A sector's bounds hold eight floats, the four minima first and the four maxima
                // from index 4 on.
                m_terrainMin[i] = std::min(m_terrainMin[i], box[i]);
                m_terrainMax[i] = std::max(m_terrainMax[i], box[4 + i]);
            }
            if (!m_minimap) {
                continue;
            }
            for (std::uint32_t p = 0; p < sector->patchCount(); ++p) {
                std::vector<Render::Unit*> units;
                if (const Render::Patch* patch = sector->patch(p)) {
                    patch->collectUnits(units);
                }
                for (Render::Unit* unit : units) {
                    if (unit != nullptr) {
                        m_minimap->addUnit(unit, 0);
                    }
                }
            }
        }
    }
    // The parameter holds centre x, centre z, half width and half depth; the height is left out.
    // An x range from −100 to 300 gives the centre 100 and the half width 200.
    m_terrainBox = Core::makeRef<Render::VectorParameter>(
        "g_TerrainAABB",
        Render::Vector4{(m_terrainMin[0] + m_terrainMax[0]) / 2.0f, (m_terrainMin[2] + m_terrainMax[2]) / 2.0f,
                        (m_terrainMax[0] - m_terrainMin[0]) / 2.0f, (m_terrainMax[2] - m_terrainMin[2]) / 2.0f});
    if (m_mainPass != nullptr && m_mainPass->stateSet() != nullptr) {
        m_mainPass->stateSet()->add(m_terrainBox.get());
    }
    m_terrainBoxDone = true;
}

void TownView::stepFlock(float time, bool paused)
{
    if (!m_flock) {
        return;
    }
    // The clock moves on during a pause although the step is 0. Paused from 10.0 to 15.0, the
    // flock's next step to 15.02 is 0.02 and not 5.02, so it does not leap on resuming.
    m_lastFlockStep = paused ? 0.0f : time - m_flockClock;
    m_flockClock = time;
    m_flock->update(m_lastFlockStep);
}

void TownView::ringBell(const Database::Town& town)
{
    // The bell follows the player's local clock, not the game's time. If that clock gives nothing,
    // the last minute seen is kept.
    const std::optional<os::LocalTime> now = os::LocalClock::instance().now();
    if (!now) {
        return;
    }
    // Only a direct change from minute 59 to minute 0 counts, so the bell sounds once and stays
    // silent for the rest of minute 0.
    if (m_lastMinute == 59 && now->minute == 0) {
        for (const auto& building : town.buildings) {
            if (building && building->type == kChurchType) {
                if (Sound* sound = m_client->getSound()) {
                    const Database::Vector2 at = building->plot.corner(0).point;
                    sound->playEvent3d(kBellEvent, {at.x, 0.0f, at.y, 0.0f});
                }
                // The search ends at the first church even if there is no sound, so a town with
                // several churches rings one bell. The sound comes from corner 0 of the building's
                // plot.
                break;
            }
        }
    }
    m_lastMinute = now->minute;
}

void TownView::giveUpOnMinimap(float waited)
{
    CORE_REPORT(kReportChannel, "Client::TownView::update",
                "the minimap's resources did not load in %g s: the town is shown without its minimap",
                static_cast<double>(waited));
    // The minimap goes before finishLoading, and from then on render finds neither a minimap nor
    // the loading stage. The rest of the view tests m_minimap and runs without it.
    if (m_minimap) {
        m_minimap->release();
        m_minimap.reset();
    }
    finishLoading();
}

void TownView::finishLoading()
{
    // Both ways out of the loading stage end here: render once the minimap has no layer left to
    // draw, and giveUpOnMinimap after the wait.
    if (UiProxySet* proxies = proxiesOf(m_client)) {
        proxies->game().showLoadingScreen(false, false, false, false);
    }
    m_loadingStage = kFirstFrame;
}

// --- render ---

void TownView::render()
{
    if (m_client == nullptr || videoRunning(m_client) || !m_renderHelper) {
        return;
    }
    // The batches must be empty before they are filled again, or the units of the last frame would
    // be drawn a second time.
    m_renderHelper->clear();
    if (m_skyBatch) {
        m_renderHelper->addExtraBatch(m_skyBatch.get());
    }
    const std::array<Render::Batch*, RenderHelper::kBatchCount> batches = batchesOf(*m_renderHelper);
    if (m_terrain) {
        m_terrain->cull(batches);
    }
    if (m_objects) {
        m_objects->submitVisible(*m_renderHelper, kLineBatch);
    }
    if (m_decorationObjects) {
        m_decorationObjects->submitVisible(*m_renderHelper, kLineBatch);
    }
    for (Components::MotionManager* motions :
         {m_client->getMotionManager(), m_client->getSimulationMotionManager()}) {
        if (motions != nullptr) {
            motions->submit(batches);
        }
    }
    if (m_previewObjects) {
        m_previewObjects->submitVisible(*m_renderHelper, kLineBatch);
    }

    if (m_minimap && m_minimap->anyLayerDirty()) {
        m_minimap->render();
    }
    // The layers are asked a second time because the drawing above may just have finished them. A
    // town without a minimap ends its loading in the first frame rendered.
    if ((!m_minimap || !m_minimap->anyLayerDirty()) && m_loadingStage == kLoading) {
        finishLoading();
    }

    if (m_weather && m_weather->current().kind < kNoWeather) {
        if (m_weather->current().mesh) {
            m_weather->current().mesh->submit(batches);
        }
        // During a change of weather both meshes are drawn. If the two kinds share one mesh it is
        // submitted once, not twice.
        if (m_weather->incoming().mesh && m_weather->incoming().mesh != m_weather->current().mesh) {
            m_weather->incoming().mesh->submit(batches);
        }
    }
    if (Components::EffectSystem* effects = m_client->getEffectSystem()) {
        Render::ParticleSystemMgr* particles = effects->particleMgr();
        if (particles != nullptr && !particles->systems().empty()) {
            particles->submit(batches, false);
            const Render::Vector4& eye = m_camera->getCamera()->position;
            // The last batch is sorted by distance from the eye only after everything has been
            // added to it; units added later would stand out of order.
            batches.back()->sortByDistance({eye.x, eye.y, eye.z});
        }
    }
    m_renderHelper->submit(m_device.get());
    if (m_lines && m_lineBatch) {
        // This batch belongs to the minimap, which received it in createMinimap. It is emptied
        // first so that the lines do not pile up from frame to frame.
        m_lineBatch->clear();
        m_lines->submit(m_lineBatch.get());
    }
    if (m_postEffect) {
        refreshPostEffectStrength();
        m_postEffect->requestRender();
    }
}

// --- the post effect ---

void TownView::setPostEffect(bool enable)
{
    if (m_mainPass == nullptr || !m_device) {
        return;
    }
    if (enable) {
        // Target and shader are made only at the change from off to on; a repeated call with the
        // effect on just refreshes the strength. The value parameter is kept when the effect goes
        // off and used again later.
        if (!m_postEffect) {
            m_mainPass->setRenderTargetCount(1);
            m_mainPass->setRenderTarget(0, m_device->create<Render::RenderTarget>(kPostEffectTargetId).get());
            m_postEffect = m_device->create<Render::TextureShader>(kPostEffectShaderId);
            if (!m_postEffectValue) {
                m_postEffectValue = Core::makeRef<Render::VectorParameter>("g_posteffect", Render::Vector4{});
            }
            if (m_postEffect && m_postEffect->stateSet() != nullptr) {
                m_postEffect->stateSet()->add(m_postEffectValue.get());
            }
        }
    } else {
        // The main pass gives up the effect's target as the shader goes, since nothing would carry
        // that picture further.
        m_mainPass->setRenderTargetCount(0);
        m_postEffect.reset();
    }
    if (m_postEffect) {
        refreshPostEffectStrength();
    }
}

void TownView::refreshPostEffectStrength()
{
    if (!m_postEffectValue) {
        return;
    }
    // render calls this in each frame with the effect on, so a changed option shows at once. With
    // the option off the shader still runs, with strength 0 instead of 0.5; missing options count
    // as off.
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    const bool on = options != nullptr && options->current.values.video.postEffects;
    m_postEffectValue->setValue({0.0f, on ? kPostEffectStrength : 0.0f, 1.0f, 0.0f});
}

// --- selection ---

void TownView::setSelection(Database::Convoy* convoy, Database::Ship* ship, Database::Trek* trek)
{
    if (convoy == m_highlightedConvoy.get() && ship == m_highlightedShip.get() && trek == m_highlightedTrek.get()) {
        return;
    }
    // The old mark goes before the new object is looked up. If the lookup fails, nothing is marked
    // and the three records stay empty.
    dropSelection();
    const ClientConfig* config = configOf(m_client);
    const auto colourOf = [config](ClientConfigData::Color which) {
        if (config == nullptr) {
            return anim::Vector4{1.0f, 1.0f, 1.0f, 1.0f};
        }
        const ConfigColor& c = config->data.colors[which];
        return anim::Vector4{c.red, c.green, c.blue, c.alpha};
    };
    // One mark is set at most, and the convoy comes before the ship and the ship before the trek.
    // A ship on its own gets the ship colour; a trek shares the convoy's colour.
    const void* record = convoy != nullptr ? static_cast<const void*>(convoy)
                                           : ship != nullptr ? static_cast<const void*>(ship) : trek;
    Components::Object* object = objectOf(record);
    if (object == nullptr) {
        return;
    }
    m_objects->attachSelection(object, kSelectionKind,
                               colourOf(convoy == nullptr && ship != nullptr ? ClientConfigData::SelectionShipTown
                                                                             : ClientConfigData::SelectionConvoyTown));
    // Only the record whose object carries the mark is stored, since dropSelection finds that
    // object again through it.
    if (convoy != nullptr) {
        m_highlightedConvoy = convoy;
    } else if (ship != nullptr) {
        m_highlightedShip = ship;
    } else {
        m_highlightedTrek = trek;
    }
}

void TownView::dropSelection()
{
    for (const void* record : {static_cast<const void*>(m_highlightedConvoy.get()),
                               static_cast<const void*>(m_highlightedShip.get()),
                               static_cast<const void*>(m_highlightedTrek.get())}) {
        if (Components::Object* object = objectOf(record)) {
            // Only children of the selection kind are detached, so other things attached to the
            // object stay. A record whose object has already gone is passed over.
            Objects::detachChildren(object, kSelectionKind);
        }
    }
    m_highlightedConvoy.reset();
    m_highlightedShip.reset();
    m_highlightedTrek.reset();
}

// --- leaving ---

void TownView::leave()
{
    if (m_client == nullptr) {
        return;
    }
    if (m_renderHelper) {
        // The batches are emptied before the scene is taken down, so that no pass still lists
        // units of the objects about to go.
        m_renderHelper->clear();
    }
    if (m_mainPass != nullptr) {
        m_mainPass->clearBatches();
    }
    clearConstructionPreview();
    clearScene();
    if (Sound* sound = m_client->getSound()) {
        clearSoundInput(*sound);
    }
    if (Components::EffectSystem* effects = m_client->getEffectSystem()) {
        // clearScene has just unregistered the effect components; the effects get one more update
        // after that, and only then are the particle systems released.
        effects->update(gameTimeOf(m_client));
        if (Render::ParticleSystemMgr* particles = effects->particleMgr()) {
            particles->releaseAll();
        }
    }
    sendSignal(m_client, GuiSignalId::TownViewLeft);
    m_citizens.clear(m_objects.get());
    if (m_weather) {
        m_weather->releaseCloudShader();
    }
    m_berths.reset();
    m_buildingIcons.reset();
    m_iconAnimate.reset();
    m_townSet.reset();
}

void TownView::clearScene()
{
    // The icon parameter is shared and lasts beyond this town. Leaving during a pause must put the
    // saved value back, or the next town would find 0 and save that as the icons' normal motion.
    if (m_iconAnimate && m_iconsStopped) {
        Render::Vector4 value = m_iconAnimate->getValue();
        value.y = m_iconAnimateY;
        m_iconAnimate->setValue(value);
    }
    m_iconsStopped = false;
    // The marks are found through m_objects, so they have to go while that registry still exists.
    dropSelection();
    for (Core::RefPtr<Components::Object>& display : m_cartDisplays) {
        display.reset();
    }
    if (m_client != nullptr) {
        if (Components::EffectSystem* effects = m_client->getEffectSystem()) {
            effects->unregisterAllEffectComponents();
        }
    }
    for (auto& list : m_plannedWalls) {
        list.clear();
    }
    m_plannedStreets.clear();
    m_quayWallPieces.clear();
    m_wallPieceList.clear();
    // Towers and fixed buildings are detached before their lists are emptied, as the lists are the
    // means of reaching them here. A tower slot may be empty and is tested.
    for (const auto& tower : m_wallSections.towers) {
        if (tower) {
            tower->detach();
        }
    }
    m_wallSections = WallSections{};
    for (const auto& fixed : m_fixedBuildings) {
        fixed->detach();
    }
    m_fixedBuildings.clear();
    m_wallPieces = 0;
    m_wallPiecesBuilt = 0;
    m_fog.clear();
    if (m_client != nullptr) {
        clearConstructionPreview();
    }
    m_buildingIcons.reset();
    if (m_client != nullptr) {
        m_citizens.clear(m_objects.get());
    }
    // The registries go only after the selection, cart displays, walls and citizens that refer to
    // their objects, and before the terrain whose units they were given.
    for (Core::RefPtr<Objects>* registry : {&m_objects, &m_previewObjects, &m_decorationObjects}) {
        if (*registry) {
            (*registry)->shutdown();
            registry->reset();
        }
    }
    if (m_weather) {
        m_weather->releaseCloudShader();
    }
    m_berths.reset();
    m_townSplines.clear();
    m_connections.clear();
    m_terrain.reset();
    m_terrainBox.reset();
    m_decorationGrid.reset();
    m_decorations.clear();
    m_switchable.clear();
    m_switchableShown = false;
    // The minimap is released before the line batch that was added to it.
    if (m_minimap) {
        m_minimap->release();
        m_minimap.reset();
    }
    m_lineMaterial.reset();
    m_lineUnit.reset();
    m_lines.reset();
    m_lineBatch.reset();
    m_iconAnimate.reset();
    m_townSet.reset();
}

// --- camera and conversions ---

void TownView::cameraInput(std::uint32_t command, std::int32_t value)
{
    if (m_client != nullptr && m_camera) {
        m_camera->input(command, static_cast<float>(value));
    }
}

void TownView::focusCamera(const Render::Vector4& mapPoint)
{
    if (!m_camera) {
        return;
    }
    // The point comes from the minimap and includes its left margin. It is taken relative to the
    // centre, turned by the town's angle and moved back. With m_yaw = π, a point 10 to the right
    // of the centre ends up 10 to the left of it in the town's coordinates.
    const Render::Vector4 q{mapPoint.x - kMinimapMargin - kDefaultOffsetX, mapPoint.y, mapPoint.z - kDefaultOffsetZ,
                            mapPoint.w};
    Render::Vector4 point = turned(q, m_yaw);
    point.x += kDefaultOffsetX;
    point.z += kDefaultOffsetZ;
    Render::Vector4 world;
    mapToWorld(point, world);
    m_camera->moveTo(world, false);
}

float TownView::cameraZoom() { return m_camera ? m_camera->zoom() : 0.0f; }

bool TownView::worldToMap(const Render::Vector4& world, Render::Vector4& map)
{
    // The point is transformed with w = 1 so that the shift takes effect, and the caller's own w
    // is put back afterwards. mapToWorld does the same the other way, so a round trip keeps w.
    map = transformed({world.x, world.y, world.z, 1.0f}, m_worldToLocal);
    map.w = world.w;
    return true;
}

bool TownView::mapToWorld(const Render::Vector4& map, Render::Vector4& world)
{
    world = transformed({map.x, map.y, map.z, 1.0f}, m_localToWorld);
    world.w = map.w;
    return true;
}

bool TownView::screenToGround(float x, float y, Render::Vector4& world)
{
    // Without a camera the result is the zero vector, and the return value is true in both cases.
    world = m_camera ? GameCam::screenToGround(m_device.get(), *m_camera->getCamera(), {x, y, 0.0f, 0.0f})
                     : Render::Vector4{};
    return true;
}

bool TownView::projectToScreen(const Render::Vector4& world, Render::Vector4& screen)
{
    // Unlike the conversions above this one can fail: without a camera it returns false and leaves
    // screen as it was, so the caller has to look at the result first.
    if (!m_camera) {
        return false;
    }
    return GameCam::projectToScreen(*m_camera->getCamera(), world, screen);
}

} // namespace Client
