/*
 * Moves a compiled Direct3D 9 shader's float constants and samplers from the registers its
 * compiler chose to the layout shared by all shaders. relocateShader() runs three steps in a fixed
 * order: collect() reads the embedded constant table into records and the local table,
 * buildRemap() turns both tables into a lookup from old to new registers, and relocate() rewrites
 * the instructions with it. Each step returns null on success or the text of a problem, which
 * stops the rest. The global table must be built beforehand, because its register end places the
 * local block.
 */
#include "render/ShaderRelocation.h"

#include "core/Report.h"
#include "platform/render/ShaderCode.h"
#include "render/ShaderConstantTable.h"

#include <cstring>
#include <string>

namespace Render {

namespace {

using d3d::ShaderCode;

constexpr const char* kFunction = "Render::relocateShader";
// Bits 27..30 of a declaration's first parameter: the texture type of a sampler declaration.
constexpr std::uint32_t kTextureTypeMask = 0x78000000u;

// The tables compare names as null-terminated text, which a string_view does not promise, hence
// the copy.
std::string nameOf(std::string_view name) { return std::string(name); }

} // namespace

// Records every float constant and sampler the shader uses, global ones included, because their
// registers in the code must move too. Only names unknown to the global table enter the local one.
// Constants of other register sets are passed over and keep their registers.
const char* ShaderRelocation::collect(std::span<const std::uint8_t> code, const ShaderConstantTable& globalTable,
                                      ShaderConstantTable& localTable, std::vector<Record>& records)
{
    const ShaderCode reader(code);
    const auto read = reader.constantTable();
    if (!read) {
        return read.problem;
    }
    for (const ShaderCode::Constant& constant : read.value.table.constants) {
        const std::string name = nameOf(constant.name);
        if (constant.registerSet == ShaderCode::kRegisterSetFloat4) {
            // A float record has its register count in the third field and 0 stages in the fourth.
            records.push_back(
                {constant.name, constant.registerIndex, constant.registerCount, 0, constant.recordOffset});
            if (globalTable.find(name.c_str()) < 0) {
                localTable.addConstant(name.c_str(), constant.registerCount,
                                       constant.defaultOffset != 0
                                           ? code.data() + read.value.table.start + constant.defaultOffset
                                           : nullptr);
            }
        } else if (constant.registerSet == ShaderCode::kRegisterSetSampler) {
            // kSamplerRecord takes the place of the register count and marks the record as a
            // sampler; the real count goes into the stage field.
            records.push_back(
                {constant.name, constant.registerIndex, kSamplerRecord, constant.registerCount, constant.recordOffset});
            if (globalTable.findSampler(name.c_str()) < 0) {
                localTable.addSampler(name.c_str());
            }
        }
    }
    // The shader's own block starts at the next multiple of 4 after the global block.
    localTable.setBaseRegister((globalTable.registerEnd() + 3u) & ~3u);
    localTable.setSamplerBase(static_cast<std::uint32_t>(globalTable.samplers().size()));
    // Assigns the start registers that buildRemap() reads.
    localTable.build();
    return nullptr;
}

// Fills the lookup from old to new registers and sets the floor for literal constants. The global
// table is asked first for each name, so a shared constant or sampler lands in the same place in
// every shader.
const char* ShaderRelocation::buildRemap(const std::vector<Record>& records, const ShaderConstantTable& globalTable,
                                         const ShaderConstantTable& localTable, std::uint32_t registerFile,
                                         Remap& remap)
{
    remap = Remap();
    const std::uint32_t localEnd = localTable.baseRegister() + localTable.registerEnd();
    // With 5 global registers the local block starts at 8; 10 registers of its own make localEnd
    // 18.
    if (!localTable.entries().empty() && localEnd > registerFile) {
        return "the shader's own constants pass the register file";
    }
    // Literals may go down to this register and no lower. In the example it is 18; without own
    // constants it is 5, the end of the global block, and the gap left by rounding can be used.
    remap.defFloor = localTable.entries().empty() ? globalTable.registerEnd() : localEnd;
    for (const Record& record : records) {
        const std::string name = nameOf(record.name);
        if (record.registerCount == kSamplerRecord) {
            std::uint32_t stage = 0;
            if (const std::int32_t global = globalTable.findSampler(name.c_str()); global >= 0) {
                stage = static_cast<std::uint32_t>(global);
            } else if (const std::int32_t local = localTable.findSampler(name.c_str()); local >= 0) {
                // With 4 global samplers, local sampler 1 gets stage 5.
                stage = localTable.samplerBase() + static_cast<std::uint32_t>(local);
            } else if (localTable.samplerBase() > 0) {
                // The local list was full: the sampler shares the last global stage.
                stage = localTable.samplerBase() - 1;
            } else {
                // Reached when the name is in neither list and there is no global stage to share.
                return "a sampler finds no stage";
            }
            remap.samplers[record.registerIndex] = static_cast<std::uint8_t>(stage);
            continue;
        }
        std::uint32_t start = 0;
        if (const std::int32_t global = globalTable.find(name.c_str()); global >= 0) {
            start = globalTable.entries()[static_cast<std::size_t>(global)].startRegister;
        } else {
            const std::int32_t local = localTable.find(name.c_str());
            start = localTable.baseRegister() +
                    (local >= 0 ? localTable.entries()[static_cast<std::size_t>(local)].startRegister : 0u);
        }
        // Tested with the count this shader uses, before the lookup is filled.
        if (start + record.registerCount > registerFile) {
            return "a constant's relocated registers pass the register file";
        }
        // A constant's registers move as one run: old 0 to 3 with start 8 become 8 to 11. Indexed
        // access relies on this, since only the base register in the instruction is rewritten.
        for (std::uint32_t i = 0; i < record.registerCount; ++i) {
            remap.floats[record.registerIndex + i] = static_cast<std::uint8_t>(start + i);
        }
    }
    return nullptr;
}

// Edits a copy of the tokens and writes it back at the end, so a refusal on the way leaves the
// bytecode unchanged. The lookup is changed as well: each literal constant adds its new register
// to it during the walk.
const char* ShaderRelocation::relocate(std::span<std::uint8_t> code, Remap& remap, const std::vector<Record>& records,
                                       std::uint32_t registerFile)
{
    const ShaderCode reader(code);
    const auto walk = reader.instructions();
    if (!walk) {
        return walk.problem;
    }
    std::vector<std::uint32_t> tokens(reader.tokenCount());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        tokens[i] = reader.token(i);
    }
    // Rewrites the number of a constant or sampler register and leaves other register types, such
    // as temporaries and inputs, as they are.
    auto remapParameter = [&](std::uint32_t& token) -> const char* {
        const std::uint32_t number = ShaderCode::registerNumber(token);
        switch (ShaderCode::registerType(token)) {
        case ShaderCode::kRegisterConst:
            if (number >= remap.floats.size()) {
                return "a constant register lies outside the register file";
            }
            token = ShaderCode::withRegisterNumber(token, remap.floats[number]);
            break;
        case ShaderCode::kRegisterSampler:
            if (number >= remap.samplers.size()) {
                return "a sampler register lies outside the sampler stages";
            }
            token = ShaderCode::withRegisterNumber(token, remap.samplers[number]);
            break;
        default: break;
        }
        return nullptr;
    };
    // Literals are handed out from the last register downwards, away from the named constants,
    // which grow from the bottom.
    const std::int32_t top = reader.isVertex() ? static_cast<std::int32_t>(ShaderCode::kVertexRegisterFile) - 1
                                               : static_cast<std::int32_t>(ShaderCode::kPixelRegisterFile) - 1;
    std::int32_t nextDef = top;
    bool tableDone = false;
    for (const ShaderCode::Instruction& instruction : walk.value) {
        const std::size_t first = instruction.index + 1;
        switch (instruction.opcode) {
        case ShaderCode::kCommentOpcode:
            // Only the first constant table comment is patched; the flag makes later ones plain
            // comments.
            if (!tableDone && instruction.length > 0 && tokens[first] == ShaderCode::tag("CTAB")) {
                tableDone = true;
                for (const Record& record : records) {
                    const std::size_t at = record.recordOffset + 6; // the record's register index
                    std::uint16_t index = 0;
                    // The old index is read from the untouched code while the new one goes into
                    // the token copy. memcpy is used because the field is 2 bytes inside a 4-byte
                    // token.
                    std::memcpy(&index, code.data() + at, 2);
                    const bool sampler = record.registerCount == kSamplerRecord;
                    index = sampler ? remap.samplers[index] : remap.floats[index];
                    // The start alone is not enough: the whole range of the record has to fit
                    // behind its new index.
                    if (sampler ? index + record.stageCount > ShaderCode::kSamplerStages
                                : index + record.registerCount > registerFile) {
                        return "a relocated table record passes its register file";
                    }
                    // The record lies inside this comment, so inside the copied tokens.
                    std::memcpy(reinterpret_cast<std::uint8_t*>(tokens.data()) + at, &index, 2);
                }
            }
            break;
        // A literal gets a register of its own. Only its first token names a register; the four
        // after it are float values and must not go through remapParameter. Definitions precede
        // the instructions that use them, so the lookup is ready in time.
        case ShaderCode::kOpDef: {
            if (instruction.length == 0) {
                return "a literal constant has no register";
            }
            const std::uint32_t number = ShaderCode::registerNumber(tokens[first]);
            if (number >= remap.floats.size()) {
                return "a literal constant's register lies outside the register file";
            }
            // The floor itself is still free: with a floor of 18, register 18 can be given out and
            // 17 cannot.
            if (nextDef < static_cast<std::int32_t>(remap.defFloor)) {
                return "the literal constants meet the shader's constants";
            }
            remap.floats[number] = static_cast<std::uint8_t>(nextDef);
            tokens[first] = ShaderCode::withRegisterNumber(tokens[first], static_cast<std::uint32_t>(nextDef));
            --nextDef;
            break;
        }
        // These define boolean and integer constants, which are not relocated, and their value
        // tokens could be mistaken for registers.
        case ShaderCode::kOpDefB:
        case ShaderCode::kOpDefI:
            break;
        case ShaderCode::kOpDcl:
            // The first token describes the declaration and the second is the register. Texture
            // type bits are set just for samplers, so input and output declarations stay as they
            // are.
            if (instruction.length >= 2 && (tokens[first] & kTextureTypeMask) != 0) {
                if (const char* problem = remapParameter(tokens[first + 1])) {
                    return problem;
                }
            }
            break;
        default:
            // The length counts the tokens after the opcode, so the end is inclusive: index 10 and
            // length 3 cover tokens 11 to 13.
            for (std::size_t i = first; i <= instruction.index + instruction.length; ++i) {
                if (const char* problem = remapParameter(tokens[i])) {
                    return problem;
                }
            }
            break;
        }
    }
    // The single place where the bytecode is written, reached after every check has passed.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        ShaderCode::writeToken(code, i, tokens[i]);
    }
    return nullptr;
}

// On false the bytecode is unchanged, but the local table may already hold the shader's constants
// and samplers.
bool relocateShader(std::span<std::uint8_t> bytecode, ShaderConstantTable& localTable,
                    const ShaderConstantTable& globalTable)
{
    const ShaderCode reader(bytecode);
    const char* problem = nullptr;
    if (!reader.hasSupportedVersion()) {
        problem = "not a vertex or pixel shader of version 2 or 3";
    } else {
        std::vector<ShaderRelocation::Record> records;
        ShaderRelocation::Remap remap;
        problem = ShaderRelocation::collect(bytecode, globalTable, localTable, records);
        if (problem == nullptr) {
            // The same register file size limits the lookup here and the table records in
            // relocate(), so both steps refuse by one rule.
            problem = ShaderRelocation::buildRemap(records, globalTable, localTable, reader.floatRegisterFile(), remap);
        }
        if (problem == nullptr) {
            problem = ShaderRelocation::relocate(bytecode, remap, records, reader.floatRegisterFile());
        }
    }
    if (problem != nullptr) {
        CORE_REPORT(ShaderRelocation::kReportCode, kFunction, "shader relocation refused: %s", problem);
        return false;
    }
    return true;
}

} // namespace Render
