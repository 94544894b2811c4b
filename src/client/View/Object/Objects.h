#pragma once
#include "client/View/Object/ObjectDecorations.h"
#include "client/View/Object/StaticLineRenderer.h"
#include "components/Container.h"
#include "core/MT19937.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "platform/kit/Rand15.h"
#include "render/Visibility/Geometry.h"

#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace anim {
class Transform;
}

namespace Components {
class Asset;
class Object;
} // namespace Components

namespace Database {
class Building;
class CollisionBox;
class Convoy;
class DecoObject;
class Projectile;
class RoadSpline;
class Route;
class SeaBattleObstacle;
class SeaBattleShip;
class Ship;
class Storm;
class TownBattle;
class TownMap;
class Trek;
struct Vector2;
} // namespace Database

namespace Render {
class Batch;
class Camera;
class Device;
class Unit;
} // namespace Render

namespace Visibility {
class Grid;
class List;
class State;
} // namespace Visibility

namespace Client {

class CitizenBase;
class ClientData;
class RenderHelper;
struct TownBerth;
struct WallPiece;

// The scene objects of one view: a container that culls them through a flat list and, when
// asked, a grid of cells; finds and highlights the object under the mouse; keeps the view's
// static lines equal to the polylines of its line objects; and hands the visible render units
// to the view's render helper, grid cells with cached batches and less detail far away.
// Every object is made by one builder, createFromAsset, which equips it with the components its
// asset and creation flags call for; the creation operations of the record kinds sit around it.
// Main thread only.
class Objects : public Components::Container, public ObjectDecorations {
public:
    // The message-central key of the registry's own message number.
    static constexpr std::uint32_t kMessageNumberKey = 9;
    static constexpr std::uint32_t kRandomSeed = 5489;
    // Icon and selection children take these ids, stepping by 2: top and lowest bit set, so they
    // never meet a serial or a record id.
    static constexpr std::uint32_t kFirstAttachmentId = 0x80000001u;
    // Serials stand for addresses of records and components: multiples of 4 from 4, below this.
    static constexpr std::uint32_t kSerialLimit = 0x21000000u;
    // Seconds between retries of a batch whose instancing data could not be built.
    static constexpr float kRetryInterval = 3.0f;
    static constexpr std::uint32_t kBatchCount = 13;
    // The batch indices far grid cells leave out.
    static constexpr std::uint32_t kFarDroppedBatches[2] = {7, 8};
    // Instancing of grid-cell batches: sort, static instance data, build.
    static constexpr std::uint32_t kCellInstancingFlags = 1 | 2 | 4;
    static constexpr float kInverseTolerance = 1.1920929e-6f;
    static constexpr std::int32_t kErrorCode = 30004;

    Objects();
    ~Objects() override;

    // Ready for a view: culling list (and grid), line renderer with up to four row units, the
    // registry's message number and the line-change subscription.
    void init(ClientData* client, bool useGrid, std::span<Render::Unit* const> lineUnits = {});
    // Drops every object and what init made; the message number is given back.
    void shutdown();

    using Components::Container::update;
    // The frame's step: components, culling, the hover decision when the view picks (pickTarget
    // a world point, else null), line rebuild and the retry of one pending batch. time: seconds.
    void update(const Render::Camera& camera, const anim::Vector4* pickTarget, float time);
    // The visible units into the helper's batches (grid cells as extra batches), the static lines
    // into its batch of the line index.
    void submitVisible(RenderHelper& renderHelper, std::uint32_t lineBatchIndex);

    // False before init and after shutdown, for null and for an object that is not held; else
    // the object's lines leave, its effects are unregistered and 7177 is posted on the queue.
    bool destroyById(std::uint32_t id) override;
    bool destroy(Components::Object* object) override;
    // Drops every object and every pending batch.
    void clear() override;

    // The end of every creation: the object's culling entry is filed anew where place has put
    // it, and its lines join their row.
    void objectAdded(Components::Object* object);
    // Places the object through its logic component and files its culling entry anew.
    void placeObject(Components::Object* object);
    // Bound to 6665: rebuilds the row of the named line object.
    void onStaticLinesChanged(const Core::Message& message);

    // The serial standing for an address (a record or a component), given on first use and never
    // reused; "address + 1" is the serial + 1.
    std::uint32_t serialOf(const void* address);
    // The objects whose logic component is of the type (LogicInterface's kinds).
    std::vector<Components::Object*> objectsOfLogicType(std::int32_t logicType);
    // The current attachment id; the next one is 2 further.
    std::uint32_t takeAttachmentId() override;

