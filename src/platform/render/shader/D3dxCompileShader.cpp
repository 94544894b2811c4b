// The HLSL compiler behind D3DXCompileShader: glslang's HLSL front end turns the text into
// SPIR-V, SPIRV-Cross turns that into GLSL 330, and the result is wrapped in the shader container
// that D3dxShader.h describes, with a constant table built from glslang's reflection.
//
// glslang declares its HLSL-only settings under this switch; the installed library has them.
#define ENABLE_HLSL 1

#include "platform/render/D3dxShader.h"
#include "platform/render/ShaderCode.h"
#include "platform/render/gl/GlAttributes.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using d3d::ShaderCode;

constexpr const char* kCreator = "merchant HLSL compiler";
// A comment holds at most this many tokens after its first.
constexpr std::size_t kMaxCommentTokens = 0x7FFF;

// D3DDECLUSAGE numbers of the vertex input semantics.
struct SemanticUsage {
    const char* name;
    std::uint32_t usage;
};
// Matched whole and in upper case, after the index digits are taken off, so POSITIONT is not
// mistaken for POSITION.
constexpr SemanticUsage kSemanticUsages[] = {
    {"POSITION", 0}, {"BLENDWEIGHT", 1}, {"BLENDINDICES", 2}, {"NORMAL", 3},  {"PSIZE", 4},
    {"TEXCOORD", 5}, {"TANGENT", 6},     {"BINORMAL", 7},     {"TESSFACTOR", 8}, {"POSITIONT", 9},
    {"COLOR", 10},   {"FOG", 11},        {"DEPTH", 12},       {"SAMPLE", 13},
};

// glslang is set up once per process and is not used by two compiles at once.
std::mutex& compilerLock()
{
    static std::mutex lock;
    // A local static is initialised once, even with several threads calling. It runs before the
    // mutex is returned, so no compile can start ahead of the set-up.
    static const bool initialised = glslang::InitializeProcess();
    (void)initialised;
    return lock;
}

// Hands glslang's include requests to the caller's include handler.
class IncludeBridge : public glslang::TShader::Includer {
public:
    // The handler stays the caller's. It may be null, in which case open() refuses the include.
    explicit IncludeBridge(ID3DXInclude* include) : m_include(include) {}

    IncludeResult* includeLocal(const char* name, const char* includer, size_t) override
    {
        IncludeResult* result = open(D3DXINC_LOCAL, name, includer);
        // Remembers just the latest quoted include; a success clears the name, so that a system
        // include of another file is not mistaken for the second try.
        m_failedLocal = result == nullptr ? name : "";
        return result;
    }

    IncludeResult* includeSystem(const char* name, const char* includer, size_t) override
    {
        // A quoted include that failed locally is asked again as a system include; the handler
        // has answered it already.
        if (m_failedLocal == name) {
            // Forgotten after one use, so that a later system include of the same name does reach
            // the handler.
            m_failedLocal.clear();
            return nullptr;
        }
        return open(D3DXINC_SYSTEM, name, includer);
    }

    void releaseInclude(IncludeResult* result) override
    {
        if (result == nullptr) {
            return;
        }
        // userData is the pointer that Open() gave, which the handler gets back to free. The
        // result object itself holds no copy of the text.
        m_include->Close(result->userData);
        delete result;
    }

private:
    IncludeResult* open(D3DXINCLUDE_TYPE type, const char* name, const char* includer)
    {
        if (m_include == nullptr) {
            return nullptr;
        }
        // The handler is told which opened file asks, by that file's data pointer. An include in
        // the main text finds no entry and passes null; one inside a.fxh passes the data of a.fxh.
        const auto parent = m_opened.find(includer != nullptr ? includer : "");
        const void* data = nullptr;
        UINT bytes = 0;
        // Data may be null for an empty file, but null with a size above zero counts as a failure,
        // since glslang would read from it.
        if (FAILED(m_include->Open(type, name, parent != m_opened.end() ? parent->second : nullptr, &data, &bytes)) ||
            (data == nullptr && bytes > 0)) {
            return nullptr;
        }
        // Stored under the requested name, which comes back as the includer when this file has
        // includes of its own.
        m_opened[name] = data;
        return new IncludeResult(name, static_cast<const char*>(data), bytes, const_cast<void*>(data));
    }

