#pragma once
// Checked reading of a shader container (the shader-model-2/3 token stream of D3dxShader.h):
// every token, comment and constant-table field is read only after its place is known to lie
// inside the bytes. Containers come from the compiler and from shader archives on disk, so
// nothing here trusts a length, offset or count.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace d3d {

class ShaderCode {
public:
    static constexpr std::uint32_t kEndToken = 0x0000FFFFu;
    static constexpr std::uint32_t kCommentOpcode = 0xFFFEu;
    static constexpr std::uint32_t kVertexVersionHigh = 0xFFFEu;
    static constexpr std::uint32_t kPixelVersionHigh = 0xFFFFu;
    static constexpr std::uint32_t kOpDcl = 31;
    static constexpr std::uint32_t kOpDefB = 47;
    static constexpr std::uint32_t kOpDefI = 48;
    static constexpr std::uint32_t kOpDef = 81;
    static constexpr std::uint32_t kRegisterConst = 2;
    static constexpr std::uint32_t kRegisterSampler = 10;
    static constexpr std::uint32_t kRegisterSetFloat4 = 2;
    static constexpr std::uint32_t kRegisterSetSampler = 3;
    // Constant registers of a vertex and of a pixel shader, and sampler stages.
    static constexpr std::uint32_t kVertexRegisterFile = 256;
    static constexpr std::uint32_t kPixelRegisterFile = 32;
    static constexpr std::uint32_t kSamplerStages = 16;
    static constexpr std::size_t kTableHeaderBytes = 28;
    static constexpr std::size_t kRecordBytes = 20;
    static constexpr std::size_t kTypeBytes = 16;

    // The four-character code of a comment, first character in the lowest byte.
    static constexpr std::uint32_t tag(const char (&text)[5])
    {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24);
    }

    // Register number (bits 0..10) and register type (bits 28..30 low, 11..12 high) of a
    // parameter token, and the token with another register number.
    static constexpr std::uint32_t registerNumber(std::uint32_t token) { return token & 0x7FFu; }
    static constexpr std::uint32_t registerType(std::uint32_t token)
    {
        return ((token >> 28) & 0x7u) | ((token >> 8) & 0x18u);
    }
    static constexpr std::uint32_t withRegisterNumber(std::uint32_t token, std::uint32_t number)
    {
        return (token & ~0x7FFu) | (number & 0x7FFu);
    }

    // One instruction or comment: the index of its first token, its opcode (kCommentOpcode for a
    // comment) and the count of the tokens that follow the first.
    struct Instruction {
        std::size_t index = 0;
        std::uint32_t opcode = 0;
        std::size_t length = 0;
    };

    // The type record of a constant (all 0 when the record names none).
    struct TypeInfo {
        std::uint16_t parameterClass = 0;
        std::uint16_t parameterType = 0;
        std::uint16_t rows = 0;
        std::uint16_t columns = 0;
        std::uint16_t elements = 0;
        std::uint16_t structMembers = 0;
    };

    // One record of the constant table. Offsets count from the table's header.
    struct Constant {
        std::size_t recordOffset = 0; // of the record, in bytes from the start of the code
        std::string_view name;
        std::uint16_t registerSet = 0;
        std::uint16_t registerIndex = 0;
        std::uint16_t registerCount = 0;
        TypeInfo type;
        std::size_t defaultOffset = 0; // 0: no default values (registerCount × 16 bytes otherwise)
    };

    struct ConstantTable {
        std::size_t start = 0; // of the header, in bytes from the start of the code
        std::size_t size = 0;  // bytes from the header to the end of the comment
        std::string_view creator;
        std::uint32_t version = 0;
        std::vector<Constant> constants;
    };

    // A read that can fail: `problem` says why (null when it worked).
    template <class T>
    struct Result {
        T value{};
        const char* problem = nullptr;
        explicit operator bool() const { return problem == nullptr; }
    };

    explicit ShaderCode(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t tokenCount() const { return m_bytes.size() / 4; }
    // The token of the index; the index must be below tokenCount().
    std::uint32_t token(std::size_t index) const;
    // The version token, 0 for an empty container.
    std::uint32_t version() const { return tokenCount() > 0 ? token(0) : 0u; }
    bool isVertex() const { return (version() >> 16) == kVertexVersionHigh; }
    bool isPixel() const { return (version() >> 16) == kPixelVersionHigh; }
    // A vertex or pixel shader of major version 2 or 3.
    bool hasSupportedVersion() const;
    // Constant registers of the shader's kind.
    std::uint32_t floatRegisterFile() const { return isVertex() ? kVertexRegisterFile : kPixelRegisterFile; }

    // The instructions and comments between the version and the end token, each inside the bytes.
    Result<std::vector<Instruction>> instructions() const;
    // The "CTAB" comment, read checked (see D3DXGetShaderConstantTableEx). The constant records
    // follow the header: its ConstantInfo offset must equal its Size. A container without a
    // table answers an empty one with `found` false.
    struct FoundTable {
        bool found = false;
        ConstantTable table;
    };
    Result<FoundTable> constantTable() const;

    static void writeToken(std::span<std::uint8_t> bytes, std::size_t index, std::uint32_t value);

private:
    std::span<const std::uint8_t> m_bytes;
};

} // namespace d3d
