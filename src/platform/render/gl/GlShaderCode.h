#pragma once
// What the GL device takes from a shader container (platform/render/D3dxShader.h): the GLSL
// text, the vertex inputs, and where each constant slot and sampler of the text sits in the
// device's register files and sampler stages once the container has been relocated. The
// container is read checked: shaders come from archives on disk too.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gl {

struct GlShaderCode {
    // Constant registers of the device's vertex and pixel register files.
    static constexpr std::uint32_t kVertexRegisters = 256;
    static constexpr std::uint32_t kPixelRegisters = 224;
    static constexpr std::uint32_t kStages = 16;

    // Registers `count` from `slot` of the text's register array are the device's registers
    // from `deviceRegister`.
    struct ConstantRange {
        std::uint32_t slot = 0;
        std::uint32_t deviceRegister = 0;
        std::uint32_t count = 0;
    };
    // The text's sampler of compiled stage `compiled` samples the device's stage `device`.
    struct SamplerStage {
        std::uint32_t compiled = 0;
        std::uint32_t device = 0;
    };
    struct Attribute {
        std::uint32_t usage = 0;
        std::uint32_t usageIndex = 0;
        std::uint32_t location = 0;
    };

    // Reads the container; a container without GLSL text (one built by hand) gives a code
    // without text, and one that is damaged gives `problem`.
    static GlShaderCode read(std::span<const std::uint8_t> bytes);

    bool vertex = false;
    std::string glsl; // empty: nothing GL can draw with
    std::vector<Attribute> attributes;
    std::vector<ConstantRange> constants;
    std::vector<SamplerStage> samplers;
    const char* problem = nullptr;
};

} // namespace gl
