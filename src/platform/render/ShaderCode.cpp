/*
 * Splits compiled Direct3D shader code into its instructions and reads the constant table held in
 * one of its comments. The instruction walk starts after the version token and must reach the end
 * token; the table search runs on that walk, so code that fails to walk yields no table. Offsets
 * and lengths found in the data are checked before they are followed, and a failure comes back as
 * text in the result's problem. Names and the creator are views into the shader's bytes, which
 * must therefore outlive the results.
 */
#include "platform/render/ShaderCode.h"

#include <cstring>

namespace d3d {

namespace {

constexpr std::uint32_t kConstantTableTag = ShaderCode::tag("CTAB");

// Copies the bytes out because a table offset need not be aligned for a direct read. There is no
// range check: the caller must know that four bytes lie at the offset.
std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::uint16_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

// Whether `count` bytes from `offset` lie within `size` bytes (without overflowing).
bool fits(std::size_t offset, std::size_t count, std::size_t size) { return offset <= size && count <= size - offset; }

// The zero-terminated text at the offset of the table's bytes; false when it runs past them.
bool textAt(std::span<const std::uint8_t> table, std::size_t offset, std::string_view& text)
{
    if (offset >= table.size()) {
        return false;
    }
    const auto* begin = reinterpret_cast<const char*>(table.data() + offset);
    // The search stops at the table's end, so an unterminated text is refused rather than read on
    // into the following tokens.
    const void* end = std::memchr(begin, 0, table.size() - offset);
    if (end == nullptr) {
        return false;
    }
    text = std::string_view(begin, static_cast<std::size_t>(static_cast<const char*>(end) - begin));
    return true;
}

} // namespace

// The index counts 32-bit tokens, not bytes, and must be below the token count.
std::uint32_t ShaderCode::token(std::size_t index) const { return readU32(m_bytes, index * 4); }

bool ShaderCode::hasSupportedVersion() const
{
    // The major version is the second-lowest byte: 0xFFFE0300 gives 3. The minor version is not
    // examined.
    const std::uint32_t major = (version() >> 8) & 0xFFu;
    return (isVertex() || isPixel()) && (major == 2 || major == 3);
}

// On a problem, the instructions walked before it stay in the value, so callers must test the
// result first.
ShaderCode::Result<std::vector<ShaderCode::Instruction>> ShaderCode::instructions() const
{
    Result<std::vector<Instruction>> result;
    const std::size_t count = tokenCount();
    if (count == 0) {
        result.problem = "no version token";
        return result;
    }
    std::size_t index = 1;
    while (index < count) {
        const std::uint32_t first = token(index);
        if (first == kEndToken) {
            return result;
        }
        Instruction instruction;
        instruction.index = index;
        // A comment keeps its length in 15 bits from bit 16, other instructions in 4 bits from bit
        // 24: 0x03000001 is followed by 3 tokens. Neither length counts the first token.
        if ((first & 0xFFFFu) == kCommentOpcode) {
            instruction.opcode = kCommentOpcode;
            instruction.length = (first >> 16) & 0x7FFFu;
        } else {
            instruction.opcode = first & 0xFFFFu;
            instruction.length = (first >> 24) & 0xFu;
        }
        // The tokens left include this one, so with index 4 and count 8 a length of 3 fits and 4
        // does not.
        if (instruction.length >= count - index) {
            result.problem = "an instruction or comment runs past the end of the code";
            return result;
        }
        result.value.push_back(instruction);
        index += 1 + instruction.length;
    }
    result.problem = "no end token";
    return result;
}

ShaderCode::Result<ShaderCode::FoundTable> ShaderCode::constantTable() const
{
    Result<FoundTable> result;
    const Result<std::vector<Instruction>> walk = instructions();
    if (!walk) {
        result.problem = walk.problem;
        return result;
    }
    for (const Instruction& instruction : walk.value) {
        // The length test must precede the tag read, since an empty comment has no token of its
        // own to look at.
        if (instruction.opcode != kCommentOpcode || instruction.length == 0 ||
            token(instruction.index + 1) != kConstantTableTag) {
            continue;
        }
        ConstantTable& table = result.value.table;
        // Set before the checks below, so a malformed table comes back both found and with a
        // problem.
        result.value.found = true;
        // The table begins after the comment token and the tag: a comment at index 1 with length
        // 10 gives start 12 and size 36, in bytes.
        table.start = (instruction.index + 2) * 4;
        table.size = (instruction.length - 1) * 4;
        const std::span<const std::uint8_t> bytes = m_bytes.subspan(table.start, table.size);
        if (bytes.size() < kTableHeaderBytes) {
            result.problem = "the constant table is shorter than its header";
            return result;
        }
        const std::uint32_t headerSize = readU32(bytes, 0);
        const std::uint32_t creator = readU32(bytes, 4);
        table.version = readU32(bytes, 8);
        const std::uint32_t constantCount = readU32(bytes, 12);
        const std::uint32_t constantInfo = readU32(bytes, 16);
        if (headerSize < kTableHeaderBytes || headerSize > bytes.size()) {
            result.problem = "the constant table's header size is out of range";
            return result;
        }
        if (creator != 0 && !textAt(bytes, creator, table.creator)) {
            result.problem = "the constant table's creator lies outside it";
            return result;
        }
        if (constantInfo != headerSize) {
            result.problem = "the constant records do not follow the constant table's header";
            return result;
        }
        const std::size_t recordsStart = headerSize;
        // Bounding the count by division first keeps the multiplication in the next test from
        // overflowing.
        if (constantCount > bytes.size() / kRecordBytes ||
            !fits(recordsStart, constantCount * kRecordBytes, bytes.size())) {
            result.problem = "the constant records lie outside the constant table";
            return result;
        }
        const std::uint32_t registerFile = floatRegisterFile();
        for (std::uint32_t i = 0; i < constantCount; ++i) {
            const std::size_t at = recordsStart + i * kRecordBytes;
            Constant constant;
            // Counted from the start of the shader code, unlike the default offset below, which
            // stays relative to the table.
            constant.recordOffset = table.start + at;
            constant.registerSet = readU16(bytes, at + 4);
            constant.registerIndex = readU16(bytes, at + 6);
            constant.registerCount = readU16(bytes, at + 8);
            const std::uint32_t typeOffset = readU32(bytes, at + 12);
            const std::uint32_t defaultOffset = readU32(bytes, at + 16);
            if (!textAt(bytes, readU32(bytes, at), constant.name)) {
                result.problem = "a constant's name lies outside the constant table";
                return result;
            }
            if (typeOffset != 0) {
                if (!fits(typeOffset, kTypeBytes, bytes.size())) {
                    result.problem = "a constant's type lies outside the constant table";
                    return result;
                }
                constant.type = {readU16(bytes, typeOffset),     readU16(bytes, typeOffset + 2),
                                 readU16(bytes, typeOffset + 4), readU16(bytes, typeOffset + 6),
                                 readU16(bytes, typeOffset + 8), readU16(bytes, typeOffset + 10)};
            }
            if (defaultOffset != 0) {
                // Each register's default takes 16 bytes, so 3 registers need 48.
                if (!fits(defaultOffset, std::size_t{constant.registerCount} * 16, bytes.size())) {
                    result.problem = "a constant's default values lie outside the constant table";
                    return result;
                }
                constant.defaultOffset = defaultOffset;
            }
            // Widened to 32 bits so that the sum of two 16-bit values cannot wrap. The index is
            // also tested alone below, because a count of zero would let an index equal to the
            // limit through.
            const std::uint32_t end = std::uint32_t{constant.registerIndex} + constant.registerCount;
            if (constant.registerSet == kRegisterSetFloat4 && (constant.registerIndex >= registerFile || end > registerFile)) {
                result.problem = "a constant's registers pass the register file";
                return result;
            }
            if (constant.registerSet == kRegisterSetSampler &&
                (constant.registerIndex >= kSamplerStages || end > kSamplerStages)) {
                result.problem = "a sampler's stage passes the sampler stages";
                return result;
            }
            table.constants.push_back(constant);
        }
        // Only the first tagged comment is read; later ones are ignored.
        return result;
    }
    // Code without a table is not a failure: no problem is set.
    return result;
}

// Index 3 writes bytes 12 to 15; the caller must ensure they lie within the span.
void ShaderCode::writeToken(std::span<std::uint8_t> bytes, std::size_t index, std::uint32_t value)
{
    std::memcpy(bytes.data() + index * 4, &value, sizeof(value));
}

} // namespace d3d
