#pragma once

namespace NL10nIntern {

// A string of the localisation library: a zero-terminated UTF-16 array created, grown and
// freed only through a string proxy. Operations that may grow a string return it, possibly
// moved; a null string counts as empty.
using LibString = char16_t*;

class CStringProxy {
public:
    CStringProxy() = default;
    CStringProxy(const CStringProxy&) = delete;
    CStringProxy& operator=(const CStringProxy&) = delete;

    // A new empty string.
    virtual LibString create() = 0;
    virtual void free(LibString string) = 0;
    // Room for count characters and a zero; the characters that fit are kept and the last
    // slot is zero.
    virtual LibString resize(LibString string, int count) = 0;
    // A position beyond the length leaves the string unchanged.
    virtual LibString insert(LibString string, int position, const char16_t* source, int count) = 0;
    virtual LibString assign(LibString string, const char16_t* source, int count) = 0;
    // Removes up to count characters at position; a position at or beyond the length changes nothing.
    virtual LibString erase(LibString string, int position, int count) = 0;
    virtual LibString append(LibString string, const char16_t* source, int count) = 0;
    virtual int length(const char16_t* string) = 0;
    // First index at or after start where the zero-terminated pattern occurs, or -1; the third
    // argument is not used.
    virtual int find(const char16_t* string, const char16_t* pattern, int unused, int start) = 0;
    virtual const char16_t* text(const char16_t* string) = 0;
    virtual bool isValid(const char16_t* string) = 0;
    // The proxy destroys itself.
    virtual void release() { delete this; }
    virtual ~CStringProxy() = default;
};

} // namespace NL10nIntern
