#pragma once
#include "l10n/FileProxy.h"
#include "l10n/HashStringListBase.h"
#include "l10n/Released.h"
#include "l10n/Singleton.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NL10nIntern {

// A loaded table; null stands for all tables and kNoTable for none.
using TableHandle = CHashStringListBase*;
inline const TableHandle kNoTable = reinterpret_cast<TableHandle>(~std::uintptr_t{0});

// The loaded string tables in load order, and the file access they load through.
class CL10nLib final : public TSingleton<CL10nLib> {
public:
    // Site code of the report that names a damaged table.
    static constexpr std::uint32_t kDamagedTableReport = 0x4C31304Eu;

    ~CL10nLib();

    // Both loads give the new table, or null when the source is missing, damaged, has no
    // entries or a loaded table already has its name (the path, or the block's address in
    // lower-case hexadecimal). lastLoadError() says which.
    TableHandle loadFile(const char* path);
    TableHandle loadMemory(const void* data, std::size_t size);
    // Destroys a loaded table; the last table takes its place in the load order.
    void unload(TableHandle table);
    // Destroys every table and puts a new standard file proxy in place of the current one.
    void unloadAll();

    // Per-table lookups: a null table asks all tables (the first in load order that has the key
    // answers), kNoTable gives 0 or null.
    int getLengthByHash(TableHandle table, std::uint32_t key) const;
    int getLengthById(TableHandle table, const char* id) const;
    int getLengthByHashAll(std::uint32_t key) const;
    int getLengthByIdAll(const char* id) const;
    const char16_t* getTextByHash(TableHandle table, std::uint32_t key) const;
    const char16_t* getTextById(TableHandle table, const char* id) const;
    const char16_t* getTextByHashAll(std::uint32_t key) const;
    const char16_t* getTextByIdAll(const char* id) const;

    // Previous function of the table; null for a null table or kNoTable.
    HashFunction setHashFunction(TableHandle table, HashFunction function);
    // The key of an id under the table's function; 0 for a null table or kNoTable.
    std::uint32_t hashId(TableHandle table, const char* id) const;
    std::uint32_t hashIdDefault(const char* id) const;

    // Takes the proxy over, or puts a new standard proxy in place for null.
    void setFileProxy(ReleasedPtr<CFileProxy> proxy);
    CFileProxy& fileProxy() { return *m_fileProxy; }

    TableError lastLoadError() const { return m_lastLoadError; }
    std::size_t tableCount() const { return m_tables.size(); }
    // The table at a position of the load order; null past the end.
    TableHandle table(std::size_t position) const;

private:
    friend class TSingleton<CL10nLib>;
    CL10nLib();

    bool hasTableNamed(const std::string& name) const;
    TableHandle add(std::unique_ptr<CHashStringListBase> table, bool loaded);
    TableHandle refuse(TableError error, const char* source);
    const CHashStringListBase* firstWithKey(std::uint32_t key) const;
    const CHashStringListBase* firstWithId(const char* id) const;

    std::vector<std::unique_ptr<CHashStringListBase>> m_tables;
    ReleasedPtr<CFileProxy> m_fileProxy;
    TableError m_lastLoadError = TableError::None;
};

} // namespace NL10nIntern