    ID3DXInclude* m_include;
    std::map<std::string, const void*> m_opened;
    std::string m_failedLocal;
};

struct Profile {
    EShLanguage stage = EShLangVertex;
    std::uint32_t version = 0; // 0: not a profile the compiler knows
    const char* prefix = "";   // of the GLSL names: "vs" or "ps"
};

// Builds the version token: the stage's marker in the upper half, the model in the lower, so
// "ps_3_0" ends in 0x0300 and "ps_2_0" in 0x0200. Another text, or null, gives the default profile
// with version 0, which D3DXCompileShader() reports as unsupported.
Profile parseProfile(const char* profile)
{
    const std::string_view text = profile != nullptr ? profile : "";
    if (text == "vs_2_0" || text == "vs_3_0") {
        return {EShLangVertex, (ShaderCode::kVertexVersionHigh << 16) | (text[3] == '3' ? 0x0300u : 0x0200u), "vs"};
    }
    if (text == "ps_2_0" || text == "ps_3_0") {
        return {EShLangFragment, (ShaderCode::kPixelVersionHigh << 16) | (text[3] == '3' ? 0x0300u : 0x0200u), "ps"};
    }
    return {};
}

// The list ends at the first entry with a null name, and a null list gives an empty text.
// {"LIGHTS", "4"} becomes "#define LIGHTS 4"; an entry without a definition becomes a bare define.
std::string preamble(const D3DXMACRO* defines)
{
    std::string text;
    for (const D3DXMACRO* macro = defines; macro != nullptr && macro->Name != nullptr; ++macro) {
        text += "#define ";
        text += macro->Name;
        if (macro->Definition != nullptr && macro->Definition[0] != '\0') {
            text += ' ';
            text += macro->Definition;
        }
        text += '\n';
    }
    return text;
}

// One constant or sampler of the table, as compiled.
struct TableEntry {
    std::string name;
    std::uint16_t registerSet = 0;
    std::uint16_t registerIndex = 0;
    std::uint16_t registerCount = 0;
    ShaderCode::TypeInfo type;
};

// One vertex input: its declaration usage, usage index and attribute location.
struct Attribute {
    std::uint32_t usage = 0;
    std::uint32_t usageIndex = 0;
    std::uint32_t location = 0;
};

struct Compiled {
    std::string glsl;
    std::vector<TableEntry> entries; // constants by register, then samplers by stage
    std::vector<Attribute> attributes;
};

// Splits "TEXCOORD3" into the name and the index; false for a name the vertex inputs cannot have.
bool vertexSemantic(const std::string& semantic, Attribute& attribute)
{
    // Steps back over the digits at the end: in "TEXCOORD12" it stops at 8, which leaves the name
    // TEXCOORD and the index 12. Without digits the index keeps its default of 0.
    std::size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1])) != 0) {
        --digits;
    }
    const std::string name = semantic.substr(0, digits);
    if (digits < semantic.size()) {
        // Two digits at most, which also keeps std::stoul within its range.
        if (semantic.size() - digits > 2) {
            return false;
        }
        attribute.usageIndex = static_cast<std::uint32_t>(std::stoul(semantic.substr(digits)));
    }
    for (const SemanticUsage& usage : kSemanticUsages) {
        if (name == usage.name) {
            attribute.usage = usage.usage;
            return true;
        }
    }
    return false;
}

