// Creation of the line objects (roads, streets, routes, land routes) and of the small objects
// without a game record of their own: seagulls, ground fog, decorations, ice floes, wall pieces
// and gate previews.
#include "client/View/Object/Objects.h"

#include "client/ClientData.h"
#include "client/Ui/Observation.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/View/Object/BirdComponent.h"
#include "client/View/Object/GatePreviewComponent.h"
#include "client/View/Object/GroundFog.h"
#include "client/View/Object/IceFloe.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/Object/StaticLineComponent.h"
#include "client/View/Object/StaticRouteComponent.h"
#include "client/View/Object/TownDecoComponent.h"
#include "client/View/Object/WallComponent.h"
#include "client/View/ViewMgr.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/Object.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/TownMap/DecoObject.h"
#include "database/TownMap/RoadSpline.h"
#include "database/TownMap/TownMap.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Client {

namespace {

using ObjectLookup::lookUpAsset;

// Building types of the asset table that have no building record of their own.
constexpr std::uint32_t kGateType = 41;
constexpr std::uint32_t kDecorationType = 50;

constexpr std::uint32_t kLineFlags = 0x3; // visible, on the flat list
// Without the kFlatList bit, these lines are not held to the flat list when the view uses a grid,
// unlike those made with kLineFlags.
constexpr std::uint32_t kRouteLineFlags = 0x2;
// 0x253 is 0x200 + 0x40 + 0x10 + 0x2 + 0x1: shared skeleton of the second motion manager,
// selection colour, interpolator, culling entry and flat list.
constexpr std::uint32_t kSeagullFlags = 0x253;
constexpr std::uint32_t kGroundFogFlags = 0x43;
// 0x242 is 0x200 + 0x40 + 0x2: shared skeleton of the second motion manager, selection colour and
// culling entry, without the flat list bit.
constexpr std::uint32_t kTownDecoFlags = 0x242;
constexpr std::uint32_t kIceFloeFlags = 0x3;
constexpr std::uint32_t kWallFlags = 0x3;
constexpr std::uint32_t kGatePreviewFlags = 0x42;

// A land route's object stands 16 bytes into the route's own address, so that its id never
// meets the id of the route's line as the route of a mover.
constexpr std::uintptr_t kSeaLineOffset = 16;

constexpr const char* kSeagullAsset = "seagull";
constexpr const char* kGroundFogAsset = "groundfog";

// Both counters belong to the process, so several registries draw from the same sequences. They
// start above kSerialLimit (0x21081975 against 0x21000000), which keeps them clear of serials, and
// 0x10000000 ids apart from each other. Only uniqueness matters, so relaxed increments are enough.
std::atomic<std::uint32_t> g_nextSeagullId{Objects::kFirstSeagullId};
std::atomic<std::uint32_t> g_nextGroundFogId{Objects::kFirstGroundFogId};

// The asset table's entry of the building type, or "invalid" without static data.
const char* buildingAssetName(ClientData* client, std::uint32_t type, std::uint32_t region, std::int32_t variant)
{
    // Client, simulation and rules are tested in turn; if one is null, the fallback name is
    // returned, so callers always have a name to look up.
    const Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    if (const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr) {
        return rules->buildings.variantAsset(type, region, variant);
    }
    return Components::AssetDatabase::kFallbackName;
}

// The region of the decoration's town, else of the town the client shows, else 0.
std::uint32_t regionOf(ClientData* client, const Database::DecoObject& record)
{
    if (const Database::Town* town = record.town()) {
        return town->region;
    }
    StateMgr* state = client != nullptr ? client->getStateMgr() : nullptr;
    const Database::Town* current = state != nullptr ? state->observation().town() : nullptr;
    return current != nullptr ? current->region : 0u;
}

// The decoration's asset: its kind is its variant among the decorations of the region.
Core::RefPtr<Components::Asset> decorationAsset(ClientData* client, const Database::DecoObject& record)
{
    return lookUpAsset(client, buildingAssetName(client, kDecorationType, regionOf(client, record), record.decoKind()));
}

// The object of a line component: no asset, the component's box, and the component as logic.
Components::Object* createLineObject(Objects& objects, std::uint32_t id, StaticLineComponent& line,
                                     std::uint32_t flags)
{
    const Visibility::Aabb box = line.bounds();
    // The order is the one createFromAsset expects of its box: minimum x, y, z, w in elements 0 to
    // 3, maximum in 4 to 7.
    const std::array<float, 8> corners{box.min.x, box.min.y, box.min.z, box.min.w,
                                       box.max.x, box.max.y, box.max.z, box.max.w};
    return objects.createFromAsset(id, nullptr, &line, flags, corners.data());
}

} // namespace

