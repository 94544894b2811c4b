/*
 * Keeps a drawable object's render units, node matrices and bone palettes in step with the object
 * that owns them. createRenderMeshComponent checks the mesh data, then fills in the nodes first
 * and the units and skins after them, since those look up nodes as they are added. From then on
 * changes arrive through onMessage: a moved owner or a written node matrix rewrites the units'
 * world parameters, and the timer rewrites the palettes. Either path can also pass a new bounding
 * box to the visible component. submit reads the result and hands the units to the batches.
 */
#include "components/RenderMeshComponent.h"

#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/Asset/RenderMeshData.h"
#include "components/Object.h"
#include "components/VisibleComponents.h"
#include "core/Report.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "render/DeviceObjects/StateSet.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace Components {

namespace {

// Kept as a static because nodeMatrix and matrixOf return references: an identity made on the spot
// would be gone before the caller read it.
const kit::Matrix4& identityMatrix()
{
    static const kit::Matrix4 identity = kit::identity4();
    return identity;
}

// The box the units' meshes give the visible component: stream boxes and node positions.
struct Bounds {
    Visibility::Aabb box = Visibility::Aabb::empty();
    // Not the same as the box being non-empty: onMessage leaves the visible component alone while
    // this is false, but supplies a default box when it is true and the box is still empty.
    bool touched = false;

    // Grows the box axis by axis. It takes a box as its two corners or a single point given as
    // both: a box from 0 to 2 on x, widened by a point at 5, becomes 0 to 5.
    void widen(const float* minimum, const float* maximum)
    {
        box.min = {std::min(box.min.x, minimum[0]), std::min(box.min.y, minimum[1]), std::min(box.min.z, minimum[2]),
                   std::min(box.min.w, minimum[3])};
        box.max = {std::max(box.max.x, maximum[0]), std::max(box.max.y, maximum[1]), std::max(box.max.z, maximum[2]),
                   std::max(box.max.w, maximum[3])};
    }

    // A unit whose mesh has a vertex stream: that stream's box and the node's position.
    void add(const Render::Unit* unit, const kit::Matrix4& node)
    {
        // Each link may be absent: without a unit, a mesh or a stream, both the box and the flag
        // stay as they were.
        const Render::Mesh* mesh = unit != nullptr ? unit->mesh() : nullptr;
        const Render::VertexBuffer* stream = mesh != nullptr && mesh->streamCount() > 0 ? mesh->stream(0) : nullptr;
        if (stream == nullptr) {
            return;
        }
        touched = true;
        // Four floats of the minimum corner come first, then four of the maximum; widen gets a
        // pointer to each half.
        const std::array<float, 8> streamBox = stream->bounds();
        widen(streamBox.data(), streamBox.data() + 4);
        // The node's translation: the last row of a row-vector matrix.
        widen(node.data() + 12, node.data() + 12);
    }
};

// The path of the file of the hash for a report; the hash when the tree does not know it.
std::string fileName(std::uint32_t pathHash)
{
    if (const Core::FsRoot* root = Core::FsRoot::instance()) {
        if (const Core::FsNode* node = root->findNodeByHash(pathHash)) {
            return node->path();
        }
    }
    // Eight hex digits and the terminating zero fit the buffer: hash 0x1a2b prints as 00001a2b.
    char text[16];
    std::snprintf(text, sizeof text, "%08x", pathHash);
    return text;
}

// What the component relies on of the mesh's lists; the first broken index, else null.
const char* brokenIndex(const RenderMeshData& data)
{
    // Has to be checked first, because the loop below reads the parent list at the index of each
    // node.
    if (data.parents.size() != data.nodes.size()) {
        return "parent list does not match the nodes";
    }
    for (std::size_t i = 0; i < data.nodes.size(); ++i) {
        const RenderMeshData::MeshNode& node = data.nodes[i];
        if (node.transformIndex < 0 || static_cast<std::size_t>(node.transformIndex) >= data.transforms.size()) {
            return "node transform index out of range";
        }
        // -1 marks a node without a skin and passes; anything lower is refused.
        if (node.skinIndex < -1 ||
            (node.skinIndex >= 0 && static_cast<std::size_t>(node.skinIndex) >= data.skins.size())) {
            return "node skin index out of range";
        }
        // A parent must stand before its child, since createRenderMeshComponent multiplies by the
        // parent's finished matrix in one forward pass. For node 3 the accepted values are -1, 0,
        // 1 and 2.
        if (data.parents[i] < -1 || (data.parents[i] >= 0 && static_cast<std::size_t>(data.parents[i]) >= i)) {
            return "node parent out of range or after its child";
        }
        if (node.sectionNames.size() != node.geometries.size()) {
            return "section names do not match the geometries";
        }
    }
    // addSkin pairs names and bind matrices by position, so the two lists must be equally long.
    for (const RenderMeshData::MeshSkin& skin : data.skins) {
        if (skin.boneNames.size() != skin.inverseBindMatrices.size()) {
            return "bone names do not match the bind matrices";
        }
    }
    return nullptr;
}

} // namespace

