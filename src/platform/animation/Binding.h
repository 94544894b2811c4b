#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/animation/Clip.h"
#include "services/serialization/Fields.h"

#include <cstdint>
#include <vector>

namespace Serialization {
class BinaryInArchive;
} // namespace Serialization

namespace anim {

class Skeleton;

// Which bone each transform track of a clip drives and which float slot each float track fills
// (-1: the track drives nothing).
// Archived as a shared object (type "anim::Binding"), body:
//   u8 0, the clip's record reference, u8 0, u32 T, T × i32 bone, u8 0, u32 F, F × i32 slot.
// Clip files are the game's own data: a binding without a clip, lists that do not match the
// clip's tracks or indices below -1 end the load in a fatal report. Whether the bones and slots
// exist is a question of the skeleton the binding is played on (fitsSkeleton).
class Binding : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "anim::Binding";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = Binding;

    Binding() = default;
    Binding(Core::RefPtr<Clip> clip, std::vector<std::int32_t> trackToBone, std::vector<std::int32_t> floatTrackToSlot);

    Clip* clip() const { return m_clip.get(); }
    const std::vector<std::int32_t>& trackToBone() const { return m_trackToBone; }
    const std::vector<std::int32_t>& floatTrackToSlot() const { return m_floatTrackToSlot; }
    // Every bone and slot named is one of the skeleton's.
    bool fitsSkeleton(const Skeleton& skeleton) const;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        if constexpr (V::kLoads) {
            self.load(v.archive());
        } else {
            v.field(self.m_clip, self.m_trackToBone, self.m_floatTrackToSlot);
        }
    }

private:
    void load(Serialization::BinaryInArchive& in);

    Core::RefPtr<Clip> m_clip;
    std::vector<std::int32_t> m_trackToBone;
    std::vector<std::int32_t> m_floatTrackToSlot;
};

} // namespace anim
