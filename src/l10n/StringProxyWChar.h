/*
 * Implements the string proxy interface on blocks from std::realloc, with no state in the object
 * itself, so one instance can handle the strings of another.
 */
#pragma once
#include "l10n/StringProxy.h"

namespace NL10nIntern {

// The string proxy over the C heap.
class CStringProxyWChar final : public CStringProxy {
public:
    LibString create() override;
    // Takes null as well, but otherwise only strings from this kind of proxy, as the block goes to
    // std::free.
    void free(LibString string) override;
    LibString resize(LibString string, int count) override;
    LibString insert(LibString string, int position, const char16_t* source, int count) override;
    LibString assign(LibString string, const char16_t* source, int count) override;
    LibString erase(LibString string, int position, int count) override;
    LibString append(LibString string, const char16_t* source, int count) override;
    int length(const char16_t* string) override;
    int find(const char16_t* string, const char16_t* pattern, int unused, int start) override;
    const char16_t* text(const char16_t* string) override;
    bool isValid(const char16_t* string) override;
};

} // namespace NL10nIntern
