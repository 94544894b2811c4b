/*
 * Keeps the registry of scene objects and works out which of them are seen, hovered and drawn.
 * init must run first: it makes the visibility list, the optional grid and the line renderer.
 * update then culls against the camera, and the hover test, the sound report and submitVisible all
 * work from the culled states. List objects are submitted afresh each time, while grid cells keep
 * instanced batches that are rebuilt when a cell's stamp changes. Adding, placing and destroying
 * objects keeps the visibility entries, line rows and serial maps in step.
 */
#include "client/View/Object/Objects.h"

#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/UserOptions.h"
#include "client/View/Helper/RenderHelper.h"
#include "client/Sound/Atmo.h"
#include "client/Sound/Sound.h"
#include "client/Sound/TownObserver.h"
#include "client/View/Object/BuildingComponent.h"
#include "client/View/Object/ColorInterface.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/StaticLineComponent.h"
#include "components/EffectComponent.h"
#include "components/EffectSystem.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "components/VisibleComponents.h"
#include "core/Messaging/MessageCentral.h"
#include "core/Report.h"
#include "platform/kit/Matrix4.h"
#include "render/Batch.h"
#include "render/Camera.h"
#include "render/Device.h"
#include "render/Visibility/Grid.h"
#include "render/Visibility/List.h"

#include <bit>
#include <cmath>
#include <utility>