    // --- Creation: the builder, objects of town records and record-less objects ---

    // Creation flags: each set bit asks the builder for a component.
    static constexpr std::uint32_t kFlatList = 0x1;        // culled by the flat list even with a grid
    static constexpr std::uint32_t kVisible = 0x2;         // culling entry
    static constexpr std::uint32_t kSound = 0x4;           // sounds of the asset's first sound group
    static constexpr std::uint32_t kEffects = 0x8;         // effect component, registered
    static constexpr std::uint32_t kInterpolator = 0x10;   // smooth movement
    static constexpr std::uint32_t kSharedSkeleton = 0x20; // shared skeleton of the first motion manager
    static constexpr std::uint32_t kColour = 0x40;         // selection colour
    static constexpr std::uint32_t kNoLocators = 0x80;     // the caller builds the locator set itself
    static constexpr std::uint32_t kOwnSkeleton = 0x100;   // a skeleton of its own
    static constexpr std::uint32_t kSecondSharedSkeleton = 0x200; // shared, of the second motion manager

    // The object of the id with the components the asset (may be null) and the flags call for,
    // the logic component stored and placed, completed (6921 dispatched at once) and announced;
    // null when the container makes none. box: null or eight floats, minimum then maximum (x, y,
    // z, w) of a box-shaped culling entry. Components that cannot be made are left out.
    Components::Object* createFromAsset(std::uint32_t id, Components::Asset* asset, LogicInterface* logic,
                                        std::uint32_t flags, const float* box) override;
    // A component-only object of the asset with the transform.
    Components::Object* createChild(std::uint32_t flags, Components::Asset* asset, const anim::Transform& transform,
                                    std::uint32_t id);

    // The construction-site object's fixed id.
    static constexpr std::uint32_t kConstructionSiteId = 0;
    // Seconds a destruction or placement effect lasts; a construction effect lasts while its
    // building's object does.
    static constexpr float kShortEffectSeconds = 3.0f;
    // The source position of the fatal report of an unknown citizen kind.
    static constexpr const char* kCitizenReportSource = "View\\Object\\Objects";
    static constexpr int kCitizenReportLine = 1524;

    // The building's object: the asset of its type, region and level, or its construction site
    // while it is being built; its critters and flags; its smoke off. Null without a building.
    Components::Object* createBuilding(Database::Building* building);
    // The building cursor of the type in the region; null when the asset lookup gives nothing.
    Components::Object* createCursor(std::int32_t buildingType, std::uint32_t region);
    // The one construction-site object (id 0) on the building's plot; an earlier one leaves.
    Components::Object* createConstructionSite(const Database::Building& building);
    // The effects of the building's size class on its plot: construction (while the building's
    // object lives), destruction and placement (a few seconds).
    Components::Object* createConstructionEffect(const Database::Building& building);
    Components::Object* createDestructionEffect(const Database::Building& building);
    Components::Object* createPlacementEffect(const Database::Building& building);
    // A short-lived effect object of the named asset, emitting; relatedId: the object whose
    // removal ends it (0xFFFFFFFF for none). Null when the asset lookup gives nothing.
    Components::Object* createTownViewEffect(const char* assetName, const Database::CollisionBox& placement,
                                             float seconds, std::uint32_t relatedId);
    // A town animation under the given id. A missing asset tells 7177 for the id (to the
    // client's queue and this registry's) and gives null; an unknown animation asks for the
    // object's removal (8457 on the client's queue).
    Components::Object* createBuildingAnimation(std::uint32_t id, const char* assetName, const char* animationName,
                                                const Database::CollisionBox& placement, std::int32_t repeats,
                                                std::uint32_t relatedId, std::uint16_t paletteValue);
    // The body of a town-life walker, its speed set from its kind's configuration entry. A kind
    // outside 0 to 8 is a fatal report, or, for a walker that came from outside (fromRecord),
    // refused with null.
    using Components::Container::create;
    Components::Object* create(CitizenBase& citizen, bool fromRecord = false);

    // --- Creation: convoys, treks, storms, sea-battle ships, obstacles, projectiles and siege troops ---

