#include "services/serialization/Archives/Binary/BinaryOutArchive.h"

#include "core/Report.h"
#include "platform/kit/StreamWriter.h"
#include "services/serialization/Archives/Binary/ArchiveReference.h"
#include "services/serialization/ErrorCodes.h"

namespace Serialization {

BinaryOutArchive::BinaryOutArchive(kit::StreamWriter& stream) : m_stream(stream) {}

void BinaryOutArchive::saveBinary(const void* data, int n)
{
    if (n > 0) {
        m_stream.write(data, static_cast<std::size_t>(n));
    }
}

BinaryOutArchive::Numbered BinaryOutArchive::numberObject(const void* object)
{
    const auto [it, isNew] = m_references.try_emplace(object, 0);
    if (!isNew) {
        return {it->second, false};
    }
    // A 25th bit would turn later numbers into import values: refuse instead of corrupting.
    if (m_objectCount == ArchiveReference::kMaxNumber) {
        CORE_ERROR(kSerializationErrorCode, "Serialization::BinaryOutArchive::numberObject",
                   "Too many objects in one archive!");
    }
    it->second = ArchiveReference::object(++m_objectCount);
    return {it->second, true};
}

void BinaryOutArchive::registerImport(const void* object)
{
    if (m_importCount == ArchiveReference::kMaxNumber) {
        CORE_ERROR(kSerializationErrorCode, "Serialization::BinaryOutArchive::registerImport",
                   "Too many imports in one archive!");
    }
    m_references[object] = ArchiveReference::import(++m_importCount);
}

} // namespace Serialization