namespace Client {

namespace {

// The box spans 2100 units in x and in z, which makes 42 cells of 50 each way.
constexpr Visibility::Aabb kGridBox{{-300.0f, -10.0f, -1800.0f, 0.0f}, {1800.0f, 100.0f, 300.0f, 0.0f}};
constexpr Visibility::Vector4 kGridCell{50.0f, 50.0f, 50.0f, 0.0f};
// The bit pattern 0x7F7FFFEE: a cell's bounds start from it and its negation before a rebuild.
constexpr float kCellBoundsStart = std::bit_cast<float>(0x7F7FFFEEu);
constexpr anim::Vector4 kDefaultHighlight{1.0f, 1.0f, 1.0f, 1.0f};

Components::Object* asObject(Core::ReferencedObject* userData)
{
    return dynamic_cast<Components::Object*>(userData);
}

anim::Vector4 toVector(const Render::Vector4& v) { return {v.x, v.y, v.z, v.w}; }

// The highlight of the client configuration's colours, else white.
anim::Vector4 highlightColour(ClientData* client)
{
    const ClientConfig* config = client != nullptr ? client->getClientConfig() : nullptr;
    if (config == nullptr || !config->isReady()) {
        return kDefaultHighlight;
    }
    const ConfigColor& colour = config->data.colors[ClientConfigData::ObjectHighlight];
    return {colour.red, colour.green, colour.blue, colour.alpha};
}

} // namespace

Objects::Objects() { internNames(); }

// The objects go first, while the list, the grid and the line renderer still exist, because their
// components may have entries there. Each visibility state is then released before the list or
// grid that created it.
Objects::~Objects()
{
    clear();
    m_cellIndex.clear();
    m_cellCache.clear();
    m_pendingBatches.clear();
    m_lineConnection = {};
    m_lineRenderer.reset();
    m_hovered.reset();
    m_gridState.reset();
    m_listState.reset();
    m_grid.reset();
    m_list.reset();
}

void Objects::internNames()
{
    m_logicName = Components::internName(LogicInterface::kInterfaceName);
    m_renderableName = Components::internName(Components::RenderableInterface::kInterfaceName);
    m_visibleName = Components::internName("VisibleInterface");
    m_effectName = Components::internName(Components::EffectInterface::kInterfaceName);
    m_colourName = Components::internName(ColorInterface::kInterfaceName);
}

void Objects::init(ClientData* client, bool useGrid, std::span<Render::Unit* const> lineUnits)
{
    internNames();
    m_client = client;
    m_useGrid = useGrid;
    m_hovered.reset();

    m_list = Core::makeRef<Visibility::List>();
    m_listState = m_list->create<Visibility::State>(nullptr);
    m_gridBox = kGridBox;
    if (useGrid) {
        m_grid = Core::makeRef<Visibility::Grid>(m_gridBox, kGridCell);
        m_gridState = m_grid->create<Visibility::State>(nullptr);
    }

    m_lineRenderer = makeLineRenderer(client != nullptr ? client->getDevice() : nullptr, client, lineUnits);
    if (m_lineRenderer) {
        m_lineRenderer->clearAll();
    }

    if (Core::MessageCentral* central = Core::MessageCentral::instance()) {
        m_messageNumber = central->allocDynamicId(kMessageNumberKey);
    }
    m_lineConnection = queue()->connect(ObjectMessage::kLinesChangedId, this, &Objects::onStaticLinesChanged);
    m_cannonLocatorName = Components::internName("cannon0");
}

Core::RefPtr<StaticLineRenderer> Objects::makeLineRenderer(Render::Device* device, ClientData* client,
                                                          std::span<Render::Unit* const> lineUnits)
{
    return Core::makeRef<StaticLineRenderer>(device, client, lineUnits);
}

// clear runs while the client, the list and the grid are still set. Once m_client is null, destroy
// and destroyById do nothing and return false until the next init.
void Objects::shutdown()
{
    clear();
    m_client = nullptr;
    m_hovered.reset();
    m_listState.reset();
    m_list.reset();
    m_gridState.reset();
    m_grid.reset();
    m_lineRenderer.reset();
    if (m_messageNumber != 0) {
        if (Core::MessageCentral* central = Core::MessageCentral::instance()) {
            central->releaseDynamicId(kMessageNumberKey, m_messageNumber);
        }
        // Zeroed so that a second shutdown does not release the number twice.
        m_messageNumber = 0;
    }
}

// The order matters: the container updates its objects first, then the culling takes this frame's
// camera, and only then can the hover test and the sound report use the result.
void Objects::update(const Render::Camera& camera, const anim::Vector4* pickTarget, float time)
{
    Container::update(time);

    if (m_list && m_listState) {
        m_listState->setProjection(camera.projection);
        m_listState->setView(camera.view);
        m_list->cull(m_listState.get());
    }
    if (m_useGrid && m_grid && m_gridState) {
        m_gridState->setProjection(camera.projection);
        m_gridState->setView(camera.view);
        m_grid->cull(m_gridState.get());
    }

    // Without a target the last hovered object stays hovered and highlighted.
    if (pickTarget != nullptr) {
        decideHover(camera, *pickTarget);
    }
    if (m_lineRenderer) {
        m_lineRenderer->rebuild();
    }
    reportBuildingsInView();
    retryPendingBatch(time);
}

void Objects::reportBuildingsInView()
{
    Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr;
    if (sound == nullptr || !sound->isOn()) {
        return;
    }
    // With the grid in use only its objects are reported, not those on the list.
    Visibility::State* state = m_useGrid ? m_gridState.get() : m_listState.get();
    if (state == nullptr) {
        return;
    }
    Atmo* atmo = sound->getAtmo();
    if (atmo == nullptr) {
        return;
    }
    TownObserver& observer = atmo->townObserver();
    for (int group = 0; group < state->groupCount(); ++group) {
        m_groupObjects.clear();
        state->collectGroup(group, m_groupObjects);
        for (Core::ReferencedObject* each : m_groupObjects) {
            Components::Object* object = asObject(each);
            auto* logic = object != nullptr ? dynamic_cast<LogicInterface*>(object->findInterface(m_logicName)) : nullptr;
            if (logic == nullptr || logic->logicType() != LogicInterface::kBuilding) {
                continue;
            }
            if (const auto* building = dynamic_cast<const BuildingComponent*>(logic)) {
                observer.addInput(building->record());
            }
        }
    }
    m_groupObjects.clear();
}

void Objects::decideHover(const Render::Camera& camera, const anim::Vector4& pickTarget)
{
    // The old reference is moved out, not dropped, so that the object stays alive until its colour
    // has been reset below.
    Core::RefPtr<Components::Object> previous = std::move(m_hovered);
    m_hovered.reset();

    const anim::Vector4 eye = toVector(camera.position);
    m_hits.clear();
    if (m_list && m_listState) {
        m_list->rayQueryVisible(m_listState.get(), eye, pickTarget, m_hits, true);
    }
    if (m_useGrid && m_grid && m_gridState) {
        m_grid->rayQueryVisible(m_gridState.get(), eye, pickTarget, m_hits, true);
    }

    // A building anywhere along the ray wins, the nearest first; without one the last accepted
    // hit, the farthest, is hovered.
    for (const Visibility::Hit& hit : m_hits) {
        Components::Object* object = asObject(hit.userData);
        const auto* logic =
            object != nullptr ? dynamic_cast<const LogicInterface*>(object->findInterface(m_logicName)) : nullptr;
        if (logic == nullptr) {
            continue;
        }
        const std::int32_t type = logic->logicType();
        if (type == LogicInterface::kCursor || type == LogicInterface::kCitizen ||
            type == LogicInterface::kTownDeco || type == LogicInterface::kStaticLine) {
            continue;
        }
        // For hits citizen, A, building, B the citizen is skipped, A is taken, then the building
        // replaces it and ends the loop. Without the building, B would be the last one taken.
        m_hovered = object;
        if (type == LogicInterface::kBuilding) {
            break;
        }
    }
    m_hits.clear();

    // The same object again, or nothing twice, leaves the colours alone, so a highlight is set
    // once and not in each frame.
    if (m_hovered.get() == previous.get()) {
        return;
    }
    if (previous) {
        if (auto* colour = dynamic_cast<ColorInterface*>(previous->findInterface(m_colourName))) {
            colour->resetColour();
        }
    }
    if (m_hovered) {
        if (auto* colour = dynamic_cast<ColorInterface*>(m_hovered->findInterface(m_colourName))) {
            colour->setColour(highlightColour(m_client)); // the palette value stays
        }
    }
}

// Works off batches whose instancing could not be built in rebuildCell, at most one per call and
// the latest added first. A success leaves the retry time untouched, so the next call goes
// straight on; a failure starts a wait of kRetryInterval before another attempt.
void Objects::retryPendingBatch(float time)
{
    if (m_pendingBatches.empty() || !(time - m_lastRetryTime > kRetryInterval)) {
        return;
    }
    Render::Device* device = m_client != nullptr ? m_client->getDevice() : nullptr;
    if (m_pendingBatches.back()->buildInstancing(kCellInstancingFlags, device)) {
        m_pendingBatches.pop_back(); // the next one is tried in the next frame
    } else {
        m_lastRetryTime = time;
    }
}

// Missing options read as 0 and so give the 1000 of the default case, the same as a setting
// outside 1 to 4.
float Objects::detailDistance() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    const std::int32_t details = options != nullptr ? options->current.values.townView.details : 0;
    switch (details) {
    case 1: return 125.0f;
    case 2: return 250.0f;
    case 3: return 500.0f;
    case 4: return 750.0f;
    default: return 1000.0f;
    }
}

