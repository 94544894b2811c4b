/*
 * Collects named float constants and samplers, then packs the constants into consecutive
 * registers. Adding and clearing only raise a change counter; build() compares it with the count
 * of the last build and lays the table out when they differ. Start registers and register values
 * are therefore current only after build(), and entry indexes taken before it may be stale because
 * it sorts.
 */
#include "render/ShaderConstantTable.h"

#include "core/StringDatabase.h"

#include <algorithm>
#include <cstring>

namespace Render {

namespace {

// Interned names compare by address; a name kept by a table without a string database compares
// by its text.
bool sameName(const char* a, const char* b)
{
    // Two null names match through the address test, and strcmp is not reached with a null on
    // either side.
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

} // namespace

ShaderConstantTable::ShaderConstantTable() = default;

ShaderConstantTable::~ShaderConstantTable() = default;

const float* ShaderConstantTable::zeroVector()
{
    static const std::array<float, 4> zero{};
    return zero.data();
}

const char* ShaderConstantTable::intern(const char* name)
{
    if (Core::StringDatabase* strings = Core::StringDatabase::instance()) {
        return strings->intern(name);
    }
    // A deque leaves existing strings in place as it grows at the end, so pointers handed out
    // earlier stay valid.
    return m_ownNames.emplace_back(name != nullptr ? name : "").c_str();
}

void ShaderConstantTable::addConstant(const char* name, std::uint16_t count, const void* defaults)
{
    const std::int32_t index = find(name);
    if (index < 0) {
        Entry entry;
        entry.name = intern(name);
        entry.registerCount = count;
        if (defaults != nullptr && count > 0) {
            entry.defaults.resize(count);
            std::memcpy(entry.defaults.data(), defaults, std::size_t{count} * sizeof(entry.defaults[0]));
        }
        m_entries.push_back(std::move(entry));
    } else if (m_entries[static_cast<std::size_t>(index)].registerCount < count) {
        m_entries[static_cast<std::size_t>(index)].registerCount = count;
    }
    // Rises for a repeated name too, even if its count stayed the same, so the next build() does
    // the layout again.
    ++m_changeCount;
}

void ShaderConstantTable::addSampler(const char* name)
{
    // A full table drops the name without a word; a caller that needs to know must look it up
    // afterwards.
    if (findSampler(name) >= 0 || m_samplers.size() >= kMaxSamplers) {
        return;
    }
    m_samplers.push_back(intern(name));
    ++m_changeCount;
}

std::int32_t ShaderConstantTable::find(const char* name) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (sameName(m_entries[i].name, name)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::int32_t ShaderConstantTable::findSampler(const char* name) const
{
    for (std::size_t i = 0; i < m_samplers.size(); ++i) {
        if (sameName(m_samplers[i], name)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

void ShaderConstantTable::build()
{
    if (m_changeCount == m_builtCount) {
        return;
    }
    // Counts 4, 1, 2 sort to 1, 2, 4 and start at registers 0, 1 and 3, with 7 as the end. The
    // stable sort keeps constants of equal count in the order they were added, so the same
    // additions give the same layout.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.registerCount < b.registerCount; });
    std::uint32_t next = 0;
    for (Entry& entry : m_entries) {
        entry.startRegister = static_cast<std::uint16_t>(next);
        next += entry.registerCount;
    }
    // Every register first points at the shared zeros, so none is null where an entry has no
    // defaults.
    m_registerValues.assign(next, zeroVector());
    for (const Entry& entry : m_entries) {
        // A count raised after the defaults were given keeps zeros past them.
        for (std::size_t i = 0; i < entry.defaults.size() && i < entry.registerCount; ++i) {
            m_registerValues[entry.startRegister + i] = entry.defaults[i].data();
        }
    }
    m_builtCount = m_changeCount;
}

void ShaderConstantTable::clear()
{
    m_entries.clear();
    m_registerValues.clear();
    m_samplers.clear();
    m_ownNames.clear();
    // Counts as a change, so build() runs again even if nothing is added. The base register and
    // sampler base are kept.
    ++m_changeCount;
}

} // namespace Render
