/*
 * Blends what several controls sample into one set of bone transforms and float slots. addControl
 * takes only controls whose binding fits the skeleton, advance moves their times on, and
 * sampleAndCombine then works in two passes: the first adds up weighted values per bone and slot,
 * the second scales the sums and fills missing weight from the reference pose. The sums live in
 * members reused from call to call, so two calls on one object must not overlap.
 */
#include "platform/animation/AnimatedSkeleton.h"

#include "core/Report.h"
#include "platform/animation/ArchiveChecks.h"
#include "platform/animation/Pose.h"

#include <algorithm>

namespace anim {

AnimatedSkeleton::AnimatedSkeleton(Core::RefPtr<Skeleton> skeleton) : m_skeleton(std::move(skeleton)) {}

void AnimatedSkeleton::addControl(Core::RefPtr<Control> control)
{
    // A null or already held control is ignored without a report; a second entry would be advanced
    // twice and would count its weight twice.
    if (!control || hasControl(control.get())) {
        return;
    }
    if (!control->binding().fitsSkeleton(*m_skeleton)) {
        CORE_ERROR(kKitErrorCode, "anim::AnimatedSkeleton::addControl", "%s",
                   "the binding names a bone or slot the skeleton does not have");
        return;
    }
    m_controls.push_back(std::move(control));
}

bool AnimatedSkeleton::removeControl(const Control* control)
{
    const auto at = std::find(m_controls.begin(), m_controls.end(), control);
    if (at == m_controls.end()) {
        return false;
    }
    m_controls.erase(at);
    return true;
}

bool AnimatedSkeleton::hasControl(const Control* control) const
{
    return std::find(m_controls.begin(), m_controls.end(), control) != m_controls.end();
}

void AnimatedSkeleton::advance(float seconds)
{
    // The copy holds references of its own, so a control removed by a listener stays alive until
    // the loop ends, and changes to m_controls do not disturb the iteration.
    const std::vector<Core::RefPtr<Control>> controls = m_controls;
    for (const Core::RefPtr<Control>& control : controls) {
        control->advance(seconds);
    }
}

void AnimatedSkeleton::sampleAndCombine(Pose& pose)
{
    sampleAndCombine(pose.accessLocalTransforms(), pose.floatSlots());
}

void AnimatedSkeleton::sampleAndCombine(std::span<QsTransform> local, std::span<float> floats)
{
    const std::size_t bones = std::min(local.size(), static_cast<std::size_t>(m_skeleton->boneCount()));
    const std::size_t slots = std::min(floats.size(), static_cast<std::size_t>(m_skeleton->floatSlotCount()));
    m_sums.assign(bones, Sum{0.0f, {}, {}, {}});
    m_floatWeights.assign(slots, 0.0f);
    m_floatSums.assign(slots, 0.0f);

    for (const Core::RefPtr<Control>& control : m_controls) {
        const float weight = control->weight();
        // The negated comparison skips a NaN weight as well as zero and negative ones.
        if (!control->enabled() || !(weight > 0.0f)) {
            continue;
        }
        const Binding& binding = control->binding();
        const Clip& clip = *binding.clip();
        // Sized by the binding's lists, so one track number indexes both the sampled values and
        // the lists below.
        m_trackValues.resize(binding.trackToBone().size());
        m_floatValues.resize(binding.floatTrackToSlot().size());
        clip.sample(control->localTime(), m_trackValues, m_floatValues);
        for (std::size_t track = 0; track < m_trackValues.size(); ++track) {
            const auto bone = static_cast<std::size_t>(binding.trackToBone()[track]);
            if (binding.trackToBone()[track] < 0 || bone >= bones) {
                continue;
            }
            Sum& sum = m_sums[bone];
            const QsTransform& value = m_trackValues[track];
            // Both signs of a quaternion are the same turn: add the one on the reference's side.
            const Vector4& reference = m_skeleton->referenceTransform(static_cast<int>(bone)).rotation.v;
            // With reference (0, 0, 0, 1) and weight 0.5, a value of (0, 0, 0, -1) gives side -0.5
            // and adds (0, 0, 0, 0.5). Unflipped, it would cancel an equally weighted control that
            // gives (0, 0, 0, 1).
            const float side = dot4(value.rotation.v, reference) < 0.0f ? -weight : weight;
            sum.weight += weight;
            sum.translation = sum.translation + value.translation * weight;
            sum.rotation = sum.rotation + value.rotation.v * side;
            sum.scale = sum.scale + value.scale * weight;
        }
        for (std::size_t track = 0; track < m_floatValues.size(); ++track) {
            const std::int32_t slot = binding.floatTrackToSlot()[track];
            if (slot < 0 || static_cast<std::size_t>(slot) >= slots) {
                continue;
            }
            m_floatWeights[static_cast<std::size_t>(slot)] += weight;
            m_floatSums[static_cast<std::size_t>(slot)] += m_floatValues[track] * weight;
        }
    }

    for (std::size_t bone = 0; bone < bones; ++bone) {
        const Sum& sum = m_sums[bone];
        const QsTransform& reference = m_skeleton->referenceTransform(static_cast<int>(bone));
        if (!(sum.weight > 0.0f)) {
            local[bone] = reference;
            continue;
        }
        // What the controls leave of a full weight goes to the reference transform.
        const float rest = sum.weight < 1.0f ? 1.0f - sum.weight : 0.0f;
        // A sum of 0.25 leaves a rest of 0.75 and a scale of 1; a sum of 2 leaves no rest and a
        // scale of 0.5.
        const float scale = 1.0f / (sum.weight + rest);
        QsTransform& out = local[bone];
        out.translation = (sum.translation + reference.translation * rest) * scale;
        out.translation.w = 0.0f;
        // The rotation is not multiplied by scale, because normalising removes the common factor
        // anyway.
        out.rotation.v = sum.rotation + reference.rotation.v * rest;
        out.rotation.normalise();
        out.scale = (sum.scale + reference.scale * rest) * scale;
        out.scale.w = 1.0f;
    }
    for (std::size_t slot = 0; slot < slots; ++slot) {
        const float weight = m_floatWeights[slot];
        // Divides only above a full weight: 8 at weight 0.25 gives 2, while 8 and 4 at weight 1
        // each give 12 / 2 = 6.
        floats[slot] = weight > 0.0f ? m_floatSums[slot] / std::max(weight, 1.0f) : 0.0f;
    }
}

} // namespace anim
