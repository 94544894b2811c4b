#include "core/IniDocument.h"

#include "core/Vfs/FsWriterHandle.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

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

// Sections and parsed pairs are kept in blocks small enough to come from the heap and go back
// to it: a document parsed again reuses them rather than mapping fresh pages.
constexpr std::size_t kSectionsPerBlock = 512;
constexpr std::size_t kPairsPerBlock = 1024;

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
    const std::size_t i = findAmong(key, m_count);
    return i < m_count ? m_pairs[i].value.c_str() : nullptr;
}

std::size_t IniSection::findAmong(std::string_view key, std::size_t count) const
{
    if (!m_index) {
        for (std::size_t i = 0; i < count; ++i) {
            if (m_pairs[i].key == key) {
                return i;
            }
        }
        return count;
    }
    const auto it = m_index->find(std::string(key));
    return it != m_index->end() ? it->second : count;
}

void IniSection::indexUpTo(std::size_t count)
{
    if (m_index) {
        m_index->emplace(m_pairs[count - 1].key, count - 1);
    } else if (count > kFewPairs) {
        m_index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        for (std::size_t i = 0; i < count; ++i) {
            m_index->emplace(m_pairs[i].key, i);
        }
    }
}

void IniSection::enter(Pair pair)
{
    if (const std::size_t i = findAmong(pair.key, m_count); i < m_count) {
        m_pairs[i].value = std::move(pair.value);
        return;
    }
    if (m_own.empty()) {
        // The pairs as parsed move to the section's own list, which can grow.
        m_own.reserve(m_count + 1);
        for (std::size_t i = 0; i < m_count; ++i) {
            m_own.push_back(std::move(m_pairs[i]));
        }
    }
    m_own.push_back(std::move(pair));
    m_pairs = m_own.data();
    m_count = m_own.size();
    indexUpTo(m_count);
}

void IniSection::finish(std::vector<std::string*>& keys)
{
    // The pairs hold what was read: repeated keys are numbered, then a key read twice keeps its
    // first place and takes the later value, in place.
    keys.clear();
    for (std::size_t i = 0; i < m_count; ++i) {
        keys.push_back(&m_pairs[i].key);
    }
    numberRepeats(keys);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_count; ++i) {
        if (const std::size_t earlier = findAmong(m_pairs[i].key, kept); earlier < kept) {
            m_pairs[earlier].value = std::move(m_pairs[i].value);
            continue;
        }
        if (kept != i) {
            m_pairs[kept] = std::move(m_pairs[i]);
        }
        indexUpTo(++kept);
    }
    m_count = kept;
}

void IniDocument::SectionIndex::clear()
{
    m_slots = {};
    m_used = 0;
}

void IniDocument::SectionIndex::reserve(std::size_t count)
{
    if (count * 2 <= m_slots.size()) {
        return;
    }
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(std::bit_ceil(std::max<std::size_t>(count * 2, 16))));
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.section != nullptr) {
            std::size_t i = slot.hash & mask;
            while (m_slots[i].section != nullptr) {
                i = (i + 1) & mask;
            }
            m_slots[i] = slot;
        }
    }
}

std::size_t IniDocument::SectionIndex::position(std::string_view name, std::size_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i].section != nullptr && (m_slots[i].hash != hash || m_slots[i].section->name() != name)) {
        i = (i + 1) & mask;
    }
    return i;
}

IniSection* IniDocument::SectionIndex::find(std::string_view name) const
{
    return m_slots.empty() ? nullptr : m_slots[position(name, std::hash<std::string_view>{}(name))].section;
}

IniSection*& IniDocument::SectionIndex::slot(std::string_view name)
{
    reserve(m_used + 1);
    const std::size_t hash = std::hash<std::string_view>{}(name);
    Slot& slot = m_slots[position(name, hash)];
    slot.hash = hash;
    return slot.section;
}

void IniDocument::SectionIndex::fill(IniSection*& slot, IniSection* section)
{
    slot = section;
    ++m_used;
}

