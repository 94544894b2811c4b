/*
 * Finds the tagged comments of a shader container and turns them into the GLSL text, constant
 * ranges, sampler stages and vertex inputs. The slot list holds the registers the text was
 * compiled with and the constant table those the device uses; the two are paired by position. A
 * failed check clears the text and the lists and leaves the reason in problem.
 */
#include "platform/render/gl/GlShaderCode.h"

#include "platform/render/ShaderCode.h"
#include "platform/render/gl/GlAttributes.h"

#include <cstring>

namespace gl {

namespace {

using d3d::ShaderCode;

// The payload of the comment of the tag (the words after the tag), or none.
std::span<const std::uint8_t> commentPayload(const ShaderCode& code, std::span<const std::uint8_t> bytes,
                                             const std::vector<ShaderCode::Instruction>& instructions,
                                             std::uint32_t tag, bool* found)
{
    // An instruction's length counts the tokens after its first, the tag included. A comment at
    // index 1 with length 5 therefore has its payload at byte 12, 16 bytes long.
    for (const ShaderCode::Instruction& instruction : instructions) {
        if (instruction.opcode == ShaderCode::kCommentOpcode && instruction.length > 0 &&
            code.token(instruction.index + 1) == tag) {
            *found = true;
            return bytes.subspan((instruction.index + 2) * 4, (instruction.length - 1) * 4);
        }
    }
    *found = false;
    return {};
}

// Copies the bytes, as the payload need not be aligned for a 32-bit read. The caller checks the
// index against the size first.
std::uint32_t wordAt(std::span<const std::uint8_t> payload, std::size_t index)
{
    std::uint32_t value = 0;
    std::memcpy(&value, payload.data() + index * 4, sizeof value);
    return value;
}

GlShaderCode refused(GlShaderCode code, const char* problem)
{
    code.glsl.clear();
    code.attributes.clear();
    code.constants.clear();
    code.samplers.clear();
    code.problem = problem;
    return code;
}

} // namespace

GlShaderCode GlShaderCode::read(std::span<const std::uint8_t> bytes)
{
    GlShaderCode result;
    const ShaderCode code(bytes);
    if (!code.hasSupportedVersion()) {
        return refused(std::move(result), "not a vertex or pixel shader of version 2 or 3");
    }
    result.vertex = code.isVertex();
    const auto walk = code.instructions();
    if (!walk) {
        return refused(std::move(result), walk.problem);
    }
    bool found = false;
    const auto text = commentPayload(code, bytes, walk.value, ShaderCode::tag("GLSL"), &found);
    if (!found) {
        // problem stays null here, which tells this case from a damaged container.
        return result; // no text: a container built by hand
    }
    // The first word is the text's length in bytes: a payload of 12 bytes allows at most 8. The
    // size is tested first, or the read and the subtraction would go wrong on a shorter payload.
    if (text.size() < 4 || wordAt(text, 0) > text.size() - 4) {
        return refused(std::move(result), "the GLSL text runs past its comment");
    }
    result.glsl.assign(reinterpret_cast<const char*>(text.data() + 4), wordAt(text, 0));
    if (result.glsl.find('\0') != std::string::npos) {
        return refused(std::move(result), "the GLSL text holds a zero byte");
    }

    const auto table = code.constantTable();
    if (!table) {
        return refused(std::move(result), table.problem);
    }
    const auto& constants = table.value.table.constants;
    const auto slots = commentPayload(code, bytes, walk.value, ShaderCode::tag("SLOT"), &found);
    // A missing list gives an empty payload, which the size test refuses, so found needs no look
    // of its own.
    if (slots.size() < 4 || wordAt(slots, 0) != constants.size() || slots.size() / 4 - 1 < constants.size()) {
        return refused(std::move(result), "the slot list does not match the constant table");
    }
    const std::uint32_t registers = result.vertex ? kVertexRegisters : kPixelRegisters;
    for (std::size_t i = 0; i < constants.size(); ++i) {
        const ShaderCode::Constant& constant = constants[i];
        const std::uint32_t slot = wordAt(slots, i + 1);
        // Constants of other register sets are passed over, but still take their place in the slot
        // list.
        if (constant.registerSet == ShaderCode::kRegisterSetFloat4) {
            // Both the compiled slot and the device register must fit. The subtraction cannot wrap
            // once slot is known to be in range: of 224 pixel registers, slot 220 leaves 4, so a
            // count of 5 is refused.
            if (slot >= registers || constant.registerCount > registers - slot ||
                std::uint32_t{constant.registerIndex} + constant.registerCount > registers) {
                return refused(std::move(result), "a constant's slot passes the register file");
            }
            result.constants.push_back({slot, constant.registerIndex, constant.registerCount});
        } else if (constant.registerSet == ShaderCode::kRegisterSetSampler) {
            if (slot >= kStages || constant.registerIndex >= kStages) {
                return refused(std::move(result), "a sampler's stage passes the sampler stages");
            }
            result.samplers.push_back({slot, constant.registerIndex});
        }
    }

    if (result.vertex) {
        const auto inputs = commentPayload(code, bytes, walk.value, ShaderCode::tag("ATTR"), &found);
        const std::size_t count = inputs.size() >= 4 ? wordAt(inputs, 0) : 0;
        // An input takes three words after the count. A payload of 40 bytes has 10 words, 9
        // without the count, and so room for 3 inputs.
        if (inputs.size() < 4 || count > (inputs.size() / 4 - 1) / 3) {
            return refused(std::move(result), "the vertex input list runs past its comment");
        }
        for (std::size_t i = 0; i < count; ++i) {
            const Attribute input{wordAt(inputs, 1 + i * 3), wordAt(inputs, 2 + i * 3), wordAt(inputs, 3 + i * 3)};
            // The device points declaration elements at their usage's location only.
            const bool known = input.usage <= 0xFF && input.usageIndex <= 0xFF;
            // The values are tested before they are narrowed to bytes; otherwise a usage of 0x105
            // would pass as 5.
            if (!known || attributeLocation(static_cast<std::uint8_t>(input.usage),
                                            static_cast<std::uint8_t>(input.usageIndex)) !=
                              static_cast<int>(input.location)) {
                return refused(std::move(result), "a vertex input is not at its usage's location");
            }
            result.attributes.push_back(input);
        }
    }
    return result;
}

} // namespace gl
