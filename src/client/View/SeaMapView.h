#pragma once
#include "client/View/View.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "platform/kit/Matrix4.h"

#include <cstdint>
#include <vector>

namespace Components {
class Asset;
class Object;
class RenderMeshComponent;
} // namespace Components

namespace Core {
class Message;
} // namespace Core

namespace Database {
class Convoy;
class Route;
class Trek;
class World;
} // namespace Database

namespace Render {
class Context;
class Device;
class Material;
class MatrixParameter;
class ShadowCamera;
class TextureShader;
class Unit;
} // namespace Render

namespace Shared {
class DataMgr;
} // namespace Shared

namespace Client {

class GameCam;
class Objects;
class ParameterSet;
class RenderHelper;

// The view of the world sea map: the world-map mesh, the towns, the convoys and cart trains the
// observed player can see, storms, the open land routes, the selected convoy's or cart train's
// route and highlight. It keeps its objects in step with the client's copy of the game through
// the dataset-update messages and a per-frame comparison, drives the sea-map camera and feeds
// the GUI's overview map and hover information. A map point (x, y, z) is a sea-map grid position
// (x east, z the grid row); its world position is (2x, y, −2z). Main thread only.
class SeaMapView : public View {
public:
    static constexpr const char* kPassName = "SeaMapView";
    static constexpr const char* kParameterSetName = "set_sea_map";
    static constexpr const char* kWorldMapAsset = "worldmapasset";
    static constexpr std::uint32_t kTextureShaderKey = 0x651b76efu;
    static constexpr std::uint32_t kMaterialKey = 0xa0c546b9u;
    static constexpr std::uint32_t kShadowSamplerKey = 0xe00d5a1fu;
    // 256 steps a day, 365 days a year: the parameter set's phase is the fraction of the year.
    static constexpr std::uint32_t kStepsPerYear = 93440;
    // The camera's bounds: the target stays inside a 2048-unit strip; the eye distance grows
    // from 480 up to at most 1220 depending on the window's shape.
    static constexpr float kStripWidth = 2048.0f;
    static constexpr float kMinDistance = 480.0f;
    static constexpr float kMaxDistance = 1220.0f;
    // The line rows of the registry: land routes, target line, route line.
    static constexpr std::uint32_t kLandRouteRow = 0;
    static constexpr std::uint32_t kTargetLineRow = 2;
    static constexpr std::uint32_t kRouteLineRow = 3;
    static constexpr float kTargetLineHeight = 0.5f;
    static constexpr float kTargetLineHalfWidth = 0.3f;
    // The batch the registry's lines go into.
    static constexpr std::uint32_t kLineBatch = 6;
    // The overview map's symbol kind of convoys, cart trains and routes, and the route's colour.
    static constexpr std::uint32_t kSymbolKind = 2;
    static constexpr std::uint32_t kRouteSymbolColour = 0x274283u;
    // A convoy in this state sails its route (its route shows on the overview map); one in the
    // icon state gets its icon refreshed instead of its object.
    static constexpr std::uint32_t kSailingState = 3;
    static constexpr std::uint32_t kIconState = 9;
    // The dataset-update actions.
    static constexpr std::uint32_t kActionCreated = 0;
    static constexpr std::uint32_t kActionRemoved = 1;
    static constexpr std::uint32_t kActionChanged = 2;
    // A convoy change that asks for its object's refresh.
    static constexpr std::uint32_t kRefreshFlag = 0x2;

    SeaMapView();
    ~SeaMapView() override;

    void init(ClientData* client) override;
    void release() override;
    void enter() override;
    void update(float time) override;
    void render() override;
    void leave() override;
    void cameraInput(std::uint32_t command, std::int32_t value) override;
    void focusCamera(const Render::Vector4& mapPoint) override;
    float cameraZoom() override;
    void updateHoverInfo() override;
    bool worldToMap(const Render::Vector4& world, Render::Vector4& map) override;
    bool mapToWorld(const Render::Vector4& map, Render::Vector4& world) override;
    bool screenToGround(float x, float y, Render::Vector4& world) override;
    bool projectToScreen(const Render::Vector4& world, Render::Vector4& screen) override;
    bool mapToOverview(const Render::Vector4& map, Render::Vector4& overview) override;
    // A sea-map point on the overview map (0…1 across the static data's sea-map extent).
    static Render::Vector4 overviewOf(const Shared::DataMgr* rules, const Render::Vector4& map);
    bool viewFootprint(std::array<Render::Vector4, 4>& corners) override;
    bool collectMapSymbols(std::vector<MapSymbol>& symbols) override;

