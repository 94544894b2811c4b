#pragma once
#include "client/View/Helper/BerthTable.h"
#include "client/View/Helper/BuildingIconMgr.h"
#include "client/View/Helper/CitizenMgr.h"
#include "client/View/Helper/TownSplines.h"
#include "client/View/View.h"
#include "core/MT19937.h"
#include "core/Messaging/MessageId.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "platform/kit/Matrix4.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Components {
class Object;
} // namespace Components

namespace Core {
class Message;
} // namespace Core

namespace Database {
class Building;
class Convoy;
class DecoObject;
class RoadSpline;
class Ship;
class Town;
class TownMap;
class Trek;
} // namespace Database

namespace Render {
class Batch;
class Context;
class Device;
class Material;
class MatrixParameter;
class MirrorCamera;
class ShadowCamera;
class Terrain;
class Texture;
class TextureShader;
class Unit;
class VectorParameter;
} // namespace Render

namespace Shared {
struct TownData;
} // namespace Shared

namespace Client {

class BoidMan;
class GameCam;
class Minimap;
class ObjectGrid;
class Objects;
class ParameterSet;
class RenderHelper;
class StaticLineRenderer;
class WeatherMgr;

// The three-dimensional view of the town the player is in: its terrain under a sky dome, the
// buildings, roads, walls, ships, citizens, decorations and seagulls of the town, the weather
// over it and the year's light, the water's reflection and refraction, the shadows, a post
// effect and the minimap the HUD shows. Town-map coordinates (x 0 … 768, z −768 … 0 over the
// town's square) map to the world by a translation, the town's offset; the town's orientation
// turns the camera and the minimap. Created once per game by the view manager; entered and left
// on every visit. Main thread only.
//
// Matrices are row-vector (p' = p × M); the shader parameters hold their transposes.
class TownView : public View {
public:
    static constexpr const char* kPassName = "TownView";
    static constexpr const char* kRefractionPassName = "refraction";
    static constexpr const char* kBellEvent = "vl/town/buildings/kircheRand";
    // Passes: shadow, reflection, refraction, main.
    static constexpr std::uint32_t kShadowPass = 0;
    static constexpr std::uint32_t kReflectionPass = 1;
    static constexpr std::uint32_t kRefractionPass = 2;
    static constexpr std::uint32_t kMainPass = 3;
    static constexpr std::uint32_t kPassCount = 4;
    // The batch the registries' static lines go into.
    static constexpr std::uint32_t kLineBatch = 5;
    // Resources by path hash.
    static constexpr std::uint32_t kShadowSamplerId = 0xE00D5A1Fu;
    static constexpr std::uint32_t kRefractionTargetId = 0xD1CFC166u;
    static constexpr std::uint32_t kRefractionDepthId = 0x3870F6EDu;
    static constexpr std::uint32_t kSkyMaterialId = 0x04C4E66Cu;
    static constexpr std::uint32_t kLineMaterialId = 0xA0C546B9u;
    static constexpr std::uint32_t kPostEffectTargetId = 0x4DF4065Cu;
    static constexpr std::uint32_t kPostEffectShaderId = 0xE77372EEu;
    static constexpr std::uint32_t kSkyDomeVertices = 36;
    static constexpr float kSkyDomeHalfSize = 100.0f;
    // A town without a static town-map record lies at this offset; it is also the centre of the
    // town's square in town-map coordinates (with z negated).
    static constexpr float kDefaultOffsetX = 384.0f;
    static constexpr float kDefaultOffsetZ = -384.0f;
    static constexpr float kTownSize = 768.0f;
    // The minimap is this wide (the town's square in its middle) and kTownSize high.
    static constexpr float kMinimapWidth = 1026.0f;
    static constexpr float kMinimapMargin = 129.0f;
    // The camera's smoothing factors in the town.
    static constexpr float kZoomFactorA = 0.9f;
    static constexpr float kZoomFactorB = 0.85f;
    // The seagulls: count, seed, height and the flock's first target.
    static constexpr std::uint32_t kSeagullCount = 20;
    static constexpr std::uint32_t kSeagullSeed = 5489;
    static constexpr float kSeagullHeight = 10.0f;
    // Steps of the world: 256 a day, 365 a year.
    static constexpr std::uint32_t kStepsPerYear = 93440;
    // Weather kinds from this one on have no weather.
    static constexpr std::uint32_t kNoWeather = 11;
    // The building type whose bell rings every full hour, and the cart buildings.
    static constexpr std::uint8_t kChurchType = 24;
    static constexpr std::uint8_t kConstructionType = 41;
    // Loading stages: the loading screen is up, the first frame after it closed, afterwards.
    static constexpr std::uint32_t kLoading = 0;
    static constexpr std::uint32_t kFirstFrame = 1;
    static constexpr std::uint32_t kShown = 2;
    // Seconds the loading screen waits for the minimap before the view goes on without it.
    static constexpr float kMinimapWait = 10.0f;
    static constexpr std::uint32_t kReportChannel = 8710;
    // The GUI signals of entering and leaving, the advisor hints of the first frame.
    static constexpr std::uint32_t kHintTownState = 12;
    static constexpr std::uint32_t kHintNewTown = 13;
    // The selection highlight's attachment kind.
    static constexpr std::uint32_t kSelectionKind = 48;
    // The marker kind of slot 21 and the colour of a route's marker.
    static constexpr std::uint32_t kMarkerKind = 2;
    static constexpr std::uint32_t kRouteMarkerColour = 0x00274283u;
    // A convoy in this state sails its route.
    static constexpr std::uint32_t kSailingState = 3;
    static constexpr std::uint32_t kSplineSteps = 10;
    // The option changes the game proxy posts on the client's queue after the user options were
    // applied: shadows, decorations, citizens, weather and the post effect.
    static constexpr Core::MessageId kShadowOptionId{9, 45};
    static constexpr Core::MessageId kDecorationOptionId{9, 46};
    static constexpr Core::MessageId kCitizenOptionId{9, 47};
    static constexpr Core::MessageId kWeatherOptionId{9, 48};
    static constexpr Core::MessageId kPostEffectOptionId{9, 54};
    // The citizens' step is done (forwarded to the main registry like the time step).
    static constexpr Core::MessageId kCitizenStepId{9, 35};
    // Posted into the main registry's queue when the ground fog of the town's status goes.
    static constexpr Core::MessageId kFogFadeId{9, 30};
    // The GUI signal after which the depot's display cart is looked at again.
    static constexpr std::uint32_t kCartsSignal = 24;
    // Played where a town-view effect of code 0 begins.
    static constexpr const char* kTakeDownEvent = "vl/town/buildings/takeDown";
    // The wall pieces' work units, the preview tints and the gates the wall planning shows.
    static constexpr std::uint16_t kWallWorkPerPiece = 10;
    static constexpr Render::Vector4 kPreviewValid{0.0f, 1.0f, 0.0f, 1.0f};
    static constexpr Render::Vector4 kPreviewInvalid{1.0f, 0.0f, 0.0f, 1.0f};
    // Building types below this can be placed with the building cursor.
    static constexpr std::int32_t kCursorTypeLimit = 50;
    // The town-map elements of this kind are the free building plots.
    static constexpr std::uint32_t kFreePlotKind = 11;