// --- RenderableInterface -----------------------------------------------------------------------

RenderableInterface::RenderableInterface(const char* className) : Component(kInterfaceName, className) {}

RenderableInterface::~RenderableInterface() = default;

std::uint32_t RenderableInterface::findNode(const char* name) const
{
    // Interning the argument lets the loop compare pointers instead of text, which works because
    // setNodes interns the stored names. Since 0 is also a real node, a caller that must tell a
    // match from a miss has to compare nodeName(0) as well.
    const char* interned = internName(name);
    const std::uint32_t count = nodeCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (nodeName(i) == interned) {
            return i;
        }
    }
    return 0;
}

// --- RenderMeshComponent -----------------------------------------------------------------------

RenderMeshComponent::RenderMeshComponent()
    : RenderableInterface(kClassName), m_transformsChanged(Core::makeRef<MsgRenderableTransformsChanged>())
{
}

RenderMeshComponent::~RenderMeshComponent() = default;

void RenderMeshComponent::attach(Object* object, Core::MessageQueue* queue)
{
    Component::attach(object, queue);
    // A detach passes null and leaves the message's address as it was; the next attach to an
    // object overwrites it.
    if (object != nullptr) {
        m_transformsChanged->address(object->messageNumber());
    }
}

void RenderMeshComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    // The answer depends on the skins and the hidden flag at the moment of the call, so a change
    // to either counts only once the ids are collected again.
    if (!m_skins.empty() && !m_hidden) {
        ids.push_back(MsgTimer::kId);
    }
    if (const Object* object = owner()) {
        ids.push_back(componentMessageId(ComponentMessageKind::PositionSet, object->messageNumber()));
    }
}

void RenderMeshComponent::onMessage(const Core::Message& message)
{
    // The second-lowest byte of the id carries the kind. For an id ending in hex 0512 the shift
    // moves 05 to the bottom, and the cast to eight bits drops everything above it.
    const auto kind = static_cast<ComponentMessageKind>(static_cast<std::uint8_t>(message.id() >> 8));
    Bounds bounds;

    // The dirty flag starts out true, so the first message of whatever kind places the units, even
    // if the owner never moves.
    if (kind == ComponentMessageKind::PositionSet || m_matricesDirty) {
        const kit::Matrix4 object = ownerMatrix();
        for (RenderUnitEntry& entry : m_units) {
            if (!m_nodeMatrices.empty()) {
                // The product has the node's matrix first and the owner's second, because vectors
                // stand on the left: a point goes from node to object to world. A node index
                // outside the list counts as the identity, so such a unit follows the owner alone.
                if (entry.worldParameter) {
                    entry.worldParameter->setValue(kit::transpose4(kit::multiply4(matrixOf(entry.nodeIndex), object)));
                }
                // With nodes present the visible component gets a box even if no mesh has a stream
                // yet.
                bounds.touched = true;
            } else if (entry.worldParameter) {
                entry.worldParameter->setValue(kit::transpose4(object));
            }
            bounds.add(entry.unit.get(), matrixOf(entry.nodeIndex));
        }
        postTransformsChanged();
        m_matricesDirty = false;
    }

    if (kind == ComponentMessageKind::Timer) {
        if (!m_units.empty() && m_boundsPending) {
            // Cleared before the loop and set again by a mesh that is not ready, so it stays false
            // only after a pass that found every mesh ready. Each pass starts from a new box and
            // adds all ready meshes, so the last one covers them together.
            m_boundsPending = false;
            for (const RenderUnitEntry& entry : m_units) {
                const Render::Mesh* mesh = entry.unit ? entry.unit->mesh() : nullptr;
                if (mesh == nullptr) {
                    continue; // nothing to wait for
                }
                if (mesh->isReady()) {
                    bounds.add(entry.unit.get(), matrixOf(entry.nodeIndex));
                } else {
                    m_boundsPending = true; // retried on the next timer
                }
            }
        }
        if (!m_skins.empty() && !m_hidden) {
            // Palettes are written here and not on a node change, so many setNodeMatrix calls
            // between two timers still cost one palette write per skin.
            const kit::Matrix4 object = ownerMatrix();
            for (SkinBinding& skin : m_skins) {
                writePalette(skin, object);
            }
            postTransformsChanged();
        }
    }

    if (!bounds.touched) {
        return;
    }
    Object* object = owner();
    auto* visible = object != nullptr
                        ? dynamic_cast<VisibleInterface*>(object->findInterface(internName("VisibleInterface")))
                        : nullptr;
    if (visible == nullptr) {
        return;
    }
    // Reached when there are nodes but no unit has a stream: the object then gets a box from -0.5
    // to 0.5 on x, y and z.
    if (bounds.box.isEmpty()) {
        bounds.box = {{-kDefaultHalfExtent, -kDefaultHalfExtent, -kDefaultHalfExtent, 0.0f},
                      {kDefaultHalfExtent, kDefaultHalfExtent, kDefaultHalfExtent, 0.0f}};
    }
    visible->setLocalBounds(bounds.box);
}

