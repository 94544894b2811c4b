/*
 * Compiles GLSL texts, links a vertex and a pixel shader into one GL program, and keeps that
 * program's uniforms in step with the device's state. A pixel text is rewritten before it is
 * compiled, so that the alpha test runs after its own main. The constructor links, points the
 * samplers at their device stages and records the uniform locations; update() then sends the
 * constant registers whose stamps are newer than the stage's last upload. Uniform calls act on the
 * program in use, so the constructor makes its program current and update() relies on its caller
 * for that.
 */
#include "platform/render/gl/GlProgram.h"

#include "platform/render/gl/GlRegisterFile.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <utility>

namespace gl {

namespace {

constexpr const char* kEntry = "void main()";
constexpr const char* kBody = "void ps_body()";

// GL counts the closing zero in the length it reports, so the text is cut at its first zero. At
// least one byte is allocated, which makes an empty log (length 0) come out as an empty string.
std::string infoLog(GLuint object, bool program)
{
    GLint length = 0;
    if (program) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    if (program) {
        glGetProgramInfoLog(object, length, nullptr, text.data());
    } else {
        glGetShaderInfoLog(object, length, nullptr, text.data());
    }
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return text;
}

} // namespace

std::string GlProgram::withAlphaTest(const std::string& glsl)
{
    // Group 1 is the output's variable name: `layout(location = 0) out vec4 o_COLOR;` gives
    // o_COLOR, which the epilogue reads back.
    static const std::regex output(R"(layout\(location = 0\) out vec4 (\w+);)");
    std::smatch found;
    const std::size_t entry = glsl.find(kEntry);
    // The entry point has to occur exactly once; with a second match it would be unclear which one
    // to rename, so the text is returned unchanged.
    if (entry == std::string::npos || glsl.find(kEntry, entry + 1) != std::string::npos ||
        !std::regex_search(glsl, found, output)) {
        return glsl;
    }
    const std::string colour = found[1].str();
    std::string text = glsl;
    // The old main becomes an ordinary function and a new main calls it first. In the epilogue an
    // alpha of 0.5 becomes int(127.5 + 0.5) = 128, so function 5 passes it against reference 127
    // and discards it against 128.
    text.replace(entry, std::string(kEntry).size(), kBody);
    // Direct3D compares the colour's alpha as a byte with the reference.
    text += "\nuniform int ps_alphaFunc;\n"
            "uniform int ps_alphaRef;\n"
            "\n"
            "void main()\n"
            "{\n"
            "    ps_body();\n"
            "    int alpha = int(clamp(" +
            colour +
            ".a, 0.0, 1.0) * 255.0 + 0.5);\n"
            "    bool passes;\n"
            "    switch (ps_alphaFunc) {\n"
            "    case 1: passes = false; break;\n"
            "    case 2: passes = alpha < ps_alphaRef; break;\n"
            "    case 3: passes = alpha == ps_alphaRef; break;\n"
            "    case 4: passes = alpha <= ps_alphaRef; break;\n"
            "    case 5: passes = alpha > ps_alphaRef; break;\n"
            "    case 6: passes = alpha != ps_alphaRef; break;\n"
            "    case 7: passes = alpha >= ps_alphaRef; break;\n"
            "    default: passes = true; break;\n"
            "    }\n"
            "    if (!passes) {\n"
            "        discard;\n"
            "    }\n"
            "}\n";
    return text;
}

std::uint32_t GlProgram::compileShader(bool vertex, const std::string& glsl)
{
    const std::string text = vertex ? glsl : withAlphaTest(glsl);
    const GLuint shader = glCreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* source = text.c_str();
    const auto length = static_cast<GLint>(text.size());
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        std::fprintf(stderr, "GL device: GL refuses a %s shader:\n%s\n", vertex ? "vertex" : "pixel",
                     infoLog(shader, false).c_str());
        glDeleteShader(shader);
        // GL never gives out the name 0, so the constructor can take it as the sign of a failed
        // shader.
        return 0;
    }
    return shader;
}

