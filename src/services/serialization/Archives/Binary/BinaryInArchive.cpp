#include "services/serialization/Archives/Binary/BinaryInArchive.h"

#include "core/Report.h"
#include "platform/kit/StreamReader.h"
#include "services/serialization/Archives/Binary/ArchiveReference.h"
#include "services/serialization/ErrorCodes.h"
#include "services/serialization/IBaseTypeInfo.h"

#include <cstring>

namespace Serialization {

BinaryInArchive::BinaryInArchive(kit::StreamReader& stream, ReadMode mode)
    : m_stream(stream), m_mode(mode), m_inPlace(stream.inPlace()), m_inPlaceSize(m_inPlace != nullptr ? stream.remaining() : 0)
{
}

BinaryInArchive::~BinaryInArchive()
{
    releaseLoadedObjects();
    if (m_inPlace != nullptr) {
        m_stream.skip(static_cast<std::size_t>(m_position));
    }
}

std::size_t BinaryInArchive::readStream(void* data, std::size_t size)
{
    if (m_inPlace == nullptr) {
        return m_stream.read(data, size);
    }
    const std::uint64_t left = m_inPlaceSize - m_position;
    const std::size_t n = size < left ? size : static_cast<std::size_t>(left);
    if (n > 0) {
        std::memcpy(data, m_inPlace + m_position, n);
    }
    return n;
}

void BinaryInArchive::releaseLoadedObjects()
{
    if (failed()) {
        // A refused graph may hold cycles and half-read members: every object drops what it
        // holds first, so that releasing the archive's references frees them all.
        for (const LoadedObject& loaded : m_loaded) {
            loaded.type->dropReferences(*loaded.object);
        }
        m_structures.clear();
    }
    for (const LoadedObject& loaded : m_loaded) {
        loaded.type->release(*loaded.object);
    }
    m_loaded.clear();
    m_numbered.clear();
    m_objects.clear();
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
        std::memset(bytes, 0, wanted);
        return;
    }
    const std::size_t delivered = readStream(bytes, wanted);
    m_position += delivered;
    if (delivered < wanted) {
        std::memset(bytes + delivered, 0, wanted - delivered);
        if (m_mode == ReadMode::Fatal) {
            CORE_ERROR(kSerializationErrorCode, "Serialization::BinaryInArchive::loadBinary",
                       "loadBinary failed. unexpected filesize(is: %d expected%d)", static_cast<int>(delivered), n);
        }
        m_result = LoadResult(LoadError::ShortRead, m_position);
    }
}

bool BinaryInArchive::readTyped(void* data, std::size_t size)
{
    if (failed()) {
        return false;
    }
    const std::size_t delivered = readStream(data, size);
    m_position += delivered;
    if (delivered < size) {
        if (m_mode == ReadMode::Checked) {
            m_result = LoadResult(LoadError::ShortRead, m_position);
        }
        return false;
    }
    return true;
}

std::uint32_t BinaryInArchive::admitCount(std::uint32_t count, std::uint32_t minElementBytes)
{
    if (m_mode == ReadMode::Checked && static_cast<std::uint64_t>(count) * minElementBytes > remaining()) {
        refuse(LoadError::CountTooLarge, kSerializationErrorCode, "Serialization::BinaryInArchive::admitCount",
               "count larger than the data left");
        return 0;
    }
    return failed() ? 0 : count;
}

std::size_t BinaryInArchive::capacityFor(std::uint32_t count, std::uint32_t minElementBytes) const
{
    const std::uint64_t fits = minElementBytes == 0 ? count : remaining() / minElementBytes;
    return static_cast<std::size_t>(count < fits ? count : fits);
}

std::uint64_t BinaryInArchive::remaining() const
{
    return m_inPlace != nullptr ? m_inPlaceSize - m_position : m_stream.remaining();
}

Core::ReferencedObject** BinaryInArchive::numberedSlot(std::uint32_t reference)
{
    if ((reference & ~ArchiveReference::kMaxNumber) != ArchiveReference::kObjectBase) {
        return nullptr;
    }
    const std::uint32_t number = reference & ArchiveReference::kMaxNumber;
    return number >= 1 && number <= m_numbered.size() ? &m_numbered[number - 1] : nullptr;
}

void BinaryInArchive::enterReference(std::uint32_t reference, Core::ReferencedObject* object)
{
    if ((reference & ~ArchiveReference::kMaxNumber) == ArchiveReference::kObjectBase &&
        (reference & ArchiveReference::kMaxNumber) == m_numbered.size() + 1) {
        m_numbered.push_back(object);
    } else if (Core::ReferencedObject** slot = numberedSlot(reference)) {
        *slot = object;
    } else {
        m_objects[reference] = object;
    }
}

Core::ReferencedObject* BinaryInArchive::findObject(std::uint32_t reference) const
{
    if (Core::ReferencedObject* const* slot = const_cast<BinaryInArchive*>(this)->numberedSlot(reference)) {
        return *slot;
    }
    if (m_objects.empty()) {
        return nullptr;
    }
    const auto it = m_objects.find(reference);
    return it != m_objects.end() ? it->second : nullptr;
}

void BinaryInArchive::registerObject(std::uint32_t reference, Core::ReferencedObject* object)
{
    enterReference(reference, object);
}

void BinaryInArchive::keepLoadedObject(Core::ReferencedObject* object, const IBaseTypeInfo& type)
{
    m_loaded.push_back({object, &type});
}

void BinaryInArchive::registerImport(Core::ReferencedObject* object)
{
    m_objects[ArchiveReference::import(++m_importCount)] = object;
}

const BinaryInArchive::Structure* BinaryInArchive::findStructure(std::uint32_t reference) const
{
    if (m_structures.empty()) {
        return nullptr;
    }
    const auto it = m_structures.find(reference);
    return it != m_structures.end() ? &it->second : nullptr;
}

void BinaryInArchive::registerStructure(std::uint32_t reference, std::shared_ptr<void> object,
                                        const std::type_info& type)
{
    m_structures[reference] = Structure{std::move(object), &type};
    // The number is taken: later objects numbered in order stay in the numbered slots.
    if (numberedSlot(reference) == nullptr && m_objects.find(reference) == m_objects.end()) {
        enterReference(reference, nullptr);
    }
}

BinaryInArchive::BodyScope::BodyScope(BinaryInArchive& archive) : m_archive(archive), m_entered(false)
{
    if (archive.m_mode == ReadMode::Checked && archive.m_depth >= kMaxCheckedDepth) {
        archive.refuse(LoadError::TooDeep, kSerializationErrorCode, "Serialization::BinaryInArchive::BodyScope",
                       "objects nested too deeply");
        return;
    }
    ++archive.m_depth;
    m_entered = true;
}

BinaryInArchive::BodyScope::~BodyScope()
{
    if (m_entered) {
        --m_archive.m_depth;
    }
}

void BinaryInArchive::refuse(LoadError reason, std::uint32_t code, const char* function, const char* text)
{
    if (m_mode == ReadMode::Fatal) {
        CORE_ERROR(code, function, "%s", text);
    }
    if (!failed()) {
        m_result = LoadResult(reason, m_position);
    }
}

} // namespace Serialization