    // A wall polyline of the town: the points of a wall road (town-map x and z) and its road
    // type; the kind-3 ones keep their order on the minimap, the others are reversed.
    struct WallPolyline {
        std::uint32_t kind = 0;
        std::vector<Render::Vector4> points;
    };

    TownView();
    ~TownView() override;

    void init(ClientData* client) override;
    void release() override;
    void enter() override;
    void update(float time) override;
    void render() override;
    void leave() override;
    void cameraInput(std::uint32_t command, std::int32_t value) override;
    // The point's x in minimap width units (0 … 1026), its z in town-map units.
    void focusCamera(const Render::Vector4& mapPoint) override;
    // The game camera's zoom fraction (0 nearest, 1 farthest).
    float cameraZoom() override;
    // Both move a point by the town's offset whatever its w (the objects' logic hands its map
    // points over with w 0), and keep that w.
    bool worldToMap(const Render::Vector4& world, Render::Vector4& map) override;
    bool mapToWorld(const Render::Vector4& map, Render::Vector4& world) override;
    // Always succeeds.
    bool screenToGround(float x, float y, Render::Vector4& world) override;
    bool projectToScreen(const Render::Vector4& world, Render::Vector4& screen) override;
    // In the town a town-map point, on the sea map a sea-map cell, each to minimap units 0 … 1.
    bool mapToOverview(const Render::Vector4& map, Render::Vector4& overview) override;
    // The minimap's last layer; 0 without a minimap.
    std::int32_t overviewLayer() override;
    bool viewFootprint(std::array<Render::Vector4, 4>& corners) override;
    bool collectMapSymbols(std::vector<MapSymbol>& symbols) override;