    // A convoy on the sea map: the sea-map model of its lead ship's type, its owner's class as
    // palette value; null without a lead ship or for a ship type the static data lacks.
    Components::Object* createConvoy(Database::Convoy* convoy);
    // A cart train on the sea map ("TrekWm"); null when no asset can be had. An owner that is
    // not a player gets palette value 0.
    Components::Object* createTrek(Database::Trek* trek);
    // A cart train in town: the draught animals ("TrekOxen") under the record's id, the cart
    // ("Trek") under the id after it, hung at the animals' "root"; null unless both assets can
    // be had.
    Components::Object* createTownTrek(Database::Trek* trek);
    // A storm on the sea map, the static data's storm model; fadeIn: it appears transparent and
    // fades in. Null without a record.
    Components::Object* createSeaStorm(Database::Storm* storm, bool fadeIn);
    // A ship of the sea battle, the battle model of its type. With an owner of its convoy it
    // carries its guns ("cannon0", as many as the ship has) and, for a player, flags.
    Components::Object* createBattleShip(Database::SeaBattleShip* record);
    // Null without a placement or for an obstacle type the static data lacks.
    Components::Object* createObstacle(Database::SeaBattleObstacle* record);
    // A cannon ball; null for an ammunition kind the static data lacks.
    Components::Object* createProjectile(Database::Projectile* record);
    // A convoy's lead ship at its berth in the town; guns and flags as for a battle ship. Null
    // without a lead ship.
    Components::Object* createTownConvoy(Database::Convoy* convoy, const TownBerth& berth);
    // A single ship lying in the town; guns and flags of its owner as for a battle ship.
    // position: map coordinates; heading: radians.
    Components::Object* createTownShip(Database::Ship* ship, const anim::Vector4& position, float heading);
    // The siege's battering ram ("Ram") under the id of the siege's ram.
    Components::Object* createTownRam(Database::TownBattle* siege, const anim::Vector4& position, float heading);
    // A soldier of the siege ("Soldier") under the id of its entry; null for an index past the
    // soldiers.
    Components::Object* createTownSoldier(Database::TownBattle* siege, std::uint16_t index,
                                          const anim::Vector4& position, float heading);
    // A tower's shot ("Projectile%d" of the tower's ammunition kind, "invalid" past the list)
    // under the id of the shot's entry; null for an index past the towers or shots, or when the
    // walker shot at has no object here.
    Components::Object* createTownProjectile(Database::TownBattle* siege, std::uint16_t index);

    // --- Creation: static line objects, seagulls, ground fog, decorations, walls and gate previews ---

    // Seagulls and ground fog count their ids from these, one per object, for the whole process.
    static constexpr std::uint32_t kFirstSeagullId = 0x21081975u;
    static constexpr std::uint32_t kFirstGroundFogId = 0x31081975u;
    // The one street line the town view shows while a street is being planned.
    static constexpr std::uint32_t kTownLineId = 12345;
    // The half-width of town roads and streets drawn as lines.
    static constexpr float kStreetHalfWidth = 4.0f;
    // Seconds a patch of ground fog takes to fade in.
    static constexpr float kGroundFogFadeTime = 5.0f;

    // Line objects, each with no asset and the box of its line component. Null when there is no
    // line to make: no spline or no points, no segment of that index, no convoy or trek route,
    // no land route.
    Components::Object* createRoadLine(const Database::RoadSpline* spline);
    Components::Object* createPointLine(std::span<const Database::Vector2> points, std::uint32_t id);
    Components::Object* createSegmentLine(const Database::TownMap& streets, std::uint32_t segment);
    // Removes the line of the segment; false for an index beyond the segments or a segment
    // without a line.
    bool removeSegmentLine(const Database::TownMap& streets, std::uint32_t segment);
    Components::Object* createConvoyRouteLine(Database::Convoy* convoy);
    Components::Object* createTrekRouteLine(Database::Trek* trek);
    // The line of a land route of the static data (its index in the land-route list).
    Components::Object* createSeaLine(const Database::Route* landRoute, std::uint32_t index);
    Components::Object* createTownLine(std::span<const Database::Vector2> polyline);

    // A seagull of the flock starting at the position, in a colour variant of its own.
    Components::Object* createSeagull(const anim::Vector4& position);
    // A patch of ground fog at the position, tinted with the colour; it fades in by itself.
    Components::Object* createGroundFog(const anim::Vector4& position, const anim::Vector4& colour);
    // A decoration of the town: the decorations' asset of its kind in its town's region.
    Components::Object* createTownDeco(Database::DecoObject* record);
    // A decoration floating on the water: at ground level raised by the offset, rocking.
    Components::Object* createIceFloe(Database::DecoObject* record, float heightOffset);
    Components::Object* createWall(const WallPiece& piece, const char* assetName);
    // The gate of the number (0 to 4) in the region's style, shown while a wall is planned.
    Components::Object* createGatePreview(std::uint32_t region, std::uint8_t gate);

