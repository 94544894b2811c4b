/*
 * Draws one small scene of its own into an offscreen target: its own camera, shadow camera, object
 * list and copies of the configured parameters. init() builds two passes, shadow and main, and
 * hands their state sets the parameter objects; update() later only changes the values in those
 * objects. Each frame needs update() before render(), because render() reads the camera and the
 * objects as update() left them. m_client doubles as the initialised flag: init() sets it,
 * release() clears it, and update() and render() do nothing without it.
 */
#include "client/View/ObjectView.h"

#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Helper/RenderHelper.h"
#include "client/View/Object/Objects.h"
#include "client/View/ParameterSet.h"
#include "client/View/ParameterSetting.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "components/Asset/Asset.h"
#include "components/EffectSystem.h"
#include "core/Hash.h"
#include "core/StringDatabase.h"
#include "platform/animation/Transform.h"
#include "render/Batch.h"
#include "render/Context.h"
#include "render/Device.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/MatrixParameter.h"
#include "render/Particles/ParticleSystemMgr.h"
#include "render/RenderTarget.h"
#include "render/ShadowCamera.h"
#include "render/TextureParameter.h"
#include "render/TimeParameter.h"

#include <array>

namespace Client {

namespace {

constexpr float kInverseTolerance = 1.1920929e-7f;

// The view keeps these names as raw pointers, so they point at interned text instead of the
// caller's. Null stays null, which init() reads as "no such target".
const char* interned(const char* text)
{
    return text != nullptr ? Core::StringDatabase::instance()->intern(text) : nullptr;
}

kit::Matrix4 inverseOf(const kit::Matrix4& m)
{
    kit::Matrix4 inverse = kit::identity4();
    kit::invert4(m, inverse, kInverseTolerance);
    return inverse;
}

// The two placements are exclusive: a shadow camera set to FollowView is moved along with the
// view, one with another placement is fitted to it.
void placeShadow(Render::ShadowCamera& shadow)
{
    if (shadow.placement() == Render::ShadowCamera::FollowView) {
        shadow.followView();
    } else {
        shadow.fitToView();
    }
}

} // namespace

ObjectView::ObjectView() = default;

ObjectView::~ObjectView() { release(); }

void ObjectView::init(ClientData* client, const char* passName, const char* colourTargetPath,
                      const char* depthTargetPath, GameCam* camera)
{
    // release() clears m_client, so a released view can be initialised again.
    if (m_client != nullptr || client == nullptr) {
        return;
    }
    m_client = client;
    m_camera = camera;
    Render::Device* device = client->getDevice();
    m_colourTargetName = interned(colourTargetPath);
    m_depthTargetName = interned(depthTargetPath);
    if (device != nullptr) {
        if (m_depthTargetName != nullptr) {
            // The hash of the path is the resource's id on the device.
            m_depthTarget = device->create<Render::RenderTarget>(Core::hashString(0, m_depthTargetName));
        }
        if (m_colourTargetName != nullptr) {
            m_colourTarget = device->create<Render::RenderTarget>(Core::hashString(0, m_colourTargetName));
        }
        m_renderHelper = Core::makeRef<RenderHelper>(device, 2u);
        // Batch 0 feeds the shadow pass and batches 1 to 12 the main pass. The pass numbers here
        // are the ones pass(0) and pass(1) ask for below.
        m_renderHelper->setPassBatches({0}, 0);
        m_renderHelper->setPassBatches({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 1);
        m_mainPass = m_renderHelper->pass(1);
    }
    // Stays null without a device or a main pass, so each later add to the main set tests it
    // first.
    Render::StateSet* mainSet = nullptr;
    if (m_mainPass != nullptr) {
        m_mainPass->init(device, 0, passName, true);
        m_mainPass->setClearValues(0, 1.0f, 0);
        m_mainPass->setRenderTargetCount(1);
        m_mainPass->setRenderTarget(0, m_colourTarget.get());
        m_mainPass->setDepthStencil(m_depthTarget.get());
        mainSet = m_mainPass->stateSet();
    }

    // The preview's own copies of the configured parameters, driven by its own parameter set, so
    // that the preview's day does not change the current view's.
    m_parameterSet = Core::makeRef<ParameterSet>(kParameterSetName);
    m_localParameters = Core::makeRef<Render::StateSet>();
    if (ClientConfig* config = client->getClientConfig()) {
        if (config->data.contextParameters) {
            for (const Core::RefPtr<Render::BaseParameter>& parameter : config->data.contextParameters->parameters()) {
                m_localParameters->add(parameter->clone().get());
            }
        }
        // The configured set's settings point at the shared parameters. Each is rebuilt here
        // around the clone of the same name, while the curve itself stays shared; a setting whose
        // parameter has no clone is dropped.
        const auto found = config->parameterSetsByName.find(kParameterSetName);
        if (found != config->parameterSetsByName.end() && found->second) {
            for (const Core::RefPtr<ParameterSetting>& setting : found->second->settings) {
                if (!setting || !setting->parameter) {
                    continue;
                }
                if (Render::BaseParameter* copy = m_localParameters->find(setting->parameter->getName())) {
                    m_parameterSet->settings.push_back(
                        Core::makeRef<ParameterSetting>(copy, setting->timeData.get()));
                }
            }
        }
    }

    ViewMgr* views = client->getViewMgr();
    // Time is the one parameter not copied: the preview uses the view manager's own instance and
    // so runs on the same clock as the other views.
    Render::BaseParameter* time = views != nullptr ? views->timeParameter() : nullptr;
    if (mainSet != nullptr && time != nullptr) {
        mainSet->add(time);
    }

    Render::Camera* renderCamera = m_camera ? m_camera->getCamera() : nullptr;
    if (device != nullptr && renderCamera != nullptr) {
        m_shadowCamera = Core::makeRef<Render::ShadowCamera>();
        Render::Context* shadowPass = m_renderHelper->pass(0);
        if (m_shadowCamera->init(renderCamera, device, shadowPass)) {
            if (Render::StateSet* shadowSet = shadowPass != nullptr ? shadowPass->stateSet() : nullptr) {
                // Both passes hold the same clones, so one applyAt on the parameter set changes
                // the shadow pass and the main pass together.
                for (const Core::RefPtr<Render::BaseParameter>& parameter : m_localParameters->parameters()) {
                    shadowSet->add(parameter.get());
                }
                if (time != nullptr) {
                    shadowSet->add(time);
                }
            }
            placeShadow(*m_shadowCamera);
        }
        if (mainSet != nullptr) {
            const auto sampler = device->create<Render::TextureParameter::SamplerState>(kShadowSamplerId);
            mainSet->add(Core::makeRef<Render::TextureParameter>("shdw", device, m_shadowCamera->depthTexture(),
                                                                 sampler.get())
                             .get());
            // Matrices are transposed on their way into a parameter, here and in update(); a new
            // matrix parameter has to follow suit.
            m_shadowViewProjection = Core::makeRef<Render::MatrixParameter>(
                "g_ShadowViewProjection", kit::transpose4(View::shadowViewProjection(
                                              m_shadowCamera->shadowViewProjection(), m_shadowCamera->depthOffset())));
            mainSet->add(m_shadowViewProjection.get());
        }
    }

    // Made even without a device or a main pass, because update() sets the view matrices without
    // testing them for null.
    m_projection = Core::makeRef<Render::MatrixParameter>("g_Projection", kit::identity4());
    m_view = Core::makeRef<Render::MatrixParameter>("g_View", kit::identity4());
    m_viewProjection = Core::makeRef<Render::MatrixParameter>("g_ViewProjection", kit::identity4());
    m_viewInverse = Core::makeRef<Render::MatrixParameter>("g_ViewInverse", kit::identity4());
    if (mainSet != nullptr) {
        for (Render::MatrixParameter* parameter :
             {m_projection.get(), m_view.get(), m_viewProjection.get(), m_viewInverse.get()}) {
            mainSet->add(parameter);
        }
    }
    if (renderCamera != nullptr) {
        m_view->setValue(kit::transpose4(renderCamera->view));
        m_viewInverse->setValue(kit::transpose4(inverseOf(renderCamera->view)));
        // Only here: the preview keeps the projection it was made with.
        m_projection->setValue(kit::transpose4(renderCamera->projection));
    }
    if (mainSet != nullptr) {
        for (const Core::RefPtr<Render::BaseParameter>& parameter : m_localParameters->parameters()) {
            mainSet->add(parameter.get());
        }
    }

    m_objects = Core::makeRef<Objects>();
    m_objects->init(client, false);
    // Applied once and not again in update(), so the preview's light stands still at phase 0.5
    // whatever the game's time of day.
    m_parameterSet->applyAt(kDayPhase);
}

// Undoes init() and may run more than once; the destructor calls it too. The objects are shut down
// while the camera, the passes and the targets still exist. m_mainPass is a plain pointer obtained
// from the render helper, so it is cleared along with it. m_objectCounter is kept, so ids go on
// counting after a new init() and an old id is not given out again.
void ObjectView::release()
{
    m_client = nullptr;
    if (m_objects) {
        m_objects->shutdown();
        m_objects.reset();
    }
    m_particles.reset();
    m_shadowViewProjection.reset();
    m_shadowCamera.reset();
    m_renderHelper.reset();
    m_mainPass = nullptr;
    m_camera.reset();
    m_colourTarget.reset();
    m_depthTarget.reset();
    m_projection.reset();
    m_view.reset();
    m_viewInverse.reset();
    m_viewProjection.reset();
    m_parameterSet.reset();
    m_localParameters.reset();
    m_shadowRefresh = false;
    // Makes the next update() ignore the stale m_lastTime.
    m_timed = false;
}

// The view holds a reference to the manager until release().
void ObjectView::setParticleMgr(Render::ParticleSystemMgr* particles) { m_particles = particles; }

void ObjectView::update(float time)
{
    if (m_client == nullptr || !m_camera) {
        return;
    }
    // The camera moves first, since the matrices, the objects' update and the shadow placement
    // below all read its new state.
    m_camera->advance(time);
    const Render::Camera& camera = *m_camera->getCamera();
    m_view->setValue(kit::transpose4(camera.view));
    m_viewProjection->setValue(kit::transpose4(camera.viewProjection));
    m_viewInverse->setValue(kit::transpose4(inverseOf(camera.view)));
    if (m_objects) {
        m_objects->update(camera, nullptr, time);
    }
    // Without the refresh the shadow camera keeps the placement init() gave it. With it, the
    // published matrix has to be renewed after the placement, or the main pass would look up
    // shadows with the old one.
    if (m_shadowRefresh && m_shadowCamera) {
        placeShadow(*m_shadowCamera);
        if (m_shadowViewProjection) {
            m_shadowViewProjection->setValue(kit::transpose4(
                View::shadowViewProjection(m_shadowCamera->shadowViewProjection(), m_shadowCamera->depthOffset())));
        }
    }
    // The manager steps by the frame's length; the camera sorts what it submits (render).
    if (m_particles) {
        // The first frame has no predecessor and steps by 0. With frame times 10.00 and 10.02 the
        // manager steps by 0 and then by 0.02 seconds.
        m_particles->update(m_timed ? time - m_lastTime : 0.0f);
    }
    m_lastTime = time;
    m_timed = true;
}

// Refills the batches from nothing each frame: the view's own particles, the visible objects, then
// the particles of the client's effect system. Only the last call sends them to the device.
void ObjectView::render()
{
    if (m_client == nullptr || !m_renderHelper) {
        return;
    }
    m_renderHelper->clear();
    std::array<Render::Batch*, RenderHelper::kBatchCount> batches{};
    for (std::uint32_t i = 0; i < RenderHelper::kBatchCount; ++i) {
        batches[i] = m_renderHelper->batch(i);
    }
    const Render::Vector4 eye = m_camera ? m_camera->getCamera()->position : Render::Vector4{};
    if (m_particles) {
        m_particles->submit(batches, false);
        // The last batch is sorted by distance from the eye after the particles have joined it.
        batches.back()->sortByDistance({eye.x, eye.y, eye.z});
    }
    if (m_objects) {
        m_objects->submitVisible(*m_renderHelper, 5);
    }
    if (Components::EffectSystem* effects = m_client->getEffectSystem()) {
        Render::ParticleSystemMgr* shared = effects->particleMgr();
        if (shared != nullptr && !shared->systems().empty()) {
            shared->submit(batches, false);
            // Sorted a second time because the shared systems may have joined the view's own
            // particles in that batch, and the two have to be ordered as one list.
            batches.back()->sortByDistance({eye.x, eye.y, eye.z});
        }
    }
    m_renderHelper->submit(m_client->getDevice());
}

std::uint32_t ObjectView::createObject(Components::Asset* asset, const anim::Transform& transform)
{
    if (asset == nullptr || !m_objects) {
        return 0;
    }
    // Counting up before use makes 1 the first id and leaves 0 free to mean "no object".
    ++m_objectCounter;
    m_objects->createChild(kObjectFlags, asset, transform, m_objectCounter);
    return m_objectCounter;
}

// The shader's shadow matrix does not change here; it is published again in update(), and only
// while the shadow refresh is on.
void ObjectView::setLightDirection(const Render::Vector4& direction)
{
    if (m_shadowCamera) {
        m_shadowCamera->setLightDirection(direction);
    }
}

} // namespace Client