// The spline's address decides the id, so the same spline maps to the same id on each call. The
// line component gets that id too, which ties it to its object.
Components::Object* Objects::createRoadLine(const Database::RoadSpline* spline)
{
    if (spline == nullptr || spline->points().empty()) {
        return nullptr;
    }
    const std::uint32_t id = serialOf(spline);
    auto line = Core::makeRef<StaticLineComponent>(std::span(spline->points()), kStreetHalfWidth, id, m_client);
    return createLineObject(*this, id, *line, kLineFlags);
}

// The id is the caller's choice here and no serial is drawn, so the caller must keep it distinct
// from the ids of other objects.
Components::Object* Objects::createPointLine(std::span<const Database::Vector2> points, std::uint32_t id)
{
    if (points.empty()) {
        return nullptr;
    }
    auto line = Core::makeRef<StaticLineComponent>(points, kStreetHalfWidth, id, m_client);
    return createLineObject(*this, id, *line, kLineFlags);
}

Components::Object* Objects::createSegmentLine(const Database::TownMap& streets, std::uint32_t segment)
{
    // The index is checked at its full 32 bits before it is narrowed. Cast first, 70000 would
    // become 4464 and could pick an unrelated segment.
    const Database::RoadSegment* road =
        segment < streets.segmentCount() ? streets.segment(static_cast<std::uint16_t>(segment)) : nullptr;
    if (road == nullptr) {
        return nullptr;
    }
    // removeSegmentLine finds the line again through this serial, so both must use the segment's
    // address as the key.
    const std::uint32_t id = serialOf(road);
    auto line = Core::makeRef<StaticLineComponent>(std::span(road->points()), kStreetHalfWidth, id, m_client);
    return createLineObject(*this, id, *line, kLineFlags);
}

bool Objects::removeSegmentLine(const Database::TownMap& streets, std::uint32_t segment)
{
    const Database::RoadSegment* road =
        segment < streets.segmentCount() ? streets.segment(static_cast<std::uint16_t>(segment)) : nullptr;
    if (road == nullptr) {
        return false;
    }
    // A segment that never had a line has no serial and gets none here.
    const auto found = m_serials.find(road);
    // Having a serial only means a line was once asked for. If its object is gone already,
    // destroyById returns false and so does this method.
    return found != m_serials.end() && destroyById(found->second);
}

// The id comes from the route's address, not the convoy's, while the component receives the convoy
// itself. A convoy that has no route at the moment gets no line.
Components::Object* Objects::createConvoyRouteLine(Database::Convoy* convoy)
{
    const Database::Route* route = convoy != nullptr ? convoy->mover().route() : nullptr;
    if (route == nullptr) {
        return nullptr;
    }
    const std::uint32_t id = serialOf(route);
    auto line = Core::makeRef<StaticRouteComponent>(id, convoy, m_client);
    return createLineObject(*this, id, *line, kRouteLineFlags);
}

Components::Object* Objects::createTrekRouteLine(Database::Trek* trek)
{
    const Database::Route* route = trek != nullptr ? trek->mover().route() : nullptr;
    if (route == nullptr) {
        return nullptr;
    }
    const std::uint32_t id = serialOf(route);
    auto line = Core::makeRef<StaticRouteComponent>(id, trek, m_client);
    return createLineObject(*this, id, *line, kRouteLineFlags);
}

Components::Object* Objects::createSeaLine(const Database::Route* landRoute, std::uint32_t index)
{
    if (landRoute == nullptr) {
        return nullptr;
    }
    // The shifted address serves only as a key for serialOf and is not read through. A route at
    // 0x1000 is keyed as 0x1010 here, while createConvoyRouteLine and createTrekRouteLine would
    // key it as 0x1000.
    const std::uint32_t id =
        serialOf(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(landRoute) + kSeaLineOffset));
    auto line = Core::makeRef<StaticLineComponent>(landRoute, index, id, m_client);
    return createLineObject(*this, id, *line, kRouteLineFlags);
}

// The fixed id lets the line be removed with destroyById(kTownLineId) without keeping the returned
// pointer.
Components::Object* Objects::createTownLine(std::span<const Database::Vector2> polyline)
{
    auto line = Core::makeRef<StaticLineComponent>(polyline, kStreetHalfWidth, kTownLineId, m_client);
    return createLineObject(*this, kTownLineId, *line, kRouteLineFlags);
}

Components::Object* Objects::createSeagull(const anim::Vector4& position)
{
    // The number is taken before anything is built, so a creation that fails leaves a gap in the
    // sequence, which does no harm.
    const std::uint32_t id = g_nextSeagullId.fetch_add(1, std::memory_order_relaxed);
    const Core::RefPtr<Components::Asset> asset = lookUpAsset(m_client, kSeagullAsset);
    auto bird = Core::makeRef<BirdComponent>(position, m_client);
    // The position travels inside the bird component; the builder places the object through its
    // logic component, so no transform is set here.
    Components::Object* object = createFromAsset(id, asset.get(), bird.get(), kSeagullFlags, nullptr);
    if (object != nullptr) {
        applyPaletteVariant(kSeagullAsset, object);
    }
    return object;
}

