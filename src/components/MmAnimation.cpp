/*
 * Plays one clip for many units that share a mesh by skinning a few time-shifted copies, the
 * slices, instead of each unit. buildSlices waits for the skeleton, clip and geometry, then gives
 * each slice its own control, pose and mesh. addInstance files a unit's clone under a slice;
 * update advances the clips, refreshes the instance data and skins; submit adds the clones, or one
 * unit per instanced slice, to the batches. A loop wrap only queues notices, which go out when
 * deliverNotices is called.
 */
#include "components/MmAnimation.h"

#include "components/Component.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "render/BaseParameter.h"
#include "render/Batch.h"
#include "render/Device.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Mesh.h"
#include "render/Resources/DeviceDataManagers.h"
#include "render/Skinner.h"
#include "render/Unit.h"
#include "render/VertexBuffer.h"
#include "render/VertexInstanceShaderParameter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>

namespace Components {

namespace {

// A 4-float texture-coordinate element (type 3, usage 5) of the renderer's vertex channels.
constexpr std::uint16_t kFloat4TexCoord = 0x0503;
constexpr std::uint32_t kDynamicBuffer = 1;
// The stream of the per-instance data.
constexpr std::uint32_t kInstanceStream = 1;

// The unit's parameter of the name, else its material's current one.
Render::BaseParameter* findParameter(const Render::Unit& unit, const char* name)
{
    if (const Render::StateSet* set = unit.stateSet()) {
        if (Render::BaseParameter* parameter = set->find(name)) {
            return parameter;
        }
    }
    // A missing material, data or current set gives null, which the callers here treat as a
    // parameter that is not there.
    Render::Material* material = unit.material();
    const Render::MaterialData* data = material != nullptr ? Render::MaterialDataManager::dataOf(*material) : nullptr;
    const Render::StateSet* current = data != nullptr ? data->current() : nullptr;
    return current != nullptr ? current->find(name) : nullptr;
}

// The order of a slice's instances: material, geometry, then the unit itself.
auto sortKey(const Render::Unit& unit)
{
    // Units with equal material and mesh end up side by side; the unit's own address breaks ties,
    // so two different units never compare equal.
    return std::make_tuple(reinterpret_cast<std::uintptr_t>(unit.material()),
                           reinterpret_cast<std::uintptr_t>(unit.mesh()), reinterpret_cast<std::uintptr_t>(&unit));
}

// Adds the unit to the batch of every set bit of the mask (every batch for mask 0).
void addToBatches(Render::Unit* unit, std::uint32_t mask, std::span<Render::Batch* const> batches)
{
    if (mask == 0) {
        for (Render::Batch* batch : batches) {
            if (batch != nullptr) {
                batch->add(unit);
            }
        }
        return;
    }
    // Mask 5 with four batches adds to batches 0 and 2 and stops at 3, where no set bits remain.
    // The test for j below 32 comes before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    for (std::uint32_t j = 0; j < batches.size() && j < 32 && (mask >> j) != 0; ++j) {
        if ((mask >> j & 1u) != 0 && batches[j] != nullptr) {
            batches[j]->add(unit);
        }
    }
}

std::string formatted(const char* format, std::uint32_t a, std::uint32_t b)
{
    char name[64];
    // A name longer than 63 characters is cut by snprintf instead of running past the buffer.
    std::snprintf(name, sizeof(name), format, a, b);
    return name;
}

} // namespace