// HLSL semantics do not depend on case, while the tables and the GLSL names compared later do.
// Null becomes an empty string, which nameInterface() reports as a missing semantic.
std::string upper(const char* text)
{
    std::string result = text != nullptr ? text : "";
    for (char& c : result) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

// SPIRV-Cross over one SPIR-V module, its context freed at the end. The first failure is kept
// as text; later calls after a failure do nothing.
class CrossCompiler {
public:
    // Each step needs the handle of the one before, so the chain stops at the first failure and
    // the remaining handles stay null. The compiler takes ownership of the parsed module.
    explicit CrossCompiler(const std::vector<unsigned>& spirv)
    {
        if (!check(spvc_context_create(&m_context))) {
            return;
        }
        spvc_parsed_ir ir = nullptr;
        if (check(spvc_context_parse_spirv(m_context, spirv.data(), spirv.size(), &ir)) &&
            check(spvc_context_create_compiler(m_context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                               &m_compiler))) {
            check(spvc_compiler_create_shader_resources(m_compiler, &m_resources));
        }
    }
    ~CrossCompiler()
    {
        // The context owns the compiler, the resource lists and the strings they hand out, so this
        // one call frees them and nothing taken from them may be used afterwards.
        if (m_context != nullptr) {
            spvc_context_destroy(m_context);
        }
    }
    CrossCompiler(const CrossCompiler&) = delete;
    CrossCompiler& operator=(const CrossCompiler&) = delete;

    // Gives an empty list after a failure, so that the loops over it do nothing and need no test
    // of their own. The records are copied, but the names in them still belong to SPIRV-Cross.
    std::vector<spvc_reflected_resource> resources(spvc_resource_type type)
    {
        const spvc_reflected_resource* list = nullptr;
        size_t count = 0;
        if (!ok() || !check(spvc_resources_get_resource_list_for_type(m_resources, type, &list, &count))) {
            return {};
        }
        return std::vector<spvc_reflected_resource>(list, list + count);
    }

    spvc_compiler compiler() const { return m_compiler; }
    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    // Keeps the first problem; false once there is one.
    bool fail(const std::string& problem)
    {
        if (m_error.empty()) {
            m_error = problem;
        }
        // Always false, so that a caller can report and return in one statement.
        return false;
    }
    bool check(spvc_result result)
    {
        // A later success does not hide an earlier failure, because the answer comes from ok() and
        // not from this result alone. If the context itself could not be created, there is nothing
        // to ask for a message and "failed" is used.
        if (result != SPVC_SUCCESS && m_error.empty()) {
            const char* text = m_context != nullptr ? spvc_context_get_last_error_string(m_context) : nullptr;
            return fail(std::string("SPIR-V to GLSL: ") + (text != nullptr ? text : "failed") + "\n");
        }
        return ok();
    }

    // The GLSL text with the options this system needs.
    std::string glsl(bool vertex)
    {
        // Comes after the renaming and flattening, as compiling writes the text from the names and
        // decorations set by then. A vertex shader also gets two changes to its position: depth
        // goes from Direct3D's 0..w to GL's -w..w (z becomes 2z - w), and y is negated. The
        // 420pack extension stays off, so the text must do without binding layouts.
        spvc_compiler_options settings = nullptr;
        const char* text = nullptr;
        const bool done =
            ok() && check(spvc_compiler_create_compiler_options(m_compiler, &settings)) &&
            check(spvc_compiler_options_set_uint(settings, SPVC_COMPILER_OPTION_GLSL_VERSION, 330)) &&
            check(spvc_compiler_options_set_bool(settings, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE)) &&
            check(spvc_compiler_options_set_bool(settings, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION,
                                                 SPVC_FALSE)) &&
            check(spvc_compiler_options_set_bool(settings, SPVC_COMPILER_OPTION_FIXUP_DEPTH_CONVENTION,
                                                 vertex ? SPVC_TRUE : SPVC_FALSE)) &&
            check(spvc_compiler_options_set_bool(settings, SPVC_COMPILER_OPTION_FLIP_VERTEX_Y,
                                                 vertex ? SPVC_TRUE : SPVC_FALSE)) &&
            check(spvc_compiler_install_compiler_options(m_compiler, settings)) &&
            check(spvc_compiler_compile(m_compiler, &text));
        // The text belongs to the context and is copied out before that goes away.
        return done && text != nullptr ? std::string(text) : std::string();
    }

private:
    spvc_context m_context = nullptr;
    spvc_compiler m_compiler = nullptr;
    spvc_resources m_resources = nullptr;
    std::string m_error;
};

// The constants of the stage's global block that the stage uses: float4 or float4x4, or arrays of
// them; the block becomes the register array `<prefix>_c`.
void collectConstants(CrossCompiler& cross, const std::set<std::string>& used, const Profile& profile,
                      Compiled& compiled)
{
    const spvc_compiler compiler = cross.compiler();
    const std::string arrayName = std::string(profile.prefix) + "_c";
    for (const spvc_reflected_resource& block : cross.resources(SPVC_RESOURCE_TYPE_UNIFORM_BUFFER)) {
        const spvc_type type = spvc_compiler_get_type_handle(compiler, block.base_type_id);
        const unsigned members = spvc_type_get_num_member_types(type);
        for (unsigned i = 0; i < members && cross.ok(); ++i) {
            const char* name = spvc_compiler_get_member_name(compiler, block.base_type_id, i);
            // A constant the stage does not use gets no table entry, but keeps its place in the
            // block, so the registers of the others do not move.
            if (name == nullptr || !used.contains(name)) {
                continue;
            }
            const spvc_type member = spvc_compiler_get_type_handle(compiler, spvc_type_get_member_type(type, i));
            const unsigned columns = spvc_type_get_columns(member);
            const unsigned dimensions = spvc_type_get_num_array_dimensions(member);
            // A register is four floats, so what is accepted fills whole registers: one column for
            // float4, four for float4x4, with at most one array dimension whose size is a plain
            // number.
            if (spvc_type_get_basetype(member) != SPVC_BASETYPE_FP32 || spvc_type_get_vector_size(member) != 4 ||
                (columns != 1 && columns != 4) || dimensions > 1 ||
                (dimensions == 1 && !spvc_type_array_dimension_is_literal(member, 0))) {
                cross.fail(std::string("constant '") + name + "': only float4, float4x4 and arrays of them\n");
                return;
            }
            unsigned offset = 0;
            if (!cross.check(spvc_compiler_type_struct_member_offset(compiler, type, i, &offset))) {
                return;
            }
            const unsigned elements = dimensions == 1 ? spvc_type_get_array_dimension(member, 0) : 1u;
            // A float4x4 array of 3 at offset 64 takes 4 * 3 = 12 registers from register 4 on,
            // that is 4 to 15.
            const unsigned registers = columns * elements;
            // Offsets are in bytes and a register has 16, so a remainder would put the constant
            // across two registers.
            if (offset % 16 != 0) {
                cross.fail(std::string("constant '") + name + "' does not start a register\n");
                return;
            }
            const std::uint32_t registerFile = profile.stage == EShLangVertex ? ShaderCode::kVertexRegisterFile
                                                                              : ShaderCode::kPixelRegisterFile;
            // Checked before the values are narrowed to 16 bits for the table entry.
            if (offset / 16 + registers > registerFile) {
                cross.fail(std::string("constant '") + name + "' passes the " + std::to_string(registerFile) +
                           " constant registers\n");
                return;
            }
            TableEntry entry;
            entry.name = name;
            entry.registerSet = ShaderCode::kRegisterSetFloat4;
            entry.registerIndex = static_cast<std::uint16_t>(offset / 16);
            entry.registerCount = static_cast<std::uint16_t>(registers);
            entry.type = {static_cast<std::uint16_t>(columns == 4 ? D3DXPC_MATRIX_COLUMNS : D3DXPC_VECTOR),
                          static_cast<std::uint16_t>(D3DXPT_FLOAT),
                          static_cast<std::uint16_t>(columns == 4 ? 4 : 1),
                          4,
                          static_cast<std::uint16_t>(elements),
                          0};
            compiled.entries.push_back(entry);
        }
        // The variable and its type both get the name, because GLSL can use either for a block.
        // Flattened, the block is a plain vec4 array whose element n is register n, and GlProgram
        // asks for its elements as vs_c[n] or ps_c[n].
        spvc_compiler_set_name(compiler, block.id, arrayName.c_str());
        spvc_compiler_set_name(compiler, block.base_type_id, arrayName.c_str());
        cross.check(spvc_compiler_flatten_buffer_block(compiler, block.id));
    }
    // Has to run before the samplers are added: their register indices start at 0 again and would
    // be sorted in among the constants.
    std::stable_sort(compiled.entries.begin(), compiled.entries.end(),
                     [](const TableEntry& a, const TableEntry& b) { return a.registerIndex < b.registerIndex; });
}

// The samplers the stage uses take stages 0, 1, ... in the order the code first samples them.
void collectSamplers(CrossCompiler& cross, const std::set<std::string>& used, const Profile& profile,
                     Compiled& compiled)
{
    const spvc_compiler compiler = cross.compiler();
    std::uint16_t stage = 0;
    std::uint32_t unused = 0;
    for (const spvc_reflected_resource& sampler : cross.resources(SPVC_RESOURCE_TYPE_SAMPLED_IMAGE)) {
        // A binding in the text would need a newer GLSL than 330. The device sets the sampler
        // uniforms by name instead.
        spvc_compiler_unset_decoration(compiler, sampler.id, SpvDecorationBinding);
        spvc_compiler_unset_decoration(compiler, sampler.id, SpvDecorationDescriptorSet);
        const char* name = spvc_compiler_get_name(compiler, sampler.id);
        if (name == nullptr || !used.contains(name)) {
            // Unused samplers are renamed apart, as vs_u0, vs_u1 and so on, so that they cannot
            // clash with the numbered vs_s names. They take no stage and no table entry.
            spvc_compiler_set_name(compiler, sampler.id,
                                   (std::string(profile.prefix) + "_u" + std::to_string(unused++)).c_str());
            continue;
        }
        if (stage >= ShaderCode::kSamplerStages) {
            cross.fail("more samplers than sampler stages\n");
            return;
        }
        // Other image dimensions than those listed below stay a 2D sampler.
        D3DXPARAMETER_TYPE type = D3DXPT_SAMPLER2D;
        switch (spvc_type_get_image_dimension(spvc_compiler_get_type_handle(compiler, sampler.type_id))) {
        case SpvDim1D: type = D3DXPT_SAMPLER1D; break;
        case SpvDim3D: type = D3DXPT_SAMPLER3D; break;
        case SpvDimCube: type = D3DXPT_SAMPLERCUBE; break;
        default: break;
        }
        TableEntry entry;
        // Copied here because the renaming below can replace the string that the pointer refers
        // to. The table keeps the HLSL name, and the text gets the numbered one.
        entry.name = name;
        entry.registerSet = ShaderCode::kRegisterSetSampler;
        entry.registerIndex = stage;
        entry.registerCount = 1;
        entry.type = {static_cast<std::uint16_t>(D3DXPC_OBJECT), static_cast<std::uint16_t>(type), 1, 1, 1, 0};
        compiled.entries.push_back(entry);
        // The second used sampler of a pixel shader becomes ps_s1 and has register index 1, so the
        // name can be rebuilt from the stage alone.
        spvc_compiler_set_name(compiler, sampler.id,
                               (std::string(profile.prefix) + "_s" + std::to_string(stage)).c_str());
        ++stage;
    }
}

// Vertex inputs take the attribute location of their usage and are named `a_<SEMANTIC>`; the
// values passed from the vertex to the pixel shader are named `v_<SEMANTIC>`, pixel outputs
// `o_<SEMANTIC>`.
void nameInterface(CrossCompiler& cross, const Profile& profile, Compiled& compiled)
{
    const spvc_compiler compiler = cross.compiler();
    const bool vertex = profile.stage == EShLangVertex;
    for (const spvc_reflected_resource& input : cross.resources(SPVC_RESOURCE_TYPE_STAGE_INPUT)) {
        // The semantic comes from the decoration that compile() asks glslang to keep; an input
        // without one gives an empty string.
        const std::string semantic =
            upper(spvc_compiler_get_decoration_string(compiler, input.id, SpvDecorationHlslSemanticGOOGLE));
        if (semantic.empty()) {
            cross.fail(std::string("input '") + input.name + "' has no semantic\n");
            return;
        }
        if (vertex) {
            Attribute attribute;
            if (!vertexSemantic(semantic, attribute)) {
                cross.fail("vertex input semantic '" + semantic + "' is not a vertex declaration usage\n");
                return;
            }
            // The GL device points each declaration element at the location of its usage.
            const int location = gl::attributeLocation(static_cast<std::uint8_t>(attribute.usage),
                                                       static_cast<std::uint8_t>(attribute.usageIndex));
            if (location < 0) {
                cross.fail("vertex input semantic '" + semantic + "' has no attribute location\n");
                return;
            }
            attribute.location = static_cast<std::uint32_t>(location);
            // Fixes the location in the text, so that the linker cannot choose another.
            // GlShaderCode::read() checks the same location again when the container is loaded.
            spvc_compiler_set_decoration(compiler, input.id, SpvDecorationLocation, attribute.location);
            compiled.attributes.push_back(attribute);
        } else {
            // GLSL 330 has no locations on the values between the stages. They are matched by
            // name, so both stages have to arrive at the same v_ name.
            spvc_compiler_unset_decoration(compiler, input.id, SpvDecorationLocation);
        }
        spvc_compiler_set_name(compiler, input.id, ((vertex ? "a_" : "v_") + semantic).c_str());
    }
    for (const spvc_reflected_resource& output : cross.resources(SPVC_RESOURCE_TYPE_STAGE_OUTPUT)) {
        const std::string semantic =
            upper(spvc_compiler_get_decoration_string(compiler, output.id, SpvDecorationHlslSemanticGOOGLE));
        if (semantic.empty()) {
            cross.fail(std::string("output '") + output.name + "' has no semantic\n");
            return;
        }
        if (vertex && (semantic == "POSITION" || semantic == "POSITION0")) {
            // Shader model 2's name of the clip-space position.
            spvc_compiler_unset_decoration(compiler, output.id, SpvDecorationLocation);
            spvc_compiler_set_decoration(compiler, output.id, SpvDecorationBuiltIn, SpvBuiltInPosition);
            // Goes on without a v_ name, since a built-in position is written to gl_Position.
            continue;
        }
        // Pixel outputs keep their location: it picks the render target, and
        // GlProgram::withAlphaTest() looks for the output at location 0.
        if (vertex) {
            spvc_compiler_unset_decoration(compiler, output.id, SpvDecorationLocation);
        }
        spvc_compiler_set_name(compiler, output.id, ((vertex ? "v_" : "o_") + semantic).c_str());
    }
}

// The stage compiled, or the compiler's messages.
struct CompileResult {
    Compiled compiled;
    std::string errors; // empty when it worked
};

// Takes the text through glslang's parse, link and reflection to SPIR-V, and then through
// SPIRV-Cross to GLSL. A failure at any stage ends up as text in errors. The caller holds
// compilerLock() for the whole call.
CompileResult compile(const char* source, UINT sourceLength, const D3DXMACRO* defines, ID3DXInclude* include,
                      const char* functionName, const Profile& profile)
{
    CompileResult result;
    if (functionName == nullptr || functionName[0] == '\0') {
        result.errors = "no entry point\n";
        return result;
    }
    const std::string prelude = preamble(defines);
    const char* text = source != nullptr ? source : "";
    // A null source is compiled as an empty text, whatever length was given with it.
    const int length = static_cast<int>(source != nullptr ? sourceLength : 0u);
    const char* name = "source";

    glslang::TShader shader(profile.stage);
    shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
    // glslang keeps the pointer and not a copy, so prelude must live until the parse is done.
    shader.setPreamble(prelude.c_str());
    shader.setEntryPoint(functionName);
    shader.setSourceEntryPoint(functionName);
    shader.setEnvInput(glslang::EShSourceHlsl, profile.stage, glslang::EShClientOpenGL, 100);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Keeps the semantics in the SPIR-V, which names the interface.
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    shader.setAutoMapLocations(true);
    // Besides reading HLSL by SPIR-V's rules, this accepts Direct3D 9 constructs and lays out
    // constants by HLSL's offset rules, on which the register numbers in collectConstants() rest.
    const auto messages = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules | EShMsgHlslDX9Compatible |
                                                   EShMsgHlslOffsets);
    IncludeBridge includer(include);
    if (!shader.parse(GetDefaultResources(), 100, false, messages, includer)) {
        result.errors = shader.getInfoLog();
        return result;
    }
    // Declared after the shader so that it is destroyed first; glslang wants a program gone before
    // its shaders.
    glslang::TProgram program;
    program.addShader(&shader);
    // The steps build on each other, and || stops at the first that fails. The linker's messages
    // can be in either log, so both are joined.
    if (!program.link(messages) || !program.mapIO() || !program.buildReflection()) {
        result.errors = std::string("entry point '") + functionName + "' cannot be linked:\n" + program.getInfoLog() +
                        shader.getInfoLog();
        return result;
    }
    // Reflection lists the uniforms the stage can reach. The SPIR-V still declares the rest, so
    // the collectors below filter by these names.
    std::set<std::string> used;
    for (int i = 0; i < program.getNumUniformVariables(); ++i) {
        used.insert(program.getUniform(i).name);
    }

    std::vector<unsigned> spirv;
    glslang::SpvOptions options;
    glslang::GlslangToSpv(*program.getIntermediate(profile.stage), spirv, &options);

    CrossCompiler cross(spirv);
    // Constants go first so that the samplers end up behind them, and the names must be set before
    // glsl() writes the text. Once one step has failed, the later ones find empty resource lists
    // and glsl() returns an empty text.
    collectConstants(cross, used, profile, result.compiled);
    collectSamplers(cross, used, profile, result.compiled);
    nameInterface(cross, profile, result.compiled);
    result.compiled.glsl = cross.glsl(profile.stage == EShLangVertex);
    result.errors = cross.error();
    return result;
}