    // Switches the post effect on or off.
    void setPostEffect(bool enable);
    // Highlights the first of them that has an object; none: no highlight.
    void setSelection(Database::Convoy* convoy, Database::Ship* ship, Database::Trek* trek);
    // The hovered object into the town-info proxy: the preview's hovered object while something
    // is being built (a gate preview hands over its gate), else the main registry's (a building,
    // convoy, ship or cart train; the citizens' nearest walker when none is hovered). Returns the
    // hovered object's logic kind, 0 for what was handed over, -1 for an object without logic.
    std::int32_t pickObject();
    void updateHoverInfo() override;
    // The town's wall construction: the pieces the remaining work no longer covers are built,
    // the next one is under construction.
    void updateWallProgress();
    // Every frame: the building cursor, the free plots, the planned street and the planned
    // walls with their gates, in the tint of their validity.
    void updateConstructionPreview();
    void clearConstructionPreview();
    // Ground fog at the town's town hall, church, guild and gates (those standing).
    void addStatusFog(Database::Town& town);

    // The handlers of the client's record changes, options and requests.
    void onBuildingChanged(const Core::Message& message);
    void onRoadSplineChanged(const Core::Message& message);
    void onConvoyChanged(const Core::Message& message);
    void onTrekChanged(const Core::Message& message);
    void onTownMapElementChanged(const Core::Message& message);
    void onShipChanged(const Core::Message& message);
    void onDecoObjectChanged(const Core::Message& message);
    void onTownStatusChanged(const Core::Message& message);
    void onTownBattleChanged(const Core::Message& message);
    void onWallProgressChanged(const Core::Message& message);
    void focusOnRecord(const Core::Message& message);
    void onShadowOptionChanged(const Core::Message& message);
    void onDecorationOptionChanged(const Core::Message& message);
    void onCitizenOptionChanged(const Core::Message& message);
    void onPostEffectOptionChanged(const Core::Message& message);
    void onWeatherOptionChanged(const Core::Message& message);
    void forwardToObjects(const Core::Message& message);
    void destroyObjectById(const Core::Message& message);
    void onTownViewEffectCreate(const Core::Message& message);
    void onTownAnimationCreate(const Core::Message& message);
    void onTrekArrived(const Core::Message& message);
    void onGuiSignal24(const Core::Message& message);
    // Drops what a visit built: objects, lines, minimap, terrain, subscriptions.
    void clearScene();
    // The sky batch: a box of 36 vertices around the eye in the sky material.
    void createSkyDome();
    // The wind: across the berths' axis, turned a little at random.
    void chooseWindDirection();
    // Every position swaps with the one the generator's next output names (modulo the length).
    template <class T>
    static void shuffle(std::vector<T>& list, Core::MT19937& generator)
    {
        const auto count = static_cast<std::uint32_t>(list.size());
        for (std::uint32_t i = 0; i < count; ++i) {
            std::swap(list[i], list[generator.nextUInt32() % count]);
        }
    }

    // The minimap's content: a coloured quad per building, the roads and outlines on layer 0,
    // the walls on layer 1.
    void rebuildMinimapContent();
    void rebuildMapLines();
    void addMinimapBuilding(Database::Building* building);
    void addSplineLines(const Database::RoadSpline& spline);
    void addElementLines(const Database::TownMap& map, std::uint16_t element);
    void addWallLines(const std::vector<WallPolyline>& polylines);
    // The wall roads of the town map (types 2 to 4).
    static std::vector<WallPolyline> wallPolylines(const Database::TownMap& map);

    // A town-map point in minimap units: the town's square turned back by the town yaw about its
    // centre, 129 units of margin left and right, (0, 0) at its top-left.
    Render::Vector4 worldToMinimap(const Render::Vector4& point) const;
    static Render::Vector4 worldToMinimap(const Render::Vector4& point, float townYaw);
    // π − k·π/4 for the orientation k (0 … 7).
    static float townYawOf(std::uint8_t orientation);
    // (world step mod 93440) / 93440.
    static float yearFraction(std::uint32_t worldStep);