MmAnimation::MmAnimation(Render::Device* device, bool useInstancing, RenderableInterface& source,
                         Render::Unit& sourceUnit, std::uint32_t animation, std::uint32_t skeletonId,
                         Render::Skinner* skinner, std::int32_t slices)
    : m_geometry(sourceUnit.mesh()), m_animation(animation), m_useInstancing(useInstancing), m_device(device),
      m_skinner(skinner), m_skeletonResource(skeletonId), m_animationResource(animation)
{
    // At least one slice exists whatever count is asked for; buildSlices divides by the slice
    // count and addInstance takes a remainder by it.
    m_slices.resize(static_cast<std::size_t>(std::max(slices, 1)));
    for (Slice& slice : m_slices) {
        if (m_device) {
            slice.sliceUnit = m_device->create<Render::Unit>();
        }
        if (slice.sliceUnit) {
            slice.sliceUnit->copyFrom(sourceUnit);
        }
    }
    // Only the source's first skin is used. Without one there are no matrices, and the skinner is
    // handed an empty list.
    if (source.skinCount() > 0) {
        const SkinBinding& skin = source.skin(0);
        m_inverseBindMatrices = skin.inverseBindMatrices;
        m_boneNames = skin.boneNames;
    }
}

MmAnimation::~MmAnimation() = default;

// Returns false while a file or the geometry is still loading, and update tries again on its next
// call. The checks come before the first change to a slice, so a failed attempt leaves nothing
// half built.
bool MmAnimation::buildSlices()
{
    if (m_slicesBuilt) {
        return true;
    }
    anim::Container* skeletonFile = m_skeletonResource.container();
    anim::Container* animationFile = m_animationResource.container();
    if (skeletonFile == nullptr || animationFile == nullptr || !m_geometry || !m_geometry->isReady()) {
        return false;
    }
    anim::Skeleton* skeleton = skeletonFile->firstSkeleton();
    anim::Binding* binding = animationFile->firstBinding();
    // A clip made for another rig cannot play on this one: the player stays idle.
    if (skeleton == nullptr || binding == nullptr || binding->clip() == nullptr || !binding->fitsSkeleton(*skeleton)) {
        return false;
    }
    const Core::RefPtr<anim::Skeleton> rig(skeleton);
    // The slices are spread evenly over the clip: 2 seconds and 4 slices give a step of 0.5 and
    // offsets of 0, 0.5, 1 and 1.5.
    const float step = binding->clip()->duration() / static_cast<float>(m_slices.size());
    for (std::size_t k = 0; k < m_slices.size(); ++k) {
        Slice& slice = m_slices[k];
        slice.offset = static_cast<float>(k) * step;
        slice.pose = std::make_unique<anim::Pose>(rig);
        slice.animatedSkeleton = Core::makeRef<anim::AnimatedSkeleton>(rig);
        slice.control = Core::makeRef<anim::Control>(Core::RefPtr<anim::Binding>(binding));
        slice.control->setEnabled(true);
        slice.control->setCycles(anim::Control::kUnlimitedCycles);
        slice.animatedSkeleton->addControl(slice.control);
        // Wraps of this control arrive in loopWrapped, which finds the slice again by the
        // control's address.
        slice.control->addListener(this);
        slice.control->easeIn(kSliceEaseIn);
        slice.control->setLocalTime(slice.offset);
    }
    // Maps a skin bone's index to the skeleton's; skinPosed takes a negative entry as no match.
    m_skinBoneToSkeleton.assign(m_boneNames.size(), -1);
    for (std::size_t j = 0; j < m_boneNames.size(); ++j) {
        m_skinBoneToSkeleton[j] = m_boneNames[j] != nullptr ? skeleton->findBone(m_boneNames[j]) : -1;
    }
    m_slicesBuilt = true;

    Render::VertexBuffer* sourceStream = m_geometry->streamCount() > 0 ? m_geometry->stream(0) : nullptr;
    const std::uint32_t stride = sourceStream != nullptr ? sourceStream->stride() : 0;
    // The vertex count comes from the stream's size: 4800 bytes with a stride of 48 are 100
    // vertices. A missing stream or zero stride gives 0 instead of a division by zero.
    const std::uint32_t vertexCount = stride != 0 ? sourceStream->size() / stride : 0;
    for (std::size_t k = 0; k < m_slices.size(); ++k) {
        Slice& slice = m_slices[k];
        if (!slice.mesh && m_device) {
            // The slice's mesh shares the index buffer and part ranges of the geometry and
            // replaces only stream 0 with its own skinning target, so the slices can show
            // different poses of the same triangles.
            slice.mesh = m_device->create<Render::Mesh>();
            Render::Mesh& mesh = *slice.mesh;
            mesh.setPrimitiveType(m_geometry->primitiveType());
            mesh.setIndexBuffer(m_geometry->indexBuffer());
            mesh.setPartCount(m_geometry->partCount());
            for (std::uint32_t p = 0; p < m_geometry->partCount(); ++p) {
                const Render::Mesh::Part& part = m_geometry->parts()[p];
                mesh.setPart(p, part.baseVertex, part.vertexCount, part.startIndex, part.primitiveCount);
            }
            mesh.setStreamCount(1);
            if (m_skinner) {
                // The first field is 0 for every player: the names repeat across players.
                const std::string name = formatted(kSliceBufferName, 0, static_cast<std::uint32_t>(k));
                const Core::RefPtr<Render::VertexBuffer> target =
                    m_skinner->createTarget(m_device.get(), name.c_str(), vertexCount);
                mesh.setStream(0, target.get());
            }
            mesh.buildVertexDeclaration();
            // Fills the new target once, since update skins only slices that have instances.
            skinBindPose(slice);
        }
        for (Instance& instance : slice.instances) {
            instance.clone->setMesh(slice.mesh.get());
        }
        if (slice.sliceUnit) {
            slice.sliceUnit->setMesh(slice.mesh.get());
        }
    }
    if (m_useInstancing) {
        for (Slice& slice : m_slices) {
            prepareInstancing(slice);
        }
    }
    return true;
}