class BytesOut {
public:
    // Values are appended as they lie in memory, so the container has the machine's byte order,
    // which wordAt() in GlShaderCode.cpp also reads.
    void u16(std::uint16_t value) { append(&value, 2); }
    void u32(std::uint32_t value) { append(&value, 4); }
    // The closing zero is written too, which is why offsets over texts count size + 1.
    void text(const std::string& value) { append(value.c_str(), value.size() + 1); }
    // Zeros up to whole tokens.
    void pad() { m_bytes.resize((m_bytes.size() + 3) / 4 * 4, 0); }
    std::size_t size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

    // A comment of the tag around the payload; false when it does not fit one comment.
    bool comment(const char (&tag)[5], const BytesOut& payload)
    {
        // One token for the tag and the payload rounded up: 10 bytes give 1 + 3 = 4 tokens.
        const std::size_t tokens = 1 + (payload.size() + 3) / 4;
        // Refused before anything is written, so the bytes so far stay as they were.
        if (tokens > kMaxCommentTokens) {
            return false;
        }
        // The token count sits in the upper half above the opcode, and does not include this first
        // token itself.
        u32(ShaderCode::kCommentOpcode | (static_cast<std::uint32_t>(tokens) << 16));
        u32(ShaderCode::tag(tag));
        m_bytes.insert(m_bytes.end(), payload.m_bytes.begin(), payload.m_bytes.end());
        pad();
        return true;
    }

private:
    void append(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }

