#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/animation/Binding.h"
#include "platform/animation/Clip.h"
#include "platform/animation/Skeleton.h"
#include "services/serialization/Fields.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Serialization {
class BinaryInArchive;
} // namespace Serialization

namespace anim {

// The contents of a skeleton or clip file: its skeletons, bindings and clips. A skeleton file
// holds one skeleton, a clip file a clip and the binding that plays it.
// Archived as a shared object (type "anim::Container"), body: three lists of record references
// (skeletons, bindings, clips), each u8 0, u32 count, the references.
class Container : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "anim::Container";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = Container;

    // The first container among the objects of a loaded kit file (KitFile), none without one.
    // Damaged bytes end in a fatal report.
    static Core::RefPtr<Container> find(const void* data, std::size_t size);

    void addSkeleton(Core::RefPtr<Skeleton> skeleton) { m_skeletons.push_back(std::move(skeleton)); }
    void addBinding(Core::RefPtr<Binding> binding) { m_bindings.push_back(std::move(binding)); }
    void addClip(Core::RefPtr<Clip> clip) { m_clips.push_back(std::move(clip)); }

    // The first of each kind; null when the file holds none.
    Skeleton* firstSkeleton() const { return first(m_skeletons); }
    Binding* firstBinding() const { return first(m_bindings); }
    Clip* firstClip() const { return first(m_clips); }
    // Seconds of the first clip, 0 without one.
    float duration() const;

    const std::vector<Core::RefPtr<Skeleton>>& skeletons() const { return m_skeletons; }
    const std::vector<Core::RefPtr<Binding>>& bindings() const { return m_bindings; }
    const std::vector<Core::RefPtr<Clip>>& clips() const { return m_clips; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        if constexpr (V::kLoads) {
            self.load(v.archive());
        } else {
            v.field(self.m_skeletons, self.m_bindings, self.m_clips);
        }
    }

private:
    template <class T>
    static T* first(const std::vector<Core::RefPtr<T>>& list)
    {
        for (const Core::RefPtr<T>& object : list) {
            if (object) {
                return object.get();
            }
        }
        return nullptr;
    }

    void load(Serialization::BinaryInArchive& in);

    std::vector<Core::RefPtr<Skeleton>> m_skeletons;
    std::vector<Core::RefPtr<Binding>> m_bindings;
    std::vector<Core::RefPtr<Clip>> m_clips;
};

} // namespace anim