void MmAnimation::update(float seconds)
{
    // No time passes for the player until the slices are built.
    if (!m_slicesBuilt && !buildSlices()) {
        return;
    }
    for (Slice& slice : m_slices) {
        // Empty slices advance too, which keeps the time offsets between slices; only the costlier
        // sampling is left out for them.
        slice.animatedSkeleton->advance(seconds);
        if (!slice.instances.empty()) {
            slice.animatedSkeleton->sampleAndCombine(*slice.pose);
        }
    }
    for (Slice& slice : m_slices) {
        // The stride stays 0 unless prepareInstancing found per-instance data, so it also tells
        // instanced slices from plain ones.
        if (slice.instanceStride > 0) {
            refreshInstancing(slice);
        }
        if (!slice.instances.empty() && slice.mesh && slice.mesh->isReady()) {
            skinPosed(slice);
        }
    }
}

void MmAnimation::skinPosed(Slice& slice)
{
    m_bones.resize(m_inverseBindMatrices.size());
    for (std::size_t j = 0; j < m_inverseBindMatrices.size(); ++j) {
        // Bones past the end of the name map, unmatched names and indices outside the pose all
        // fall back to the inverse bind matrix alone.
        const std::int32_t bone = j < m_skinBoneToSkeleton.size() ? m_skinBoneToSkeleton[j] : -1;
        // A skin bone the skeleton lacks stays in its bind pose.
        m_bones[j] = bone >= 0 && bone < slice.pose->boneCount()
                         ? kit::multiply4(m_inverseBindMatrices[j], slice.pose->modelTransform(bone).toMatrix())
                         : m_inverseBindMatrices[j];
    }
    skinSlice(slice, m_bones);
}

void MmAnimation::skinBindPose(Slice& slice) { skinSlice(slice, m_inverseBindMatrices); }