    std::vector<std::uint8_t> m_bytes;
};

// Lays out the header, records, types, names, creator and target in that order. Offsets count from
// the start of the table, after the comment's tag. They are worked out before anything is written,
// so the writes below must keep to the same order and sizes.
BytesOut constantTable(const Compiled& compiled, std::uint32_t version, const char* profile)
{
    const auto count = static_cast<std::uint32_t>(compiled.entries.size());
    const std::uint32_t recordsAt = ShaderCode::kTableHeaderBytes;
    const std::uint32_t typesAt = recordsAt + count * static_cast<std::uint32_t>(ShaderCode::kRecordBytes);
    std::uint32_t textAt = typesAt + count * static_cast<std::uint32_t>(ShaderCode::kTypeBytes);
    std::vector<std::uint32_t> nameOffsets;
    for (const TableEntry& entry : compiled.entries) {
        // With the names "a" and "tint", the second starts 2 bytes after the first and the creator
        // text 7 bytes after it.
        nameOffsets.push_back(textAt);
        textAt += static_cast<std::uint32_t>(entry.name.size() + 1);
    }
    const std::uint32_t creatorAt = textAt;
    const std::uint32_t targetAt = creatorAt + static_cast<std::uint32_t>(std::strlen(kCreator) + 1);

    BytesOut out;
    out.u32(ShaderCode::kTableHeaderBytes);
    out.u32(creatorAt);
    out.u32(version);
    out.u32(count);
    out.u32(recordsAt);
    out.u32(0);
    out.u32(targetAt);
    for (std::uint32_t i = 0; i < count; ++i) {
        const TableEntry& entry = compiled.entries[i];
        // A record comes to 20 bytes: the name offset, four 16-bit fields, the type offset and a
        // zero word. ShaderCode::kRecordBytes has to agree, or the type offsets point elsewhere.
        out.u32(nameOffsets[i]);
        out.u16(entry.registerSet);
        out.u16(entry.registerIndex);
        out.u16(entry.registerCount);
        out.u16(0);
        // Types are not shared between entries: record i points at type i.
        out.u32(typesAt + i * static_cast<std::uint32_t>(ShaderCode::kTypeBytes));
        out.u32(0);
    }
    for (const TableEntry& entry : compiled.entries) {
        // Six 16-bit fields and a zero word make 16 bytes, the size that ShaderCode::kTypeBytes
        // has to state.
        out.u16(entry.type.parameterClass);
        out.u16(entry.type.parameterType);
        out.u16(entry.type.rows);
        out.u16(entry.type.columns);
        out.u16(entry.type.elements);
        out.u16(entry.type.structMembers);
        out.u32(0);
    }
    for (const TableEntry& entry : compiled.entries) {
        out.text(entry.name);
    }
    out.text(kCreator);
    out.text(profile);
    return out;
}

