/*
 * Reads a binary archive either straight from the stream's memory or through stream reads, and
 * keeps the tables that turn reference values back into objects, imports and structures. Reads go
 * through readStream, which may deliver less than asked; its callers decide by read mode whether
 * that is an error. The first failure is stored with its position, and later reads then give zeros
 * or false. The loaded objects belong to the archive until releaseLoadedObjects gives up its
 * references.
 */
#include "services/serialization/Archives/Binary/BinaryInArchive.h"

#include "core/Report.h"
#include "platform/kit/StreamReader.h"
#include "services/serialization/Archives/Binary/ArchiveReference.h"
#include "services/serialization/ErrorCodes.h"
#include "services/serialization/IBaseTypeInfo.h"

#include <algorithm>
#include <cstring>

namespace Serialization {

BinaryInArchive::BinaryInArchive(kit::StreamReader& stream, ReadMode mode)
    : m_stream(stream), m_mode(mode), m_inPlace(stream.inPlace()), m_cursor(m_inPlace), m_window(m_inPlace),
      m_inPlaceEnd(m_inPlace)
{
    // A stream that is not in memory leaves all these pointers null, so the window is empty.
    if (m_inPlace != nullptr) {
        m_inPlaceEnd = m_inPlace + stream.remaining();
        m_window = m_inPlaceEnd;
    }
}

BinaryInArchive::~BinaryInArchive()
{
    releaseLoadedObjects();
    if (m_inPlace != nullptr) {
        // In-place reading moves only m_cursor, so the stream still stands where the archive
        // began. It catches up here, by the bytes actually used.
        m_stream.skip(static_cast<std::size_t>(m_cursor - m_inPlace));
    }
}

std::uint64_t BinaryInArchive::position() const
{
    return m_inPlace != nullptr ? static_cast<std::uint64_t>(m_cursor - m_inPlace) : m_position;
}

void BinaryInArchive::fail(LoadError reason)
{
    m_result = LoadResult(reason, position());
    // Leaves no bytes between cursor and window, so nothing more can be read through the window
    // after a failure.
    m_window = m_cursor;
}

std::size_t BinaryInArchive::readStream(void* data, std::size_t size)
{
    if (m_inPlace == nullptr) {
        const std::size_t n = m_stream.read(data, size);
        m_position += n;
        return n;
    }
    const auto left = static_cast<std::size_t>(m_inPlaceEnd - m_cursor);
    // Cuts the request to what is left: 10 bytes wanted with 6 left copies 6 and returns 6.
    const std::size_t n = size < left ? size : left;
    if (n > 0) {
        std::memcpy(data, m_cursor, n);
        m_cursor += n;
    }
    return n;
}

void BinaryInArchive::releaseLoadedObjects()
{
    if (failed()) {
        // A refused graph may hold cycles and half-read members: every object drops what it
        // holds first, so that releasing the archive's references frees them all.
        for (const LoadedObject& loaded : m_loaded) {
            // Done for all objects before the first release below; in a single loop, a release
            // could free an object that a later step still has to visit.
            loaded.type->dropReferences(*loaded.object);
        }
        m_numberedStructures.clear();
        m_structures.clear();
    }
    for (const LoadedObject& loaded : m_loaded) {
        loaded.type->release(*loaded.object);
    }
    // These tables hold plain pointers to the objects just released, so they must not outlive
    // them.
    m_loaded.clear();
    m_numbered.clear();
    m_objects.clear();
    m_numberedStructures.clear();
    m_structures.clear();
}

void BinaryInArchive::loadBinary(void* data, int n)
{
    if (n <= 0) {
        return;
    }
    auto* bytes = static_cast<unsigned char*>(data);
    const auto wanted = static_cast<std::size_t>(n);
    if (failed()) {
        // The caller's buffer is filled in any case, so it never holds uninitialized bytes.
        // Likewise after a short read: 5 of 8 bytes delivered leaves bytes 5 to 7 zero.
        std::memset(bytes, 0, wanted);
        return;
    }
    const std::size_t delivered = readStream(bytes, wanted);
    if (delivered < wanted) {
        std::memset(bytes + delivered, 0, wanted - delivered);
        if (m_mode == ReadMode::Fatal) {
            CORE_ERROR(kSerializationErrorCode, "Serialization::BinaryInArchive::loadBinary",
                       "loadBinary failed. unexpected filesize(is: %d expected%d)", static_cast<int>(delivered), n);
        }
        fail(LoadError::ShortRead);
    }
}

bool BinaryInArchive::readTyped(void* data, std::size_t size)
{
    if (failed()) {
        return false;
    }
    if (readStream(data, size) < size) {
        // Outside Checked mode a short read returns false without marking the archive as failed.
        // The data may be partly written, so callers must go by the result.
        if (m_mode == ReadMode::Checked) {
            fail(LoadError::ShortRead);
        }
        return false;
    }
    return true;
}

std::uint32_t BinaryInArchive::admitCountSlowly(std::uint32_t count, std::uint32_t minElementBytes)
{
    // Multiplied in 64 bits: a count of 0x40000000 with 4-byte elements would come out as 0 in 32
    // bits and pass. Returning 0 lets a caller's element loop simply do nothing.
    if (m_mode == ReadMode::Checked && static_cast<std::uint64_t>(count) * minElementBytes > remaining()) {
        refuse(LoadError::CountTooLarge, kSerializationErrorCode, "Serialization::BinaryInArchive::admitCount",
               "count larger than the data left");
        return 0;
    }
    return failed() ? 0 : count;
}

std::size_t BinaryInArchive::capacityFor(std::uint32_t count, std::uint32_t minElementBytes) const
{
    // Limits what is reserved, not what is read: a count of 1000000 with 4-byte elements and 400
    // bytes left gives 100. A minimum size of 0 is handled apart to avoid dividing by it.
    const std::uint64_t fits = minElementBytes == 0 ? count : remaining() / minElementBytes;
    return static_cast<std::size_t>(count < fits ? count : fits);
}

std::uint64_t BinaryInArchive::remaining() const
{
    return m_inPlace != nullptr ? static_cast<std::uint64_t>(m_inPlaceEnd - m_cursor) : m_stream.remaining();
}

void BinaryInArchive::enterReferenceOutOfOrder(std::uint32_t reference, Core::ReferencedObject* object)
{
    if (NumberedSlot* slot = numberedSlot(reference)) {
        slot->object = object;
    } else {
        m_objects[reference] = object;
    }
}

Core::ReferencedObject* BinaryInArchive::findObjectInMap(std::uint32_t reference) const
{
    const auto it = m_objects.find(reference);
    // Null means either an unknown reference or one entered without an object, as
    // registerStructure does.
    return it != m_objects.end() ? it->second : nullptr;
}

void BinaryInArchive::registerImport(Core::ReferencedObject* object)
{
    // The number comes from the call order alone, the first import getting 0x63000001, so imports
    // must be registered in the order the archive's references count them.
    m_objects[ArchiveReference::import(++m_importCount)] = object;
}

const BinaryInArchive::Structure* BinaryInArchive::findStructureInMap(std::uint32_t reference) const
{
    const auto it = m_structures.find(reference);
    return it != m_structures.end() ? &it->second : nullptr;
}

void BinaryInArchive::registerStructure(std::uint32_t reference, std::shared_ptr<void> object,
                                        const std::type_info& type)
{
    // The number is taken: later objects numbered in order stay in the numbered slots.
    if (numberedSlot(reference) == nullptr && m_objects.find(reference) == m_objects.end()) {
        enterReference(reference, nullptr);
    }
    // Looked up again because enterReference may just have made the slot.
    if (NumberedSlot* slot = numberedSlot(reference)) {
        // The slot stores the index plus one, with 0 for no structure: the third structure sits at
        // index 2 and is stored as 3. Registering a reference again replaces its structure.
        if (slot->structure != 0) {
            m_numberedStructures[slot->structure - 1] = Structure{std::move(object), &type};
        } else {
            m_numberedStructures.push_back(Structure{std::move(object), &type});
            slot->structure = static_cast<std::uint32_t>(m_numberedStructures.size());
        }
        return;
    }
    m_structures[reference] = Structure{std::move(object), &type};
}

void BinaryInArchive::reserveTables()
{
    // Saved worlds average well above this per object, and few streams hold more objects than
    // the cap; past either guess the tables only grow as they would have anyway.
    constexpr std::uint64_t kBytesPerObject = 64;
    constexpr std::uint64_t kMostReserved = std::uint64_t{1} << 16;
    // With 6400 bytes left this reserves 101 entries, and never more than 65536, so a huge stream
    // cannot force a huge allocation up front.
    const auto objects = static_cast<std::size_t>(std::min(remaining() / kBytesPerObject + 1, kMostReserved));
    m_loaded.reserve(objects);
    m_numbered.reserve(objects);
}

void BinaryInArchive::refuseTooDeep()
{
    refuse(LoadError::TooDeep, kSerializationErrorCode, "Serialization::BinaryInArchive::BodyScope",
           "objects nested too deeply");
}

void BinaryInArchive::refuse(LoadError reason, std::uint32_t code, const char* function, const char* text)
{
    if (m_mode == ReadMode::Fatal) {
        CORE_ERROR(code, function, "%s", text);
    }
    // Keeps the first reason and position; an error that follows from an earlier one does not
    // replace it.
    if (!failed()) {
        fail(reason);
    }
}

} // namespace Serialization