void MmAnimation::skinSlice(Slice& slice, std::span<const kit::Matrix4> bones)
{
    // Without a skinner, buildSlices gave the mesh no target stream, so there is nothing to write
    // to.
    if (!m_skinner || !slice.mesh || m_geometry->streamCount() == 0) {
        return;
    }
    static_assert(sizeof(kit::Matrix4) == 16 * sizeof(float));
    // The skinner takes a flat list of 16 floats for each matrix, so 2 bones make 32. The size
    // check above rules out padding between matrices, and front() is not called on an empty span.
    const std::span<const float> floats(bones.empty() ? nullptr : bones.front().data(), bones.size() * 16);
    m_skinner->skin(m_geometry->stream(0), slice.mesh->stream(0), floats);
}

void MmAnimation::addInstance(Render::Unit& unit, std::uint32_t buckets, Object* owner)
{
    std::size_t chosen = 0;
    // Once the slices run, a new unit joins the one with the smallest local time and so starts as
    // near the clip's beginning as possible. Before that there are no controls to compare, and
    // units are dealt out in turn: with 3 slices 0, 1, 2, then 0 again.
    if (m_slicesBuilt) {
        // The slice earliest in its cycle, the first of equals.
        for (std::size_t k = 1; k < m_slices.size(); ++k) {
            if (m_slices[k].control->localTime() < m_slices[chosen].control->localTime()) {
                chosen = k;
            }
        }
    } else {
        chosen = m_sliceCursor;
        m_sliceCursor = (m_sliceCursor + 1) % m_slices.size();
    }
    Slice& slice = m_slices[chosen];

    Instance instance;
    instance.unit = &unit;
    instance.owner = owner;
    // The clone is what gets the slice's mesh and is drawn, so the caller's unit keeps its own
    // mesh.
    if (m_device) {
        instance.clone = m_device->create<Render::Unit>();
    }
    if (instance.clone) {
        instance.clone->copyFrom(unit);
        // Before the build there is no slice mesh yet: the clone keeps the mesh copied from the
        // unit, and buildSlices replaces it.
        if (slice.mesh) {
            instance.clone->setMesh(slice.mesh.get());
        }
    }
    // Read before the insertion: update does not sample an empty slice, so its pose may lag behind
    // its clock.
    const bool wasEmpty = slice.instances.empty();
    // The key is taken from the source units, because clones within a slice share one mesh and
    // could not be ordered by geometry.
    const auto at = std::upper_bound(
        slice.instances.begin(), slice.instances.end(), sortKey(unit),
        [](const auto& key, const Instance& other) { return key < sortKey(*other.unit); });
    slice.instances.insert(at, std::move(instance));

    if (wasEmpty && m_slicesBuilt) {
        slice.animatedSkeleton->advance(0.0f);
        slice.animatedSkeleton->sampleAndCombine(*slice.pose);
        skinBindPose(slice);
    }
    ++m_instanceCount;
    // One mask serves the whole player: submit uses the one given last for all its instances.
    m_buckets = buckets;
}

// Looks for the source unit, not its clone. Erasing keeps the remaining instances sorted, as
// addInstance's search requires; a unit that was not added changes nothing, and one added twice
// loses one entry per call.
void MmAnimation::removeInstance(const Render::Unit& unit)
{
    for (Slice& slice : m_slices) {
        const auto found = std::find_if(slice.instances.begin(), slice.instances.end(),
                                        [&](const Instance& instance) { return instance.unit.get() == &unit; });
        if (found != slice.instances.end()) {
            slice.instances.erase(found);
            --m_instanceCount;
            return;
        }
    }
}

// Searches by the unit handed to addInstance and gives -1 when no slice holds it.
std::int32_t MmAnimation::sliceOf(const Render::Unit& unit) const
{
    for (std::size_t k = 0; k < m_slices.size(); ++k) {
        for (const Instance& instance : m_slices[k].instances) {
            if (instance.unit.get() == &unit) {
                return static_cast<std::int32_t>(k);
            }
        }
    }
    return -1;
}

