#include "core/IniDocument.h"

#include "core/Vfs/FsWriterHandle.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Core {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Cuts the next line out of the text in place; returns its start, or null at the end of the
// text. Comments and trailing blanks are cleared, and so are the line end and the blanks that
// follow it, so blank lines vanish.
char* nextLine(char*& cursor, char* end)
{
    if (cursor == nullptr || cursor >= end || *cursor == '\0') {
        return nullptr;
    }
    char* start = cursor;
    char* p = cursor;
    while (p < end && *p != '\0' && *p != '\r' && *p != '\n' && *p != ';') {
        ++p;
    }
    if (p < end && *p == ';') {
        char* q = p;
        while (q < end && *q != '\0' && *q != '\r' && *q != '\n') {
            *q++ = '\0';
        }
        for (char* b = p; b > start && isBlank(b[-1]);) {
            *--b = '\0';
        }
        p = q;
    }
    if (p < end && (*p == '\r' || *p == '\n')) {
        for (char* b = p; b > start && isBlank(b[-1]);) {
            *--b = '\0';
        }
        while (p < end && isBlank(*p)) {
            *p++ = '\0';
        }
        cursor = p;
    } else {
        cursor = end; // a zero byte or the end of the text ends parsing
    }
    return start;
}

// Standard unsigned conversion with automatic base into 32 bits: out-of-range magnitudes give
// the largest value, a minus sign negates.
std::uint32_t toUInt32(const char* text)
{
    while (isBlank(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    errno = 0;
    const unsigned long long magnitude = std::strtoull(text, nullptr, 0);
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull) {
        return 0xFFFFFFFFu;
    }
    const auto value = static_cast<std::uint32_t>(magnitude);
    return negative ? static_cast<std::uint32_t>(0u - value) : value;
}

// A double beyond the float range becomes the infinity of its sign, where the plain conversion
// would be undefined.
float toFloat(double value)
{
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (value > kLargest) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -kLargest) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

constexpr std::size_t kFirstPairs = 4;

bool repeats(const std::string& name) { return !name.empty() && name[0] == '+'; }

// Numbers the names that begin with "+", each in its turn: the first "+x" becomes "x0" and the
// later names still equal to "+x" become "x1", "x2" ... in order. A name renamed to one that
// begins with "+" (from "++x") takes its own turn later. The names waiting for their turn are
// kept by name, so each is visited a bounded number of times.
void numberRepeats(const std::vector<std::string*>& names)
{
    // Few names: comparing each with the later ones is cheaper than an index.
    constexpr std::size_t kFewNames = 32;
    if (names.size() <= kFewNames) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string& name = *names[i];
            if (!repeats(name)) {
                continue;
            }
            const std::string base = name.substr(1);
            unsigned number = 1;
            for (std::size_t j = i + 1; j < names.size(); ++j) {
                if (*names[j] == name) {
                    *names[j] = base + std::to_string(number++);
                }
            }
            name = base + "0";
        }
        return;
    }
    // Positions by name, ascending: the first pass adds them in order; a renamed name joins
    // behind and is sorted in at its name's turn.
    std::unordered_map<std::string, std::vector<std::size_t>> waiting;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (repeats(*names[i])) {
            waiting[*names[i]].push_back(i);
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string& name = *names[i];
        if (!repeats(name)) {
            continue;
        }
        // Holds i and the later names equal to this one: the earlier ones had their turn.
        auto same = waiting.extract(name);
        std::vector<std::size_t>& positions = same.mapped();
        if (!std::is_sorted(positions.begin(), positions.end())) {
            std::sort(positions.begin(), positions.end());
        }
        const std::string base = name.substr(1);
        unsigned number = 1;
        for (const std::size_t j : positions) {
            if (j == i) {
                continue;
            }
            std::string renamed = base + std::to_string(number++);
            if (repeats(renamed)) {
                waiting[renamed].push_back(j);
            }
            *names[j] = std::move(renamed);
        }
        name = base + "0";
    }
}

} // namespace

const char* IniSection::getValue(const char* key) const
{
    if (key == nullptr || key[0] == '+') {
        return nullptr;
    }
    const std::size_t i = findAmong(key, m_pairs.size());
    return i < m_pairs.size() ? m_pairs[i].value.c_str() : nullptr;
}

std::size_t IniSection::findAmong(std::string_view key, std::size_t count) const
{
    if (m_index.empty()) {
        for (std::size_t i = 0; i < count; ++i) {
            if (m_pairs[i].key == key) {
                return i;
            }
        }
        return count;
    }
    const auto it = m_index.find(std::string(key));
    return it != m_index.end() ? it->second : count;
}

