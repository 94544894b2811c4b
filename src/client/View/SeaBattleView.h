#pragma once
#include "client/View/Helper/SeaTerrain.h"
#include "client/View/View.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "platform/kit/Matrix4.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Components {
class Object;
class RenderMeshComponent;
} // namespace Components

namespace Core {
class Message;
} // namespace Core

namespace Database {
class Projectile;
class SeaBattle;
class SeaBattleShip;
} // namespace Database

namespace Render {
class Context;
class Device;
class MatrixParameter;
class MirrorCamera;
class ShadowCamera;
class TextureShader;
class VectorParameter;
} // namespace Render

namespace Client {

class GameCam;
class Objects;
class RenderHelper;

// The view of the sea battle the client observes: an endless water plane under the camera with
// its reflection and refraction passes, a scrolling cloud layer, the battle's ships, obstacles
// and cannon balls with their hits, the selection circles, the aiming arrow and the target
// lines; it feeds the sea-battle screens with each ship's screen position. Map and world
// coordinates are the same here. Main thread only.
class SeaBattleView : public View {
public:
    static constexpr const char* kPassName = "SeaBattleView";
    static constexpr const char* kRefractionPassName = "refraction";
    static constexpr const char* kParameterSetName = "set_sea_battle";
    static constexpr const char* kSeaAsset = "sea000map";
    static constexpr const char* kInfoDialogName = "SeabattleInfoDialog";
    // The device's resources the passes read and write, by the names their ids are hashed from:
    // the refraction picture and its depth, the shadow sampler and the lines' material. The
    // scene pass draws straight into the back buffer with its depth, so it names no scene
    // target and no texture shader to bring that to the screen; a name here would give it both.
    static constexpr const char* kSceneTarget = nullptr;
    static constexpr const char* kFrameShader = nullptr;
    static constexpr const char* kEntryShader = nullptr;
    static constexpr const char* kRefractionTarget = "/rendertarget/refraction.rt";
    static constexpr const char* kRefractionDepth = "/rendertarget/refractionds.rt";
    static constexpr const char* kShadowSampler = "/shader/shadow_atoqwtlv.samplerstate";
    static constexpr const char* kLineMaterial = "/materials/!line.mat";

    static constexpr std::uint32_t kPassCount = 4;
    static constexpr std::uint32_t kShadowPass = 0;
    static constexpr std::uint32_t kReflectionPass = 1;
    static constexpr std::uint32_t kRefractionPass = 2;
    static constexpr std::uint32_t kMainPass = 3;
    static constexpr std::uint32_t kWaterBatch = 10;
    static constexpr std::uint32_t kLineBatch = 6;
    static constexpr std::uint32_t kTargetLineRow = 0;
    static constexpr float kTargetLineHeight = 1.0f;
    static constexpr float kTargetLineHalfWidth = 0.3f;
    static constexpr float kZoomFactorA = 0.9f;
    static constexpr float kZoomFactorB = 0.85f;
    // The clouds move by the wind direction once every this many seconds of simulation time.
    static constexpr float kCloudPeriod = 15.0f;
    static constexpr std::uint32_t kObservedCircle = 49;
    static constexpr std::uint32_t kAimingArrow = 50;
    static constexpr std::uint32_t kFirstMarkedCircle = 52;
    // The info dialog's tip, and its bit in the player's tip word.
    static constexpr std::uint8_t kInfoTip = 16;
    static constexpr std::uint32_t kInfoTipBit = 1u << kInfoTip;
    // Ship and cannon-ball changes.
    static constexpr std::uint32_t kCreated = 0;
    static constexpr std::uint32_t kRemoved = 1;
    static constexpr std::uint32_t kHit = 2;
    // How a cannon ball ended: in the water, in a hull, in the sails.
    static constexpr std::uint32_t kHitWater = 0;
    static constexpr std::uint32_t kHitHull = 1;
    static constexpr std::uint32_t kHitSails = 2;
    // A ship without a screen position (behind the camera) is reported here.
    static constexpr Render::Vector4 kOffScreen{5.0f, 5.0f, 1.0f, 1.0f};

    SeaBattleView();
    ~SeaBattleView() override;

