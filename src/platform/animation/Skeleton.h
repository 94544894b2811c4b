#pragma once
#include "core/ReferencedObject.h"
#include "platform/animation/QsTransform.h"
#include "services/serialization/Fields.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Serialization {
class BinaryInArchive;
} // namespace Serialization

namespace anim {

// The bones of a rig: names, parents and the reference pose (each bone's transform relative to
// its parent), and the names of the float slots its clips may drive. A parent always comes
// before its bone, so walking the bones in order meets every parent first.
// Archived as a shared object (type "anim::Skeleton"), body:
//   u8 0, u32 N, N × (u8 0, name (u8 0, u32 bytes with the 0, the bytes and the 0), i32 parent
//   (-1 for a root), reference pose: translation x y z, rotation x y z w, scale x y z (floats)),
//   u8 0, u32 F, F × (u8 0, slot name as the bone names).
// Skeleton files are the game's own data: a count the bytes left cannot hold or a parent that
// does not come before its bone ends the load in a fatal report.
class Skeleton : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "anim::Skeleton";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = Skeleton;

    struct Bone {
        std::string name;
        std::int32_t parent = -1;
        QsTransform reference;

        // The version byte, the name's five bytes at least, the parent and ten floats.
        static constexpr std::uint32_t kMinimumBytes = 1 + 5 + 4 + 40;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.as(self.name, Serialization::Stored<Serialization::CountedText>{});
            v.field(self.parent);
            auto& r = self.reference;
            v.field(r.translation.x, r.translation.y, r.translation.z);
            v.field(r.rotation.v.x, r.rotation.v.y, r.rotation.v.z, r.rotation.v.w);
            v.field(r.scale.x, r.scale.y, r.scale.z);
        }
    };

    struct FloatSlot {
        std::string name;

        static constexpr std::uint32_t kMinimumBytes = 1 + 5;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.as(self.name, Serialization::Stored<Serialization::CountedText>{});
        }
    };

    // Appends a bone and answers its index. The parent is -1 or an earlier bone; anything else
    // is a fatal report.
    int addBone(std::string name, int parent, const QsTransform& reference);
    void addFloatSlot(std::string name) { m_floatSlots.push_back({std::move(name)}); }

    int boneCount() const { return static_cast<int>(m_bones.size()); }
    const Bone& bone(int index) const { return m_bones[static_cast<std::size_t>(index)]; }
    const std::string& boneName(int index) const { return bone(index).name; }
    int parent(int index) const { return bone(index).parent; }
    const QsTransform& referenceTransform(int index) const { return bone(index).reference; }
    // The first bone of the name (exact text), -1 for none.
    int findBone(const std::string& name) const;

    int floatSlotCount() const { return static_cast<int>(m_floatSlots.size()); }
    const std::string& floatSlotName(int index) const { return m_floatSlots[static_cast<std::size_t>(index)].name; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        if constexpr (V::kLoads) {
            self.load(v.archive());
        } else {
            v.field(self.m_bones, self.m_floatSlots);
        }
    }

private:
    // The body in the writer's order; the counts are checked against the bytes left before
    // anything is allocated, every parent against the bones before it.
    void load(Serialization::BinaryInArchive& in);

    std::vector<Bone> m_bones;
    std::vector<FloatSlot> m_floatSlots;
};

} // namespace anim