// The container of D3dxShader.h; false when a part does not fit its comment.
bool container(const Compiled& compiled, const Profile& profile, const char* profileName, BytesOut& out)
{
    out.u32(profile.version);
    if (!out.comment("CTAB", constantTable(compiled, profile.version, profileName))) {
        return false;
    }
    BytesOut glsl;
    // The length leaves out the zero that text() adds, so GlShaderCode::read() gets the GLSL
    // without it.
    glsl.u32(static_cast<std::uint32_t>(compiled.glsl.size()));
    glsl.text(compiled.glsl);
    if (!out.comment("GLSL", glsl)) {
        return false;
    }
    // Three words an input, in the order in which GlShaderCode::read() takes them. A pixel shader
    // has no such list.
    if (profile.stage == EShLangVertex) {
        BytesOut attributes;
        attributes.u32(static_cast<std::uint32_t>(compiled.attributes.size()));
        for (const Attribute& attribute : compiled.attributes) {
            attributes.u32(attribute.usage);
            attributes.u32(attribute.usageIndex);
            attributes.u32(attribute.location);
        }
        out.comment("ATTR", attributes);
    }
    // Repeats the registers as compiled, in the order of the table's records. When the registers
    // in the constant table are moved later, this list still tells which slot of the GLSL array or
    // which sampler name a record belongs to.
    BytesOut slots;
    slots.u32(static_cast<std::uint32_t>(compiled.entries.size()));
    for (const TableEntry& entry : compiled.entries) {
        slots.u32(entry.registerIndex);
    }
    out.comment("SLOT", slots);
    out.u32(ShaderCode::kEndToken);
    return true;
}

