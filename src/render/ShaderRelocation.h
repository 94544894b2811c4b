#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Render {

class ShaderConstantTable;

// Moves a compiled shader's registers to the shared layout: constants the global table names go
// to the global registers, the shader's own constants are packed after the global block (in its
// local table), literal constants (`def`) go to the top of the register file; samplers likewise,
// global samplers first. The code is the shader container of platform/render/D3dxShader.h and is
// outside input: it is read checked, and a shader whose registers would pass the register file
// is refused.
class ShaderRelocation {
public:
    static constexpr std::uint32_t kReportCode = 0x2108;
    // The register count of a sampler's record.
    static constexpr std::uint16_t kSamplerRecord = 0xFFFF;

    // One record of the shader's constant table: a float constant or a sampler, as compiled.
    struct Record {
        std::string_view name; // inside the code
        std::uint16_t registerIndex = 0;
        std::uint16_t registerCount = 0; // kSamplerRecord for a sampler
        std::uint16_t stageCount = 0;    // a sampler's stages as the table gives them
        std::size_t recordOffset = 0;    // of the table record, in bytes from the start of the code
    };

    // New register of each compiled constant register, new stage of each compiled sampler stage;
    // both start as zeros. `defFloor` is the register after the last one the shader's constants
    // take: literal constants must stay at or above it.
    struct Remap {
        std::array<std::uint8_t, 256> floats{};
        std::array<std::uint8_t, 16> samplers{};
        std::uint32_t defFloor = 0;
    };

    // Each step answers why it refused (null when it did not).
    //
    // Reads the table's records; constants and samplers the global table does not know go to the
    // local table, which then gets its base register and sampler base and is built.
    static const char* collect(std::span<const std::uint8_t> code, const ShaderConstantTable& globalTable,
                               ShaderConstantTable& localTable, std::vector<Record>& records);
    static const char* buildRemap(const std::vector<Record>& records, const ShaderConstantTable& globalTable,
                                  const ShaderConstantTable& localTable, std::uint32_t registerFile, Remap& remap);
    // Rewrites the code in place (nothing is written when it refuses). `registerFile` bounds the
    // table's rewritten registers as the reader checks them.
    static const char* relocate(std::span<std::uint8_t> code, Remap& remap, const std::vector<Record>& records,
                                std::uint32_t registerFile);
};

// Version check, collect, remap and relocate; false (with a report) when the code is not a
// vertex or pixel shader of version 2 or 3 or a step refuses.
bool relocateShader(std::span<std::uint8_t> bytecode, ShaderConstantTable& localTable,
                    const ShaderConstantTable& globalTable);

} // namespace Render