void IniSection::indexUpTo(std::size_t count)
{
    if (!m_index.empty()) {
        m_index.emplace(m_pairs[count - 1].key, count - 1);
    } else if (count > kFewPairs) {
        for (std::size_t i = 0; i < count; ++i) {
            m_index.emplace(m_pairs[i].key, i);
        }
    }
}

void IniSection::enter(Pair pair)
{
    if (const std::size_t i = findAmong(pair.key, m_pairs.size()); i < m_pairs.size()) {
        m_pairs[i].value = std::move(pair.value);
        return;
    }
    m_pairs.push_back(std::move(pair));
    indexUpTo(m_pairs.size());
}

void IniSection::finish(std::vector<std::string*>& keys)
{
    // The pairs hold what was read: repeated keys are numbered, then a key read twice keeps its
    // first place and takes the later value, in place.
    keys.clear();
    for (Pair& pair : m_pairs) {
        keys.push_back(&pair.key);
    }
    numberRepeats(keys);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_pairs.size(); ++i) {
        if (const std::size_t earlier = findAmong(m_pairs[i].key, kept); earlier < kept) {
            m_pairs[earlier].value = std::move(m_pairs[i].value);
            continue;
        }
        if (kept != i) {
            m_pairs[kept] = std::move(m_pairs[i]);
        }
        indexUpTo(++kept);
    }
    m_pairs.resize(kept);
}

void IniDocument::clear()
{
    m_current = nullptr;
    m_sections.clear();
    m_byName.clear();
    m_text.reset();
}

void IniDocument::parse(std::size_t length, const char* text)
{
    clear();
    if (length == 0 || text == nullptr) {
        return;
    }
    m_text = std::make_unique<char[]>(length + 1);
    std::memcpy(m_text.get(), text, length);
    m_text[length] = '\0';
    parseText(m_text.get(), m_text.get() + length);
}

void IniDocument::parseText(char* text, char* end)
{
    // At most one section per "[": room made once, where growing would move every entry.
    const auto brackets = static_cast<std::size_t>(std::count(text, end, '['));
    m_sections.reserve(brackets);
    m_byName.reserve(brackets);
    char* cursor = text;
    while (char* line = nextLine(cursor, end)) {
        if (*line == '\0') {
            continue;
        }
        const char* open = std::strchr(line, '[');
        if (open != nullptr && std::strchr(open, ']') != nullptr) {
            parseSectionLine(line);
            continue;
        }
        if (m_current == nullptr) {
            continue;
        }
        const char* equals = std::strchr(line, '=');
        if (equals == nullptr) {
            continue;
        }
        const char* keyEnd = equals;
        while (keyEnd > line && isSpaceOrTab(keyEnd[-1])) {
            --keyEnd;
        }
        if (keyEnd == line) {
            continue;
        }
        const char* value = equals + 1;
        while (isSpaceOrTab(*value)) {
            ++value;
        }
        // Straight into the section, in the order read (a section named again takes its later
        // pairs behind the earlier ones): no staging list that the whole text passes through.
        std::vector<IniSection::Pair>& pairs = m_current->m_pairs;
        if (pairs.empty()) {
            // Most sections hold a few pairs: room for them at once rather than growing twice.
            pairs.reserve(kFirstPairs);
        }
        pairs.push_back({std::string(static_cast<const char*>(line), keyEnd), value});
    }
    finish();
}

void IniDocument::parseSectionLine(char* line)
{
    const char* p = std::strchr(line, '[') + 1;
    while (isSpaceOrTab(*p)) {
        ++p;
    }
    const char* close = std::strchr(p, ']');
    const char* nameEnd = close;
    while (nameEnd > p && isSpaceOrTab(nameEnd[-1])) {
        --nameEnd;
    }
    std::string name(p, nameEnd);
    // While parsing, the index holds the one section of each name that does not repeat.
    if (!repeats(name)) {
        if (const auto it = m_byName.find(name); it != m_byName.end()) {
            m_current = it->second;
            return;
        }
    }
    m_sections.push_back(std::make_unique<IniSection>(name));
    m_current = m_sections.back().get();
    if (!repeats(name)) {
        m_byName.emplace(std::move(name), m_current);
    }
}

