#pragma once
#include "core/RefPtr.h"
#include "platform/animation/QsTransform.h"
#include "platform/animation/Skeleton.h"
#include "platform/animation/Vector4.h"

#include <cstdint>
#include <span>
#include <vector>

namespace anim {

// An axis-aligned box (x, y, z; w 0).
struct Box {
    Vector4 min;
    Vector4 max;
    bool operator==(const Box&) const = default;
};

// The bones of one skeleton in a posture: local transforms (relative to the parent), model-space
// transforms (relative to the skeleton's root) computed from them on demand, one flag word per
// bone saying which of them is out of date, and the float slots. Row-vector form: a bone's model
// transform is its local transform followed by its parent's model transform (local × parent).
class Pose {
public:
    // Bone flag: the model-space transform no longer follows from the local transforms.
    static constexpr std::uint8_t kModelStale = 1;

    // In the skeleton's reference pose, the float slots 0.
    explicit Pose(Core::RefPtr<Skeleton> skeleton);

    const Skeleton& skeleton() const { return *m_skeleton; }
    int boneCount() const { return static_cast<int>(m_local.size()); }

    std::span<const QsTransform> localTransforms() const { return m_local; }
    const QsTransform& localTransform(int bone) const { return m_local[index(bone)]; }
    // For writing every local transform: all model transforms become stale.
    std::span<QsTransform> accessLocalTransforms();
    // The bone's model transform and those of the bones below it become stale.
    void setLocalTransform(int bone, const QsTransform& transform);
    void setToReferencePose();

    std::uint8_t boneFlags(int bone) const { return m_flags[index(bone)]; }
    bool isModelStale(int bone) const { return (boneFlags(bone) & kModelStale) != 0; }
    // One bone's model transform, brought up to date with the bones above it when stale.
    const QsTransform& modelTransform(int bone);
    // Every model transform, up to date.
    std::span<const QsTransform> modelTransforms();
    // The box around the model-space positions of all bones; a zero box without bones.
    Box modelBox();

    std::span<float> floatSlots() { return m_floats; }
    std::span<const float> floatSlots() const { return m_floats; }

private:
    static std::size_t index(int bone) { return static_cast<std::size_t>(bone); }
    void markAllStale();

    Core::RefPtr<Skeleton> m_skeleton;
    std::vector<QsTransform> m_local;
    std::vector<QsTransform> m_model;
    std::vector<std::uint8_t> m_flags;
    std::vector<float> m_floats;
    std::vector<int> m_chain; // scratch of modelTransform
};

} // namespace anim