void MmAnimation::submit(std::span<Render::Batch* const> batches)
{
    for (Slice& slice : m_slices) {
        // An instanced slice with 3 instances costs one entry per chosen batch instead of 3. An
        // empty one falls through to the loop below and adds nothing.
        if (slice.instanceStride > 0 && !slice.instances.empty()) {
            addToBatches(slice.sliceUnit.get(), m_buckets, batches);
            continue;
        }
        for (Instance& instance : slice.instances) {
            if (instance.clone) {
                addToBatches(instance.clone.get(), m_buckets, batches);
            }
        }
    }
}

void MmAnimation::loopWrapped(anim::Control& control)
{
    // Kept, not handed on: the receivers rebind their objects, which edits the slices and the
    // motion manager's players while they are being walked.
    for (const Slice& slice : m_slices) {
        if (slice.control.get() != &control) {
            continue;
        }
        for (const Instance& instance : slice.instances) {
            // One notice per instance: an object with two units in this slice is told twice for
            // the same wrap.
            m_notices.push_back({Core::RefPtr<Object>(instance.owner)});
        }
    }
}

void MmAnimation::deliverNotices()
{
    std::vector<Notice> notices;
    // Emptying the member first lets receivers cause new notices while this loop runs: those
    // collect in m_notices for the next call, and the list being walked does not change.
    notices.swap(m_notices);
    for (const Notice& notice : notices) {
        Object* owner = notice.owner.get();
        if (owner == nullptr) {
            continue;
        }
        // Made at delivery, so it carries the number the object has now, not the one it had at the
        // wrap.
        const auto message = Core::makeRef<MsgMotionInfo<5>>(owner->messageNumber());
        // Straight to every component of the object, in its table's order, without the queue.
        for (std::uint32_t i = 0; i < owner->interfaceCount(); ++i) {
            // The reference holds the component through its own handler, and the loop reads the
            // count afresh on each pass, as a handler may rebind the object.
            const Core::RefPtr<Component> component(owner->interfaceAt(i));
            if (component) {
                component->onMessage(*message);
            }
        }
    }
}

// Derives the layout of one instance record from the channels the shader parameter names. Their
// order fixes the byte order: refreshInstancing walks the same parameter and slot lists when it
// fills the buffer.
void MmAnimation::prepareInstancing(Slice& slice)
{
    if (!slice.sliceUnit || !m_device) {
        return;
    }
    const char* shaderName = internName(Render::VertexInstanceShaderParameter::kParameterName);
    const auto* shader =
        dynamic_cast<const Render::VertexInstanceShaderParameter*>(findParameter(*slice.sliceUnit, shaderName));
    if (shader == nullptr) {
        return; // not instanced
    }
    std::vector<std::uint16_t> channels;
    std::uint32_t stride = 0;
    for (const char* name : shader->getChannels()) {
        const Render::BaseParameter* parameter = findParameter(*slice.sliceUnit, name);
        const std::uint32_t kind = parameter != nullptr ? parameter->getKind() : 0;
        // An element is 4 floats, or 16 bytes. One matrix and one vector take 4 + 1 elements,
        // slots of 64 and 16 bytes, and a stride of 80.
        const std::uint32_t elements =
            kind == Render::BaseParameter::kMatrixKind ? 4u : (kind == Render::BaseParameter::kVectorKind ? 1u : 0u);
        if (elements == 0) {
            continue; // neither matrix nor vector: nothing per instance
        }
        slice.instanceParameters.push_back(name);
        slice.instanceSlots.push_back(16 * elements);
        channels.insert(channels.end(), elements, kFloat4TexCoord);
        stride += 16 * elements;
    }
    // With nothing to store per instance the stride stays 0, and submit goes on adding the clones
    // one by one.
    if (stride == 0) {
        return;
    }
    // From here on submit and update treat the slice as instanced, even though its buffer may
    // still be loading.
    slice.instanceStride = stride;
    slice.instanceCapacity =
        slice.instances.empty() ? kInitialInstanceCapacity : static_cast<std::uint32_t>(slice.instances.size());
    // The counter gives each buffer this player requests a new name, including the larger ones
    // refreshInstancing asks for later.
    const std::string name = formatted(kInstanceBufferName, 0, m_instancingCounter++);
    // Swapped in as the mesh's second stream once loaded.
    slice.pendingInstanceBuffer =
        m_device->createVertexBuffer(name.c_str(), channels, slice.instanceCapacity, kDynamicBuffer);
}