void IniDocument::finish()
{
    std::vector<std::string*> names;
    names.reserve(m_sections.size());
    std::vector<std::string*> keys;
    // The sections whose names repeat, in order: the index holds the others already.
    std::vector<std::size_t> repeated;
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        IniSection& section = *m_sections[i];
        section.finish(keys);
        names.push_back(&section.m_name);
        if (repeats(section.m_name)) {
            repeated.push_back(i);
        }
    }
    numberRepeats(names);
    // From now on the index holds the last section of each name, the one a look-up finds: the
    // names that do not repeat are in it already, with their one section each; the numbered ones
    // join in order, the later section keeping a name that two share.
    std::unordered_map<const IniSection*, std::size_t> positions; // made at the first name shared
    for (const std::size_t i : repeated) {
        IniSection* section = m_sections[i].get();
        const auto [it, added] = m_byName.try_emplace(section->m_name, section);
        if (added) {
            continue;
        }
        if (positions.empty()) {
            positions.reserve(m_sections.size());
            for (std::size_t j = 0; j < m_sections.size(); ++j) {
                positions.emplace(m_sections[j].get(), j);
            }
        }
        if (positions.at(it->second) < i) {
            it->second = section;
        }
    }
}

bool IniDocument::selectSection(const char* name)
{
    if (name == nullptr) {
        m_current = nullptr;
        return false;
    }
    if (m_current != nullptr && m_current->name() == name) {
        return true;
    }
    const auto it = m_byName.find(name);
    m_current = it != m_byName.end() ? it->second : nullptr;
    return m_current != nullptr;
}

const char* IniDocument::findValue(const char* section, const char* key)
{
    if (!selectSection(section)) {
        return nullptr;
    }
    return m_current->getValue(key);
}

bool IniDocument::getUIntArray(const char* section, const char* key, std::uint32_t* out, int count,
                               std::uint32_t defaultValue)
{
    if (out == nullptr) {
        return false;
    }
    const char* text = findValue(section, key);
    if (text == nullptr) {
        for (int i = 0; i < count; ++i) {
            out[i] = defaultValue;
        }
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (text != nullptr && *text != '\0') {
            out[i] = toUInt32(text);
            const char* comma = std::strchr(text, ',');
            text = comma ? comma + 1 : nullptr;
        } else {
            out[i] = defaultValue;
            text = nullptr;
        }
    }
    return count > 0;
}

bool IniDocument::getFloatArray(const char* section, const char* key, float* out, int count, float defaultValue)
{
    if (out == nullptr) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        out[i] = defaultValue;
    }
    const char* text = findValue(section, key);
    if (text == nullptr) {
        return false;
    }
    for (int i = 0; i < count && text != nullptr && *text != '\0'; ++i) {
        out[i] = toFloat(std::strtod(text, nullptr));
        const char* comma = std::strchr(text, ',');
        text = comma ? comma + 1 : nullptr;
    }
    return count > 0;
}

bool IniDocument::getStringArray(const char* section, const char* key, std::string* out, int count)
{
    if (out == nullptr) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        out[i].clear();
    }
    const char* text = findValue(section, key);
    if (text == nullptr) {
        return false;
    }
    int read = 0;
    while (read < count && text != nullptr && *text != '\0') {
        const char* comma = std::strchr(text, ',');
        out[read++].assign(text, comma ? comma : text + std::strlen(text));
        if (comma == nullptr) {
            break;
        }
        text = comma + 1;
        while (isBlank(*text)) {
            ++text;
        }
    }
    return read > 0;
}

bool IniDocument::setValue(const char* section, const char* key, const char* value)
{
    if (section == nullptr || key == nullptr || section[0] == '\0' || key[0] == '\0' || section[0] == '+' ||
        key[0] == '+') {
        return false;
    }
    if (!selectSection(section)) {
        m_sections.push_back(std::make_unique<IniSection>(section));
        m_current = m_sections.back().get();
        m_byName.insert_or_assign(section, m_current);
    }
    m_current->enter({key, value ? value : ""});
    return true;
}

bool IniDocument::setString(const char* value, const char* section, const char* key)
{
    if (value == nullptr) {
        return false;
    }
    return setValue(section, key, value);
}

bool IniDocument::setInt(const char* section, const char* key, std::int32_t value)
{
    return setValue(section, key, std::to_string(value).c_str());
}

std::string IniDocument::toText() const
{
    std::string out;
    for (const auto& section : m_sections) {
        out += "[" + section->name() + "]\r\n";
        for (const auto& pair : section->pairs()) {
            out += pair.key + " = " + pair.value + "\r\n";
        }
    }
    return out;
}

void IniDocument::write(FsWriterHandle* stream) const
{
    if (stream == nullptr) {
        return;
    }
    const std::string text = toText();
    stream->write(text.data(), static_cast<std::int32_t>(text.size()));
}

} // namespace Core