    void init(ClientData* client) override;
    void release() override;
    void enter() override;
    void update(float time) override;
    void render() override;
    void leave() override;
    void cameraInput(std::uint32_t command, std::int32_t value) override;
    void focusCamera(const Render::Vector4& mapPoint) override;
    void followObject(std::uint32_t objectId) override;
    void followRecord(const Database::Data* record) override;
    float cameraZoom() override;
    void updateHoverInfo() override;
    bool worldToMap(const Render::Vector4& world, Render::Vector4& map) override;
    bool mapToWorld(const Render::Vector4& map, Render::Vector4& world) override;
    bool screenToGround(float x, float y, Render::Vector4& world) override;
    bool projectToScreen(const Render::Vector4& world, Render::Vector4& screen) override;

    // The packed ARGB of a colour (each channel clamped to 0…1, times 255, truncated).
    static std::uint32_t packedArgb(const Render::Vector4& colour);
    // A ship's screen heading (degrees, 0…360) from the screen step along its forward axis.
    static float screenHeading(float dx, float dy);

    ClientData* client() const { return m_client; }
    GameCam* camera() const { return m_camera.get(); }
    Objects* objects() const { return m_objects.get(); }
    RenderHelper* renderHelper() const { return m_renderHelper.get(); }
    Render::Context* mainPass() const { return m_mainPass; }
    Render::Context* refractionPass() const { return m_refractionPass; }
    const SeaTerrain& water() const { return m_water; }
    Render::VectorParameter* cloudParameter() const { return m_cloudPosition.get(); }
    const Render::Vector4& cloudOffset() const { return m_cloudOffset; }
    const Render::Vector4& cursorGround() const { return m_cursorGround; }
    Components::RenderMeshComponent* skyMesh() const { return m_skyMesh.get(); }
    Render::TextureShader* frameShader() const { return m_frameShader.get(); }
    Render::TextureShader* entryShader() const { return m_entryShader.get(); }
    // The scene object of a ship, an obstacle or a cannon ball; null when it has none.
    Components::Object* objectOf(const void* record) const;

private:
    void onShipUpdate(const Core::Message& message);
    void onProjectileUpdate(const Core::Message& message);
    void onObservedShipChanged(const Core::Message& message);
    void onTimeStep(const Core::Message& message);
    void onRemoveRequest(const Core::Message& message);

    void configureCamera();
    void populate();
    void releaseScene();
    void destroyObject(Components::Object* object);
    void playHit(const Database::Projectile& shot, Components::Object* ball);
    void stepClouds(const Database::SeaBattle* battle);
    void publishShipScreens(const Database::SeaBattle* battle);
    void placeShadowCamera();
    void publishMatrices();
    void updateAimingArrow();
    void updateTargetLines(const Database::SeaBattle* battle);
    void updateMarkedShips();
    void updateObservedShip();
    Database::SeaBattle* observedBattle() const;

    ClientData* m_client = nullptr;
    Core::RefPtr<Render::Device> m_device;
    Render::Context* m_mainPass = nullptr;
    Core::RefPtr<Render::MatrixParameter> m_projection;
    Core::RefPtr<Render::MatrixParameter> m_view;
    Core::RefPtr<Render::MatrixParameter> m_viewInverse;
    Core::RefPtr<Render::MatrixParameter> m_viewProjection;
    kit::Matrix4 m_mapToWorld;
    kit::Matrix4 m_worldToMap;
    Render::Vector4 m_cursorGround;
    Core::RefPtr<GameCam> m_camera;
    Core::RefPtr<Render::MirrorCamera> m_mirrorCamera;
    Core::RefPtr<Render::ShadowCamera> m_shadowCamera;
    Core::RefPtr<Render::MatrixParameter> m_shadowViewProjection;
    bool m_shadowsOn = true;
    Core::RefPtr<RenderHelper> m_renderHelper;
    Core::RefPtr<Render::TextureShader> m_frameShader;
    Core::RefPtr<Render::TextureShader> m_entryShader;
    Render::Context* m_refractionPass = nullptr;
    Core::RefPtr<Objects> m_objects;
    Core::RefPtr<Database::SeaBattleShip> m_observedShip;
    std::array<Core::RefPtr<Database::SeaBattleShip>, 2> m_markedShips;
    Core::RefPtr<Components::Object> m_aimingArrow;
    SeaTerrain m_water;
    Core::RefPtr<Components::RenderMeshComponent> m_skyMesh;
    Core::RefPtr<Render::VectorParameter> m_cloudPosition;
    Render::Vector4 m_cloudOffset;
    float m_lastTime = 0.0f;
    std::vector<Core::MessageQueue::ConnectionRef> m_connections;
};

} // namespace Client