// Runs only for a nonzero stride, which the division below relies on. It first takes over a buffer
// that has finished loading, then requests a larger one if needed, and last writes the records.
void MmAnimation::refreshInstancing(Slice& slice)
{
    if (slice.pendingInstanceBuffer && slice.pendingInstanceBuffer->isLoaded() && slice.mesh) {
        // Must be read before the stream count is set to 2. The declaration changes only when the
        // second stream first appears; a larger replacement has the same layout.
        const bool rebuild = slice.mesh->streamCount() < 2;
        slice.mesh->setStreamCount(2);
        slice.mesh->setStream(kInstanceStream, slice.pendingInstanceBuffer.get());
        slice.instanceBuffer = std::move(slice.pendingInstanceBuffer);
        slice.pendingInstanceBuffer = nullptr;
        // Whole records only: 8192 bytes with a stride of 80 hold 102.
        slice.instanceCapacity = slice.instanceBuffer->size() / slice.instanceStride;
        if (rebuild) {
            slice.mesh->buildVertexDeclaration();
        }
    }
    const auto count = static_cast<std::uint32_t>(slice.instances.size());
    // Asks for an eighth more than needed, so 40 instances request room for 45, and a few
    // additions do not each cost a new buffer. While one request is pending no second is made.
    if (count > slice.instanceCapacity && !slice.pendingInstanceBuffer && m_device) {
        // Dividing by 16 recovers the element count from the stride: 80 bytes are 5 elements.
        std::vector<std::uint16_t> channels(slice.instanceStride / 16, kFloat4TexCoord);
        const std::string name = formatted(kInstanceBufferName, 0, m_instancingCounter++);
        slice.pendingInstanceBuffer =
            m_device->createVertexBuffer(name.c_str(), channels, count + count / 8, kDynamicBuffer);
    }
    // Until the larger buffer is in place, instances beyond the current capacity are neither
    // written nor counted.
    const std::uint32_t written = std::min(count, slice.instanceCapacity);
    if (!slice.instanceBuffer || !slice.mesh) {
        return;
    }
    auto* bytes = static_cast<std::uint8_t*>(
        slice.instanceBuffer->lock(0, written * slice.instanceStride, Render::VertexBuffer::kLockDiscard));
    if (bytes == nullptr) {
        return;
    }
    std::uint8_t* at = bytes;
    for (std::uint32_t i = 0; i < written; ++i) {
        const Render::Unit* clone = slice.instances[i].clone.get();
        for (std::size_t n = 0; n < slice.instanceParameters.size(); ++n) {
            const char* name = slice.instanceParameters[n];
            const Render::BaseParameter* parameter = clone != nullptr ? findParameter(*clone, name) : nullptr;
            const std::uint32_t room = slice.instanceSlots[n];
            // The lock discards the old contents, so each slot is cleared first: a missing
            // parameter or one shorter than its slot leaves zeros, as in the last 4 bytes when 12
            // go into 16. A longer one is cut to the slot.
            std::memset(at, 0, room);
            if (parameter != nullptr && parameter->getData() != nullptr) {
                std::memcpy(at, parameter->getData(), std::min(room, parameter->getDataSize()));
            }
            // Moves on even when nothing was copied, so that later slots and records stay at their
            // offsets.
            at += room;
        }
    }
    slice.instanceBuffer->unlock();
    // The count is set after the records are written; the earlier returns leave the mesh with its
    // previous one.
    slice.mesh->setInstancing(written, kInstanceStream);
}

} // namespace Components
