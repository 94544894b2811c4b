/*
 * Keeps the converter behind a lock so that a node can be opened while its record is being
 * detached.
 */
#include "core/Vfs/FsConversionRecord.h"

#include "core/Vfs/FsConverter.h"

#include <mutex>

namespace Core {

FsConversionRecord::FsConversionRecord(FsConverter* converter, std::uint32_t sourcePathHash)
    : m_converter(converter), m_sourcePathHash(sourcePathHash)
{
}

FsConversionRecord::~FsConversionRecord() = default;

RefPtr<FsConverter> FsConversionRecord::converter() const
{
    std::lock_guard lock(m_lock);
    return m_converter;
}

void FsConversionRecord::detach()
{
    RefPtr<FsConverter> converter;
    {
        std::lock_guard lock(m_lock);
        // Moved out so that the release, which may destroy the converter, runs after the lock is
        // given up.
        converter = std::move(m_converter);
    }
    m_derivedPathHashes.clear();
    m_derivedPathHashes.shrink_to_fit();
}

} // namespace Core