    // The camera's bounds for a back buffer of this aspect (width / height): the eye distance h
    // at the farthest zoom (480 … 1220) and the highest zoom the player may ask for.
    struct CameraBounds {
        Render::Vector4 minPos;
        Render::Vector4 maxPos;
        Render::Vector4 minPos1;
        Render::Vector4 maxPos1;
        float farthest = 0.0f;
        float zoomLimit = 0.0f;
    };
    static CameraBounds cameraBounds(float aspect);
    // The fraction of the year at the world's step counter.
    static float yearFraction(std::uint32_t worldStep);

    ClientData* client() const { return m_client; }
    GameCam* camera() const { return m_camera.get(); }
    Objects* objects() const { return m_objects.get(); }
    RenderHelper* renderHelper() const { return m_renderHelper.get(); }
    Render::Context* mainPass() const { return m_mainPass; }
    // The record whose object carries the selection highlight, and the route whose line shows.
    const Database::Data* highlighted() const { return m_highlighted.get(); }
    const Database::Route* shownRoute() const { return m_route.get(); }
    const Render::Vector4& rememberedTarget() const { return m_rememberedTarget; }
    float rememberedZoom() const { return m_rememberedZoom; }
    const Render::Vector4& cursorGround() const { return m_cursorGround; }
    // The scene object of a convoy, cart train or storm; null when it has none.
    Components::Object* objectOf(const Database::Data* record) const;

private:
    void onConvoyUpdate(const Core::Message& message);
    void onTrekUpdate(const Core::Message& message);
    void onStormUpdate(const Core::Message& message);
    void onWorldUpdate(const Core::Message& message);
    void onFocusConvoy(const Core::Message& message);
    void onFocusTrek(const Core::Message& message);
    void onFocusTown(const Core::Message& message);
    void onTimeStep(const Core::Message& message);

    void setUpPasses();
    void createScene();
    void createLandRoutes();
    void configureCamera();
    void applyCameraBounds();
    void publishMatrices();
    void placeShadowCamera();
    // Objects follow the sea map: removed entries leave, newly visible ones come, storms follow
    // their placement.
    void synchroniseObjects();
    void refreshHighlight();
    void refreshRouteLine();
    void dropHighlight();
    void destroyObject(const Database::Data* record);
    bool qualifies(const Database::Data& record) const;
    void createConvoyObject(Database::Convoy* convoy);
    void createTrekObject(Database::Trek* trek);
    void focusOn(const Components::Object* object);
    Database::World* world() const;
    void connect(std::uint32_t id, void (SeaMapView::*handler)(const Core::Message&));

    ClientData* m_client = nullptr;
    Core::RefPtr<Render::Device> m_device;
    Core::RefPtr<RenderHelper> m_renderHelper;
    Render::Context* m_mainPass = nullptr;
    Core::RefPtr<GameCam> m_camera;
    Core::RefPtr<Render::ShadowCamera> m_shadowCamera;
    Core::RefPtr<Render::MatrixParameter> m_projection;
    Core::RefPtr<Render::MatrixParameter> m_view;
    Core::RefPtr<Render::MatrixParameter> m_viewProjection;
    Core::RefPtr<Render::MatrixParameter> m_viewInverse;
    Core::RefPtr<Render::MatrixParameter> m_shadowViewProjection;
    Core::RefPtr<ParameterSet> m_parameterSet;
    Core::RefPtr<Render::TextureShader> m_textureShader;
    bool m_shadowsEnabled = true;

    Core::RefPtr<Objects> m_objects;
    Core::RefPtr<Render::Material> m_material;
    Core::RefPtr<Render::Unit> m_defaultUnit;
    Core::RefPtr<Components::RenderMeshComponent> m_worldMapMesh;
    Core::RefPtr<Database::Data> m_highlighted;
    Core::RefPtr<Database::Route> m_route;

    kit::Matrix4 m_mapToWorld;
    kit::Matrix4 m_worldToMap;
    Render::Vector4 m_cursorGround;
    Render::Vector4 m_rememberedTarget;
    float m_rememberedZoom = -1.0f;
    std::vector<Core::MessageQueue::ConnectionRef> m_connections;
    // The land routes (entries of the static data's list) whose lines are shown.
    std::vector<std::size_t> m_landRoutes;
};

} // namespace Client