// Expects update to have culled the states for this frame. List objects are submitted into the
// helper's own batches, grid objects through the cached batches of their cells, and the lines go
// last into the batch the caller picks.
void Objects::submitVisible(RenderHelper& renderHelper, std::uint32_t lineBatchIndex)
{
    if (m_listState) {
        std::array<Render::Batch*, kBatchCount> own{};
        for (std::uint32_t i = 0; i < kBatchCount; ++i) {
            own[i] = renderHelper.batch(i);
        }
        m_groupObjects.clear();
        m_listState->collectGroup(0, m_groupObjects);
        for (Core::ReferencedObject* each : m_groupObjects) {
            Components::Object* object = asObject(each);
            auto* renderable = object != nullptr
                                   ? dynamic_cast<Components::RenderableInterface*>(object->findInterface(m_renderableName))
                                   : nullptr;
            if (renderable != nullptr) {
                renderable->submit(own);
            }
        }
        m_groupObjects.clear();
    }
    if (m_useGrid && m_gridState) {
        submitGrid(renderHelper);
    }
    if (m_lineRenderer) {
        m_lineRenderer->submit(renderHelper.batch(lineBatchIndex));
    }
}

void Objects::submitGrid(RenderHelper& renderHelper)
{
    // With row vectors the camera's place is the translation row of the inverted view, elements 12
    // to 14.
    kit::Matrix4 inverseView = kit::identity4();
    kit::invert4(m_gridState->view(), inverseView, kInverseTolerance);
    const anim::Vector4 eye{inverseView[12], inverseView[13], inverseView[14], 0.0f};
    const float detail = detailDistance();

    for (int group = 0; group < m_gridState->groupCount(); ++group) {
        const Core::ReferencedObject* key = m_gridState->groupBounds(group);
        // The bounds pointer serves as the cell's identity. The index offered is the one push_back
        // will fill: with three cells cached, a new key gets 3 and its entry becomes the fourth. A
        // known key keeps its index.
        auto [found, added] = m_cellIndex.try_emplace(key, m_cellCache.size());
        if (added) {
            CellEntry entry;
            for (Core::RefPtr<Render::Batch>& batch : entry.batches) {
                batch = renderHelper.device() != nullptr ? renderHelper.device()->create<Render::Batch>() : nullptr;
            }
            m_cellCache.push_back(std::move(entry));
        }
        // The reference is taken after the push_back, which may move the entries to new memory.
        CellEntry& entry = m_cellCache[found->second];
        const std::int32_t stamp = m_gridState->groupStamp(group);
        // An equal stamp means that the batches still fit, so an unchanged cell is not collected
        // again.
        if (added || stamp != entry.version) {
            rebuildCell(entry, group, renderHelper.device());
            entry.version = stamp;
        }

        std::array<Render::Batch*, kBatchCount> batches{};
        for (std::uint32_t i = 0; i < kBatchCount; ++i) {
            batches[i] = entry.batches[i].get();
        }
        const anim::Vector4 centre = (entry.bounds.min + entry.bounds.max) * 0.5f;
        // A centre exactly at the detail distance already counts as far. Only the local array
        // loses its pointers; the entry keeps the batches, so the detail returns without a rebuild
        // when the camera comes near.
        if (!(anim::length3(centre - eye) < detail)) {
            for (const std::uint32_t dropped : kFarDroppedBatches) {
                batches[dropped] = nullptr;
            }
        }
        renderHelper.addExtraBatches(batches);
    }
}

