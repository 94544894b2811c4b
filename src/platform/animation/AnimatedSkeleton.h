#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/animation/Control.h"
#include "platform/animation/QsTransform.h"
#include "platform/animation/Skeleton.h"

#include <span>
#include <vector>

namespace anim {

class Pose;

// A skeleton played by controls: advances them together and combines what they sample by
// their weights over the reference pose. A bone whose controls weigh less than 1 in sum keeps
// the rest of the weight in its reference transform (a float slot in 0); above 1 the weights
// are normalised. Bones no control drives keep their reference transform.
class AnimatedSkeleton : public Core::ReferencedObject {
public:
    explicit AnimatedSkeleton(Core::RefPtr<Skeleton> skeleton);

    Skeleton& skeleton() const { return *m_skeleton; }

    // Holds the control (once). Its binding must fit the skeleton: a bone or slot it names that
    // the skeleton does not have is a fatal report.
    void addControl(Core::RefPtr<Control> control);
    // Lets the control go; false when it was not held.
    bool removeControl(const Control* control);
    bool hasControl(const Control* control) const;
    int controlCount() const { return static_cast<int>(m_controls.size()); }
    Control& control(int index) const { return *m_controls[static_cast<std::size_t>(index)]; }

    // Advances every control by the seconds (in the order they were added). Listeners may add
    // or remove controls meanwhile: the controls held when the call began are advanced.
    void advance(float seconds);

    // Samples the enabled controls at their local times and writes the combination into the
    // pose's local transforms (its model transforms become stale) and its float slots.
    void sampleAndCombine(Pose& pose);
    // The same into spans of the skeleton's bones and float slots, as far as they reach.
    void sampleAndCombine(std::span<QsTransform> local, std::span<float> floats);

private:
    Core::RefPtr<Skeleton> m_skeleton;
    std::vector<Core::RefPtr<Control>> m_controls;
    // Scratch of sampleAndCombine.
    struct Sum {
        float weight;
        Vector4 translation;
        Vector4 rotation;
        Vector4 scale;
    };
    std::vector<Sum> m_sums;
    std::vector<float> m_floatWeights;
    std::vector<float> m_floatSums;
    std::vector<QsTransform> m_trackValues;
    std::vector<float> m_floatValues;
};

} // namespace anim