    // The texture of the minimap's last layer; none without a minimap or layers.
    Render::Texture* minimapTexture() const;

    // --- What the town's builders and the tests reach ---
    ClientData* client() const { return m_client; }
    GameCam* camera() const { return m_camera.get(); }
    RenderHelper* renderHelper() const { return m_renderHelper.get(); }
    Render::Context* mainPass() const { return m_mainPass; }
    Render::Context* refractionPass() const { return m_refractionPass; }
    Render::ShadowCamera* shadowCamera() const { return m_shadowCamera.get(); }
    Render::MirrorCamera* mirrorCamera() const { return m_mirrorCamera.get(); }
    Render::MatrixParameter* shadowViewProjectionParameter() const { return m_shadowViewProjection.get(); }
    Render::Terrain* terrain() const { return m_terrain.get(); }
    Render::VectorParameter* terrainBoxParameter() const { return m_terrainBox.get(); }
    bool terrainBoxDone() const { return m_terrainBoxDone; }
    const std::array<float, 4>& terrainMinimum() const { return m_terrainMin; }
    const std::array<float, 4>& terrainMaximum() const { return m_terrainMax; }
    Render::Batch* skyBatch() const { return m_skyBatch.get(); }
    Objects* objects() const { return m_objects.get(); }
    Objects* decorationObjects() const { return m_decorationObjects.get(); }
    Core::RefPtr<Objects>& decorationRegistry() { return m_decorationObjects; }
    // A town-map point in the world: the town's offset added.
    Render::Vector4 toWorld(float x, float y, float z) const;
    // The wall pieces of the four gate sections and of the quay wall.
    std::array<std::vector<Core::RefPtr<Components::Object>>, 4>& gateWallPieces() { return m_plannedWalls; }
    std::vector<Core::RefPtr<Components::Object>>& quayWallPieces() { return m_quayWallPieces; }
    // The records of the static map's fixed buildings, held while their objects stand: their
    // serials must not pass to a later record at the same address.
    std::vector<Core::RefPtr<Database::Building>>& fixedBuildings() { return m_fixedBuildings; }
    // The town wall under construction: its pieces and towers in wall order, the towers standing
    // at the joints of its sections (with their place in the wall, -1 for none), each section's
    // first piece (-1 for none) and piece count, the wall's pieces with its towers and the first
    // piece not built yet.
    struct WallSections {
        std::array<Core::RefPtr<Database::Building>, 3> towers;
        std::array<std::int32_t, 3> towerPositions{-1, -1, -1};
        std::array<std::int32_t, 4> start{-1, -1, -1, -1};
        std::array<std::uint16_t, 4> count{};
    };
    std::vector<Core::RefPtr<Components::Object>>& wallPieces() { return m_wallPieceList; }
    WallSections& wallSections() { return m_wallSections; }
    std::uint16_t wallPieceTotal() const { return m_wallPieces; }
    std::uint16_t wallProgressIndex() const { return m_wallPiecesBuilt; }
    void setWallProgress(std::uint16_t total, std::uint16_t progressIndex)
    {
        m_wallPieces = total;
        m_wallPiecesBuilt = progressIndex;
    }
    Objects* previewObjects() const { return m_previewObjects.get(); }
    // The construction preview's wall pieces, reused frame after frame for one kind of spline
    // (the wall's or the quay wall's): the next one to reuse and the kind they serve.
    struct WallPreview {
        std::vector<Core::RefPtr<Components::Object>> pieces;
        std::size_t cursor = 0;
        std::uint32_t kind = 0;
    };
    WallPreview& wallPreview() { return m_wallPreview; }
    Components::Object* buildingCursor() const { return m_buildingCursor.get(); }
    Components::Object* streetPreview() const { return m_streetPreview.get(); }
    const std::vector<Core::RefPtr<Components::Object>>& gatePreviews() const { return m_gatePreviews; }
    WeatherMgr* weather() const { return m_weather.get(); }
    BoidMan* flock() const { return m_flock.get(); }
    // The step the flock took at the last frame.
    float lastFlockStep() const { return m_lastFlockStep; }
    Minimap* minimap() const { return m_minimap.get(); }
    StaticLineRenderer* staticLines() const { return m_lines.get(); }
    Render::Batch* lineBatch() const { return m_lineBatch.get(); }
    BerthTable& berths() { return m_berths; }
    CitizenMgr& citizens() { return m_citizens; }
    TownSplines& townSplines() { return m_townSplines; }
    BuildingIconMgr& buildingIcons() { return m_buildingIcons; }
    Core::RefPtr<ObjectGrid>& decorationGrid() { return m_decorationGrid; }
    std::vector<Core::RefPtr<Database::DecoObject>>& decorations() { return m_decorations; }
    std::vector<Core::RefPtr<Database::DecoObject>>& switchableDecorations() { return m_switchable; }
    bool switchableShown() const { return m_switchableShown; }
    std::vector<Core::RefPtr<Components::Object>>& fogObjects() { return m_fog; }
    std::array<Core::RefPtr<Components::Object>, 2>& cartDisplays() { return m_cartDisplays; }
    Render::TextureShader* postEffect() const { return m_postEffect.get(); }
    Render::VectorParameter* postEffectValue() const { return m_postEffectValue.get(); }
    Render::VectorParameter* selectionColour() const { return m_selectionColour.get(); }
    const Render::Vector4& wind() const { return m_wind; }
    float townYaw() const { return m_yaw; }
    const kit::Matrix4& localToWorld() const { return m_localToWorld; }
    std::uint32_t loadingStage() const { return m_loadingStage; }
    std::int32_t lastMinute() const { return m_lastMinute; }
    ParameterSet* townSet() const { return m_townSet.get(); }
    const Database::Convoy* highlightedConvoy() const { return m_highlightedConvoy.get(); }
    const Database::Ship* highlightedShip() const { return m_highlightedShip.get(); }
    const Database::Trek* highlightedTrek() const { return m_highlightedTrek.get(); }
    // The town on show, from the state manager; none outside a town.
    Database::Town* town() const;
    // The static town-map record of the town's map index; none for an index the static data has
    // not (the record comes from the host in a joined game).
    const Shared::TownData* townRecord(const Database::Town& town) const;

private:
    // Connects the handlers on the client's queue and the GUI's.
    void subscribeHandlers();
    // The common steps of the building handlers: out of the icons, the registry and the minimap;
    // into them; the ground markings of the added, removed and lasting kinds.
    void removeBuilding(Database::Building& building);
    Components::Object* addBuilding(Database::Building& building);
    // A convoy's object at the berth (a ship's at its berth point facing along it), any earlier
    // object of the record gone first.
    Components::Object* createConvoyAt(Database::Convoy& convoy, const BerthTable::Place& place, bool fromSea);
    Components::Object* createShipAt(Database::Ship& ship, const BerthTable::Place& place);
    Components::Object* replaceTrek(Database::Trek& trek);
    void destroyTrek(const Database::Trek& trek);
    std::int32_t keyOf(const void* record) const;
    void rekeyBerth(const void* record, std::int32_t before);
    // The wall piece's or wall building's marking of the kind and group on its footprint.
    void markWallPiece(const Components::Object& piece, bool lasting, std::uint32_t relatedId);
    void removeFreePlotOutlines();