GlProgram::GlProgram(std::uint32_t vertexShader, const GlShaderCode& vertex, std::uint32_t pixelShader,
                     const GlShaderCode& pixel)
{
    if (vertexShader == 0 || pixelShader == 0) {
        return;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, pixelShader);
    glLinkProgram(program);
    // A linked program keeps its code without the shaders. Detaching lets GL free a shader as soon
    // as its owner deletes it, and the same shader can be linked into other programs.
    glDetachShader(program, vertexShader);
    glDetachShader(program, pixelShader);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        std::fprintf(stderr, "GL device: GL cannot link a vertex and a pixel shader:\n%s\n",
                     infoLog(program, true).c_str());
        glDeleteProgram(program);
        return;
    }
    m_name = program;
    glUseProgram(program);
    for (const auto& [code, prefix] : {std::pair{&vertex, "vs"}, std::pair{&pixel, "ps"}}) {
        for (const GlShaderCode::SamplerStage& sampler : code->samplers) {
            // The name uses the stage as compiled, the value is the device's: compiled 0 on device
            // stage 3 sets vs_s0 to 3. A location of -1 means that the linked program has no such
            // active uniform.
            const std::string name = std::string(prefix) + "_s" + std::to_string(sampler.compiled);
            const GLint location = glGetUniformLocation(program, name.c_str());
            if (location >= 0) {
                glUniform1i(location, static_cast<GLint>(sampler.device));
            }
        }
    }
    // Needs m_name to be set already, because the locations are asked of it.
    findLocations(vertex, "vs", m_vertex);
    findLocations(pixel, "ps", m_pixel);
    m_alphaFunctionLocation = glGetUniformLocation(program, kAlphaFunction);
    m_alphaReferenceLocation = glGetUniformLocation(program, kAlphaReference);
    // A fresh program's uniforms are 0. That already matches m_alphaReference, but not
    // m_alphaFunction (8), and update() skips values equal to the remembered ones, so the function
    // is sent here.
    if (m_alphaFunctionLocation >= 0) {
        glUniform1i(m_alphaFunctionLocation, static_cast<GLint>(m_alphaFunction));
    }
}

GlProgram::~GlProgram()
{
    if (m_name != 0) {
        glDeleteProgram(m_name);
    }
}

// Asks for each element by name, as GL does not promise that neighbouring elements have
// neighbouring locations. Slot 4 with count 2 asks for vs_c[4] and vs_c[5]; an element the linker
// dropped is kept as -1, so that indices still line up with registers.
void GlProgram::findLocations(const GlShaderCode& code, const char* prefix, Stage& stage)
{
    for (const GlShaderCode::ConstantRange& range : code.constants) {
        Range located{range, {}};
        for (std::uint32_t k = 0; k < range.count; ++k) {
            const std::string name = std::string(prefix) + "_c[" + std::to_string(range.slot + k) + "]";
            located.locations.push_back(glGetUniformLocation(m_name, name.c_str()));
        }
        stage.ranges.push_back(std::move(located));
    }
}

void GlProgram::upload(Stage& stage, const GlRegisterFile& file)
{
    // Serials only rise, so an equal one means that nothing was written since the last upload.
    if (stage.uploaded == file.serial()) {
        return;
    }
    for (const Range& range : stage.ranges) {
        const std::uint32_t count = range.range.count;
        std::uint32_t k = 0;
        while (k < count) {
            const auto dirty = [&](std::uint32_t at) {
                return range.locations[at] >= 0 && file.stamp(range.range.deviceRegister + at) > stage.uploaded;
            };
            if (!dirty(k)) {
                ++k;
                continue;
            }
            // A run of written registers goes up in one call, from its first element on.
            const std::uint32_t first = k;
            // An element without a location ends a run just as an unwritten register does. With
            // four elements of which 1 and 2 are dirty, one call sends two registers from element
            // 1.
            while (k < count && dirty(k)) {
                ++k;
            }
            glUniform4fv(range.locations[first], static_cast<GLsizei>(k - first),
                         file.values(range.range.deviceRegister + first));
        }
    }
    // Set after the ranges are done, since dirty() compares with the old value. Registers never
    // written have stamp 0 and are not sent at first either; the uniform's own initial zero equals
    // the file's.
    stage.uploaded = file.serial();
}

void GlProgram::update(const GlRegisterFile& vertexFile, const GlRegisterFile& pixelFile, std::uint32_t alphaFunction,
                       std::uint32_t alphaReference)
{
    upload(m_vertex, vertexFile);
    upload(m_pixel, pixelFile);
    if (alphaFunction != m_alphaFunction && m_alphaFunctionLocation >= 0) {
        glUniform1i(m_alphaFunctionLocation, static_cast<GLint>(alphaFunction));
    }
    if (alphaReference != m_alphaReference && m_alphaReferenceLocation >= 0) {
        glUniform1i(m_alphaReferenceLocation, static_cast<GLint>(alphaReference));
    }
    m_alphaFunction = alphaFunction;
    m_alphaReference = alphaReference;
}

} // namespace gl
