/*
 * Runs the sea map: it builds the world map, land routes, convoys, treks and storms as scene
 * objects and keeps them in step with the world while the view is entered. init() makes the camera
 * and the two render passes that outlive a visit, while enter() and leave() build and drop the
 * scene and the message connections. Each update() moves the camera, publishes its matrices, finds
 * the ground under the cursor, then reconciles objects, highlight and route line in that order,
 * and render() submits the result. Records are tied to scene objects through the serial that
 * m_objects gives them, so objectOf() is the link between game state and picture. The rest
 * converts between screen, world, map and overview coordinates and fills the overview map.
 */
#include "client/View/SeaMapView.h"

#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/MessageDatasetUpdate.h"
#include "client/Simulation/ClientSeaMap.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Helper/RenderHelper.h"
#include "client/View/Object/ConvoyComponent.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/TrekComponent.h"
#include "client/View/ParameterSet.h"
#include "client/View/ViewMgr.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/Route.h"
#include "database/SeaMap/Storm.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "platform/animation/Transform.h"
#include "render/Context.h"
#include "render/Device.h"
#include "render/DisplayMode.h"
#include "components/EffectSystem.h"
#include "render/Particles/ParticleSystemMgr.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Material.h"
#include "render/MatrixParameter.h"
#include "render/PipelineState.h"
#include "render/ShadowCamera.h"
#include "render/TextureParameter.h"
#include "render/TextureShader.h"
#include "render/TimeParameter.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <cmath>

namespace Client {

namespace {

using ObjectLookup::componentOf;
using ObjectLookup::rulesOf;

// The float machine epsilon, handed to the matrix inversion in publishMatrices() as its tolerance.
constexpr float kInverseTolerance = 1.1920929e-7f;
// The first advance of the camera after it was placed.
constexpr float kFirstCameraTime = 0.0001f;
// The height of a remembered target that is not a town.
constexpr float kLocationHeight = 10.0f;
// The overview map's extent in map cells when the static data names none.
constexpr float kDefaultOverviewWidth = 1024.0f;
constexpr float kDefaultOverviewHeight = 512.0f;

// The camera's bound constants: the strip's rows and the scales of its half-widths.
constexpr float kBoundScaleZoomed = 207.69232f;
// Both half-width scales are multiplied by the aspect in cameraBounds(), so a wider window keeps
// the camera further from the strip's left and right ends.
constexpr float kBoundScaleFar = 557.6923f;
// Divided by the aspect, unlike the two scales above: a wider window lowers the farthest distance.
// At an aspect of 1.6 it gives about 991 before the clamp.
constexpr float kFarthestScale = 1585.9999418258667f;
// Both far bounds share this row, so at the far end the camera has no travel along z; the near
// bounds leave it from -769 to -324, a span of 445.
constexpr float kRowFar = -577.0f;
constexpr float kRowNear = -769.0f;
constexpr float kRowNearEnd = -324.0f;

// The message ids the view listens to (kind × 256 + 9).
constexpr std::uint32_t kConvoyUpdateId = MessageConvoyUpdate::kId.value();
constexpr std::uint32_t kTrekUpdateId = MessageTrekTargetUpdate::kId.value();
constexpr std::uint32_t kStormUpdateId = MessageStormUpdate::kId.value();
constexpr std::uint32_t kWorldUpdateId = MessageSeaMapUpdate::kId.value();
constexpr std::uint32_t kFocusConvoyId = MessageUiConvoyUpdate::kId.value();
constexpr std::uint32_t kFocusTownId = MessageUiTownUpdate::kId.value();
constexpr std::uint32_t kFocusTrekId = MessageUiTrekUpdate::kId.value();
constexpr std::uint32_t kTimeStepId = MessageSimuTimeStep::kId.value();
// Pins the ids at compile time, for example 39 × 256 + 9 = 9993 for the focused convoy. A
// renumbered message kind stops the build here instead of leaving a handler on the wrong id.
static_assert(kConvoyUpdateId == 9 && kTrekUpdateId == 265 && kStormUpdateId == 521 && kWorldUpdateId == 777 &&
              kFocusConvoyId == 9993 && kFocusTownId == 10249 && kFocusTrekId == 10505 && kTimeStepId == 9481);

// The scales sit on the main diagonal and the translation row stays zero, so a point's w does not
// matter when it is converted with such a matrix.
kit::Matrix4 diagonal(float x, float y, float z, float w)
{
    return {x, 0.0f, 0.0f, 0.0f, 0.0f, y, 0.0f, 0.0f, 0.0f, 0.0f, z, 0.0f, 0.0f, 0.0f, 0.0f, w};
}

// p × M for a row-vector matrix.
Render::Vector4 transformed(const Render::Vector4& p, const kit::Matrix4& m)
{
    // Elements 12 to 14 are the translation, weighted by p.w. The result is not divided by w, so
    // this suits affine conversions and not a perspective projection.
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + p.w * m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + p.w * m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + p.w * m[14], p.x * m[3] + p.y * m[7] + p.z * m[11] + p.w * m[15]};
}

anim::Vector4 colourOf(const ConfigColor& colour) { return {colour.red, colour.green, colour.blue, colour.alpha}; }

std::uint32_t packed(const ConfigColor& colour)
{
    return packColor({colour.red, colour.green, colour.blue, colour.alpha});
}

// Points into the client's own configuration, so the result must not be kept beyond it. A null
// client or configuration gives null, and callers then fall back on defaults or skip the step.
const ClientConfigData* configOf(ClientData* client)
{
    const ClientConfig* config = client != nullptr ? client->getClientConfig() : nullptr;
    return config != nullptr ? &config->data : nullptr;
}

StateMgr* stateOf(ClientData* client) { return client != nullptr ? client->getStateMgr() : nullptr; }

// The trader whose convoys and treks count as the player's own in this view; null without a
// client, a state manager or a local player.
Database::Trader* observedPlayer(ClientData* client)
{
    StateMgr* state = stateOf(client);
    return state != nullptr ? state->observation().localPlayer() : nullptr;
}

Database::Convoy* selectedConvoy(ClientData* client)
{
    StateMgr* state = stateOf(client);
    return state != nullptr ? state->observation().convoy() : nullptr;
}

Database::Trek* selectedTrek(ClientData* client)
{
    StateMgr* state = stateOf(client);
    return state != nullptr ? state->observation().trek() : nullptr;
}


// Calls f for every convoy of the world's traders.
template <class F>
void forEachConvoy(Database::World& world, F f)
{
    // The lists are walked in place, so f must not add or remove traders or convoys. Empty slots
    // are skipped, and f can rely on a real convoy.
    for (const auto& trader : world.traders()) {
        if (trader) {
            for (const auto& convoy : trader->convoys) {
                if (convoy) {
                    f(*convoy);
                }
            }
        }
    }
}

// The counterpart of forEachConvoy() for treks, with the same rule that f leaves the lists alone.
template <class F>
void forEachTrek(Database::World& world, F f)
{
    for (const auto& trader : world.traders()) {
        if (trader) {
            for (const auto& trek : trader->treks) {
                if (trek) {
                    f(*trek);
                }
            }
        }
    }
}

// Finds the record's kind by trying the casts in turn, as the shared base gives no access to a
// mover here. A record of another kind yields null, which qualifies() treats as not to be shown.
const Database::Mover* moverOf(const Database::Data& record)
{
    if (const auto* convoy = dynamic_cast<const Database::Convoy*>(&record)) {
        return &convoy->mover();
    }
    if (const auto* trek = dynamic_cast<const Database::Trek*>(&record)) {
        return &trek->mover();
    }
    if (const auto* storm = dynamic_cast<const Database::Storm*>(&record)) {
        return &storm->mover();
    }
    return nullptr;
}

// Accepts null, because a dynamic_cast of a null pointer is null and falls through to the last
// return. Storms have no owner here and also give null.
Database::Trader* ownerOf(const Database::Data* record)
{
    if (const auto* convoy = dynamic_cast<const Database::Convoy*>(record)) {
        return convoy->owner();
    }
    if (const auto* trek = dynamic_cast<const Database::Trek*>(record)) {
        return trek->owner();
    }
    return nullptr;
}

// Null means no record, a kind without a route, or a mover that has none at the moment;
// refreshRouteLine() treats these cases alike.
Database::Route* routeOf(const Database::Data* record)
{
    if (const auto* convoy = dynamic_cast<const Database::Convoy*>(record)) {
        return convoy->mover().route();
    }
    if (const auto* trek = dynamic_cast<const Database::Trek*>(record)) {
        return trek->mover().route();
    }
    return nullptr;
}

} // namespace

