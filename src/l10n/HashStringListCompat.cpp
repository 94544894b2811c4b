/*
 * Loads the table form that has only a 4-byte count before its entries, and leaves the entry
 * checks and lookups to the base class. Here kHeaderSize is this class's 4, which hides the base's
 * 12.
 */
#include "l10n/HashStringListCompat.h"

#include "l10n/L10nLib.h"
#include "l10n/ProxyFile.h"

#include <cstring>

namespace NL10nIntern {

bool CHashStringListCompat::loadFile(const char* path)
{
    clear();
    if (path == nullptr) {
        return refuse(TableError::NoSource);
    }
    ProxyFile file(CL10nLib::instance().fileProxy(), path, CFileProxy::kRead);
    if (!file.isOpen()) {
        return refuse(TableError::OpenFailed);
    }
    unsigned char probe[8];
    // A file of 4 to 7 bytes holds a count but at most 3 bytes after it, too few for one 16-byte
    // entry, so a count other than 0 runs past the end.
    if (!file.read(probe, sizeof probe)) {
        // Too short for the probe: name what is wrong with the count it may hold.
        unsigned char count[4];
        if (!file.seek(0, CFileProxy::kFromStart) || !file.read(count, sizeof count)) {
            return refuse(TableError::ShorterThanHeader);
        }
        return refuse(readU32Le(count) == 0 ? TableError::NoEntries : TableError::EntriesPastEnd);
    }
    // readTableFile reads from the current position, so the probe has to be undone first.
    if (!file.seek(0, CFileProxy::kFromStart)) {
        return refuse(TableError::ReadFailed);
    }
    const std::int64_t size = file.size();
    if (size < static_cast<std::int64_t>(kHeaderSize)) {
        return refuse(TableError::ReadFailed);
    }
    return readTableFile(file, size, kHeaderSize);
}

bool CHashStringListCompat::loadMemory(const void* data, std::size_t size)
{
    // Unlike in the base, sizes 1 to 3 get past this test, so they empty a filled table before
    // being refused.
    if (data == nullptr || size == 0) {
        if (!holdsEntries()) {
            refuse(TableError::NoSource);
        }
        return holdsEntries();
    }
    clear();
    if (size < kHeaderSize) {
        return refuse(TableError::ShorterThanHeader);
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    const std::uint32_t count = readU32Le(bytes);
    if (count == 0) {
        return refuse(TableError::NoEntries);
    }
    auto block = TableData::allocate(size - kHeaderSize);
    if (!block) {
        return refuse(TableError::TooLarge);
    }
    std::memcpy(block->bytes(), bytes + kHeaderSize, block->size());
    return take(std::move(*block), count);
}

} // namespace NL10nIntern