    void createPasses();
    void createViewParameters();
    void publishMatrices();
    void placeShadowCamera();
    void configureCamera(const Database::Town* town);
    void createLines();
    void createMinimap();
    void createSeagulls();
    void applyTownSets();
    void createTerrain(const Shared::TownData* record);
    void gatherTerrainBox();
    void firstFrame(Database::Town& town);
    void ringBell(const Database::Town& town);
    void stepFlock(float time, bool paused);
    void refreshPostEffectStrength();
    void finishLoading();
    void giveUpOnMinimap(float waited);
    void dropSelection();
    Components::Object* objectOf(const void* record) const;
    bool worldPaused() const;

    ClientData* m_client = nullptr;
    Core::RefPtr<Render::Device> m_device;
    Core::RefPtr<Database::Convoy> m_highlightedConvoy;
    Core::RefPtr<Database::Ship> m_highlightedShip;
    Core::RefPtr<Database::Trek> m_highlightedTrek;
    Render::Context* m_mainPass = nullptr;
    Render::Context* m_refractionPass = nullptr;
    Core::RefPtr<Render::MatrixParameter> m_projection;
    Core::RefPtr<Render::MatrixParameter> m_view;
    Core::RefPtr<Render::MatrixParameter> m_viewInverse;
    Core::RefPtr<Render::MatrixParameter> m_viewProjection;
    Core::RefPtr<Render::MatrixParameter> m_viewOld;
    Core::RefPtr<Render::MatrixParameter> m_viewOldInverse;
    Core::RefPtr<Render::Terrain> m_terrain;
    Core::RefPtr<Render::VectorParameter> m_terrainBox;
    Core::RefPtr<GameCam> m_camera;

