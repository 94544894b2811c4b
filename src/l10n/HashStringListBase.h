#pragma once
#include "l10n/KeyHash.h"
#include "l10n/TableError.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace NL10nIntern {

// A string table: UTF-16 texts found by the 32-bit key of their text id.
class CHashStringListBase {
public:
    CHashStringListBase() = default;
    CHashStringListBase(const CHashStringListBase&) = delete;
    CHashStringListBase& operator=(const CHashStringListBase&) = delete;
    virtual ~CHashStringListBase() = default;

    // The path or the block address the table was loaded from; kept across clear.
    virtual const std::string& name() const = 0;
    // Frees the data, forgets the cached lookup.
    virtual void clear() = 0;
    // Both loads answer whether the table now holds at least one entry.
    virtual bool loadFile(const char* path) = 0;
    virtual bool loadMemory(const void* data, std::size_t size) = 0;
    // Returns the previous function; null installs hash B.
    virtual HashFunction setHashFunction(HashFunction function) = 0;

    virtual bool hasHash(std::uint32_t key) const = 0;
    virtual bool hasId(const char* id) const = 0;
    // Points into the table; the text need not end with a zero. Null when the key is missing.
    virtual const char16_t* getTextByHash(std::uint32_t key) const = 0;
    virtual const char16_t* getTextById(const char* id) const = 0;
    // Length in characters; 0 when the key is missing.
    virtual int getLengthByHash(std::uint32_t key) const = 0;
    virtual int getLengthById(const char* id) const = 0;
    // The key of an id under the table's hash function; 0 for a null id.
    virtual std::uint32_t hashId(const char* id) const = 0;

    // Why the last load left the table empty (None after a successful load).
    virtual TableError loadError() const = 0;
};

} // namespace NL10nIntern