// A map cell is two world units wide and z is mirrored: map (100, 0, 50) becomes world (200, 0,
// -100). The two matrices must stay inverses of each other, since picking uses one and focusing
// the other.
SeaMapView::SeaMapView()
    : m_mapToWorld(diagonal(2.0f, 1.0f, -2.0f, 1.0f)), m_worldToMap(diagonal(0.5f, 1.0f, -0.5f, 1.0f))
{
}

// An earlier release() does no harm, as its steps accept members that are already empty.
SeaMapView::~SeaMapView() { release(); }

// Works out how far the camera may travel at the near and far ends of the zoom. At an aspect of
// 1.3 the side margins are about 270 near and 725 far. The aspect must be above zero because it is
// a divisor, which applyCameraBounds() checks beforehand.
SeaMapView::CameraBounds SeaMapView::cameraBounds(float aspect)
{
    CameraBounds bounds;
    const float a = kBoundScaleZoomed * aspect;
    const float b = kBoundScaleFar * aspect;
    bounds.farthest = std::clamp(kFarthestScale / aspect, kMinDistance, kMaxDistance);
    bounds.minPos = {b, 0.0f, kRowFar, 1.0f};
    bounds.maxPos = {kStripWidth - b, 0.0f, kRowFar, 1.0f};
    bounds.minPos1 = {a, 0.0f, kRowNear, 1.0f};
    bounds.maxPos1 = {kStripWidth - a, 0.0f, kRowNearEnd, 1.0f};
    // The farthest allowed distance as a fraction of the full distance range: 0 at kMinDistance, 1
    // at kMaxDistance. The clamp above keeps it within these ends.
    bounds.zoomLimit = (bounds.farthest - kMinDistance) / (kMaxDistance - kMinDistance);
    return bounds;
}

// The remainder is taken on the integers before the conversion to float, so precision does not
// fade as the world grows older. A step that is a whole multiple of kStepsPerYear gives 0 again.
float SeaMapView::yearFraction(std::uint32_t worldStep)
{
    return static_cast<float>(worldStep % kStepsPerYear) / static_cast<float>(kStepsPerYear);
}

// --- init and release ---

void SeaMapView::init(ClientData* client)
{
    m_client = client;
    m_device = client != nullptr ? client->getDevice() : nullptr;
    // Needs m_client and m_device, so both are set first.
    setUpPasses();
    m_rememberedTarget = {};
    // A negative zoom marks that no view position has been chosen yet. enter() then looks for the
    // player's home, and leave() stores nothing while the mark stands.
    m_rememberedZoom = -1.0f;
    if (ClientConfig* config = client != nullptr ? client->getClientConfig() : nullptr) {
        const auto found = config->parameterSetsByName.find(kParameterSetName);
        m_parameterSet = found != config->parameterSetsByName.end() ? found->second : nullptr;
    }
    if (m_device) {
        m_textureShader = m_device->create<Render::TextureShader>(kTextureShaderKey);
    }
}