// Collects the cell's objects anew into its batches and works out the box whose centre submitGrid
// measures its distance to. An object without a VisibleInterface is still submitted but does not
// widen the box.
void Objects::rebuildCell(CellEntry& entry, int group, Render::Device* device)
{
    for (Core::RefPtr<Render::Batch>& batch : entry.batches) {
        if (batch) {
            batch->clear();
        }
    }
    // The corners start inverted, the minimum huge and the maximum hugely negative, so the first
    // box replaces them without a special case. If no box follows, they cancel out to a centre at
    // the origin.
    entry.bounds = {{kCellBoundsStart, kCellBoundsStart, kCellBoundsStart, kCellBoundsStart},
                    {-kCellBoundsStart, -kCellBoundsStart, -kCellBoundsStart, -kCellBoundsStart}};
    std::array<Render::Batch*, kBatchCount> batches{};
    for (std::uint32_t i = 0; i < kBatchCount; ++i) {
        batches[i] = entry.batches[i].get();
    }

    m_groupObjects.clear();
    m_gridState->collectGroup(group, m_groupObjects);
    for (Core::ReferencedObject* each : m_groupObjects) {
        Components::Object* object = asObject(each);
        if (object == nullptr) {
            continue;
        }
        if (auto* renderable = dynamic_cast<Components::RenderableInterface*>(object->findInterface(m_renderableName))) {
            renderable->submit(batches);
        }
        if (auto* visible = dynamic_cast<Components::VisibleInterface*>(object->findInterface(m_visibleName))) {
            // The local box as centre and half extents, the centre moved by the object's
            // transform, the half extents turned by the absolute values of its rotation.
            const Visibility::Aabb local = visible->localBounds();
            const anim::Transform& transform = object->transform();
            const anim::Vector4 localCentre = (local.min + local.max) * 0.5f;
            const anim::Vector4 localHalf = (local.max - local.min) * 0.5f;
            const anim::Vector4 centre = transform.transformPoint(localCentre);
            anim::Vector4 half{};
            // Each world axis j sums what the three local half extents add to it. After a quarter
            // turn about y, half extents (4, 1, 2) become (2, 1, 4), so the box still encloses the
            // turned object.
            for (int j = 0; j < 3; ++j) {
                float sum = 0.0f;
                for (int i = 0; i < 3; ++i) {
                    sum += std::fabs(transform.axis(i)[j]) * localHalf[i];
                }
                half[j] = sum;
            }
            for (int j = 0; j < 3; ++j) {
                entry.bounds.min[j] = std::fmin(entry.bounds.min[j], centre[j] - half[j]);
                entry.bounds.max[j] = std::fmax(entry.bounds.max[j], centre[j] + half[j]);
            }
        }
    }
    m_groupObjects.clear();

    for (const Core::RefPtr<Render::Batch>& batch : entry.batches) {
        // A batch whose instancing fails waits for retryPendingBatch, which tries again with the
        // same flags.
        if (batch && !batch->buildInstancing(kCellInstancingFlags, device)) {
            m_pendingBatches.push_back(batch);
        }
    }
}