void IniDocument::SectionIndex::reset()
{
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_used = 0;
}

IniSection* IniDocument::newSection(std::string name)
{
    // The sections past the ones in use are empty.
    const std::size_t count = m_sections.size();
    if (count == m_blocks.size() * kSectionsPerBlock) {
        m_blocks.emplace_back();
        m_blocks.back().reset(new IniSection[kSectionsPerBlock]);
    }
    IniSection* section = &m_blocks[count / kSectionsPerBlock][count % kSectionsPerBlock];
    section->m_name = std::move(name);
    m_sections.push_back(section);
    return section;
}

void IniDocument::clear()
{
    m_current = nullptr;
    m_sections = {};
    m_blocks.clear();
    m_pairBlocks.clear();
    m_pairBlocksUsed = 0;
    m_byName.clear();
    m_text = {};
}

void IniDocument::reset()
{
    m_current = nullptr;
    for (IniSection* section : m_sections) {
        section->m_name.clear();
        section->m_pairs = nullptr;
        section->m_count = 0;
        section->m_own = {};
        section->m_index.reset();
    }
    m_sections.clear();
    for (std::size_t i = 0; i < m_pairBlocksUsed; ++i) {
        m_pairBlocks[i].clear();
    }
    m_pairBlocksUsed = 0;
    m_byName.reset();
}

void IniDocument::parse(std::size_t length, const char* text)
{
    if (length == 0 || text == nullptr) {
        clear();
        return;
    }
    reset();
    m_text.assign(text, text + length);
    m_text.push_back('\0');
    parseText(m_text.data(), m_text.data() + length);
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
        char* keyEnd = const_cast<char*>(equals);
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
        *keyEnd = '\0';
        addParsedPair(*m_current, line, value);
    }
    finish();
}

void IniDocument::addParsedPair(IniSection& section, const char* key, const char* value)
{
    // A section's pairs form one run at the end of the last block, which it moves to when a
    // section named again finds its run behind others' pairs, or when the block is full.
    std::vector<IniSection::Pair>* block = m_pairBlocksUsed == 0 ? nullptr : &m_pairBlocks[m_pairBlocksUsed - 1];
    const bool atEnd = block != nullptr && section.m_count > 0 && section.m_pairs + section.m_count == block->data() + block->size();
    if (block == nullptr || block->size() + (atEnd ? 1 : section.m_count + 1) > block->capacity()) {
        const std::size_t room = std::max(kPairsPerBlock, 2 * (section.m_count + 1));
        if (m_pairBlocksUsed == m_pairBlocks.size()) {
            m_pairBlocks.emplace_back();
        }
        block = &m_pairBlocks[m_pairBlocksUsed++];
        block->reserve(room);
    } else if (atEnd) {
        block->push_back({key, value});
        ++section.m_count;
        return;
    }
    IniSection::Pair* first = block->data() + block->size();
    for (std::size_t i = 0; i < section.m_count; ++i) {
        block->push_back(std::move(section.m_pairs[i]));
    }
    block->push_back({key, value});
    section.m_pairs = first;
    ++section.m_count;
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
    if (repeats(name)) {
        m_current = newSection(std::move(name));
        return;
    }
    IniSection*& slot = m_byName.slot(name);
    if (slot != nullptr) {
        m_current = slot;
        return;
    }
    m_current = newSection(std::move(name));
    m_byName.fill(slot, m_current);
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
        IniSection* section = m_sections[i];
        IniSection*& slot = m_byName.slot(section->m_name);
        if (slot == nullptr) {
            m_byName.fill(slot, section);
            continue;
        }
        if (positions.empty()) {
            positions.reserve(m_sections.size());
            for (std::size_t j = 0; j < m_sections.size(); ++j) {
                positions.emplace(m_sections[j], j);
            }
        }
        if (positions.at(slot) < i) {
            slot = section;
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
    m_current = m_byName.find(name);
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
        m_current = newSection(section);
        m_byName.fill(m_byName.slot(section), m_current);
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