std::uint32_t RenderMeshComponent::nodeCount() const { return static_cast<std::uint32_t>(m_nodeMatrices.size()); }

const char* RenderMeshComponent::nodeName(std::uint32_t index) const
{
    return index < m_nodeNames.size() ? m_nodeNames[index] : nullptr;
}

const kit::Matrix4& RenderMeshComponent::nodeMatrix(std::uint32_t index) const
{
    return index < m_nodeMatrices.size() ? m_nodeMatrices[index] : identityMatrix();
}

void RenderMeshComponent::setNodeMatrix(std::uint32_t index, const kit::Matrix4& matrix)
{
    // An index past the nodes stores nothing, yet the update below still runs and posts its
    // message.
    if (index < m_nodeMatrices.size()) {
        m_nodeMatrices[index] = matrix;
    }
    recompute();
}

void RenderMeshComponent::setNodeTransform(std::uint32_t index, const anim::Transform& transform)
{
    // Every call through here updates all units, so a caller with many nodes to write is better
    // served by setNodeMatrices, which updates once.
    setNodeMatrix(index, transform.toMatrix());
}

void RenderMeshComponent::setNodeQsTransform(std::uint32_t index, const anim::QsTransform& transform)
{
    setNodeMatrix(index, transform.toMatrix());
}

void RenderMeshComponent::setNodeMatrices(std::uint32_t first, std::span<const kit::Matrix4> matrices)
{
    // Four matrices starting at node 3 of 5 fill nodes 3 and 4; the other two are dropped.
    for (std::size_t i = 0; i < matrices.size() && first + i < m_nodeMatrices.size(); ++i) {
        m_nodeMatrices[first + i] = matrices[i];
    }
    recompute();
}

std::uint32_t RenderMeshComponent::unitCount() const { return static_cast<std::uint32_t>(m_units.size()); }

Render::Unit* RenderMeshComponent::unit(std::uint32_t index) const
{
    return index < m_units.size() ? m_units[index].unit.get() : nullptr;
}

std::uint32_t RenderMeshComponent::unitBuckets(std::uint32_t index) const
{
    // The 0 for an index out of range equals the value of a unit drawn in every batch, so compare
    // the index with unitCount before using the result.
    return index < m_units.size() ? m_units[index].buckets : 0;
}

std::int32_t RenderMeshComponent::unitNodeIndex(std::uint32_t index) const
{
    return index < m_units.size() ? m_units[index].nodeIndex : -1;
}

std::uint32_t RenderMeshComponent::skinCount() const { return static_cast<std::uint32_t>(m_skins.size()); }

const std::vector<const char*>& RenderMeshComponent::skinBoneNames(std::uint32_t index) const
{
    return skin(index).boneNames;
}

const SkinBinding& RenderMeshComponent::skin(std::uint32_t index) const
{
    if (index >= m_skins.size()) {
        CORE_ERROR(0, "Components::RenderMeshComponent::skin", "skin %u of %zu", index, m_skins.size());
    }
    return m_skins[index];
}

