#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Render {
class Batch;
class Device;
class Skinner;
class Unit;
} // namespace Render

namespace Components {

class Object;
class RenderableInterface;

// The shared player of one animation on one geometry: the animation is played in slices that
// start at even steps of its length, each skinned once per frame, and every object bound to the
// player is drawn by the slice it was given.
class MmAnimation : public Core::ReferencedObject {
public:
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

    // Advances the slices by the seconds.
    void update(float seconds);
    void submit(std::span<Render::Batch* const> batches);

private:
    std::size_t m_instanceCount = 0;
};

} // namespace Components
