#pragma once
#include "l10n/HashStringListBase.h"
#include "l10n/StringEntry.h"
#include "l10n/TableData.h"

#include <atomic>
#include <optional>

namespace NL10nIntern {

class ProxyFile;

// An "L10N" string table whose entries have the layout Entry: 12-byte wide entries keyed by
// hash A or 16-byte classic entries keyed by hash B. The table owns a copy of its data.
template <class Entry>
class THashStringList : public CHashStringListBase {
public:
    static constexpr char kMagic[4] = {'L', '1', '0', 'N'};
    static constexpr std::size_t kHeaderSize = 12; // magic, version, flag, reserved, entry count

    explicit THashStringList(std::string name);

    const std::string& name() const override { return m_name; }
    void clear() override;
    bool loadFile(const char* path) override;
    bool loadMemory(const void* data, std::size_t size) override;
    HashFunction setHashFunction(HashFunction function) override;

    bool hasHash(std::uint32_t key) const override;
    bool hasId(const char* id) const override;
    const char16_t* getTextByHash(std::uint32_t key) const override;
    const char16_t* getTextById(const char* id) const override;
    int getLengthByHash(std::uint32_t key) const override;
    int getLengthById(const char* id) const override;
    std::uint32_t hashId(const char* id) const override;

    TableError loadError() const override { return m_error; }
    std::uint32_t entryCount() const { return m_count; }

protected:
    // Takes over data and count when every entry and text lies inside the data; else the
    // table stays empty. Answers whether the table holds entries.
    bool take(TableData data, std::uint32_t count);
    // Records why a load left the table empty; answers false.
    bool refuse(TableError error);
    bool holdsEntries() const { return m_count != 0; }
    // Reads a table file of `size` bytes from its start: the header (the entry count in its
    // last four bytes), then the entries and texts, and takes them.
    bool readTableFile(ProxyFile& file, std::int64_t size, std::size_t headerSize);

private:
    static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

    std::uint32_t field(std::uint32_t entry, std::size_t offset) const;
    std::optional<std::uint32_t> findEntry(std::uint32_t key) const;

    TableData m_data;
    std::uint32_t m_count = 0;
    // The last looked-up key (high half) and its entry or kNoEntry (low half), read and
    // written in one piece so that lookups from several threads never pair a key with
    // another key's entry.
    mutable std::atomic<std::uint64_t> m_cache{kNoEntry};
    std::string m_name;
    HashFunction m_hash = Entry::kDefaultHash;
    TableError m_error = TableError::None;
};

extern template class THashStringList<SStringEntry>;
extern template class THashStringList<SStringEntryV21>;

} // namespace NL10nIntern
