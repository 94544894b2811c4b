/*
 * Loads a string table from a file or a memory block and finds its texts by binary search over the
 * entry keys. A load brings the part after the header into a block of the table's own and passes
 * it to take, which checks the bounds of each entry before the table counts as filled. Lookups by
 * id hash the id and then share findEntry with lookups by key. Text pointers lead into the block,
 * so a clear or reload ends their life.
 */
#include "l10n/HashStringList.h"

#include "l10n/L10nLib.h"
#include "l10n/ProxyFile.h"

#include <bit>
#include <cstring>

namespace NL10nIntern {

// Texts are little-endian UTF-16 and handed out in place.
static_assert(std::endian::native == std::endian::little);

namespace {

// Key 0x12345678 with entry 5 packs to 0x1234567800000005.
constexpr std::uint64_t packCache(std::uint32_t key, std::uint32_t entry)
{
    return static_cast<std::uint64_t>(key) << 32 | entry;
}

} // namespace

template <class Entry>
THashStringList<Entry>::THashStringList(std::string name) : m_name(std::move(name))
{
}

// The hash function and last error stay as they are. The cached lookup has to go with the data, as
// its entry number belongs to the old table.
template <class Entry>
void THashStringList<Entry>::clear()
{
    m_data = TableData();
    m_count = 0;
    m_cache.store(packCache(0, kNoEntry), std::memory_order_relaxed);
}

template <class Entry>
bool THashStringList<Entry>::refuse(TableError error)
{
    m_error = error;
    return false;
}

// Expects a cleared table, as it does not reset the cached lookup. Keys must already ascend as
// unsigned numbers: findEntry searches by halves, and the order is not checked here.
template <class Entry>
bool THashStringList<Entry>::take(TableData data, std::uint32_t count)
{
    if (count == 0) {
        return refuse(TableError::NoEntries);
    }
    const std::uint64_t size = data.size();
    // Multiplied in 64 bits: 0x10000000 entries of 16 bytes would wrap to 0 in 32 bits and pass.
    // The loop below relies on this check to read the entries.
    if (static_cast<std::uint64_t>(count) * Entry::kSize > size) {
        return refuse(TableError::EntriesPastEnd);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = static_cast<std::size_t>(i) * Entry::kSize;
        const std::uint64_t offset = data.u32At(entry + Entry::kOffsetField);
        const std::uint64_t length = data.u32At(entry + Entry::kLengthField);
        // Offsets count from the first entry, not from the start of the file; both values are
        // widened so that their sum cannot wrap.
        if (offset + length > size) {
            return refuse(TableError::TextPastEnd);
        }
        // Texts are handed out in place as char16_t, which needs an even offset.
        if (offset % 2 != 0) {
            return refuse(TableError::TextMisaligned);
        }
    }
    m_data = std::move(data);
    m_count = count;
    m_error = TableError::None;
    return true;
}

template <class Entry>
bool THashStringList<Entry>::loadFile(const char* path)
{
    clear();
    if (path == nullptr) {
        return refuse(TableError::NoSource);
    }
    ProxyFile file(CL10nLib::instance().fileProxy(), path, CFileProxy::kRead);
    if (!file.isOpen()) {
        return refuse(TableError::OpenFailed);
    }
    const std::int64_t size = file.size();
    if (size < 0) {
        return refuse(TableError::ReadFailed);
    }
    if (static_cast<std::uint64_t>(size) < kHeaderSize) {
        return refuse(TableError::ShorterThanHeader);
    }
    return readTableFile(file, size, kHeaderSize);
}

// Expects the file at its start and headerSize from 4 to 12, as at most 8 bytes fit before the
// count. A 4-byte header skips nothing.
template <class Entry>
bool THashStringList<Entry>::readTableFile(ProxyFile& file, std::int64_t size, std::size_t headerSize)
{
    if (static_cast<std::uint64_t>(size) == headerSize) {
        return refuse(TableError::NoEntries);
    }
    auto data = TableData::allocate(static_cast<std::size_t>(size) - headerSize);
    if (!data) {
        return refuse(TableError::TooLarge);
    }
    unsigned char skipped[8]; // the header before the count (magic, version, flag, reserved)
    unsigned char count[4];
    const std::size_t before = headerSize - sizeof count;
    if ((before > 0 && !file.read(skipped, before)) || !file.read(count, sizeof count) ||
        !file.read(data->bytes(), data->size())) {
        return refuse(TableError::ReadFailed);
    }
    return take(std::move(*data), readU32Le(count));
}

template <class Entry>
bool THashStringList<Entry>::loadMemory(const void* data, std::size_t size)
{
    // A missing or too short block leaves a filled table and its error untouched and answers true;
    // only an empty table records the reason. With data given, size 12 records NoEntries and size
    // 5 ShorterThanHeader.
    if (data == nullptr || size <= kHeaderSize) {
        if (!holdsEntries()) {
            refuse(data == nullptr || size == 0 ? TableError::NoSource
                   : size < kHeaderSize         ? TableError::ShorterThanHeader
                                                : TableError::NoEntries);
        }
        return holdsEntries();
    }
    clear();
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        return refuse(TableError::BadMagic);
    }
    const std::uint32_t count = readU32Le(bytes + 8);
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

template <class Entry>
HashFunction THashStringList<Entry>::setHashFunction(HashFunction function)
{
    const HashFunction previous = m_hash;
    m_hash = function != nullptr ? function : &hashB;
    return previous;
}

template <class Entry>
std::uint32_t THashStringList<Entry>::field(std::uint32_t entry, std::size_t offset) const
{
    return m_data.u32At(static_cast<std::size_t>(entry) * Entry::kSize + offset);
}

// Misses are cached too, as kNoEntry. With keys 10, 20, 30, 40, a search for 30 tries entry 1,
// then entry 2, and caches 2.
template <class Entry>
std::optional<std::uint32_t> THashStringList<Entry>::findEntry(std::uint32_t key) const
{
    const std::uint64_t cache = m_cache.load(std::memory_order_relaxed);
    if (static_cast<std::uint32_t>(cache >> 32) == key) {
        const auto entry = static_cast<std::uint32_t>(cache);
        return entry == kNoEntry ? std::nullopt : std::optional<std::uint32_t>(entry);
    }
    std::uint32_t found = kNoEntry;
    std::int64_t lo = 0;
    // Signed bounds let hi reach -1, for an empty table or a key below the first one, and so end
    // the loop.
    std::int64_t hi = static_cast<std::int64_t>(m_count) - 1;
    while (lo <= hi) {
        const std::int64_t mid = (lo + hi) / 2;
        const std::uint32_t midKey = field(static_cast<std::uint32_t>(mid), Entry::kKeyField);
        if (midKey == key) {
            found = static_cast<std::uint32_t>(mid);
            break;
        }
        if (key < midKey) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    m_cache.store(packCache(key, found), std::memory_order_relaxed);
    return found == kNoEntry ? std::nullopt : std::optional<std::uint32_t>(found);
}

template <class Entry>
bool THashStringList<Entry>::hasHash(std::uint32_t key) const
{
    return findEntry(key).has_value();
}

template <class Entry>
bool THashStringList<Entry>::hasId(const char* id) const
{
    return hasHash(hashId(id));
}

template <class Entry>
const char16_t* THashStringList<Entry>::getTextByHash(std::uint32_t key) const
{
    const auto entry = findEntry(key);
    return entry ? m_data.textAt(field(*entry, Entry::kOffsetField)) : nullptr;
}

template <class Entry>
const char16_t* THashStringList<Entry>::getTextById(const char* id) const
{
    return getTextByHash(hashId(id));
}

template <class Entry>
int THashStringList<Entry>::getLengthByHash(std::uint32_t key) const
{
    const auto entry = findEntry(key);
    // The stored length is in bytes: 10 bytes are 5 characters.
    return entry ? static_cast<int>(field(*entry, Entry::kLengthField) / 2) : 0;
}

template <class Entry>
int THashStringList<Entry>::getLengthById(const char* id) const
{
    return getLengthByHash(hashId(id));
}

template <class Entry>
std::uint32_t THashStringList<Entry>::hashId(const char* id) const
{
    return id != nullptr ? m_hash(id) : 0;
}

// The template bodies live in this file, so a new entry layout needs its own line here.
template class THashStringList<SStringEntry>;
template class THashStringList<SStringEntryV21>;

} // namespace NL10nIntern
