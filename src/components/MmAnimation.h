#pragma once
#include "components/KitResource.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/animation/AnimatedSkeleton.h"
#include "platform/animation/Control.h"
#include "platform/animation/ControlListener.h"
#include "platform/animation/Pose.h"
#include "platform/kit/Matrix4.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Render {
class Batch;
class Device;
class Mesh;
class Skinner;
class Unit;
class VertexBuffer;
} // namespace Render

namespace Components {

class Object;
class RenderableInterface;

// The shared player of one animation on one geometry: the animation is played in slices that
// start at even steps of its length, each skinned once per frame, and every object bound to the
// player is drawn by the slice it was given. Main thread.
//
// Matrices are the kit's row vectors: a bone's skinning matrix is its inverse bind matrix
// followed by the bone's model-space transform (inverse bind × model).
class MmAnimation : public Core::ReferencedObject, public anim::ControlListener {
public:
    static constexpr const char* kSliceBufferName = "MmAnimVBuf%08x_Slice%d";
    static constexpr const char* kInstanceBufferName = "MmId_%08x_%08x";
    // Seconds over which a slice's control fades in when the slices are built.
    static constexpr float kSliceEaseIn = 0.1f;
    // Instances the per-instance buffer of a slice without instances holds.
    static constexpr std::uint32_t kInitialInstanceCapacity = 8;

    struct Instance {
        Core::RefPtr<Render::Unit> unit;
        Core::RefPtr<Render::Unit> clone; // draws the slice's mesh
        Object* owner = nullptr;
    };

    struct Slice {
        float offset = 0.0f; // seconds
        Core::RefPtr<Render::Mesh> mesh;
        Core::RefPtr<anim::AnimatedSkeleton> animatedSkeleton;
        std::unique_ptr<anim::Pose> pose;
        Core::RefPtr<anim::Control> control;
        std::vector<Instance> instances; // sorted by material, geometry and unit
        std::vector<const char*> instanceParameters;
        std::vector<std::uint32_t> instanceSlots; // bytes of each per-instance parameter
        Core::RefPtr<Render::Unit> sliceUnit;
        Core::RefPtr<Render::VertexBuffer> instanceBuffer;
        Core::RefPtr<Render::VertexBuffer> pendingInstanceBuffer;
        std::uint32_t instanceStride = 0; // bytes; 0: not instanced
        std::uint32_t instanceCapacity = 0;
    };

    MmAnimation(Render::Device* device, bool useInstancing, RenderableInterface& source, Render::Unit& sourceUnit,
                std::uint32_t animation, std::uint32_t skeletonId, Render::Skinner* skinner, std::int32_t slices);
    ~MmAnimation() override;
    MmAnimation(const MmAnimation&) = delete;
    MmAnimation& operator=(const MmAnimation&) = delete;

    // The object's unit joins a slice; it is drawn in the batches of the buckets.
    void addInstance(Render::Unit& unit, std::uint32_t buckets, Object* owner);
    // The unit leaves its slice; nothing for a unit that is not an instance.
    void removeInstance(const Render::Unit& unit);
    std::size_t instanceCount() const { return m_instanceCount; }

    // Once both kit files and the geometry are ready: the slices' skeletons, controls and
    // skinned meshes. True from then on.
    bool buildSlices();
    // Builds the slices when not yet done, then advances every slice by the seconds, samples and
    // skins those with instances. The loop notices of the slices' controls are kept for
    // deliverNotices.
    void update(float seconds);
    // Hands each kept loop notice, in the order they came, as a kind-5 motion message to the
    // components of the objects that the slice drew when it looped. Called once the players are
    // no longer walked: the receivers bind their objects anew, which edits the slices.
    void deliverNotices();
    // Adds the clones (or, instanced, one unit per slice) to the batches of the bucket mask.
    void submit(std::span<Render::Batch* const> batches);

    bool slicesBuilt() const { return m_slicesBuilt; }
    std::span<const Slice> slices() const { return m_slices; }
    // The slice that draws the unit, -1 for none.
    std::int32_t sliceOf(const Render::Unit& unit) const;
    std::uint32_t buckets() const { return m_buckets; }

    void loopWrapped(anim::Control& control) override;

private:
    void prepareInstancing(Slice& slice);
    void refreshInstancing(Slice& slice);
    // Skins the slice's mesh with the bone matrices (one per skin bone).
    void skinSlice(Slice& slice, std::span<const kit::Matrix4> bones);
    // Skins the slice's mesh in the bind pose.
    void skinBindPose(Slice& slice);
    void skinPosed(Slice& slice);

    struct Notice {
        Core::RefPtr<Object> owner;
    };

    Core::RefPtr<Render::Mesh> m_geometry;
    std::uint32_t m_buckets = 0;
    std::uint32_t m_animation = 0;
    std::size_t m_instanceCount = 0;
    std::uint32_t m_instancingCounter = 0;
    std::vector<Slice> m_slices;
    std::size_t m_sliceCursor = 0;
    bool m_slicesBuilt = false;
    std::vector<kit::Matrix4> m_inverseBindMatrices;
    std::vector<std::int32_t> m_skinBoneToSkeleton;
    std::vector<const char*> m_boneNames;
    bool m_useInstancing = false;
    Core::RefPtr<Render::Device> m_device;
    Core::RefPtr<Render::Skinner> m_skinner;
    KitResource m_skeletonResource;
    KitResource m_animationResource;
    std::vector<Notice> m_notices;
    std::vector<kit::Matrix4> m_bones; // scratch of the skinning
};

} // namespace Components