// The caller gets the buffer with its one reference and has to release it. An empty block skips
// the copy, as its data pointer may be null.
ID3DXBuffer* bufferOf(const void* data, std::size_t size)
{
    ID3DXBuffer* buffer = nullptr;
    D3DXCreateBuffer(static_cast<DWORD>(size), &buffer);
    if (size > 0) {
        std::memcpy(buffer->GetBufferPointer(), data, size);
    }
    return buffer;
}

} // namespace

HRESULT D3DXCompileShader(const char* source, UINT sourceLength, const D3DXMACRO* defines, ID3DXInclude* include,
                          const char* functionName, const char* profile, DWORD, ID3DXBuffer** shader,
                          ID3DXBuffer** errors, ID3DXConstantTable** constantTable)
{
    // The outputs are optional and are cleared first, so that a failure cannot leave an old
    // pointer in them.
    if (shader != nullptr) {
        *shader = nullptr;
    }
    if (errors != nullptr) {
        *errors = nullptr;
    }
    if (constantTable != nullptr) {
        *constantTable = nullptr;
    }
    const Profile stage = parseProfile(profile);
    std::string problem;
    BytesOut code;
    if (stage.version == 0) {
        problem = std::string("unsupported profile '") + (profile != nullptr ? profile : "") + "'\n";
    } else {
        // Held until the container is written, and released before the constant table is made,
        // which needs no glslang.
        const std::lock_guard<std::mutex> guard(compilerLock());
        const CompileResult result = compile(source, sourceLength, defines, include, functionName, stage);
        problem = result.errors;
        if (problem.empty() && !container(result.compiled, stage, profile, code)) {
            problem = "the compiled shader is too large for its container\n";
        }
    }
    if (!problem.empty()) {
        // The size includes the closing zero, so the buffer can be read as a C string.
        if (errors != nullptr) {
            *errors = bufferOf(problem.c_str(), problem.size() + 1);
        }
        return E_FAIL;
    }
    // Made before the shader buffer, so that a failure here returns with *shader still null and
    // nothing to release. The table is read back from the finished container, as it would be for a
    // shader loaded from disk.
    if (constantTable != nullptr) {
        const HRESULT result = D3DXGetShaderConstantTableEx(reinterpret_cast<const DWORD*>(code.bytes().data()),
                                                            static_cast<UINT>(code.size()), 0, constantTable);
        if (FAILED(result)) {
            return result;
        }
    }
    if (shader != nullptr) {
        *shader = bufferOf(code.bytes().data(), code.size());
    }
    return S_OK;
}
