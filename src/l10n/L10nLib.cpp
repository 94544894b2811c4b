/*
 * Keeps the loaded string tables in one vector and answers lookups by key or id from them. A load
 * first refuses a missing source or a name already taken, then looks at the leading bytes to
 * choose a table class, lets that table load the source, and passes it to add(), which stores it
 * or turns its error into a refusal. Lookups over all tables walk the vector from the front, so
 * its order decides which table wins. Handles are plain pointers to tables the vector owns and die
 * with unload(), unloadAll() or the library.
 */
#include "l10n/L10nLib.h"

#include "core/Report.h"
#include "l10n/FileProxyStdio.h"
#include "l10n/HashStringList.h"
#include "l10n/HashStringListCompat.h"
#include "l10n/ProxyFile.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

namespace NL10nIntern {

namespace {

constexpr std::size_t kMagicSize = 4;
constexpr std::size_t kVersionByte = 4;
constexpr std::size_t kFlagByte = 5;

bool isMagic(const unsigned char* bytes)
{
    return std::memcmp(bytes, THashStringList<SStringEntry>::kMagic, kMagicSize) == 0;
}

// The table class for an "L10N" table: wide entries from version 2 on with a non-zero flag.
std::unique_ptr<CHashStringListBase> makeTable(std::uint8_t version, std::uint8_t flag, std::string name)
{
    // Version 2 with flag 1 gives wide entries; version 2 with flag 0, or version 1 with flag 1,
    // gives classic ones.
    if (version > 1 && flag != 0) {
        return std::make_unique<THashStringList<SStringEntryV21>>(std::move(name));
    }
    return std::make_unique<THashStringList<SStringEntry>>(std::move(name));
}

ReleasedPtr<CFileProxy> standardProxy()
{
    return ReleasedPtr<CFileProxy>(new CFileProxyStdio());
}

} // namespace

CL10nLib::CL10nLib() : m_fileProxy(standardProxy()) {}

CL10nLib::~CL10nLib()
{
    // Members are destroyed in reverse order of declaration, which would release the file proxy
    // first; clearing here makes the tables go before it.
    m_tables.clear();
}

bool CL10nLib::hasTableNamed(const std::string& name) const
{
    for (const auto& table : m_tables) {
        if (table->name() == name) {
            return true;
        }
    }
    return false;
}

// Common exit of failed loads: it records the error for lastLoadError() and reports only damage,
// so a missing file or a repeated name stays quiet.
TableHandle CL10nLib::refuse(TableError error, const char* source)
{
    m_lastLoadError = error;
    if (isDamage(error)) {
        CORE_REPORT(kDamagedTableReport, "NL10nIntern::CL10nLib::load", "string table '%s' refused: %s", source,
                    tableErrorText(error));
    }
    return nullptr;
}

TableHandle CL10nLib::add(std::unique_ptr<CHashStringListBase> table, bool loaded)
{
    if (!loaded) {
        // The table is still owned here, so its name stays valid during refuse(); it is destroyed
        // on return.
        return refuse(table->loadError(), table->name().c_str());
    }
    m_lastLoadError = TableError::None;
    m_tables.push_back(std::move(table));
    return m_tables.back().get();
}

TableHandle CL10nLib::loadFile(const char* path)
{
    if (path == nullptr) {
        return refuse(TableError::NoSource, "");
    }
    if (hasTableNamed(path)) {
        return refuse(TableError::AlreadyLoaded, path);
    }
    std::unique_ptr<CHashStringListBase> table;
    {
        // The probe only picks the class. Its block ends before table->loadFile(), so this handle
        // is closed by the time the table loads the path itself.
        ProxyFile probe(*m_fileProxy, path, CFileProxy::kRead);
        if (!probe.isOpen()) {
            return refuse(TableError::OpenFailed, path);
        }
        unsigned char magic[kMagicSize];
        if (!probe.read(magic, sizeof magic)) {
            return refuse(TableError::ShorterThanHeader, path);
        }
        if (isMagic(magic)) {
            unsigned char versionFlag[4]; // version, flag, two reserved bytes
            if (!probe.read(versionFlag, sizeof versionFlag)) {
                return refuse(TableError::ShorterThanHeader, path);
            }
            table = makeTable(versionFlag[0], versionFlag[1], path);
        } else {
            table = std::make_unique<CHashStringListCompat>(path);
        }
    }
    const bool loaded = table->loadFile(path);
    return add(std::move(table), loaded);
}

TableHandle CL10nLib::loadMemory(const void* data, std::size_t size)
{
    if (data == nullptr || size == 0) {
        return refuse(TableError::NoSource, "");
    }
    // Two hex digits a byte and the zero: 17 characters with 8-byte pointers. As the address is
    // the name, another block at the same address is refused while the first table is loaded.
    char name[2 * sizeof(std::uintptr_t) + 1];
    std::snprintf(name, sizeof name, "%" PRIxPTR, reinterpret_cast<std::uintptr_t>(data));
    if (hasTableNamed(name)) {
        return refuse(TableError::AlreadyLoaded, name);
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::unique_ptr<CHashStringListBase> table;
    if (size >= kMagicSize && isMagic(bytes)) {
        // A block too short for its version and flag is refused by the classic table.
        const bool hasVersion = size > kFlagByte;
        table = makeTable(hasVersion ? bytes[kVersionByte] : 0, hasVersion ? bytes[kFlagByte] : 0, name);
    } else {
        table = std::make_unique<CHashStringListCompat>(name);
    }
    const bool loaded = table->loadMemory(data, size);
    return add(std::move(table), loaded);
}

void CL10nLib::unload(TableHandle table)
{
    if (table == nullptr || table == kNoTable) {
        return;
    }
    for (auto& slot : m_tables) {
        if (slot.get() == table) {
            // With tables A, B, C, unloading A gives C, B, so C now answers before B. The move
            // assignment destroys the unloaded table; if it is the last one, pop_back() does.
            slot = std::move(m_tables.back());
            m_tables.pop_back();
            return;
        }
    }
}

// A proxy set through setFileProxy() is dropped too and must be set again for later loads.
void CL10nLib::unloadAll()
{
    m_fileProxy = standardProxy();
    m_tables.clear();
}

const CHashStringListBase* CL10nLib::firstWithKey(std::uint32_t key) const
{
    for (const auto& table : m_tables) {
        if (table->hasHash(key)) {
            return table.get();
        }
    }
    return nullptr;
}

// Passes the id, not one key, because tables may hash with different functions.
const CHashStringListBase* CL10nLib::firstWithId(const char* id) const
{
    for (const auto& table : m_tables) {
        if (table->hasId(id)) {
            return table.get();
        }
    }
    return nullptr;
}

int CL10nLib::getLengthByHash(TableHandle table, std::uint32_t key) const
{
    if (table == nullptr) {
        return getLengthByHashAll(key);
    }
    // kNoTable is no real address, so it must be caught before the call through the pointer.
    return table == kNoTable ? 0 : table->getLengthByHash(key);
}

int CL10nLib::getLengthById(TableHandle table, const char* id) const
{
    if (table == nullptr) {
        return getLengthByIdAll(id);
    }
    return table == kNoTable ? 0 : table->getLengthById(id);
}

int CL10nLib::getLengthByHashAll(std::uint32_t key) const
{
    const CHashStringListBase* table = firstWithKey(key);
    return table != nullptr ? table->getLengthByHash(key) : 0;
}

int CL10nLib::getLengthByIdAll(const char* id) const
{
    const CHashStringListBase* table = firstWithId(id);
    return table != nullptr ? table->getLengthById(id) : 0;
}

const char16_t* CL10nLib::getTextByHash(TableHandle table, std::uint32_t key) const
{
    if (table == nullptr) {
        return getTextByHashAll(key);
    }
    return table == kNoTable ? nullptr : table->getTextByHash(key);
}

const char16_t* CL10nLib::getTextById(TableHandle table, const char* id) const
{
    if (table == nullptr) {
        return getTextByIdAll(id);
    }
    return table == kNoTable ? nullptr : table->getTextById(id);
}

const char16_t* CL10nLib::getTextByHashAll(std::uint32_t key) const
{
    const CHashStringListBase* table = firstWithKey(key);
    return table != nullptr ? table->getTextByHash(key) : nullptr;
}

const char16_t* CL10nLib::getTextByIdAll(const char* id) const
{
    const CHashStringListBase* table = firstWithId(id);
    return table != nullptr ? table->getTextById(id) : nullptr;
}

HashFunction CL10nLib::setHashFunction(TableHandle table, HashFunction function)
{
    if (table == nullptr || table == kNoTable) {
        return nullptr;
    }
    return table->setHashFunction(function);
}

std::uint32_t CL10nLib::hashId(TableHandle table, const char* id) const
{
    if (table == nullptr || table == kNoTable) {
        return 0;
    }
    return table->hashId(id);
}

std::uint32_t CL10nLib::hashIdDefault(const char* id) const
{
    // Matches tables keyed by hash B; wide tables use hash A by default, so hashId() is the one to
    // use for those.
    return hashB(id);
}

void CL10nLib::setFileProxy(ReleasedPtr<CFileProxy> proxy)
{
    // m_fileProxy is never left null, as loadFile() and fileProxy() dereference it unchecked.
    m_fileProxy = proxy ? std::move(proxy) : standardProxy();
}

TableHandle CL10nLib::table(std::size_t position) const
{
    return position < m_tables.size() ? m_tables[position].get() : nullptr;
}

} // namespace NL10nIntern