bool RenderMeshComponent::isHidden() const { return m_hidden; }

void RenderMeshComponent::setHidden(bool hidden)
{
    // The flag must change before the new attach, because getSubscriptions reads it to decide on
    // the timer. Owner and queue are fetched before the detach, as the second attach needs both.
    m_hidden = hidden;
    Object* object = owner();
    Core::MessageQueue* queue = object != nullptr ? object->queue() : nullptr;
    attach(nullptr, nullptr);
    if (object != nullptr) {
        attach(object, queue);
    }
}

void RenderMeshComponent::submit(std::span<Render::Batch* const> batches)
{
    if (m_hidden) {
        return;
    }
    for (const RenderUnitEntry& entry : m_units) {
        // A zero mask has to be handled apart: the bit loop below would add such a unit to no
        // batch at all.
        if (entry.buckets == 0) {
            for (Render::Batch* batch : batches) {
                if (batch != nullptr) {
                    batch->add(entry.unit.get());
                }
            }
            continue;
        }
        // Buckets past the batches given are left out.
        for (std::uint32_t j = 0; j < batches.size() && (entry.buckets >> j) != 0; ++j) {
            // Buckets 5 is binary 101: batches 0 and 2 get the unit, batch 1 does not, and at 3
            // the shifted value is 0 and the loop ends. With only two batches given, batch 0 alone
            // gets it.
            if ((entry.buckets >> j & 1u) != 0 && batches[j] != nullptr) {
                batches[j]->add(entry.unit.get());
            }
        }
    }
}

void RenderMeshComponent::setNodes(std::span<const kit::Matrix4> matrices, std::span<const char* const> names)
{
    // Call this before addUnit and addSkin: the first reads the node's matrix at once, the second
    // turns bone names into node indices. Indices already stored in units and skins are not
    // revised here, and world parameters keep their values until the next update.
    m_nodeMatrices.assign(matrices.begin(), matrices.end());
    m_nodeNames.clear();
    m_nodeNames.reserve(matrices.size());
    for (std::size_t i = 0; i < matrices.size(); ++i) {
        // A missing or null name still takes a slot, so names and matrices stay equally long and
        // one index serves both.
        m_nodeNames.push_back(internName(i < names.size() && names[i] != nullptr ? names[i] : ""));
    }
}

std::uint32_t RenderMeshComponent::addUnit(std::uint32_t buckets, std::int32_t nodeIndex, Render::Unit* unit,
                                           const char* parameterName)
{
    RenderUnitEntry entry;
    entry.buckets = buckets;
    entry.nodeIndex = nodeIndex;
    entry.unit = unit;
    // A unit without a state set is still stored and submitted, but it has no world parameter and
    // is passed over when matrices are written.
    if (Render::StateSet* parameters = unit != nullptr ? unit->stateSet() : nullptr) {
        const char* name = internName(parameterName);
        auto* world = dynamic_cast<Render::MatrixParameter*>(parameters->find(name));
        // In the shaders' register form, as every later placement writes it.
        const kit::Matrix4 placed = kit::transpose4(matrixOf(nodeIndex));
        if (world != nullptr && world->getKind() == Render::BaseParameter::kMatrixKind) {
            // Only the node's matrix goes in at first. The owner's joins it at the next update in
            // onMessage, or straight away when copyUnits is the caller.
            world->setValue(placed);
            entry.worldParameter = world;
        } else {
            // A parameter of the name that is no matrix gives way to one.
            entry.worldParameter = Core::makeRef<Render::MatrixParameter>(name, placed);
            parameters->add(entry.worldParameter.get());
        }
    }
    m_units.push_back(std::move(entry));
    return static_cast<std::uint32_t>(m_units.size() - 1);
}