// The pass set-up every scene view shares: the shadow pass (0) and the main pass (1) with the
// camera's matrices, the shadow map and its projection.
void SeaMapView::setUpPasses()
{
    m_camera = Core::makeRef<GameCam>(m_client);
    m_camera->setMode(GameCam::SeaMap);
    m_camera->setZoomFactors(0.0f, 0.0f);
    m_camera->setTurningEnabled(false);
    // The camera is made before this return, so it exists even without a device. Past this point
    // the device came from the client, which is why m_client is used below without a test.
    if (!m_device) {
        return;
    }
    m_renderHelper = Core::makeRef<RenderHelper>(m_device.get(), 2u);
    // Batch 0 goes to the shadow pass and batches 1 to 12 to the main pass. An object's batch
    // number therefore decides which pass draws it.
    m_renderHelper->setPassBatches({0}, 0);
    m_renderHelper->setPassBatches({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 1);
    m_mainPass = m_renderHelper->pass(1);
    Render::StateSet* mainSet = nullptr;
    if (m_mainPass != nullptr) {
        m_mainPass->init(m_device.get(), 0, kPassName, true);
        mainSet = m_mainPass->stateSet();
    }
    ViewMgr* views = m_client->getViewMgr();
    Render::BaseParameter* time = views != nullptr ? views->timeParameter() : nullptr;
    Render::Camera* camera = m_camera->getCamera();

    m_shadowCamera = Core::makeRef<Render::ShadowCamera>();
    Render::Context* shadowPass = m_renderHelper->pass(0);
    if (m_shadowCamera->init(camera, m_device.get(), shadowPass)) {
        if (shadowPass != nullptr && shadowPass->stateSet() != nullptr && time != nullptr) {
            shadowPass->stateSet()->add(time);
        }
        // Placed before the shadow matrix is read below, so the parameter starts out with the
        // placed camera and not with an unset one.
        placeShadowCamera();
    }
    // Without a state set there is nowhere to put the parameters. m_projection then stays null,
    // which publishMatrices() takes as its sign to do nothing.
    if (mainSet == nullptr) {
        return;
    }
    const auto sampler = m_device->create<Render::TextureParameter::SamplerState>(kShadowSamplerKey);
    mainSet->add(Core::makeRef<Render::TextureParameter>("shdw", m_device.get(), m_shadowCamera->depthTexture(),
                                                         sampler.get())
                     .get());
    m_shadowViewProjection = Core::makeRef<Render::MatrixParameter>(
        "g_ShadowViewProjection",
        kit::transpose4(shadowViewProjection(m_shadowCamera->shadowViewProjection(), m_shadowCamera->depthOffset())));
    mainSet->add(m_shadowViewProjection.get());
    // These start as identity and are filled by publishMatrices() at the end. The three are made
    // together, so testing m_projection there covers the other two as well.
    m_projection = Core::makeRef<Render::MatrixParameter>("g_Projection", kit::identity4());
    m_view = Core::makeRef<Render::MatrixParameter>("g_View", kit::identity4());
    m_viewProjection = Core::makeRef<Render::MatrixParameter>("g_ViewProjection", kit::identity4());
    mainSet->add(m_projection.get());
    mainSet->add(m_view.get());
    mainSet->add(m_viewProjection.get());
    if (time != nullptr) {
        mainSet->add(time);
    }
    publishMatrices();
}

void SeaMapView::release()
{
    // The connections go first, so that no message reaches a handler while the scene is taken
    // apart.
    m_connections.clear();
    // Must come before m_objects is reset: the selection is detached through objectOf(), which
    // finds nothing once the objects are gone.
    dropHighlight();
    m_route.reset();
    if (m_objects) {
        m_objects->shutdown();
        m_objects.reset();
    }
    m_textureShader.reset();
    // A null client is the mark of a released view: enter(), leave(), update() and render() return
    // at once when they see it.
    m_client = nullptr;
    m_device.reset();
}

// --- enter and leave ---

void SeaMapView::enter()
{
    if (m_client == nullptr) {
        return;
    }
    // The first entry looks at the observed player's home, else at the origin from nearest.
    if (m_rememberedZoom < 0.0f) {
        // Without a player the zoom stays negative, so the next enter() tries again. With a player
        // but no home it becomes 1 and the target stays at the origin.
        if (Database::Trader* player = observedPlayer(m_client)) {
            m_rememberedZoom = 1.0f;
            // A home town takes precedence over the hideout; either may be missing, and then home
            // is null.
            Database::Hideout* home = player->homeTown ? static_cast<Database::Hideout*>(player->homeTown.get())
                                                       : player->hideout.get();
            if (home != nullptr) {
                const ViewMgr* views = m_client->getViewMgr();
                const std::size_t towns = views != nullptr ? views->townPositions().size() : 0;
                // A null view manager leaves towns at 0, so this test also keeps views from being
                // dereferenced. The stored town positions are used as world positions directly,
                // while the map node in the other branch has to be converted first.
                if (home->index < towns) {
                    m_rememberedTarget = views->townPositions()[home->index];
                } else {
                    mapToWorld({home->mapNode.x(), 0.0f, home->mapNode.y(), 0.0f}, m_rememberedTarget);
                    m_rememberedTarget.y = kLocationHeight;
                }
                m_rememberedZoom = 0.0f;
            }
        }
    }
    if (Simulation* simulation = m_client->getSimulation()) {
        simulation->seaMap().enterView();
    }
    createScene();
    // Handlers are connected once the scene stands, since they work on the objects createScene()
    // has made.
    if (m_client->getMessageQueue() != nullptr) {
        connect(kConvoyUpdateId, &SeaMapView::onConvoyUpdate);
        connect(kTrekUpdateId, &SeaMapView::onTrekUpdate);
        connect(kStormUpdateId, &SeaMapView::onStormUpdate);
        connect(kWorldUpdateId, &SeaMapView::onWorldUpdate);
        connect(kFocusConvoyId, &SeaMapView::onFocusConvoy);
        connect(kFocusTownId, &SeaMapView::onFocusTown);
        connect(kTimeStepId, &SeaMapView::onTimeStep);
        connect(kFocusTrekId, &SeaMapView::onFocusTrek);
    }
    // Comes after the home has been looked up above, because it places the camera from the
    // remembered target and zoom.
    configureCamera();
}

void SeaMapView::connect(std::uint32_t id, void (SeaMapView::*handler)(const Core::Message&))
{
    // The stored reference keeps the subscription with the view; leave() and release() end it by
    // clearing the vector. The caller has checked that the message queue exists.
    m_connections.push_back(m_client->getMessageQueue()->connect(id, this, handler));
}

void SeaMapView::createScene()
{
    Components::AssetDatabase* assets = m_client->getAssetDatabase();
    if (m_device) {
        m_material = m_device->create<Render::Material>(kMaterialKey);
        m_defaultUnit = m_device->create<Render::Unit>();
        if (m_defaultUnit) {
            // The default unit stands in for four kinds of drawing below, so it needs a material
            // of its own even when the world map's mesh is there.
            m_defaultUnit->setMaterial(m_material.get());
        }
    }
    // The world map's mesh gives the land routes' material, else the default unit does.
    Core::RefPtr<Components::Asset> worldMap;
    if (assets != nullptr) {
        worldMap = assets->asset(kWorldMapAsset);
        if (worldMap && worldMap->name() != nullptr &&
            std::string_view(worldMap->name()) == Components::AssetDatabase::kFallbackName) {
            worldMap.reset(); // the database's stand-in for a missing asset
        }
    }
    // This may end up as a raw pointer into m_worldMapMesh. The mesh must therefore outlive
    // m_objects, and leave() drops them in that order.
    Render::Unit* worldMapUnit = m_defaultUnit.get();
    if (worldMap && !worldMap->meshGroups.empty() && m_device) {
        m_worldMapMesh = Components::createRenderMeshComponent(worldMap->meshGroups.front(), m_device.get());
        if (m_worldMapMesh && m_worldMapMesh->unitCount() > 0) {
            worldMapUnit = m_worldMapMesh->unit(0);
        }
    }

    m_objects = Core::makeRef<Objects>();
    Render::Unit* const units[] = {worldMapUnit, m_defaultUnit.get(), m_defaultUnit.get(), m_defaultUnit.get()};
    m_objects->init(m_client, false, units);
    if (StaticLineRenderer* lines = m_objects->lineRenderer()) {
        if (const ClientConfigData* config = configOf(m_client)) {
            lines->setColor(kRouteLineRow, colourOf(config->colors[ClientConfigData::ConvoyRoute]));
            lines->setColor(kTargetLineRow, colourOf(config->colors[ClientConfigData::BattleTargetLine]));
            // The magnitudes are used, so a negative width in the configuration counts as its
            // positive value.
            lines->setWidth(kLandRouteRow, std::fabs(config->landRouteWidthScale),
                            std::fabs(config->landRouteBorderFrac));
        }
        // Set outside the configuration test, so the route line has a width even when no
        // configuration is loaded.
        lines->setWidth(kRouteLineRow, 0.125f, 0.1f);
    }
    if (worldMap) {
        // The world map lies at the origin at unit scale, under the id its asset stands for.
        m_objects->createFromAsset(m_objects->serialOf(worldMap.get()), worldMap.get(), nullptr,
                                   Objects::kFlatList | Objects::kVisible, nullptr);
    }

    Database::World* current = world();
    // Without a world the scene holds just the map. Convoys, treks and storms follow through
    // synchroniseObjects() once there is one; land routes wait for onWorldUpdate().
    if (current == nullptr) {
        return;
    }
    // The same test as in synchroniseObjects(), so the first frame does not at once remove what
    // was built here.
    forEachConvoy(*current, [&](Database::Convoy& convoy) {
        if (qualifies(convoy)) {
            createConvoyObject(&convoy);
        }
    });
    forEachTrek(*current, [&](Database::Trek& trek) {
        if (qualifies(trek)) {
            createTrekObject(&trek);
        }
    });
    for (const auto& storm : current->storms()) {
        if (storm) {
            m_objects->createSeaStorm(storm.get(), false);
        }
    }
    createLandRoutes();
}

// Every open land route of the static data gets its line: the odd entries of the route list,
// entry i open when the world's open-route set holds i / 2.
void SeaMapView::createLandRoutes()
{
    const Shared::DataMgr* rules = rulesOf(m_client);
    Database::World* current = world();
    if (rules == nullptr || current == nullptr || !m_objects) {
        return;
    }
    const auto& routes = rules->landRoutes.routes;
    for (std::size_t i = 1; i < routes.size(); i += 2) {
        // Two neighbouring entries share one way number: entry 5 belongs to way 5 / 2 = 2.
        const std::size_t way = i / 2;
        // The range test has to stand before the cast: way 256 would wrap to 0 as an eight-bit
        // value and ask about the wrong route. The set's lookup does no check of its own, as its
        // name says.
        if (way > 0xFF || !current->thirdSites().containsUnchecked(static_cast<std::uint8_t>(way)) || !routes[i]) {
            continue;
        }
        // The method may run again whenever the world changes, so entries that already have a line
        // are skipped. An entry whose line could not be made is not recorded and gets another try
        // on the next call.
        if (std::find(m_landRoutes.begin(), m_landRoutes.end(), i) == m_landRoutes.end() &&
            m_objects->createSeaLine(routes[i].get(), static_cast<std::uint32_t>(i)) != nullptr) {
            m_landRoutes.push_back(i);
        }
    }
}

void SeaMapView::configureCamera()
{
    const Shared::DataMgr* rules = rulesOf(m_client);
    // The record from the static data is loaded first and the mode, zoom factors and turning are
    // set after it, so the values of this view stand whatever the record holds.
    m_camera->configure(rules != nullptr ? rules->cameraViews.views[Shared::CameraViewData::SeaMapView]
                                         : GameCam::defaultRecord());
    m_camera->setMode(GameCam::SeaMap);
    m_camera->setZoomFactors(0.0f, 0.0f);
    m_camera->setTurningEnabled(false);
    // The clamp also turns the "not chosen yet" mark of -1 into 0.
    m_camera->setZoom(std::clamp(m_rememberedZoom, 0.0f, 1.0f));
    m_camera->moveTo(m_rememberedTarget, true);
    // A tiny step instead of a whole frame: the camera is advanced once here so it is set up
    // before the first update() without moving noticeably.
    m_camera->advance(kFirstCameraTime);
}

void SeaMapView::leave()
{
    if (m_client == nullptr) {
        return;
    }
    // The highlight and route are let go while m_objects still exists, as in release().
    dropHighlight();
    m_route.reset();
    if (m_objects) {
        m_objects->shutdown();
        m_objects.reset();
    }
    // Reset after m_objects, whose units may point into this mesh.
    m_worldMapMesh.reset();
    // The lines went with m_objects. If their entries stayed here, createLandRoutes() would skip
    // them on the next visit and the map would show none.
    m_landRoutes.clear();
    // While no position has been chosen, nothing is stored, so the next enter() still starts at
    // the player's home. Otherwise the view reopens where it was left.
    if (m_rememberedZoom >= 0.0f) {
        m_rememberedTarget = m_camera->getCamera()->target;
        m_rememberedZoom = m_camera->zoom();
    }
    if (Components::EffectSystem* effects = m_client->getEffectSystem()) {
        if (Render::ParticleSystemMgr* particles = effects->particleMgr()) {
            particles->clearSystems();
        }
    }
    if (m_mainPass != nullptr) {
        // The main pass outlives the scene, so the batches left from the last frame are removed
        // along with the objects they drew.
        m_mainPass->clearBatches();
    }
    m_connections.clear();
}

// --- the frame ---

void SeaMapView::update(float time)
{
    if (m_client == nullptr) {
        return;
    }
    // The camera moves first, since the matrices, the cursor's ground point and the visible
    // objects below depend on where it stands in this frame.
    m_camera->advance(time);
    applyCameraBounds();
    publishMatrices();

    if (ClientConfig* config = m_client->getClientConfig()) {
        const auto found = config->parameterSetsByName.find(kParameterSetName);
        if (found != config->parameterSetsByName.end() && found->second) {
            const Database::World* current = world();
            // The parameter set is sampled by the position in the year, so its values change with
            // the world's date. Without a world the start of the year is used.
            found->second->applyAt(yearFraction(current != nullptr ? current->worldTime() : 0));
        }
        if (m_shadowCamera && config->data.contextParameters) {
            // A missing parameter, or one that is not a vector, gives null here and leaves the
            // light direction as it was. The direction is set before the shadow camera is placed
            // further down, so the shadows use this frame's light.
            if (const auto* light = dynamic_cast<const Render::VectorParameter*>(
                    config->data.contextParameters->find(Components::internName("g_light0Dir")))) {
                m_shadowCamera->setLightDirection(light->getValue());
            }
        }
    }

    float mouseX = 0.0f;
    float mouseY = 0.0f;
    if (UiProxySet* proxies = m_client->getUiProxies()) {
        mouseX = proxies->townInfo().cursorInfo().x;
        mouseY = proxies->townInfo().cursorInfo().y;
    }
    // The result is kept in m_cursorGround because updateHoverInfo() reads it again for the cell
    // under the cursor.
    screenToGround(mouseX, mouseY, m_cursorGround);
    if (m_objects) {
        const anim::Vector4 pick{m_cursorGround.x, m_cursorGround.y, m_cursorGround.z, m_cursorGround.w};
        m_objects->update(*m_camera->getCamera(), &pick, time);
    }
    if (m_shadowsEnabled) {
        placeShadowCamera();
    }
    // Objects come before the highlight and the route line: a convoy that has just become visible
    // gets its object here and can then be marked in the same frame.
    synchroniseObjects();
    refreshHighlight();
    refreshRouteLine();
}

void SeaMapView::applyCameraBounds()
{
    // Asked for on each frame, so a resized window takes effect without further notice. A zero
    // aspect would divide by zero in cameraBounds().
    const float aspect = BaseCam::backBufferAspect(m_device.get());
    if (aspect <= 0.0f) {
        return;
    }
    const CameraBounds bounds = cameraBounds(aspect);
    // The order is maximum before minimum, and near before far within each pair. The four
    // positions share one type, so the compiler would not notice a swap.
    m_camera->setBounds(bounds.maxPos1, bounds.maxPos, bounds.minPos1, bounds.minPos, kMinDistance, kMaxDistance,
                        bounds.zoomLimit);
}

void SeaMapView::publishMatrices()
{
    const Render::Camera* camera = m_camera->getCamera();
    if (camera == nullptr || !m_projection) {
        return;
    }
    // The parameters receive the transposed matrices, the same form setUpPasses() uses for the
    // shadow matrix.
    m_projection->setValue(kit::transpose4(camera->projection));
    m_view->setValue(kit::transpose4(camera->view));
    m_viewProjection->setValue(kit::transpose4(camera->viewProjection));
    kit::Matrix4 inverse = kit::identity4();
    // The camera's own view matrix is inverted, not the transposed one published above; the
    // transposition follows on the result.
    kit::invert4(camera->view, inverse, kInverseTolerance);
    m_viewInverse = Core::makeRef<Render::MatrixParameter>("g_ViewInverse", kit::transpose4(inverse));
    if (m_mainPass != nullptr && m_mainPass->stateSet() != nullptr) {
        m_mainPass->stateSet()->add(m_viewInverse.get());
    }
}

void SeaMapView::placeShadowCamera() { placeShadow(m_shadowCamera.get(), m_shadowViewProjection.get()); }

void SeaMapView::render()
{
    if (m_client == nullptr || !m_renderHelper) {
        return;
    }
    // The batches of the previous frame are cleared before the visible objects are collected;
    // otherwise they would pile up. The final submit draws what was gathered in between.
    m_renderHelper->clear();
    if (m_objects) {
        m_objects->submitVisible(*m_renderHelper, kLineBatch);
    }
    m_renderHelper->submit(m_device.get());
}

// --- objects and the game state ---

Database::World* SeaMapView::world() const
{
    // Null without a client, a simulation or a loaded world. Callers ask anew each time and do not
    // hold on to the pointer, as the world may change between frames.
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->world() : nullptr;
}

Components::Object* SeaMapView::objectOf(const Database::Data* record) const
{
    // Callers rely on null being accepted: refreshRouteLine() passes an unselected convoy or a
    // missing target straight in.
    if (record == nullptr || !m_objects) {
        return nullptr;
    }
    return m_objects->find(m_objects->serialOf(record));
}

bool SeaMapView::qualifies(const Database::Data& record) const
{
    // A mover must be both visible and linked. Storms do not go through this test;
    // synchroniseObjects() asks only whether they are linked.
    const Database::Mover* mover = moverOf(record);
    return mover != nullptr && ClientSeaMap::isVisible(*mover) && mover->isLinked();
}

void SeaMapView::createConvoyObject(Database::Convoy* convoy)
{
    // Prevents a second object for the same convoy. m_objects must exist when this is called,
    // since objectOf() also returns null without it.
    if (objectOf(convoy) != nullptr) {
        return;
    }
    m_objects->createConvoy(convoy);
}

void SeaMapView::createTrekObject(Database::Trek* trek)
{
    if (objectOf(trek) == nullptr) {
        m_objects->createTrek(trek);
    }
}

void SeaMapView::destroyObject(const Database::Data* record)
{
    // A record without an object is passed over, so a removal message and the sea map's removal
    // list may both name the same record in either order.
    if (m_objects && record != nullptr) {
        if (Components::Object* object = objectOf(record)) {
            m_objects->destroy(object);
        }
    }
}

void SeaMapView::synchroniseObjects()
{
    Database::World* current = world();
    // A non-null world comes from the simulation, so the sea map below can be fetched without
    // testing the simulation again.
    if (current == nullptr || !m_objects) {
        return;
    }
    // What the sea map saw leave since the last frame; one that came back is no longer queued.
    ClientSeaMap& seaMap = m_client->getSimulation()->seaMap();
    for (const auto& convoy : seaMap.takeRemovedConvoys()) {
        destroyObject(convoy.get());
    }
    for (const auto& trek : seaMap.takeRemovedObjects()) {
        destroyObject(trek.get());
    }
    // Compares what is shown with what should be: a wanted convoy without an object gets one, an
    // unwanted one loses it, and where both agree nothing is touched. Objects thus keep their
    // state from frame to frame.
    forEachConvoy(*current, [&](Database::Convoy& convoy) {
        const bool shown = objectOf(&convoy) != nullptr;
        const bool wanted = qualifies(convoy);
        if (wanted && !shown) {
            m_objects->createConvoy(&convoy);
        } else if (shown && !wanted) {
            destroyObject(&convoy);
        }
    });
    // Treks follow the same rule. This is also where a trek reappears after being hidden, without
    // a message being needed.
    forEachTrek(*current, [&](Database::Trek& trek) {
        const bool shown = objectOf(&trek) != nullptr;
        const bool wanted = qualifies(trek);
        if (wanted && !shown) {
            m_objects->createTrek(&trek);
        } else if (shown && !wanted) {
            destroyObject(&trek);
        }
    });
    for (const auto& storm : current->storms()) {
        if (!storm) {
            continue;
        }
        const bool shown = objectOf(storm.get()) != nullptr;
        // For storms the link alone decides; visibility to the player is not asked.
        if (!storm->mover().isLinked()) {
            if (shown) {
                destroyObject(storm.get());
            }
        } else if (!shown) {
            m_objects->createSeaStorm(storm.get(), true);
        }
    }
}

void SeaMapView::dropHighlight()
{
    if (m_highlighted) {
        // The object may already be destroyed. Its decorations went with it then, and just the
        // reference to the record is left to drop.
        if (Components::Object* object = objectOf(m_highlighted.get())) {
            Objects::detachChildren(object, ObjectDecorations::kFirstSelectionKind);
        }
        m_highlighted.reset();
    }
}

void SeaMapView::refreshHighlight()
{
    // A selected convoy wins over a selected trek, as in refreshRouteLine(), so the ring and the
    // line belong to the same record.
    Database::Data* selected = selectedConvoy(m_client);
    if (selected == nullptr) {
        selected = selectedTrek(m_client);
    }
    // Skips the work while the selection is unchanged. Code that needs the ring attached anew must
    // therefore call dropHighlight() first, as the message handlers do.
    if (selected == m_highlighted.get()) {
        return;
    }
    dropHighlight();
    if (selected == nullptr || !m_objects) {
        return;
    }
    // m_highlighted is set only when there is an object to mark. A selection that is not on the
    // map yet is tried again each frame until its object appears.
    if (Components::Object* object = objectOf(selected)) {
        const ClientConfigData* config = configOf(m_client);
        const anim::Vector4 colour = config != nullptr
                                         ? colourOf(config->colors[ClientConfigData::SelectionConvoyMap])
                                         : anim::Vector4{1.0f, 1.0f, 1.0f, 1.0f};
        m_objects->attachSelection(object, ObjectDecorations::kFirstSelectionKind, colour);
        m_highlighted = selected;
    }
}

void SeaMapView::refreshRouteLine()
{
    if (!m_objects) {
        return;
    }
    Database::Convoy* convoy = selectedConvoy(m_client);
    Database::Trek* trek = selectedTrek(m_client);
    // A convoy takes precedence; the trek is used when no convoy is selected. With neither, record
    // and route are null and an existing line is removed.
    const Database::Data* record = convoy != nullptr ? static_cast<Database::Data*>(convoy) : trek;
    Database::Route* route = routeOf(record);
    // The null test matters: without it a record with no owner would equal a missing player and
    // count as the player's own.
    const bool own = record != nullptr && ownerOf(record) != nullptr && ownerOf(record) == observedPlayer(m_client);
    // Routes are compared by identity, so a new route object replaces the line even if it covers
    // the same cells. m_route holds the old one, which keeps it valid for working out the serial
    // of the line to destroy.
    if (m_route && (route == nullptr || route != m_route.get() || !own)) {
        m_objects->destroyById(m_objects->serialOf(m_route.get()));
        m_route.reset();
    }
    if (!m_route && route != nullptr && own) {
        m_route = route;
        // Without a convoy the route can only have come from the trek, so trek is not null in the
        // other branch.
        if (convoy != nullptr) {
            m_objects->createConvoyRouteLine(convoy);
        } else {
            m_objects->createTrekRouteLine(trek);
        }
    }
    StaticLineRenderer* lines = m_objects->lineRenderer();
    if (lines == nullptr) {
        return;
    }
    // This row is rebuilt each frame because both ends move. Clearing it before the checks also
    // removes the line when the target or one of the objects has gone.
    lines->clearRow(kTargetLineRow);
    const Database::Convoy* target = convoy != nullptr ? convoy->followTarget() : nullptr;
    const Components::Object* from = objectOf(convoy);
    const Components::Object* to = objectOf(target);
    if (from != nullptr && to != nullptr) {
        const anim::Vector4& a = from->transform().translation();
        const anim::Vector4& b = to->transform().translation();
        // The fourth component of a point carries the line's half-width, and a fixed height
        // replaces that of the objects.
        lines->addPolyline(kTargetLineRow, {{a.x, kTargetLineHeight, a.z, kTargetLineHalfWidth},
                                            {b.x, kTargetLineHeight, b.z, kTargetLineHalfWidth}});
    }
}

// --- messages ---

void SeaMapView::onConvoyUpdate(const Core::Message& message)
{
    // The cast relies on the id this handler was connected with in enter(); the handler and
    // message type must be changed together. The same holds for the handlers below.
    const auto& update = static_cast<const MessageConvoyUpdate&>(message);
    Database::Convoy* convoy = update.record();
    if (convoy == nullptr || !m_objects) {
        return;
    }
    if (update.changeKind() == kActionRemoved) {
        destroyObject(convoy);
        StateMgr* state = stateOf(m_client);
        // A foreign convoy is deselected when it leaves the map, while the player's own stays
        // selected even though its object is gone.
        if (state != nullptr && state->observation().convoy() == convoy &&
            convoy->owner() != observedPlayer(m_client)) {
            state->selectConvoy(nullptr);
        }
        // refreshHighlight() alone would return early if the convoy is still selected. Dropping
        // first clears the stored record, so the ring can be attached again once the convoy has an
        // object.
        if (m_highlighted.get() == convoy) {
            dropHighlight();
            refreshHighlight();
        }
    } else if (update.changeKind() == kActionChanged && (update.value() & kRefreshFlag) != 0) {
        // The object is moved to its new place and not rebuilt, so an attached selection ring
        // stays on it.
        if (Components::Object* object = objectOf(convoy)) {
            m_objects->placeObject(object);
        }
    }
}

void SeaMapView::onTrekUpdate(const Core::Message& message)
{
    const auto& update = static_cast<const MessageTrekTargetUpdate&>(message);
    Database::Trek* trek = update.record();
    if (trek == nullptr || !m_objects) {
        return;
    }
    if (update.changeKind() == kActionRemoved) {
        destroyObject(trek);
        StateMgr* state = stateOf(m_client);
        if (state != nullptr && state->observation().trek() == trek && trek->owner() != observedPlayer(m_client)) {
            state->selectTrek(nullptr);
        }
        if (m_highlighted.get() == trek) {
            dropHighlight();
            refreshHighlight();
        }
    } else if (update.changeKind() == kActionChanged && objectOf(trek) != nullptr) {
        // Remembered before the highlight is dropped, because afterwards m_highlighted no longer
        // tells whether this trek was marked.
        const bool highlighted = m_highlighted.get() == trek;
        if (highlighted) {
            // The decorations are detached while the old object still exists. The route line goes
            // too, and refreshRouteLine() draws it afresh in the next frame.
            dropHighlight();
            if (m_route) {
                m_objects->destroyById(m_objects->serialOf(m_route.get()));
                m_route.reset();
            }
        }
        // A changed trek is rebuilt, not just moved as a convoy is: the old object must go before
        // createTrek() makes one for the same record.
        destroyObject(trek);
        m_objects->createTrek(trek);
        if (highlighted) {
            refreshHighlight();
        }
    }
}

void SeaMapView::onStormUpdate(const Core::Message& message)
{
    const auto& update = static_cast<const MessageStormUpdate&>(message);
    // New storms need no handling here, since synchroniseObjects() finds them in the world's list.
    if (update.changeKind() == kActionRemoved) {
        destroyObject(update.record());
    }
}

void SeaMapView::onWorldUpdate(const Core::Message& message)
{
    if (static_cast<const MessageSeaMapUpdate&>(message).changeKind() == kActionCreated) {
        // Lines already drawn are remembered in m_landRoutes, so this adds just the routes opened
        // since.
        createLandRoutes();
    }
}

void SeaMapView::focusOn(const Components::Object* object)
{
    if (object != nullptr) {
        // An object's translation is already in world coordinates and is used as it stands, unlike
        // the map point given to focusCamera(). A record without an object leaves the camera where
        // it is.
        const anim::Vector4& at = object->transform().translation();
        m_camera->moveTo({at.x, at.y, at.z, at.w}, false);
    }
}

void SeaMapView::onFocusConvoy(const Core::Message& message)
{
    focusOn(objectOf(static_cast<const MessageUiConvoyUpdate&>(message).record()));
}

void SeaMapView::onFocusTrek(const Core::Message& message)
{
    focusOn(objectOf(static_cast<const MessageUiTrekUpdate&>(message).record()));
}

void SeaMapView::onFocusTown(const Core::Message& message)
{
    const Database::Town* town = static_cast<const MessageUiTownUpdate&>(message).record();
    if (town != nullptr) {
        // The town's cell is a map point whose y goes into z. A town in cell (100, 50) moves the
        // camera to world (200, 0, -100).
        focusCamera({static_cast<float>(town->mapNode.cell().x), 0.0f, static_cast<float>(town->mapNode.cell().y),
                     0.0f});
    }
}

void SeaMapView::onTimeStep(const Core::Message& message)
{
    if (m_objects) {
        // The time step is passed on to the scene objects; the view itself keeps nothing from it.
        m_objects->post(message);
    }
}

// --- camera, conversions and the GUI ---

void SeaMapView::cameraInput(std::uint32_t command, std::int32_t value)
{
    if (m_client != nullptr) {
        m_camera->input(command, static_cast<float>(value));
    }
}

void SeaMapView::focusCamera(const Render::Vector4& mapPoint)
{
    if (m_camera) {
        m_camera->moveTo(transformed(mapPoint, m_mapToWorld), false);
    }
}

// Before init() there is no camera, and 0 is returned.
float SeaMapView::cameraZoom() { return m_camera ? m_camera->zoom() : 0.0f; }

void SeaMapView::updateHoverInfo()
{
    if (m_client == nullptr) {
        return;
    }
    UiProxySet* proxies = m_client->getUiProxies();
    if (proxies == nullptr) {
        return;
    }
    UiProxyTownInfo& info = proxies->townInfo();
    UiProxyTownInfo::CursorInfo& cursor = info.cursorInfo();
    const Components::Object* hovered = m_objects ? m_objects->hovered() : nullptr;
    if (const auto* logic = componentOf<LogicInterface>(hovered, LogicInterface::kInterfaceName)) {
        if (logic->logicType() == LogicInterface::kConvoy) {
            // The logic type is tested before each cast, because the static_cast to the component
            // would not notice a wrong kind.
            info.setHoveredConvoy(static_cast<const ConvoyComponent*>(logic)->convoy());
        } else if (logic->logicType() == LogicInterface::kTrek) {
            info.setHoveredTrek(static_cast<const TrekComponent*>(logic)->trek());
        }
    }
    Render::Vector4 cell;
    // Uses the ground point found by the last update(), so the cell matches the camera and cursor
    // of that frame.
    worldToMap(m_cursorGround, cell);
    const auto whole = [](float value) {
        // Rounds to the nearest cell and clamps before the conversion, since a float outside the
        // range of the integer type has no defined result: 12.6 gives 13, and -3.2 gives 0.
        const float rounded = std::round(value);
        return static_cast<std::uint16_t>(std::clamp(rounded, 0.0f, 65535.0f));
    };
    cursor.cellA = whole(cell.x);
    cursor.cellB = whole(cell.z);
    info.setHoveredSeaPosition(static_cast<std::int16_t>(cursor.cellA), static_cast<std::int16_t>(cursor.cellB));
}

bool SeaMapView::worldToMap(const Render::Vector4& world, Render::Vector4& map)
{
    // World (200, 0, -100) gives map (100, 0, 50). The conversion is the same everywhere on the
    // map, so it cannot fail and reports true.
    map = transformed(world, m_worldToMap);
    return true;
}

bool SeaMapView::mapToWorld(const Render::Vector4& map, Render::Vector4& world)
{
    world = transformed(map, m_mapToWorld);
    return true;
}

bool SeaMapView::screenToGround(float x, float y, Render::Vector4& world)
{
    // False means that init() has not made the camera yet, and the output is zeroed so the caller
    // does not read an old value.
    if (!m_camera) {
        world = {};
        return false;
    }
    world = GameCam::screenToGround(m_device.get(), *m_camera->getCamera(), {x, y, 0.0f, 0.0f});
    return true;
}

bool SeaMapView::projectToScreen(const Render::Vector4& world, Render::Vector4& screen)
{
    if (!m_camera) {
        return false;
    }
    return GameCam::projectToScreen(*m_camera->getCamera(), world, screen);
}

// Turns map cells into fractions of the overview picture. With the default extent and no offset,
// map (512, 0, 128) gives (0.5, 0, 0.25). Nothing is clamped, so a point beyond the edge falls
// outside 0 to 1.
Render::Vector4 SeaMapView::overviewOf(const Shared::DataMgr* rules, const Render::Vector4& map)
{
    float width = kDefaultOverviewWidth;
    float height = kDefaultOverviewHeight;
    float offsetX = 0.0f;
    float offsetZ = 0.0f;
    if (rules != nullptr) {
        const Shared::SeaMapData& gui = rules->seaMapMovement;
        // A width or height of 0 would divide by zero: the defaults stand in for it.
        width = gui.seaMapWidth != 0 ? static_cast<float>(gui.seaMapWidth) : width;
        height = gui.seaMapHeight != 0 ? static_cast<float>(gui.seaMapHeight) : height;
        offsetX = static_cast<float>(gui.seaMapOffsetX);
        offsetZ = static_cast<float>(gui.seaMapOffsetZ);
    }
    return {(map.x - offsetX) / width, map.y, (map.z - offsetZ) / height, map.w};
}

bool SeaMapView::mapToOverview(const Render::Vector4& map, Render::Vector4& overview)
{
    overview = overviewOf(rulesOf(m_client), map);
    return true;
}

bool SeaMapView::viewFootprint(std::array<Render::Vector4, 4>& corners)
{
    const Render::Device* device = m_device.get();
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (device != nullptr) {
        const Render::DisplayMode mode = device->isWindowed() ? device->getWindowedMode() : device->getFullscreenMode();
        width = mode.width;
        height = mode.height;
    }
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    // The footprint belongs to the view on screen, which may be another than this one; its own
    // methods then turn screen points into map points. This view is used when there is no current
    // one.
    View* current = views != nullptr && views->currentView() != nullptr ? views->currentView() : this;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // The order is top left, top right, bottom left, bottom right, so walking the corners in
    // sequence does not trace the outline. Without a device the size is 0 and the four screen
    // points coincide.
    const std::array<std::array<float, 2>, 4> screen = {{{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}}};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        Render::Vector4 ground;
        Render::Vector4 map;
        current->screenToGround(screen[i][0], screen[i][1], ground);
        current->worldToMap(ground, map);
        mapToOverview(map, corners[i]);
    }
    return true;
}

