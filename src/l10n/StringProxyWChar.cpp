/*
 * Edits zero-terminated UTF-16 strings kept in C heap blocks. No length or capacity is stored, so
 * the operations measure a string up to its first zero. Growing goes through reallocate(), which
 * may move the block, so source text is copied first and the caller must carry on with the
 * returned pointer.
 */
#include "l10n/StringProxyWChar.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace NL10nIntern {

namespace {

// Room for count characters and a zero.
LibString reallocate(LibString string, std::size_t count)
{
    // A failed realloc leaves the old block alone, so the caller's string survives the exception.
    void* moved = std::realloc(string, (count + 1) * sizeof(char16_t));
    if (moved == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<LibString>(moved);
}

std::size_t lengthOf(const char16_t* string)
{
    return string != nullptr ? std::char_traits<char16_t>::length(string) : 0;
}

// Copy of the source, which may lie inside the string being changed.
std::u16string copyOf(const char16_t* source, int count)
{
    // Exactly count units are taken, zeros included, so the source must hold that many.
    return source != nullptr && count > 0 ? std::u16string(source, static_cast<std::size_t>(count)) : std::u16string();
}

} // namespace

LibString CStringProxyWChar::create()
{
    LibString string = reallocate(nullptr, 0);
    string[0] = u'\0';
    return string;
}

void CStringProxyWChar::free(LibString string)
{
    std::free(string);
}

LibString CStringProxyWChar::resize(LibString string, int count)
{
    const std::size_t size = count > 0 ? static_cast<std::size_t>(count) : 0;
    // Growing "abc" to 5: old is 4 with its zero, and units 4 and 5 are cleared. A null string has
    // old 0, so its whole block is cleared.
    const std::size_t old = string != nullptr ? lengthOf(string) + 1 : 0;
    string = reallocate(string, size);
    if (size + 1 > old) {
        std::memset(string + old, 0, (size + 1 - old) * sizeof(char16_t));
    }
    string[size] = u'\0'; // a shrunk string keeps a terminator
    return string;
}

LibString CStringProxyWChar::insert(LibString string, int position, const char16_t* source, int count)
{
    const std::size_t length = lengthOf(string);
    if (position < 0 || static_cast<std::size_t>(position) > length || source == nullptr || count <= 0) {
        return string;
    }
    const std::u16string inserted = copyOf(source, count);
    string = reallocate(string, length + inserted.size());
    // Needed for a null string, whose new block holds no zero yet for the move below.
    string[length] = u'\0';
    char16_t* at = string + position;
    // Inserting "cd" at 2 in "abef" moves 4 - 2 + 1 = 3 units, the tail and its zero, to index 4.
    std::memmove(at + inserted.size(), at, (length - static_cast<std::size_t>(position) + 1) * sizeof(char16_t));
    std::memcpy(at, inserted.data(), inserted.size() * sizeof(char16_t));
    return string;
}

LibString CStringProxyWChar::assign(LibString string, const char16_t* source, int count)
{
    const std::u16string assigned = copyOf(source, count);
    string = reallocate(string, assigned.size());
    std::memcpy(string, assigned.data(), assigned.size() * sizeof(char16_t));
    string[assigned.size()] = u'\0';
    return string;
}

LibString CStringProxyWChar::erase(LibString string, int position, int count)
{
    const std::size_t length = lengthOf(string);
    if (position < 0 || static_cast<std::size_t>(position) >= length || count <= 0) {
        return string;
    }
    const std::size_t start = static_cast<std::size_t>(position);
    const std::size_t removed = std::min(static_cast<std::size_t>(count), length - start);
    // Erasing 2 at 1 from "abcdef" moves 6 - 1 - 2 + 1 = 4 units, "def" and its zero, giving
    // "adef".
    std::memmove(string + start, string + start + removed, (length - start - removed + 1) * sizeof(char16_t));
    return string;
}

LibString CStringProxyWChar::append(LibString string, const char16_t* source, int count)
{
    // insert() hands a null string back when there is nothing to insert; creating one first makes
    // append() return a real string.
    if (string == nullptr) {
        string = create();
    }
    return insert(string, static_cast<int>(lengthOf(string)), source, count);
}

int CStringProxyWChar::length(const char16_t* string)
{
    return static_cast<int>(lengthOf(string));
}

int CStringProxyWChar::find(const char16_t* string, const char16_t* pattern, int, int start)
{
    const std::u16string_view text(string != nullptr ? string : u"", lengthOf(string));
    // A start at or past the end finds nothing, not even an empty pattern; a negative start counts
    // as 0 below.
    if (pattern == nullptr || start >= static_cast<int>(text.size())) {
        return -1;
    }
    const std::size_t at = text.find(std::u16string_view(pattern), start > 0 ? static_cast<std::size_t>(start) : 0);
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

const char16_t* CStringProxyWChar::text(const char16_t* string)
{
    return string;
}

bool CStringProxyWChar::isValid(const char16_t* string)
{
    return string != nullptr;
}

} // namespace NL10nIntern
