#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Render {

// The register layout of shader constants and samplers: the global vertex and pixel tables,
// and one local table per shader. Every shader agrees on the global registers and sampler
// stages; a shader's own constants and samplers follow the global block.
class ShaderConstantTable {
public:
    static constexpr std::uint32_t kMaxSamplers = 6;
    // Constant registers of a vertex and a pixel shader.
    static constexpr std::uint32_t kVertexRegisterCount = 256;
    static constexpr std::uint32_t kPixelRegisterCount = 32;

    // One float constant: its registers and, optionally, its default values (16 bytes each).
    struct Entry {
        const char* name = nullptr; // interned
        std::uint16_t registerCount = 0;
        std::uint16_t startRegister = 0;
        std::vector<std::array<float, 4>> defaults; // empty: none
    };

    ShaderConstantTable();
    ~ShaderConstantTable();
    ShaderConstantTable(const ShaderConstantTable&) = delete;
    ShaderConstantTable& operator=(const ShaderConstantTable&) = delete;

    // Appends a new name with a copy of `count` × 16 bytes of defaults (none when null); raises
    // the count of a known name whose count is smaller (its defaults stay). Counts as a change.
    void addConstant(const char* name, std::uint16_t count, const void* defaults);
    // Ignored when the name is listed or the table holds kMaxSamplers samplers.
    void addSampler(const char* name);
    // The entry index of the name, or -1.
    std::int32_t find(const char* name) const;
    // The sampler index of the name, or -1.
    std::int32_t findSampler(const char* name) const;
    // When changed since the last build: sorts the entries by register count, ascending, gives
    // them registers from 0 in that order and fills the register value list.
    void build();
    // Empties the table; the next build lays it out anew.
    void clear();

    const std::vector<Entry>& entries() const { return m_entries; }
    const std::vector<const char*>& samplers() const { return m_samplers; }
    // For each register from 0 to the end of the last entry: its default values or zeros.
    const std::vector<const float*>& registerValues() const { return m_registerValues; }
    // The register after the last entry (0 when empty).
    std::uint32_t registerEnd() const { return static_cast<std::uint32_t>(m_registerValues.size()); }

    // 0 for a global table; for a local table the first register after the global block.
    std::uint32_t baseRegister() const { return m_baseRegister; }
    void setBaseRegister(std::uint32_t base) { m_baseRegister = base; }
    // 0 for a global table; for a local table the number of global samplers.
    std::uint32_t samplerBase() const { return m_samplerBase; }
    void setSamplerBase(std::uint32_t base) { m_samplerBase = base; }

    std::uint32_t changeCount() const { return m_changeCount; }
    std::uint32_t builtCount() const { return m_builtCount; }

    // The 16 zero bytes every register without defaults points at.
    static const float* zeroVector();

private:
    const char* intern(const char* name);

    std::vector<Entry> m_entries;
    std::uint32_t m_baseRegister = 0;
    std::vector<const float*> m_registerValues;
    std::uint32_t m_samplerBase = 0;
    std::vector<const char*> m_samplers;
    std::uint32_t m_changeCount = 0;
    std::uint32_t m_builtCount = 0;
    // Copies of the names when no string database runs.
    std::deque<std::string> m_ownNames;
};

} // namespace Render
