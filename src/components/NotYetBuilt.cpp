// Calls into parts of the scene components that are not built yet. Each body does no work and
// names the behaviour it stands for; the code that builds the real thing replaces it here.
#include "components/MmAnimation.h"

namespace Components {

// The shared animation player: its slices, skinning and drawing come with the animation kit's
// skeletons. Until then it only counts its instances, so that the motion manager's binding and
// submitting run.
MmAnimation::MmAnimation(Render::Device*, bool, RenderableInterface&, Render::Unit&, std::uint32_t, std::uint32_t,
                         Render::Skinner*, std::int32_t)
{
}

MmAnimation::~MmAnimation() = default;

void MmAnimation::addInstance(Render::Unit&, std::uint32_t, Object*) { ++m_instanceCount; }

void MmAnimation::removeInstance(const Render::Unit&)
{
    if (m_instanceCount > 0) {
        --m_instanceCount;
    }
}

void MmAnimation::update(float) {}

void MmAnimation::submit(std::span<Render::Batch* const>) {}

} // namespace Components
