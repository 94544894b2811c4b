#pragma once
// The GL program of one vertex and one pixel shader: the two texts linked, each sampler pointed
// at its relocated stage, the locations of the register arrays' elements, and Direct3D's alpha
// test as an epilogue of the pixel shader.

#include "platform/render/gl/GlShaderCode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gl {

class GlRegisterFile;

class GlProgram {
public:
    // The pixel text's uniforms of the alpha test: the comparison (Direct3D's D3DCMPFUNC, 8
    // passes every pixel) and the reference (0..255).
    static constexpr const char* kAlphaFunction = "ps_alphaFunc";
    static constexpr const char* kAlphaReference = "ps_alphaRef";
    static constexpr std::uint32_t kAlwaysPasses = 8;

    // A compiled GL shader of the text (a pixel text gets the alpha-test epilogue); 0 when GL
    // refuses it, which is said on standard error.
    static std::uint32_t compileShader(bool vertex, const std::string& glsl);
    // The pixel text with its main function followed by the alpha test on its first colour
    // output; the text as it is when it has no such output.
    static std::string withAlphaTest(const std::string& glsl);

    // Links the two compiled shaders; valid() is false when GL refuses the link (said on
    // standard error) or a shader is 0.
    GlProgram(std::uint32_t vertexShader, const GlShaderCode& vertex, std::uint32_t pixelShader,
              const GlShaderCode& pixel);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    bool valid() const { return m_name != 0; }
    std::uint32_t name() const { return m_name; }

    // With the program in use: uploads the registers written since this program's last upload
    // and the alpha test when it changed.
    void update(const GlRegisterFile& vertexFile, const GlRegisterFile& pixelFile, std::uint32_t alphaFunction,
                std::uint32_t alphaReference);

private:
    // One stage's register array: per constant range, the location of each of its elements.
    struct Range {
        GlShaderCode::ConstantRange range;
        std::vector<std::int32_t> locations;
    };
    struct Stage {
        std::vector<Range> ranges;
        std::uint64_t uploaded = 0; // the register file's serial at the last upload
    };

    void findLocations(const GlShaderCode& code, const char* prefix, Stage& stage);
    static void upload(Stage& stage, const GlRegisterFile& file);

    std::uint32_t m_name = 0;
    Stage m_vertex;
    Stage m_pixel;
    std::int32_t m_alphaFunctionLocation = -1;
    std::int32_t m_alphaReferenceLocation = -1;
    std::uint32_t m_alphaFunction = kAlwaysPasses;
    std::uint32_t m_alphaReference = 0;
};

} // namespace gl
