#pragma once
#include "l10n/Released.h"
#include "l10n/Singleton.h"
#include "l10n/StringProxy.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace NL10nIntern {

// Characters and their count, as an argument of the array formats.
struct TextSpan {
    const char16_t* text = nullptr;
    int length = 0;
};

// Builds texts from localised templates whose numbered placeholders "%1", "%2", ... are
// replaced by argument texts. Every format and new-string operation returns a new library
// string that the caller frees through stringProxy(), or null when its template is missing.
// Templates of the tables and counted templates take only the digits right after "%" (of any
// digit block); zero-terminated templates read the number as wcstol does (leading blanks and a
// sign allowed, ASCII digits). A "%" without a number between 1 and the argument count stays.
class CUtil final : public TSingleton<CUtil> {
public:
    ~CUtil();

    // New standard string proxy, empty argument list.
    void reset();

    // The argument list, used by the formats without their own arguments until it is cleared.
    bool pushArgByHash(std::uint32_t key);
    // Looks the id's hash B key up.
    bool pushArgById(const char* id);
    void pushArgString(const char16_t* string);
    void pushArg(const char16_t* characters, int count);
    void pushArgText(const char16_t* text);
    void clearArgs();
    std::size_t argCount() const { return m_args.size(); }

    LibString format(const char16_t* text);
    LibString formatByHash(std::uint32_t key);
    // Each table applies its own hash to the id.
    LibString formatById(const char* id);
    LibString formatCounted(const char16_t* text, int length);

    // Arguments given in the call as zero-terminated texts (a null text counts as empty).
    LibString formatByHashV(std::uint32_t key, std::initializer_list<const char16_t*> texts);
    LibString formatByIdV(const char* id, std::initializer_list<const char16_t*> texts);
    LibString formatCountedV(const char16_t* text, int length, std::initializer_list<const char16_t*> texts);
    LibString formatV(const char16_t* text, std::initializer_list<const char16_t*> texts);

    // Arguments given as library strings; the By-id form looks the id's hash B key up.
    LibString formatByHashS(std::uint32_t key, std::initializer_list<const char16_t*> strings);
    LibString formatByIdS(const char* id, std::initializer_list<const char16_t*> strings);
    LibString formatCountedS(const char16_t* text, int length, std::initializer_list<const char16_t*> strings);
    LibString formatS(const char16_t* text, std::initializer_list<const char16_t*> strings);

    LibString formatCountedA(const char16_t* text, int length, std::span<const TextSpan> args);
    LibString formatA(const char16_t* text, std::span<const TextSpan> args);
    // The array is used up to its first invalid string.
    LibString formatCountedSA(const char16_t* text, int length, std::span<const LibString> strings);
    LibString formatSA(const char16_t* text, std::span<const LibString> strings);

    LibString newStringByHash(std::uint32_t key);
    LibString newStringById(const char* id);
    LibString newString(const char16_t* characters, int count);
    LibString newStringText(const char16_t* text);

    CStringProxy& stringProxy() { return *m_proxy; }
    // Takes the proxy over, or puts a new standard proxy in place for null.
    void setStringProxy(ReleasedPtr<CStringProxy> proxy);

    // Borrowed by the user-interface text formatter, which grows and fills it.
    std::vector<char16_t>& scratchBuffer() { return m_scratch; }

private:
    friend class TSingleton<CUtil>;
    CUtil();

    enum class TemplateKind { Terminated, Counted };
    using Args = std::span<const std::u16string_view>;

    LibString substitute(std::u16string_view text, TemplateKind kind, Args args);
    // Null for a null template; length counts only for counted templates.
    LibString substituteIn(const char16_t* text, int length, TemplateKind kind, Args args);
    LibString substituteListed(const char16_t* text, int length, TemplateKind kind);
    LibString withTexts(const char16_t* text, int length, TemplateKind kind,
                        std::initializer_list<const char16_t*> texts);
    LibString withStrings(const char16_t* text, int length, TemplateKind kind,
                          std::initializer_list<const char16_t*> strings);
    LibString withSpans(const char16_t* text, int length, TemplateKind kind, std::span<const TextSpan> spans);
    LibString withStringArray(const char16_t* text, int length, TemplateKind kind, std::span<const LibString> strings);

    ReleasedPtr<CStringProxy> m_proxy;
    std::vector<std::u16string> m_args;
    std::vector<char16_t> m_scratch;
};

} // namespace NL10nIntern