bool SeaMapView::collectMapSymbols(std::vector<MapSymbol>& symbols)
{
    // Emptied before the first return, so a false result does not leave symbols from an earlier
    // call.
    symbols.clear();
    Database::Trader* player = observedPlayer(m_client);
    if (player == nullptr) {
        return false;
    }
    const ClientConfigData* config = configOf(m_client);
    const auto symbolOf = [&](const Database::Data& record, const Database::Mover& mover) {
        const Components::Object* object = objectOf(&record);
        // The symbol's place is read from the scene object and not from the record, so it agrees
        // with what the map shows; a mover without an object gets no symbol.
        if (!mover.isLinked() || object == nullptr) {
            return;
        }
        const anim::Vector4& at = object->transform().translation();
        Render::Vector4 map;
        Render::Vector4 overview;
        worldToMap({at.x, at.y, at.z, at.w}, map);
        mapToOverview(map, overview);
        MapSymbol symbol;
        symbol.points.push_back(overview);
        symbol.kind = kSymbolKind;
        if (config != nullptr) {
            // The highlight is found by comparing addresses, so it is the record ringed by
            // refreshHighlight() that gets the other colour.
            symbol.colour = packed(config->colors[&record == m_highlighted.get() ? ClientConfigData::MinimapHighlight
                                                                                 : ClientConfigData::MinimapPlayer]);
        }
        symbols.push_back(std::move(symbol));
    };
    for (const auto& convoy : player->convoys) {
        if (convoy) {
            symbolOf(*convoy, convoy->mover());
        }
    }
    for (const auto& trek : player->treks) {
        if (trek) {
            symbolOf(*trek, trek->mover());
        }
    }
    // One symbol holds the whole route, with one point for each cell, in contrast to the single
    // point of a convoy or trek. Route points are map cells already and skip worldToMap().
    const auto routeSymbol = [&](const Database::Route& route) {
        MapSymbol symbol;
        for (const Database::SeaMapCell& point : route.points()) {
            Render::Vector4 overview;
            mapToOverview({static_cast<float>(point.x), 0.0f, static_cast<float>(point.y), 0.0f}, overview);
            symbol.points.push_back(overview);
        }
        symbol.colour = kRouteSymbolColour;
        symbol.kind = kSymbolKind;
        symbols.push_back(std::move(symbol));
    };
    const Database::Convoy* convoy = selectedConvoy(m_client);
    // A convoy's route is shown only for the player's own convoy while it is sailing. A trek has
    // no such state test and needs to be linked instead.
    if (convoy != nullptr && convoy->owner() == player && convoy->mover().route() != nullptr &&
        convoy->state() == kSailingState) {
        routeSymbol(*convoy->mover().route());
    }
    const Database::Trek* trek = selectedTrek(m_client);
    if (trek != nullptr && trek->owner() == player && trek->mover().route() != nullptr && trek->mover().isLinked()) {
        routeSymbol(*trek->mover().route());
    }
    // False also when the player has nothing to show, so the caller cannot tell that from a
    // missing player by the result.
    return !symbols.empty();
}

} // namespace Client
