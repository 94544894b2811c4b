/*
 * Turns localised templates into new library strings by replacing numbered placeholders. The
 * public formats take a template from the tables or straight from the caller and gather their
 * arguments as views, from the stored list or from the call. They all end in substituteIn, which
 * settles a null template, and substitute, which scans and copies. Characters are written through
 * the string proxy in m_proxy, which is never left null and so is used unchecked. The stored list
 * outlives a format and stays until clearArgs or reset.
 */
#include "l10n/Util.h"

#include "core/TextPlaceholders.h"
#include "l10n/KeyHash.h"
#include "l10n/L10nLib.h"
#include "l10n/StringProxyWChar.h"

#include <limits>

namespace NL10nIntern {

namespace {

struct PlaceholderNumber {
    bool read = false;
    std::int64_t value = 0;
    std::size_t end = 0; // first position after the number
};

constexpr std::int64_t kNumberLimit = std::numeric_limits<std::int32_t>::max();

// The check comes before the multiplication: 2147483647 followed by a 9 still becomes 21474836479,
// and from then on the value stands still, so a long run of digits cannot overflow 64 bits.
void addDigit(std::int64_t& value, int digit)
{
    value = value > kNumberLimit ? value : value * 10 + digit; // saturates: such a number has no argument
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The number after a "%" of a zero-terminated template, read as wcstol reads base 10.
PlaceholderNumber readTerminated(std::u16string_view text, std::size_t at)
{
    PlaceholderNumber number;
    while (at < text.size() && isBlank(text[at])) {
        ++at;
    }
    // A sign without a digit after it leaves read false, and the caller then ignores the rest. "%
    // +2" gives 2 with end after the digit, so the blank and the sign vanish with the placeholder.
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        addDigit(number.value, text[at] - u'0');
        number.read = true;
        number.end = at + 1;
    }
    // "%-1" yields -1, which substitute rejects, so it stays in the text.
    if (negative) {
        number.value = -number.value;
    }
    return number;
}

// The digits, of any digit block, right after a "%" of a counted template.
PlaceholderNumber readCounted(std::u16string_view text, std::size_t at)
{
    PlaceholderNumber number;
    for (; at < text.size(); ++at) {
        const int digit = Core::textDigitValue(text[at]);
        if (digit < 0) {
            break;
        }
        addDigit(number.value, digit);
        number.read = true;
        number.end = at + 1;
    }
    return number;
}

std::u16string_view terminatedView(const char16_t* text)
{
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

// A negative length becomes an empty view instead of a huge unsigned count. Nothing looks for a
// zero here, so the characters may contain one.
std::u16string_view countedView(const char16_t* text, int length)
{
    return std::u16string_view(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

ReleasedPtr<CStringProxy> standardProxy()
{
    return ReleasedPtr<CStringProxy>(new CStringProxyWChar());
}

} // namespace

CUtil::CUtil() : m_proxy(standardProxy()) {}

CUtil::~CUtil() = default;

void CUtil::reset()
{
    m_proxy = standardProxy();
    m_args.clear();
}

// On an unknown key the list stays unchanged, so a caller that ignores false gives the next pushed
// argument this one's number. The text is copied, so the list does not depend on the table
// afterwards.
bool CUtil::pushArgByHash(std::uint32_t key)
{
    const CL10nLib& library = CL10nLib::instance();
    const char16_t* text = library.getTextByHashAll(key);
    if (text == nullptr) {
        return false;
    }
    m_args.emplace_back(countedView(text, library.getLengthByHashAll(key)));
    return true;
}

bool CUtil::pushArgById(const char* id)
{
    return pushArgByHash(hashB(id));
}

// An empty string adds nothing, unlike in pushArgText: after pushing "" and "b" here, "%1" is "b";
// there, "%1" is empty and "%2" is "b".
void CUtil::pushArgString(const char16_t* string)
{
    if (string != nullptr && *string != u'\0') {
        m_args.emplace_back(string);
    }
}

void CUtil::pushArg(const char16_t* characters, int count)
{
    if (characters != nullptr && count > 0) {
        m_args.emplace_back(characters, static_cast<std::size_t>(count));
    }
}

void CUtil::pushArgText(const char16_t* text)
{
    if (text != nullptr) {
        m_args.emplace_back(text);
    }
}

void CUtil::clearArgs()
{
    m_args.clear();
}

// Scans the template once, left to right. With "a%1b" and the argument "XY", the "%" at 1 gives
// end 3: "a" and "XY" are appended, run and at become 3, and the closing append adds "b".
// Arguments are not scanned themselves, so a "%2" inside one comes out as it is.
LibString CUtil::substitute(std::u16string_view text, TemplateKind kind, Args args)
{
    CStringProxy& proxy = *m_proxy;
    LibString result = proxy.create();
    std::size_t run = 0; // start of the template characters not yet copied
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != u'%') {
            ++at;
            continue;
        }
        const PlaceholderNumber number =
            kind == TemplateKind::Counted ? readCounted(text, at + 1) : readTerminated(text, at + 1);
        // A rejected "%" stays in the pending run and the scan moves one character on, so "%%1"
        // gives "%" and the argument. The number is taken whole: with one argument "%12" stays,
        // rather than becoming argument 1 and a "2". The lower bound keeps "%0" from indexing
        // before the first argument.
        if (!number.read || number.value < 1 || static_cast<std::uint64_t>(number.value) > args.size()) {
            ++at;
            continue;
        }
        const std::u16string_view arg = args[static_cast<std::size_t>(number.value - 1)];
        result = proxy.append(result, text.data() + run, static_cast<int>(at - run));
        result = proxy.append(result, arg.data(), static_cast<int>(arg.size()));
        run = number.end;
        at = number.end;
    }
    return proxy.append(result, text.data() + run, static_cast<int>(text.size() - run));
}

LibString CUtil::substituteIn(const char16_t* text, int length, TemplateKind kind, Args args)
{
    if (text == nullptr) {
        return nullptr;
    }
    return substitute(kind == TemplateKind::Counted ? countedView(text, length) : terminatedView(text), kind, args);
}

// The views point into m_args, which must not change until the substitution is done. The list
// stays filled for the next format.
LibString CUtil::substituteListed(const char16_t* text, int length, TemplateKind kind)
{
    const std::vector<std::u16string_view> args(m_args.begin(), m_args.end());
    return substituteIn(text, length, kind, args);
}

// A null text keeps its place as an empty argument, so the numbers of the later ones do not shift.
LibString CUtil::withTexts(const char16_t* text, int length, TemplateKind kind,
                           std::initializer_list<const char16_t*> texts)
{
    std::vector<std::u16string_view> args;
    args.reserve(texts.size());
    for (const char16_t* arg : texts) {
        args.push_back(terminatedView(arg));
    }
    return substituteIn(text, length, kind, args);
}

// The proxy tells each string's length, so the strings must be of the kind it handles; a null one
// keeps its number as an empty argument.
LibString CUtil::withStrings(const char16_t* text, int length, TemplateKind kind,
                             std::initializer_list<const char16_t*> strings)
{
    std::vector<std::u16string_view> args;
    args.reserve(strings.size());
    for (const char16_t* string : strings) {
        args.push_back(string != nullptr ? countedView(string, m_proxy->length(string)) : std::u16string_view());
    }
    return substituteIn(text, length, kind, args);
}

LibString CUtil::withSpans(const char16_t* text, int length, TemplateKind kind, std::span<const TextSpan> spans)
{
    std::vector<std::u16string_view> args;
    args.reserve(spans.size());
    for (const TextSpan& arg : spans) {
        args.push_back(arg.text != nullptr ? countedView(arg.text, arg.length) : std::u16string_view());
    }
    return substituteIn(text, length, kind, args);
}

LibString CUtil::withStringArray(const char16_t* text, int length, TemplateKind kind,
                                 std::span<const LibString> strings)
{
    std::vector<std::u16string_view> args;
    for (const LibString string : strings) {
        // Stopping, instead of adding an empty argument, shortens the list: with the second of
        // three strings invalid, only "%1" is replaced, and "%2" and "%3" stay in the result.
        if (!m_proxy->isValid(string)) {
            break;
        }
        args.push_back(countedView(string, m_proxy->length(string)));
    }
    return substituteIn(text, length, kind, args);
}

LibString CUtil::format(const char16_t* text)
{
    return substituteListed(text, 0, TemplateKind::Terminated);
}

LibString CUtil::formatByHash(std::uint32_t key)
{
    const CL10nLib& library = CL10nLib::instance();
    return formatCounted(library.getTextByHashAll(key), library.getLengthByHashAll(key));
}

LibString CUtil::formatById(const char* id)
{
    const CL10nLib& library = CL10nLib::instance();
    return formatCounted(library.getTextByIdAll(id), library.getLengthByIdAll(id));
}

LibString CUtil::formatCounted(const char16_t* text, int length)
{
    return substituteListed(text, length, TemplateKind::Counted);
}

LibString CUtil::formatByHashV(std::uint32_t key, std::initializer_list<const char16_t*> texts)
{
    const CL10nLib& library = CL10nLib::instance();
    return withTexts(library.getTextByHashAll(key), library.getLengthByHashAll(key), TemplateKind::Counted, texts);
}

LibString CUtil::formatByIdV(const char* id, std::initializer_list<const char16_t*> texts)
{
    const CL10nLib& library = CL10nLib::instance();
    return withTexts(library.getTextByIdAll(id), library.getLengthByIdAll(id), TemplateKind::Counted, texts);
}

LibString CUtil::formatCountedV(const char16_t* text, int length, std::initializer_list<const char16_t*> texts)
{
    return withTexts(text, length, TemplateKind::Counted, texts);
}

LibString CUtil::formatV(const char16_t* text, std::initializer_list<const char16_t*> texts)
{
    return withTexts(text, 0, TemplateKind::Terminated, texts);
}

LibString CUtil::formatByHashS(std::uint32_t key, std::initializer_list<const char16_t*> strings)
{
    const CL10nLib& library = CL10nLib::instance();
    return withStrings(library.getTextByHashAll(key), library.getLengthByHashAll(key), TemplateKind::Counted,
                       strings);
}

// Goes by hash B alone, whereas formatByIdV lets each table apply its own hash to the id.
LibString CUtil::formatByIdS(const char* id, std::initializer_list<const char16_t*> strings)
{
    return formatByHashS(hashB(id), strings);
}

LibString CUtil::formatCountedS(const char16_t* text, int length, std::initializer_list<const char16_t*> strings)
{
    return withStrings(text, length, TemplateKind::Counted, strings);
}

LibString CUtil::formatS(const char16_t* text, std::initializer_list<const char16_t*> strings)
{
    return withStrings(text, 0, TemplateKind::Terminated, strings);
}

LibString CUtil::formatCountedA(const char16_t* text, int length, std::span<const TextSpan> args)
{
    return withSpans(text, length, TemplateKind::Counted, args);
}

LibString CUtil::formatA(const char16_t* text, std::span<const TextSpan> args)
{
    return withSpans(text, 0, TemplateKind::Terminated, args);
}

LibString CUtil::formatCountedSA(const char16_t* text, int length, std::span<const LibString> strings)
{
    return withStringArray(text, length, TemplateKind::Counted, strings);
}

LibString CUtil::formatSA(const char16_t* text, std::span<const LibString> strings)
{
    return withStringArray(text, 0, TemplateKind::Terminated, strings);
}

LibString CUtil::newStringByHash(std::uint32_t key)
{
    const CL10nLib& library = CL10nLib::instance();
    return newString(library.getTextByHashAll(key), library.getLengthByHashAll(key));
}

LibString CUtil::newStringById(const char* id)
{
    return newStringByHash(hashB(id));
}

// Null is answered before create(), so no string is made that nobody would free.
LibString CUtil::newString(const char16_t* characters, int count)
{
    if (characters == nullptr) {
        return nullptr;
    }
    return m_proxy->assign(m_proxy->create(), characters, count);
}

LibString CUtil::newStringText(const char16_t* text)
{
    return text != nullptr ? newString(text, static_cast<int>(terminatedView(text).size())) : nullptr;
}

// The argument list survives the change, since it holds plain copies rather than library strings.
void CUtil::setStringProxy(ReleasedPtr<CStringProxy> proxy)
{
    m_proxy = proxy ? std::move(proxy) : standardProxy();
}

} // namespace NL10nIntern