    Core::RefPtr<Render::MirrorCamera> m_mirrorCamera;
    Core::RefPtr<Render::ShadowCamera> m_shadowCamera;
    Core::RefPtr<Render::MatrixParameter> m_shadowViewProjection;
    Core::RefPtr<Render::VectorParameter> m_iconAnimate;
    // g_iconAnimate's y when the world was paused, put back when it runs again.
    float m_iconAnimateY = 0.0f;
    bool m_iconsStopped = false;
    bool m_shadowsOn = true;
    kit::Matrix4 m_localToWorld;
    kit::Matrix4 m_worldToLocal;
    float m_yaw = 0.0f;
    Core::RefPtr<Objects> m_objects;
    Core::RefPtr<Objects> m_decorationObjects;
    Core::RefPtr<Objects> m_previewObjects;
    std::array<Core::RefPtr<Components::Object>, 2> m_cartDisplays;
    std::array<std::vector<Core::RefPtr<Components::Object>>, 4> m_plannedWalls;
    std::vector<Core::RefPtr<Components::Object>> m_plannedStreets;
    std::vector<Core::RefPtr<Components::Object>> m_quayWallPieces;
    std::vector<Core::RefPtr<Database::Building>> m_fixedBuildings;
    std::vector<Core::RefPtr<Components::Object>> m_wallPieceList;
    WallSections m_wallSections;
    std::uint16_t m_wallPieces = 0;
    std::uint16_t m_wallPiecesBuilt = 0;
    Core::RefPtr<RenderHelper> m_renderHelper;
    Core::RefPtr<Render::TextureShader> m_postEffect;
    Core::RefPtr<Render::Batch> m_skyBatch;
    Core::RefPtr<WeatherMgr> m_weather;
    Core::RefPtr<BoidMan> m_flock;
    float m_flockClock = 0.0f;
    float m_lastFlockStep = 0.0f;
    Core::RefPtr<Minimap> m_minimap;
    BerthTable m_berths;
    CitizenMgr m_citizens;
    TownSplines m_townSplines;
    BuildingIconMgr m_buildingIcons;
    Core::RefPtr<ObjectGrid> m_decorationGrid;
    std::vector<Core::RefPtr<Database::DecoObject>> m_decorations;
    std::vector<Core::RefPtr<Database::DecoObject>> m_switchable;
    bool m_switchableShown = false;
    std::vector<Core::RefPtr<Components::Object>> m_fog;
    std::vector<Core::MessageQueue::ConnectionRef> m_connections;
    WallPreview m_wallPreview;
    Core::RefPtr<Components::Object> m_buildingCursor;
    // A building is chosen: its cursor (when its asset could be had) and the free plots show.
    bool m_freePlotsShown = false;
    Core::RefPtr<Components::Object> m_streetPreview;
    std::vector<Core::RefPtr<Components::Object>> m_gatePreviews;
    // The flock turns to what the player hovers now and then: the logic hovered at the last
    // pick and the game time of the last turn (both set at the first pick).
    const void* m_lastHovered = nullptr;
    float m_lastRedirect = 0.0f;
    bool m_picked = false;
    Core::RefPtr<Render::VectorParameter> m_selectionColour;
    Core::RefPtr<Render::Material> m_lineMaterial;
    Core::RefPtr<Render::Unit> m_lineUnit;
    Core::RefPtr<Render::Batch> m_lineBatch;
    Core::RefPtr<StaticLineRenderer> m_lines;
    bool m_terrainBoxDone = false;
    std::array<float, 4> m_terrainMin{};
    std::array<float, 4> m_terrainMax{};
    std::uint32_t m_loadingStage = kShown;
    // The clock at the first frame step of the loading screen.
    std::optional<float> m_loadingSince;
    Render::Vector4 m_wind;
    Core::RefPtr<Render::VectorParameter> m_postEffectValue;
    Core::RefPtr<ParameterSet> m_townSet;
    std::int32_t m_lastMinute = 59;
    // The weather kind last asked for, so that a change of the town's kind is noticed.
    std::uint32_t m_weatherKind = kNoWeather;
};

} // namespace Client
