#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Components {
class Asset;
}

namespace anim {
class Transform;
}

namespace Render {
class Context;
class MatrixParameter;
class ParticleSystemMgr;
class RenderTarget;
class ShadowCamera;
class StateSet;
struct Vector4;
} // namespace Render

namespace Client {

class ClientData;
class GameCam;
class Objects;
class ParameterSet;
class RenderHelper;

// A preview of one object that a GUI screen shows (the shipyard's ship, the cart depot's
// cart): drawn into a render target of its own with a camera of its own, after the current
// view, every frame while the screen is open. Main thread only.
class ObjectView : public Core::ReferencedObjectUnchecked {
public:
    // What the screens pass: their pass names and their colour and depth targets.
    static constexpr const char* kShipyardPass = "ShipyardPreview";
    static constexpr const char* kShipyardTarget = "/rendertarget/objects_shipyard.rt";
    static constexpr const char* kShipyardDepth = "/rendertarget/objects_shipyardds.rt";
    static constexpr const char* kCartDepotPass = "CartDepotPreview";
    static constexpr const char* kCartDepotTarget = "/rendertarget/objects_cartdepot.rt";
    static constexpr const char* kCartDepotDepth = "/rendertarget/objects_cartdepotds.rt";
    static constexpr const char* kParameterSetName = "set_default_town";
    static constexpr std::uint32_t kShadowSamplerId = 0xE00D5A1Fu;
    // The flags of a preview's object: in the flat list, culled, with effects and a colour.
    static constexpr std::uint32_t kObjectFlags = 0x43;
    // The preview shows the day at this phase of its parameter set.
    static constexpr float kDayPhase = 0.5f;

    ObjectView();
    ~ObjectView() override;

    // Once: a second call while initialised changes nothing.
    void init(ClientData* client, const char* passName, const char* colourTargetPath, const char* depthTargetPath,
              GameCam* camera);
    void release();
    // time: the client's frame time (seconds).
    void update(float time);
    void render();
    // The new object's id; 0 for no asset or after release.
    std::uint32_t createObject(Components::Asset* asset, const anim::Transform& transform);
    void setLightDirection(const Render::Vector4& direction);

    // What nothing here sets: a particle manager of the preview's own, and the shadow refresh.
    void setParticleMgr(Render::ParticleSystemMgr* particles);
    void setShadowRefresh(bool on) { m_shadowRefresh = on; }

    ClientData* client() const { return m_client; }
    GameCam* camera() const { return m_camera.get(); }
    Objects* objects() const { return m_objects.get(); }
    RenderHelper* renderHelper() const { return m_renderHelper.get(); }
    Render::Context* mainPass() const { return m_mainPass; }
    Render::ShadowCamera* shadowCamera() const { return m_shadowCamera.get(); }
    Render::RenderTarget* colourTarget() const { return m_colourTarget.get(); }
    Render::RenderTarget* depthTarget() const { return m_depthTarget.get(); }
    const char* colourTargetName() const { return m_colourTargetName; }
    const char* depthTargetName() const { return m_depthTargetName; }
    ParameterSet* parameterSet() const { return m_parameterSet.get(); }
    Render::StateSet* localParameters() const { return m_localParameters.get(); }
    std::uint32_t objectCount() const { return m_objectCounter; }

private:
    ClientData* m_client = nullptr;
    Render::Context* m_mainPass = nullptr;
    Core::RefPtr<Render::MatrixParameter> m_projection;
    Core::RefPtr<Render::MatrixParameter> m_view;
    Core::RefPtr<Render::MatrixParameter> m_viewInverse;
    Core::RefPtr<Render::MatrixParameter> m_viewProjection;
    Core::RefPtr<Render::ParticleSystemMgr> m_particles;
    Core::RefPtr<GameCam> m_camera;
    Core::RefPtr<Render::ShadowCamera> m_shadowCamera;
    Core::RefPtr<Render::MatrixParameter> m_shadowViewProjection;
    bool m_shadowRefresh = false;
    Core::RefPtr<RenderHelper> m_renderHelper;
    Core::RefPtr<Objects> m_objects;
    const char* m_colourTargetName = nullptr;
    const char* m_depthTargetName = nullptr;
    Core::RefPtr<Render::RenderTarget> m_colourTarget;
    Core::RefPtr<Render::RenderTarget> m_depthTarget;
    std::uint32_t m_objectCounter = 0;
    Core::RefPtr<ParameterSet> m_parameterSet;
    Core::RefPtr<Render::StateSet> m_localParameters;
    // The particles' last frame time: they step by the frame's length.
    float m_lastTime = 0.0f;
    bool m_timed = false;
};

} // namespace Client