bool Objects::destroyById(std::uint32_t id)
{
    if (m_client == nullptr) {
        return false;
    }
    // Held for the whole method, since the container may drop the last other reference while
    // objectRemoved still needs the object.
    Core::RefPtr<Components::Object> held(find(id));
    if (!held) {
        return false;
    }
    // Removal comes first because objectRemoved may rebuild a line row from the objects still
    // registered, and this one must no longer be among them.
    const bool removed = Container::destroyById(id);
    objectRemoved(held.get(), id);
    return removed;
}

bool Objects::destroy(Components::Object* object)
{
    if (m_client == nullptr || object == nullptr) {
        return false;
    }
    Core::RefPtr<Components::Object> held(object);
    if (!Container::destroy(object)) {
        return false; // not held here: nothing is posted
    }
    objectRemoved(object, object->id());
    return true;
}

// Undoes what the registry kept about an object that has already left the container: hover, line
// row, effect registration and serial. Both callers have made sure that m_client is set, and they
// hold a reference to the object.
void Objects::objectRemoved(Components::Object* object, std::uint32_t id)
{
    if (m_hovered.get() == object) {
        m_hovered.reset();
    }
    if (auto* lines = dynamic_cast<StaticLineComponent*>(object->findInterface(m_logicName))) {
        rebuildLineRow(lines->row());
    }
    if (auto* effects = dynamic_cast<Components::EffectComponent*>(object->findInterface(m_effectName))) {
        if (Components::EffectSystem* system = m_client->getEffectSystem()) {
            system->unregisterEffectComponent(*effects);
        }
    }
    // The address the object's serial stood for leaves the map; the serial is never given again.
    if (const auto address = m_addresses.find(object->id()); address != m_addresses.end()) {
        // The reverse entry must go too, or something placed later at the same address would be
        // given this old serial.
        m_serials.erase(address->second);
        m_addresses.erase(address);
    }
    auto message = Core::makeRef<ObjectMessage>(id, ObjectMessage::kRemoved);
    post(*message);
}

void Objects::clear()
{
    Container::clear();
    // Without this, retryPendingBatch would go on building batches for cells whose objects are
    // gone.
    m_pendingBatches.clear();
}

void Objects::objectAdded(Components::Object* object)
{
    if (object == nullptr) {
        return;
    }
    refile(object);
    // A new component only appends to its row, so the row need not be cleared as it is after a
    // change or removal.
    if (auto* lines = dynamic_cast<StaticLineComponent*>(object->findInterface(m_logicName)); lines && m_lineRenderer) {
        for (const StaticLineComponent::Polyline& polyline : lines->polylines()) {
            m_lineRenderer->addPolyline(lines->row(), polyline);
        }
    }
}

