/*
 * Loads the skeletons, bindings and clips of an animation file as three lists, read in that order,
 * and finds such a container in a block of file data. If reading fails anywhere, load empties all
 * three, so no partly filled list remains.
 */
#include "platform/animation/Container.h"

#include "platform/animation/ArchiveChecks.h"
#include "platform/animation/KitFile.h"
#include "services/serialization/TypeInfo.h"

namespace anim {

namespace {

constexpr const char* kLoadFunction = "anim::Container::load";

template <class T>
void readList(Serialization::BinaryInArchive& in, std::vector<Core::RefPtr<T>>& list)
{
    std::vector<Core::RefPtr<T>>().swap(list);
    in.loadScalar<std::uint8_t>();
    // A reference takes four bytes at least.
    const std::uint32_t count = readCheckedCount(in, 4, kLoadFunction, "object count larger than the data left");
    list.resize(count);
    const Serialization::TypeLibrary& library = *Serialization::TypeLibrary::instance();
    // Stops at the first failure, which leaves the remaining entries null until load clears the
    // lists.
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        library.loadConstruct(in, list[i]);
    }
}

} // namespace

Core::RefPtr<Container> Container::find(const void* data, std::size_t size)
{
    const KitFile file = KitFile::read(data, size);
    // The reference is taken while file still exists, because file is destroyed on return.
    return Core::RefPtr<Container>(file.first<Container>());
}

float Container::duration() const
{
    const Clip* clip = firstClip();
    return clip != nullptr ? clip->duration() : 0.0f;
}

void Container::load(Serialization::BinaryInArchive& in)
{
    readList(in, m_skeletons);
    readList(in, m_bindings);
    readList(in, m_clips);
    if (in.failed()) {
        m_skeletons.clear();
        m_bindings.clear();
        m_clips.clear();
    }
}

} // namespace anim