Components::Object* Objects::createGroundFog(const anim::Vector4& position, const anim::Vector4& colour)
{
    const std::uint32_t id = g_nextGroundFogId.fetch_add(1, std::memory_order_relaxed);
    const Core::RefPtr<Components::Asset> asset = lookUpAsset(m_client, kGroundFogAsset);
    // There is no logic component to place the object through, which is why the transform is set
    // by hand below.
    Components::Object* object = createFromAsset(id, asset.get(), nullptr, kGroundFogFlags, nullptr);
    if (object == nullptr) {
        return nullptr;
    }
    anim::Transform transform;
    transform.setTranslation(position);
    object->setTransform(transform);
    object->addInterface(Core::makeRef<GroundFog>(colour, m_client, kGroundFogFadeTime).get());
    setObjectColour(object, colour, false);
    // The builder's own dispatch is over before the transform, the fog interface and the colour
    // are applied. Dispatching again delivers what these steps have queued before the caller gets
    // the object.
    queue()->dispatchAll();
    return object;
}

Components::Object* Objects::createTownDeco(Database::DecoObject* record)
{
    if (record == nullptr) {
        return nullptr;
    }
    const Core::RefPtr<Components::Asset> asset = decorationAsset(m_client, *record);
    auto logic = Core::makeRef<TownDecoComponent>(record, m_client);
    return createFromAsset(serialOf(record), asset.get(), logic.get(), kTownDecoFlags, nullptr);
}

Components::Object* Objects::createIceFloe(Database::DecoObject* record, float heightOffset)
{
    if (record == nullptr) {
        return nullptr;
    }
    const Core::RefPtr<Components::Asset> asset = decorationAsset(m_client, *record);
    auto logic = Core::makeRef<TownDecoComponent>(record, m_client);
    Components::Object* object = createFromAsset(serialOf(record), asset.get(), logic.get(), kIceFloeFlags, nullptr);
    if (object == nullptr) {
        return nullptr;
    }
    // Rows 0 to 2 are taken over as they are and carry the orientation; row 3 is the position in
    // map coordinates.
    const Database::DecoObject::Transform& rows = record->transform();
    const auto row = [&rows](std::size_t i) { return anim::Vector4{rows[i][0], rows[i][1], rows[i][2], rows[i][3]}; };
    anim::Vector4 position = row(3);
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    Render::Vector4 ground;
    // The ground point is used only when the conversion succeeds. Without a client or view
    // manager, or when mapToWorld returns false, the record's own position stays.
    if (views != nullptr && views->mapToWorld({position.x, position.y, position.z, position.w}, ground)) {
        position = {ground.x, ground.y, ground.z, ground.w};
    }
    // The offset must come after the conversion, which replaces y along with the other
    // coordinates. Ground at 2.0 with an offset of 0.5 gives 2.5.
    position.y += heightOffset;
    const anim::Transform transform(row(0), row(1), row(2), position);
    // This replaces the placement the builder made through the logic component. The floe component
    // starts from the same transform, so the object and its rocking share one rest pose.
    object->setTransform(transform);
    object->addInterface(Core::makeRef<IceFloe>(transform, m_client).get());
    queue()->dispatchAll();
    return object;
}

// The piece has no record whose address could give the id, so the address of the new logic
// component is used instead.
Components::Object* Objects::createWall(const WallPiece& piece, const char* assetName)
{
    const Core::RefPtr<Components::Asset> asset = lookUpAsset(m_client, assetName);
    auto logic = Core::makeRef<WallComponent>(piece, m_client);
    return createFromAsset(serialOf(logic.get()), asset.get(), logic.get(), kWallFlags, nullptr);
}

Components::Object* Objects::createGatePreview(std::uint32_t region, std::uint8_t gate)
{
    // The two outer gates use the third variant of the gate.
    const std::int32_t variant = gate == 0 || gate == 4 ? 2 : 0;
    // Variants count from zero: gates 0 and 4 ask for index 2, gates 1 to 3 for index 0. The gate
    // number is not range-checked here, so one above 4 would also get index 0.
    const Core::RefPtr<Components::Asset> asset =
        lookUpAsset(m_client, buildingAssetName(m_client, kGateType, region, variant));
    auto logic = Core::makeRef<GatePreviewComponent>(gate, m_client);
    return createFromAsset(serialOf(logic.get()), asset.get(), logic.get(), kGatePreviewFlags, nullptr);
}

} // namespace Client