void RenderMeshComponent::addSkin(std::uint32_t entryIndex, std::span<const kit::Matrix4> inverseBindMatrices,
                                  std::span<const char* const> boneNames, const char* parameterName)
{
    if (entryIndex >= m_units.size()) {
        CORE_ERROR(0, "Components::RenderMeshComponent::addSkin", "skin for unit %u of %zu", entryIndex,
                   m_units.size());
    }
    SkinBinding skin;
    skin.inverseBindMatrices.assign(inverseBindMatrices.begin(), inverseBindMatrices.end());
    const std::size_t bones = inverseBindMatrices.size();
    // Sized once from the bone count: 40 bones need 120 vectors.
    skin.palette =
        Core::makeRef<Render::VectorArrayParameter>(parameterName, static_cast<std::uint32_t>(kVectorsPerBone * bones));
    skin.boneNames.reserve(bones);
    skin.boneNodes.reserve(bones);
    for (std::size_t i = 0; i < bones; ++i) {
        const char* name = internName(i < boneNames.size() && boneNames[i] != nullptr ? boneNames[i] : "");
        // The name is resolved only here, so writePalette can go by index at every timer.
        skin.boneNodes.push_back(static_cast<std::int32_t>(findNode(name)));
        skin.boneNames.push_back(name);
    }
    // Until the first timer brings in the owner's matrix, the palette holds the current pose in
    // object space.
    writePalette(skin, identityMatrix());
    // The state set gets the same parameter object the skin keeps, so later palette writes reach
    // the unit without adding it again.
    if (Render::StateSet* parameters = m_units[entryIndex].unit ? m_units[entryIndex].unit->stateSet() : nullptr) {
        parameters->add(skin.palette.get());
    }
    m_skins.push_back(std::move(skin));
}

void RenderMeshComponent::copyUnits(const char* nodeName, const RenderableInterface& source)
{
    const auto node = static_cast<std::int32_t>(findNode(nodeName));
    const kit::Matrix4 base = ownerMatrix();
    const std::uint32_t count = source.unitCount(); // this very component adds to its own list
    for (std::uint32_t i = 0; i < count; ++i) {
        // The unit is shared with the source, not cloned, and so is its state set: a world matrix
        // parameter already there is found by addUnit and then rewritten for this component's
        // placement.
        const std::uint32_t index = addUnit(source.unitBuckets(i), node, source.unit(i), kWorldName);
        // Fetched anew in each round, because the next addUnit may grow the vector and move its
        // entries.
        RenderUnitEntry& entry = m_units[index];
        if (entry.worldParameter) {
            // Brings in the owner's matrix, which addUnit left out, so the copies are placed
            // without waiting for a message. With a node at x 2 and an unrotated owner at x 10 the
            // unit lands at x 12; without a valid node it lands at 10.
            const bool placed =
                entry.nodeIndex >= 0 && static_cast<std::size_t>(entry.nodeIndex) < m_nodeMatrices.size();
            entry.worldParameter->setValue(
                kit::transpose4(placed ? kit::multiply4(m_nodeMatrices[entry.nodeIndex], base) : base));
        }
    }
}

const kit::Matrix4& RenderMeshComponent::matrixOf(std::int32_t nodeIndex) const
{
    // Covers both ends of the range, so callers pass unit and bone indices unchecked. The
    // reference returned below points into the node list and lasts only until setNodes refills it.
    if (nodeIndex < 0 || static_cast<std::size_t>(nodeIndex) >= m_nodeMatrices.size()) {
        return identityMatrix();
    }
    return m_nodeMatrices[static_cast<std::size_t>(nodeIndex)];
}

void RenderMeshComponent::recompute()
{
    // onMessage is called directly, not through the queue, so the world matrices are current when
    // this returns. The message is just a carrier here; the dirty flag is what opens the update
    // branch.
    m_matricesDirty = true;
    onMessage(*m_transformsChanged);
}

kit::Matrix4 RenderMeshComponent::ownerMatrix() const
{
    const Object* object = owner();
    return object != nullptr ? object->transform().toMatrix() : kit::identity4();
}

void RenderMeshComponent::writePalette(SkinBinding& skin, const kit::Matrix4& base)
{
    Render::VectorArrayParameter& palette = *skin.palette;
    // The vectors change only between this call and its counterpart at the end; an early return
    // added in between would leave the parameter marked as being written.
    palette.setBeingWritten(true);
    const std::span<Render::Vector4> vectors = palette.values();
    for (std::size_t i = 0; i < skin.boneNodes.size(); ++i) {
        // Column-vector base · node · inverse bind, ours reversed.
        const kit::Matrix4 bone =
            kit::multiply4(kit::multiply4(skin.inverseBindMatrices[i], matrixOf(skin.boneNodes[i])), base);
        // Vector r is column r of ours: the r-th row of the column-vector matrix.
        for (std::size_t r = 0; r < kVectorsPerBone; ++r) {
            // Elements 12 to 14 hold the translation. A bone moved by (5, 6, 7) without rotation
            // gives {1, 0, 0, 5}, {0, 1, 0, 6} and {0, 0, 1, 7}. The column left out is 0, 0, 0, 1
            // for an affine matrix.
            vectors[kVectorsPerBone * i + r] = {bone[r], bone[4 + r], bone[8 + r], bone[12 + r]};
        }
    }
    palette.setBeingWritten(false);
}