// place must come before refile, or the entry would be filed under the old position. An object
// without logic is neither placed nor refiled here.
void Objects::placeObject(Components::Object* object)
{
    if (LogicInterface* logic = LogicInterface::of(object)) {
        logic->place();
        refile(object);
    }
}

void Objects::refile(Components::Object* object) const
{
    // A box entry does not follow its object's moves: it was filed where the object stood when
    // it was registered, before place moved the object.
    auto* visible = dynamic_cast<Components::VisibleInterface*>(object->findInterface(m_visibleName));
    Visibility::Visible* entry = visible != nullptr ? visible->visible() : nullptr;
    if (entry != nullptr && entry->owner() != nullptr) {
        entry->owner()->update(entry);
    }
}

void Objects::onStaticLinesChanged(const Core::Message& message)
{
    // The cast is unchecked and relies on kLinesChangedId being posted only as an ObjectMessage.
    // Its value is the object's id, and an object that has gone by the time the message arrives is
    // ignored.
    const auto& objectMessage = static_cast<const ObjectMessage&>(message);
    Components::Object* object = find(objectMessage.value);
    if (object == nullptr) {
        return;
    }
    if (auto* lines = dynamic_cast<StaticLineComponent*>(object->findInterface(m_logicName))) {
        rebuildLineRow(lines->row());
    }
}

// Several components can share a row and clearRow empties it for all of them, so the polylines of
// every component on the row are added again, not just those of the changed one.
void Objects::rebuildLineRow(std::uint32_t row)
{
    if (!m_lineRenderer) {
        return;
    }
    m_lineRenderer->clearRow(row);
    for (const auto& [id, object] : objects()) {
        auto* lines = dynamic_cast<StaticLineComponent*>(object->findInterface(m_logicName));
        if (lines == nullptr || lines->row() != row) {
            continue;
        }
        for (const StaticLineComponent::Polyline& polyline : lines->polylines()) {
            m_lineRenderer->addPolyline(row, polyline);
        }
    }
}

// The same address gets the same serial until objectRemoved forgets it; a new serial is 4 above
// the last. m_serials and m_addresses mirror each other and must be changed together, as removal
// finds the address by its serial.
std::uint32_t Objects::serialOf(const void* address)
{
    if (const auto found = m_serials.find(address); found != m_serials.end()) {
        return found->second;
    }
    // The test looks at the serial about to be given: with a limit of 100, a last serial of 92
    // passes and 96 does not, since 96 + 4 reaches the limit.
    if (m_lastSerial + 4 >= kSerialLimit) {
        CORE_ERROR(kErrorCode, "Client::Objects::serialOf", "the registry has given every serial below %08x",
                   kSerialLimit);
    }
    m_lastSerial += 4;
    m_serials.emplace(address, m_lastSerial);
    m_addresses.emplace(m_lastSerial, address);
    return m_lastSerial;
}

// Walks the whole registry on each call. The returned pointers carry no reference, so they are
// good only as long as the registry or another owner holds the objects.
std::vector<Components::Object*> Objects::objectsOfLogicType(std::int32_t logicType)
{
    std::vector<Components::Object*> found;
    for (const auto& [id, object] : objects()) {
        const auto* logic = object != nullptr ? dynamic_cast<const LogicInterface*>(object->findInterface(
                                                    Components::internName(LogicInterface::kInterfaceName)))
                                              : nullptr;
        if (logic != nullptr && logic->logicType() == logicType) {
            found.push_back(object.get());
        }
    }
    return found;
}

std::uint32_t Objects::takeAttachmentId()
{
    const std::uint32_t id = m_nextAttachmentId;
    // Steps of 2 keep the ids as odd or even as the first one: 11 would be followed by 13 and 15.
    m_nextAttachmentId += 2;
    return id;
}

} // namespace Client