    Components::Object* hovered() const { return m_hovered.get(); }
    ClientData* client() const override { return m_client; }
    bool usesGrid() const { return m_useGrid; }
    std::uint32_t messageNumber() const { return m_messageNumber; }
    Visibility::List* list() const { return m_list.get(); }
    Visibility::Grid* grid() const { return m_grid.get(); }
    Visibility::State* listState() const { return m_listState.get(); }
    Visibility::State* gridState() const { return m_gridState.get(); }
    StaticLineRenderer* lineRenderer() const { return m_lineRenderer.get(); }
    Core::MT19937& random() override { return m_random; }
    // The generator of the skeletons' starting times; a test may hand its own (not counted).
    kit::Rand15& motionRandom() { return *m_motionRandom; }
    void setMotionRandom(kit::Rand15* random) { m_motionRandom = random != nullptr ? random : &m_ownMotionRandom; }
    const char* cannonLocatorName() const { return m_cannonLocatorName; }
    std::size_t pendingBatchCount() const { return m_pendingBatches.size(); }
    const Visibility::Aabb& gridBox() const { return m_gridBox; }
    // The distance within which grid cells draw every batch, from the town view's "Details".
    float detailDistance() const;

protected:
    Components::Container* decorationContainer() override { return this; }
    virtual Core::RefPtr<StaticLineRenderer> makeLineRenderer(Render::Device* device, ClientData* client,
                                                              std::span<Render::Unit* const> lineUnits);

private:
    struct CellEntry {
        std::int32_t version = 0;
        std::array<Core::RefPtr<Render::Batch>, kBatchCount> batches;
        Visibility::Aabb bounds = Visibility::Aabb::empty();
    };

    void decideHover(const Render::Camera& camera, const anim::Vector4& pickTarget);
    // Clears the row and adds the polylines of every line object of that row.
    void rebuildLineRow(std::uint32_t row);
    void objectRemoved(Components::Object* object, std::uint32_t id);
    void retryPendingBatch(float time);
    // Appends the records of the visible buildings to the sound's atmosphere list while the
    // sound is on.
    void reportBuildingsInView();
    void submitGrid(RenderHelper& renderHelper);
    void rebuildCell(CellEntry& entry, int group, Render::Device* device);
    void refile(Components::Object* object) const;
    void internNames();

    ClientData* m_client = nullptr;
    Core::RefPtr<Visibility::List> m_list;
    Core::RefPtr<Visibility::Grid> m_grid;
    Core::RefPtr<Visibility::State> m_listState;
    Core::RefPtr<Visibility::State> m_gridState;
    bool m_useGrid = false;
    Core::RefPtr<Components::Object> m_hovered;
    std::uint32_t m_messageNumber = 0;
    Core::RefPtr<StaticLineRenderer> m_lineRenderer;
    std::uint32_t m_nextAttachmentId = kFirstAttachmentId;
    Core::MessageQueue::ConnectionRef m_lineConnection;
    std::vector<Core::RefPtr<Render::Batch>> m_pendingBatches;
    float m_lastRetryTime = 0.0f;
    std::vector<CellEntry> m_cellCache;
    Visibility::Aabb m_gridBox{};
    std::unordered_map<const Core::ReferencedObject*, std::size_t> m_cellIndex;
    Core::MT19937 m_random{kRandomSeed};
    kit::Rand15 m_ownMotionRandom;
    kit::Rand15* m_motionRandom = &m_ownMotionRandom;
    const char* m_cannonLocatorName = nullptr;

    std::unordered_map<const void*, std::uint32_t> m_serials;
    std::unordered_map<std::uint32_t, const void*> m_addresses;
    std::uint32_t m_lastSerial = 0;

    // Interned interface names.
    const char* m_logicName = nullptr;
    const char* m_renderableName = nullptr;
    const char* m_visibleName = nullptr;
    const char* m_effectName = nullptr;
    const char* m_colourName = nullptr;

    // Scratch of the frame, kept to avoid allocating per frame.
    Visibility::Hits m_hits;
    std::vector<Core::ReferencedObject*> m_groupObjects;
};

} // namespace Client
