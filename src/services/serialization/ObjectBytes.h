#pragma once
#include "core/RefPtr.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"

#include <cstdint>
#include <vector>

namespace Serialization {

// Replaces the array's content (its storage stays) with the record-reference form of the
// object, with no header. Null gives FF FF FF FF.
void saveObjectToBytes(std::vector<std::uint8_t>& array, const Core::ReferencedObject* object);

// Reads one object in record-reference form from the game's own data into an empty counted
// pointer; errors are fatal reports. A target that holds an object, no data or a length of 0
// change nothing. Objects that nothing holds after the load are destroyed with the archive.
template <class T, class C>
void loadObjectFromBytes(const void* data, int length, Core::RefPtr<T, C>& target)
{
    if (target || data == nullptr || length <= 0) {
        return;
    }
    kit::MemoryStreamReader stream(data, static_cast<std::size_t>(length));
    BinaryInArchive archive(stream, ReadMode::Fatal);
    TypeLibrary::instance()->loadConstruct(archive, target);
}

// The same for outside input (save games, peers): damaged data refuses the whole load with
// the reason, the target stays empty, everything read is freed and the process goes on.
template <class T, class C>
[[nodiscard]] LoadResult loadCheckedObjectFromBytes(const void* data, int length, Core::RefPtr<T, C>& target)
{
    if (target) {
        return LoadResult(LoadError::TargetInUse, 0);
    }
    kit::MemoryStreamReader stream(data, length > 0 ? static_cast<std::size_t>(length) : 0);
    BinaryInArchive archive(stream, ReadMode::Checked);
    Core::RefPtr<T, C> loaded;
    TypeLibrary::instance()->loadConstruct(archive, loaded);
    if (archive.failed()) {
        return archive.result(); // the archive takes the graph apart when it goes
    }
    target = std::move(loaded);
    return {};
}

} // namespace Serialization
