/*
 * Keeps a skeleton's local transforms and works out the model-space ones only when asked. Writing
 * a local transform just sets stale flags; modelTransform refreshes one bone and its ancestors,
 * modelTransforms all bones. Both rely on parents having lower indices than their children, and on
 * a bone that is up to date having only ancestors that are too.
 */
#include "platform/animation/Pose.h"

namespace anim {

Pose::Pose(Core::RefPtr<Skeleton> skeleton)
    : m_skeleton(std::move(skeleton)),
      m_local(static_cast<std::size_t>(m_skeleton->boneCount())),
      m_model(m_local.size()),
      m_flags(m_local.size(), kModelStale),
      m_floats(static_cast<std::size_t>(m_skeleton->floatSlotCount()), 0.0f)
{
    setToReferencePose();
}

std::span<QsTransform> Pose::accessLocalTransforms()
{
    // The flags are set once, here, so finish writing through the span before asking for model
    // transforms.
    markAllStale();
    return m_local;
}

void Pose::setLocalTransform(int bone, const QsTransform& transform)
{
    m_local[index(bone)] = transform;
    m_flags[index(bone)] |= kModelStale;
    // Parents come before their bones: one pass down the list reaches every bone below.
    for (int i = bone + 1; i < boneCount(); ++i) {
        const int parent = m_skeleton->parent(i);
        // With bones 1 and 3 under 0 and bone 2 under 1, setting bone 1 marks 1 and 2; bone 3 is
        // skipped because its parent lies before bone 1.
        if (parent >= bone && (m_flags[index(parent)] & kModelStale) != 0) {
            m_flags[index(i)] |= kModelStale;
        }
    }
}

void Pose::setToReferencePose()
{
    for (int i = 0; i < boneCount(); ++i) {
        m_local[index(i)] = m_skeleton->referenceTransform(i);
    }
    markAllStale();
}

void Pose::markAllStale()
{
    for (std::uint8_t& flags : m_flags) {
        flags |= kModelStale;
    }
}

const QsTransform& Pose::modelTransform(int bone)
{
    // The stale bones from this one up to the first one above that is up to date (or a root),
    // then brought up to date from the top down.
    m_chain.clear();
    for (int i = bone; i >= 0 && isModelStale(i); i = m_skeleton->parent(i)) {
        m_chain.push_back(i);
    }
    for (auto it = m_chain.rbegin(); it != m_chain.rend(); ++it) {
        const int i = *it;
        const int parent = m_skeleton->parent(i);
        m_model[index(i)] = parent >= 0 ? m_local[index(i)] * m_model[index(parent)] : m_local[index(i)];
        m_flags[index(i)] &= static_cast<std::uint8_t>(~kModelStale);
    }
    return m_model[index(bone)];
}

std::span<const QsTransform> Pose::modelTransforms()
{
    // Going up the indices, the parent's model transform is already fresh when a child uses it.
    for (int i = 0; i < boneCount(); ++i) {
        if (isModelStale(i)) {
            const int parent = m_skeleton->parent(i);
            m_model[index(i)] = parent >= 0 ? m_local[index(i)] * m_model[index(parent)] : m_local[index(i)];
            m_flags[index(i)] &= static_cast<std::uint8_t>(~kModelStale);
        }
    }
    return m_model;
}

Box Pose::modelBox()
{
    const std::span<const QsTransform> model = modelTransforms();
    if (model.empty()) {
        return {};
    }
    // Starts from a bone, not from zero, so the origin is not drawn into the box.
    Box box{model[0].translation, model[0].translation};
    for (const QsTransform& t : model) {
        box.min = minimum4(box.min, t.translation);
        box.max = maximum4(box.max, t.translation);
    }
    // A root's model transform is a plain copy of its local one, so its w need not be 0.
    box.min.w = 0.0f;
    box.max.w = 0.0f;
    return box;
}

} // namespace anim