void RenderMeshComponent::postTransformsChanged()
{
    const Object* object = owner();
    // Without an owner or a queue nothing is posted. Otherwise the one message made in the
    // constructor is used again each time.
    if (Core::MessageQueue* queue = object != nullptr ? object->queue() : nullptr) {
        queue->post(*m_transformsChanged);
    }
}

// --- createRenderMeshComponent -----------------------------------------------------------------

Core::RefPtr<RenderMeshComponent> createRenderMeshComponent(const AssetMeshGroup& group, Render::Device* device)
{
    const AssetMesh* renderMesh = nullptr;
    // There is no early exit, so the last render mesh counts even when its data is absent and an
    // earlier one has some; the result is then empty.
    for (const AssetMesh& mesh : group.meshes) {
        if (mesh.kind == AssetMesh::RenderMesh) {
            renderMesh = &mesh;
        }
    }
    if (renderMesh == nullptr || !renderMesh->meshData) {
        return {};
    }
    const RenderMeshData& data = *renderMesh->meshData;
    // Must come before the build, which indexes transforms, parents and skins without further
    // checks.
    if (const char* broken = brokenIndex(data)) {
        CORE_ERROR(RenderMeshData::kErrorCode, "Components::createRenderMeshComponent", "render mesh '%s' broken: %s",
                   fileName(renderMesh->file).c_str(), broken);
    }

    auto component = Core::makeRef<RenderMeshComponent>();

    // Each node's object-space matrix: its local matrix, then its parent's (parents come first).
    std::vector<kit::Matrix4> matrices;
    std::vector<const char*> names;
    matrices.reserve(data.nodes.size());
    names.reserve(data.nodes.size());
    for (std::size_t i = 0; i < data.nodes.size(); ++i) {
        const kit::Matrix4& local = data.transforms[static_cast<std::size_t>(data.nodes[i].transformIndex)].values;
        const std::int32_t parent = data.parents[i];
        // The parent's entry already includes all of its own ancestors. With a root at x 10, an
        // unrotated child at local x 2 ends at 12 and its child at local x 1 ends at 13.
        matrices.push_back(parent == -1 ? local : kit::multiply4(local, matrices[static_cast<std::size_t>(parent)]));
        names.push_back(data.nodes[i].name);
    }
    component->setNodes(matrices, names);

    for (std::size_t i = 0; i < data.nodes.size(); ++i) {
        const RenderMeshData::MeshNode& node = data.nodes[i];
        for (std::size_t j = 0; j < node.geometries.size(); ++j) {
            // The first material of the section wins, so a geometry yields at most one unit.
            const auto material =
                std::find_if(group.materials.begin(), group.materials.end(),
                             [&](const AssetMaterial& each) { return each.section == node.sectionNames[j]; });
            if (material == group.materials.end()) {
                continue; // a section without material is not drawn
            }
            const Core::RefPtr<Render::Unit> unit = AssetDatabase::createMaterialUnit(*material, device);
            if (!unit) {
                continue;
            }
            unit->setMesh(node.geometries[j].mesh.get());
            // The node's own index: its matrix stands at its place in node order.
            const std::uint32_t entry = component->addUnit(material->buckets, static_cast<std::int32_t>(i), unit.get(),
                                                           RenderMeshComponent::kWorldName);
            // Each drawn geometry of a skinned node gets its own palette: two geometries on one
            // such node make two skins.
            if (node.skinIndex != -1) {
                const RenderMeshData::MeshSkin& skin = data.skins[static_cast<std::size_t>(node.skinIndex)];
                std::vector<kit::Matrix4> inverseBinds;
                inverseBinds.reserve(skin.inverseBindMatrices.size());
                for (const StoredMatrix& matrix : skin.inverseBindMatrices) {
                    inverseBinds.push_back(matrix.values);
                }
                component->addSkin(entry, inverseBinds, skin.boneNames, RenderMeshComponent::kSkeletonName);
            }
        }
    }
    return component;
}

} // namespace Components
