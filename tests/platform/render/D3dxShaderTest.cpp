// The HLSL compiler and the constant-table reader of the render seam: compiled containers carry
// the constants and samplers each stage uses, GLSL that compiles and links, the vertex inputs and
// the slots; hand-built containers are read checked.
#include "platform/render/D3dxShader.h"
#include "platform/render/ShaderCode.h"
#include "support/ShaderContainers.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using TestSupport::ShaderContainer;

// A vertex and a pixel shader that share their globals, shaped so that declaration and use differ.
// g_notUsed takes a slot without being read, detailMap is declared before baseTexture but sampled
// after it, and notSampled is never read. std_VS reads g_tint[0] and std_PS g_tint[2], so both
// stages have to list the array.
constexpr const char* kPair = R"(
float4x4 g_World;
float4 g_notUsed;
float4x4 g_ViewProjection;
float4 g_tint[3];
float4 g_fog;
sampler2D detailMap;
sampler2D baseTexture;
samplerCUBE notSampled;

struct VertexIn {
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float4 colour : COLOR0;
    float3 normal : NORMAL;
};
struct VertexOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float4 colour : COLOR0;
};

VertexOut std_VS(VertexIn input)
{
    VertexOut output;
    output.position = mul(mul(input.position, g_World), g_ViewProjection);
    output.uv = input.uv;
    output.colour = input.colour * g_tint[0] + float4(input.normal, 0);
    return output;
}

float4 std_PS(VertexOut input) : COLOR0
{
    return tex2D(baseTexture, input.uv) * tex2D(detailMap, input.uv) * input.colour * g_tint[2] + g_fog;
}
)";

// A released-on-scope-exit seam object.
template <class T>
struct Held {
    T* object = nullptr;
    // Runs when the scope is left, also when an ASSERT returns early, so a failed test does not
    // leave its objects behind for the count in TearDown.
    ~Held() { safeRelease(object); }
    // Gives the address for a call to fill. What is already held is not released first, so one
    // Held takes one object.
    T** out() { return &object; }
    T* operator->() const { return object; }
};

// Reads up to the first zero byte, so the buffer has to hold terminated text. Null stands for no
// messages and gives an empty string.
std::string text(ID3DXBuffer* buffer)
{
    return buffer != nullptr ? std::string(static_cast<const char*>(buffer->GetBufferPointer())) : std::string();
}

// Copies the whole buffer, so the result outlives the release of the object. The buffer must not
// be null.
std::vector<std::uint8_t> bytes(ID3DXBuffer* buffer)
{
    const auto* begin = static_cast<const std::uint8_t*>(buffer->GetBufferPointer());
    return std::vector<std::uint8_t>(begin, begin + buffer->GetBufferSize());
}

// The payload words of the comment of the tag (after the tag), or none.
std::vector<std::uint32_t> comment(const std::vector<std::uint8_t>& code, const char (&tag)[5])
{
    const d3d::ShaderCode reader(code);
    const auto walk = reader.instructions();
    EXPECT_TRUE(walk) << walk.problem;
    for (const auto& instruction : walk.value) {
        // A comment's length counts the words after its own token, the tag among them. With a tag
        // and four payload words the length is 5 and the loop below takes words 2 to 5. The check
        // for a length above 0 must come before the tag is read, since an empty comment has no
        // word there.
        if (instruction.opcode == d3d::ShaderCode::kCommentOpcode && instruction.length > 0 &&
            reader.token(instruction.index + 1) == d3d::ShaderCode::tag(tag)) {
            std::vector<std::uint32_t> words;
            for (std::size_t i = 2; i <= instruction.length; ++i) {
                words.push_back(reader.token(instruction.index + i));
            }
            return words;
        }
    }
    // An absent tag and a tag without payload both end as an empty list.
    return {};
}

// The first payload word is the length of the text in bytes, and the text follows, packed into
// words. The length is needed because the last word may be padded: 10 bytes take three words, and
// only 10 of their 12 bytes are text.
std::string glslOf(const std::vector<std::uint8_t>& code)
{
    const std::vector<std::uint32_t> words = comment(code, "GLSL");
    if (words.empty()) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(words.data() + 1), words[0]);
}

// The fields of a constant's description that the tests compare. The name is copied into a string,
// so a row stays valid after the table is released.
struct ConstantRow {
    std::string name;
    D3DXREGISTER_SET set;
    UINT index;
    UINT count;
    D3DXPARAMETER_CLASS parameterClass;
    D3DXPARAMETER_TYPE type;
    UINT elements;
    bool operator==(const ConstantRow&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it to print rows when a comparison
// fails.
void PrintTo(const ConstantRow& row, std::ostream* out)
{
    *out << row.name << " set " << row.set << " at " << row.index << " x" << row.count << " class "
         << row.parameterClass << " type " << row.type << " elements " << row.elements;
}

// Lists the top-level constants in table order. Null as the parent asks for the top level, and the
// index runs up to the count in the table's description.
std::vector<ConstantRow> rows(ID3DXConstantTable* table)
{
    std::vector<ConstantRow> result;
    D3DXCONSTANTTABLE_DESC desc;
    EXPECT_EQ(table->GetDesc(&desc), S_OK);
    for (UINT i = 0; i < desc.Constants; ++i) {
        D3DXCONSTANT_DESC constant;
        // GetConstantDesc takes this as the room in the output array, here one description, and
        // may write to it, so it is set again for each constant.
        UINT count = 1;
        EXPECT_EQ(table->GetConstantDesc(table->GetConstant(nullptr, i), &constant, &count), S_OK);
        result.push_back({constant.Name, constant.RegisterSet, constant.RegisterIndex, constant.RegisterCount,
                          constant.Class, constant.Type, constant.Elements});
    }
    return result;
}

// Counts the live objects around each test. What a test keeps in Held is local to its body and
// gone before TearDown runs, so an object still counted there is a leak.
class D3dxShaderTest : public ::testing::Test {
protected:
    void SetUp() override { m_liveAtStart = d3dLiveObjectCount(); }
    void TearDown() override { EXPECT_EQ(d3dLiveObjectCount(), m_liveAtStart) << "a seam object was not released"; }

    // Compiles the text; the errors are kept in `errors`.
    HRESULT compile(const std::string& source, const char* entry, const char* profile, std::vector<std::uint8_t>& code,
                    const D3DXMACRO* macros = nullptr, ID3DXInclude* include = nullptr)
    {
        // Both buffers are released on return, so what the caller needs is copied out below.
        Held<ID3DXBuffer> shader;
        Held<ID3DXBuffer> messages;
        const HRESULT result = D3DXCompileShader(source.c_str(), static_cast<UINT>(source.size()), macros, include,
                                                 entry, profile, D3DXSHADER_OPTIMIZATION_LEVEL3, shader.out(),
                                                 messages.out(), nullptr);
        errors = text(messages.object);
        // A failed compile empties code, so bytes of an earlier call cannot pass for its result.
        code = shader.object != nullptr ? bytes(shader.object) : std::vector<std::uint8_t>();
        return result;
    }

    std::string errors;

private:
    std::size_t m_liveAtStart = 0;
};

// Compiles both stages from the same source and compares their tables. A stage lists only what it
// uses, yet a float constant keeps the slot its declaration gives it, so g_tint is at 9 in both
// tables. Samplers are instead numbered from 0 by use.
TEST_F(D3dxShaderTest, EachStageListsTheConstantsAndSamplersItUsesAtTheirSlots)
{
    std::vector<std::uint8_t> vertex;
    std::vector<std::uint8_t> pixel;
    ASSERT_EQ(compile(kPair, "std_VS", "vs_2_0", vertex), S_OK) << errors;
    ASSERT_EQ(compile(kPair, "std_PS", "ps_2_0", pixel), S_OK) << errors;
    // The first token names the stage and version: 0xFFFE for a vertex and 0xFFFF for a pixel
    // shader, then 2 and 0. The last token marks the end.
    EXPECT_EQ(ShaderContainer::token(vertex, 0), 0xFFFE0200u);
    EXPECT_EQ(ShaderContainer::token(pixel, 0), 0xFFFF0200u);
    EXPECT_EQ(ShaderContainer::token(vertex, vertex.size() / 4 - 1), 0x0000FFFFu);
    EXPECT_EQ(ShaderContainer::token(pixel, pixel.size() / 4 - 1), 0x0000FFFFu);

    // Slot = byte offset / 16 in declaration order: g_World 0..3, g_notUsed 4, g_ViewProjection
    // 5..8, g_tint 9..11, g_fog 12; the samplers used, in the order the code first samples them.
    Held<ID3DXConstantTable> vertexTable;
    ASSERT_EQ(D3DXGetShaderConstantTableEx(reinterpret_cast<const DWORD*>(vertex.data()),
                                           static_cast<UINT>(vertex.size()), D3DXCONSTTABLE_LARGEADDRESSAWARE,
                                           vertexTable.out()),
              S_OK);
    // Slot 4 belongs to g_notUsed, which is missing from the list and leaves a gap between 3 and
    // 5. g_tint shows all three elements, though the shader reads only the first.
    EXPECT_EQ(rows(vertexTable.object),
              (std::vector<ConstantRow>{{"g_World", D3DXRS_FLOAT4, 0, 4, D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 1},
                                        {"g_ViewProjection", D3DXRS_FLOAT4, 5, 4, D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 1},
                                        {"g_tint", D3DXRS_FLOAT4, 9, 3, D3DXPC_VECTOR, D3DXPT_FLOAT, 3}}));
    Held<ID3DXConstantTable> pixelTable;
    ASSERT_EQ(D3DXGetShaderConstantTableEx(reinterpret_cast<const DWORD*>(pixel.data()),
                                           static_cast<UINT>(pixel.size()), 0, pixelTable.out()),
              S_OK);
    // baseTexture gets stage 0 because it is sampled first, and notSampled gets none.
    EXPECT_EQ(rows(pixelTable.object),
              (std::vector<ConstantRow>{{"g_tint", D3DXRS_FLOAT4, 9, 3, D3DXPC_VECTOR, D3DXPT_FLOAT, 3},
                                        {"g_fog", D3DXRS_FLOAT4, 12, 1, D3DXPC_VECTOR, D3DXPT_FLOAT, 1},
                                        {"baseTexture", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1},
                                        {"detailMap", D3DXRS_SAMPLER, 1, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1}}));

    // The slot block repeats each record's compiled register, in record order.
    EXPECT_EQ(comment(vertex, "SLOT"), (std::vector<std::uint32_t>{3, 0, 5, 9}));
    EXPECT_EQ(comment(pixel, "SLOT"), (std::vector<std::uint32_t>{4, 9, 12, 0, 1}));
    // Vertex inputs: usage, usage index, location (the GL device's location of the usage).
    EXPECT_EQ(comment(vertex, "ATTR"), (std::vector<std::uint32_t>{4, 0, 0, 0, 5, 0, 8, 10, 0, 4, 3, 0, 3}));
    // The vertex list above is a count of 4 and then three words for each input, in the order of
    // the struct. TEXCOORD0 is 5, 0, 8: usage 5, index 0, location 8. A pixel shader has no vertex
    // inputs and so no such block.
    EXPECT_TRUE(comment(pixel, "ATTR").empty());
}

// Takes the GLSL out of both containers, looks for the names and lines it must contain, and then
// lets glslang parse and link the pair.
TEST_F(D3dxShaderTest, TheGlslOfBothStagesCompilesAndLinksByName)
{
    std::vector<std::uint8_t> vertex;
    std::vector<std::uint8_t> pixel;
    ASSERT_EQ(compile(kPair, "std_VS", "vs_2_0", vertex), S_OK) << errors;
    ASSERT_EQ(compile(kPair, "std_PS", "ps_2_0", pixel), S_OK) << errors;
    const std::string vertexText = glslOf(vertex);
    const std::string pixelText = glslOf(pixel);
    // A search backwards from position 0 can match only at the start, so the version line has to
    // open the text.
    ASSERT_EQ(vertexText.rfind("#version 330", 0), 0u) << vertexText;

    // The locations are the ones in the ATTR block. The two gl_Position lines turn Direct3D's clip
    // space into OpenGL's. Depth runs from 0 to w in one and from -w to w in the other, so with w
    // = 1 a z of 0 becomes -1 and a z of 1 stays 1.
    for (const char* expected : {"uniform vec4 vs_c[", "layout(location = 0) in vec4 a_POSITION",
                                 "layout(location = 3) in vec3 a_NORMAL", "layout(location = 8) in vec2 a_TEXCOORD0",
                                 "layout(location = 4) in vec4 a_COLOR0", "out vec2 v_TEXCOORD0",
                                 "out vec4 v_COLOR0", "gl_Position.y = -gl_Position.y",
                                 "gl_Position.z = 2.0 * gl_Position.z - gl_Position.w"}) {
        EXPECT_NE(vertexText.find(expected), std::string::npos) << expected << " in\n" << vertexText;
    }
    for (const char* expected :
         {"uniform vec4 ps_c[", "uniform sampler2D ps_s0;", "uniform sampler2D ps_s1;", "in vec2 v_TEXCOORD0",
          "in vec4 v_COLOR0", "texture(ps_s0", "texture(ps_s1"}) {
        EXPECT_NE(pixelText.find(expected), std::string::npos) << expected << " in\n" << pixelText;
    }
    EXPECT_EQ(pixelText.find("binding"), std::string::npos) << "GLSL 330 has no binding qualifier";
    EXPECT_EQ(pixelText.find("gl_Position.y"), std::string::npos);

    // glslang needs this before a shader is parsed.
    glslang::InitializeProcess();
    glslang::TShader vertexShader(EShLangVertex);
    glslang::TShader pixelShader(EShLangFragment);
    // setStrings keeps the pointers and does not copy the text, so this array and the two strings
    // must live until parsing is done.
    const char* sources[] = {vertexText.c_str(), pixelText.c_str()};
    vertexShader.setStrings(&sources[0], 1);
    pixelShader.setStrings(&sources[1], 1);
    ASSERT_TRUE(vertexShader.parse(GetDefaultResources(), 330, ECoreProfile, false, false, EShMsgDefault))
        << vertexShader.getInfoLog();
    ASSERT_TRUE(pixelShader.parse(GetDefaultResources(), 330, ECoreProfile, false, false, EShMsgDefault))
        << pixelShader.getInfoLog();
    // Declared after the shaders and so destroyed before them, the order glslang asks for, since
    // the program refers to their parsed code.
    glslang::TProgram program;
    program.addShader(&vertexShader);
    program.addShader(&pixelShader);
    EXPECT_TRUE(program.link(EShMsgDefault)) << program.getInfoLog();
}

// A vertex output named POSITION, as shader model 2 names it, is the clip-space position.
TEST_F(D3dxShaderTest, APositionOutputIsTheClipPosition)
{
    const std::string source = "float4x4 g_wvp;\n"
                               "struct Out { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
                               "Out std_VS(float4 p : POSITION, float2 uv : TEXCOORD0)\n"
                               "{ Out o; o.position = mul(p, g_wvp); o.uv = uv; return o; }\n";
    std::vector<std::uint8_t> code;
    ASSERT_EQ(compile(source, "std_VS", "vs_2_0", code), S_OK) << errors;
    const std::string glsl = glslOf(code);
    EXPECT_NE(glsl.find("gl_Position = "), std::string::npos) << glsl;
    // The position must not also be passed on as an ordinary varying.
    EXPECT_EQ(glsl.find("v_POSITION"), std::string::npos) << glsl;
    EXPECT_NE(glsl.find("out vec2 v_TEXCOORD0"), std::string::npos) << glsl;
}

// Supplies a file through the include interface and chooses a branch by a macro, then checks by
// the constants found that both reached the compiler. g_instance is declared only if DO_INSTANCING
// is defined, while SCALE must be given in each run, since both branches need it.
TEST_F(D3dxShaderTest, MacrosAndIncludesReachTheCompiler)
{
    struct Include : ID3DXInclude {
        // Open hands out pointers straight into these strings, so an entry must not change between
        // its Open and its Close.
        std::map<std::string, std::string> files;
        std::vector<std::string> calls;
        HRESULT Open(D3DXINCLUDE_TYPE type, const char* name, const void*, const void** data, UINT* size) override
        {
            calls.push_back(std::string(type == D3DXINC_LOCAL ? "local " : "system ") + name);
            const auto found = files.find(name);
            if (found == files.end()) {
                return E_FAIL;
            }
            *data = found->second.data();
            *size = static_cast<UINT>(found->second.size());
            return S_OK;
        }
        // Only the pointer comes back, so the file is found by comparing it with the data of each
        // stored string. A pointer that matches none leaves no entry.
        HRESULT Close(const void* data) override
        {
            for (const auto& [name, content] : files) {
                if (content.data() == data) {
                    calls.push_back("close " + name);
                }
            }
            return S_OK;
        }
    } include;
    include.files["common.fxh"] = "float4 g_fromInclude;\n";
    const std::string source = "#include \"common.fxh\"\n"
                               "#ifdef DO_INSTANCING\nfloat4 g_instance;\n#define EXTRA g_instance\n"
                               "#else\n#define EXTRA float4(0, 0, 0, 0)\n#endif\n"
                               "float4 std_PS(float4 p : SV_Position) : COLOR0 { return g_fromInclude * SCALE + EXTRA; }\n";
    // The pair of nulls ends the list, as no count is passed.
    const D3DXMACRO macros[] = {{"DO_INSTANCING", "1"}, {"SCALE", "2.0"}, {nullptr, nullptr}};
    std::vector<std::uint8_t> code;
    ASSERT_EQ(compile(source, "std_PS", "ps_2_0", code, macros, &include), S_OK) << errors;
    EXPECT_EQ(include.calls, (std::vector<std::string>{"local common.fxh", "close common.fxh"}));
    Held<ID3DXConstantTable> table;
    ASSERT_EQ(D3DXGetShaderConstantTableEx(reinterpret_cast<const DWORD*>(code.data()), static_cast<UINT>(code.size()),
                                           0, table.out()),
              S_OK);
    const std::vector<ConstantRow> found = rows(table.object);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "g_fromInclude");
    EXPECT_EQ(found[1].name, "g_instance");

    // Without the macro the other branch compiles; a missing include is asked once and fails.
    const D3DXMACRO scaleOnly[] = {{"SCALE", "2.0"}, {nullptr, nullptr}};
    ASSERT_EQ(compile(source, "std_PS", "ps_2_0", code, scaleOnly, &include), S_OK) << errors;
    include.files.clear();
    // Drops the entries of the two compiles above, so the list below belongs to the failing one.
    include.calls.clear();
    // E_FAIL is what Open returned, and it comes through as the result. No Close follows an Open
    // that failed.
    EXPECT_EQ(compile(source, "std_PS", "ps_2_0", code, scaleOnly, &include), E_FAIL);
    EXPECT_EQ(include.calls, (std::vector<std::string>{"local common.fxh"}));
    EXPECT_NE(errors.find("common.fxh"), std::string::npos) << errors;
}

// A failed compile must give three things at once: a failing code, no container and a message that
// names the cause. The expected text is only looked for inside the message, so more may stand
// around it.
TEST_F(D3dxShaderTest, FailuresAnswerTheCompilersTextAndNoCode)
{
    struct Case {
        const char* source;
        const char* entry;
        const char* profile;
        const char* expected; // in the error text
    };
    // g_first takes slots 0 to 29, so g_late[3] would need 30 to 32, while a pixel shader has 0 to
    // 31. It fails although only g_late[0] is read, as the array counts as a whole. BOGUS is no
    // usage at all, whereas TEXCOORD8 and PSIZE are refused for want of a location.
    const Case cases[] = {
        {"float4 std_PS( : COLOR0 { return 0; }", "std_PS", "ps_2_0", "ERROR"},
        {"float4 std_PS() : COLOR0 { return 0; }", "std_PS", "fx_2_0", "unsupported profile 'fx_2_0'"},
        {"float4 std_PS() : COLOR0 { return 0; }", "missing", "ps_2_0", "entry point 'missing'"},
        {"float3 g_three;\nfloat4 std_PS() : COLOR0 { return float4(g_three, 1); }", "std_PS", "ps_2_0",
         "constant 'g_three': only float4, float4x4 and arrays of them"},
        {"float4 g_first[30];\nfloat4 g_late[3];\nfloat4 std_PS() : COLOR0 { return g_late[0]; }", "std_PS", "ps_2_0",
         "constant 'g_late' passes the 32 constant registers"},
        {"float4 std_VS(float4 p : BOGUS) : SV_Position { return p; }", "std_VS", "vs_2_0",
         "vertex input semantic 'BOGUS' is not a vertex declaration usage"},
        {"float4 std_VS(float4 p : TEXCOORD8) : SV_Position { return p; }", "std_VS", "vs_2_0",
         "vertex input semantic 'TEXCOORD8' has no attribute location"},
        {"float4 std_VS(float4 p : PSIZE) : SV_Position { return p; }", "std_VS", "vs_2_0",
         "vertex input semantic 'PSIZE' has no attribute location"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> code;
        EXPECT_TRUE(FAILED(compile(c.source, c.entry, c.profile, code))) << c.source;
        EXPECT_TRUE(code.empty()) << c.source;
        EXPECT_NE(errors.find(c.expected), std::string::npos) << c.source << "\n" << errors;
    }
}

// Builds a container piece by piece, without the compiler, and reads back what was put in. The
// table must be found and read although a definition, a declaration and an instruction stand
// beside it in the same container.
TEST_F(D3dxShaderTest, AHandBuiltContainerIsReadWithItsDefaultsAndInstructions)
{
    // g_colour has two registers from 3 on, with eight floats of defaults, four for each register.
    const std::vector<std::uint8_t> code = ShaderContainer(ShaderContainer::kPixel20)
                                               .constant("g_colour", ShaderContainer::kFloat4, 3, 2,
                                                         {1, 2, 3, 4, 5, 6, 7, 8})
                                               .constant("baseMap", ShaderContainer::kSampler, 2, 1)
                                               .def(0, 0.5f, 0, 0, 1)
                                               .dclSampler(2)
                                               .instruction(1, {ShaderContainer::r(0), ShaderContainer::c(3)})
                                               .bytes();
    Held<ID3DXConstantTable> table;
    ASSERT_EQ(D3DXGetShaderConstantTableEx(reinterpret_cast<const DWORD*>(code.data()), static_cast<UINT>(code.size()),
                                           0, table.out()),
              S_OK);
    D3DXCONSTANT_DESC desc;
    UINT count = 1;
    ASSERT_EQ(table->GetConstantDesc(table->GetConstant(nullptr, 0), &desc, &count), S_OK);
    EXPECT_STREQ(desc.Name, "g_colour");
    EXPECT_EQ(desc.RegisterIndex, 3u);
    ASSERT_NE(desc.DefaultValue, nullptr);
    float defaults[8];
    std::memcpy(defaults, desc.DefaultValue, sizeof(defaults));
    EXPECT_EQ(defaults[0], 1.0f);
    EXPECT_EQ(defaults[7], 8.0f);
    ASSERT_EQ(table->GetConstantDesc(table->GetConstant(nullptr, 1), &desc, &count), S_OK);
    EXPECT_STREQ(desc.Name, "baseMap");
    EXPECT_EQ(desc.RegisterSet, D3DXRS_SAMPLER);
    // A constant built without defaults reports null, which a caller has to check before reading.
    EXPECT_EQ(desc.DefaultValue, nullptr);
    // There are two constants, so index 2 is the first past the end.
    EXPECT_EQ(table->GetConstant(nullptr, 2), nullptr);
    EXPECT_EQ(table->GetConstant(table->GetConstant(nullptr, 0), 0), nullptr) << "no members";
    EXPECT_EQ(table->GetConstantDesc(nullptr, &desc, &count), D3DERR_INVALIDCALL);
}

TEST_F(D3dxShaderTest, MalformedContainersAreRefused)
{
    // The offsets below rely on this layout: the table opens with a header of 28 bytes, followed
    // by records of 20, so g_a is at 28 and s at 48. Within a record the name is at 0, the
    // register index at 6, the count at 8, the type at 12 and the defaults at 16; index and count
    // are 16 bits wide.
    const ShaderContainer sound = ShaderContainer(ShaderContainer::kVertex20)
                                      .constant("g_a", ShaderContainer::kFloat4, 0, 4)
                                      .constant("s", ShaderContainer::kSampler, 0, 1);
    const std::vector<std::uint8_t> table = sound.tableBytes();
    // Changes a copy of the table and builds a whole container around it, so the cases do not
    // affect one another.
    auto withWord = [&](std::size_t byte, std::uint32_t value) {
        std::vector<std::uint8_t> changed = table;
        std::memcpy(changed.data() + byte, &value, 4);
        return sound.bytesWithTable(changed);
    };
    auto withHalf = [&](std::size_t byte, std::uint16_t value) {
        std::vector<std::uint8_t> changed = table;
        std::memcpy(changed.data() + byte, &value, 2);
        return sound.bytesWithTable(changed);
    };
    std::vector<std::uint8_t> noEnd = sound.bytes();
    noEnd.resize(noEnd.size() - 4);
    // Bytes 4 to 7 hold the comment token, with its length in words from bit 16 up. Byte 6 is the
    // low byte of that length, so 0xFF makes it at least 255 words.
    std::vector<std::uint8_t> longComment = sound.bytes();
    longComment[6] = 0xFF; // the comment's length now runs past the end
    // The version token is stored low byte first, so changing byte 2 turns 0xFFFE0200 into
    // 0xFFFF0200.
    std::vector<std::uint8_t> pixelRegisters = sound.bytes();
    pixelRegisters[2] = 0xFF; // the same table in a pixel shader: registers 0..3 fit
    std::vector<std::uint8_t> lastWord = table;
    // The name of the first record is moved to the last four bytes of the table, which are filled
    // with letters. No zero follows inside the table, so a search for the end of the string has to
    // stop at the table's end.
    const auto lastAt = static_cast<std::uint32_t>(lastWord.size() - 4);
    std::memcpy(lastWord.data() + 28, &lastAt, 4);
    std::memcpy(lastWord.data() + lastAt, "abcd", 4);
    const std::vector<std::uint8_t> unterminated = sound.bytesWithTable(lastWord);
    // Registers 30 to 33, while a pixel shader ends at 31.
    const std::vector<std::uint8_t> pixelPast =
        ShaderContainer(ShaderContainer::kPixel20).constant("g_a", ShaderContainer::kFloat4, 30, 4).bytes();

    struct Case {
        const char* what;
        std::vector<std::uint8_t> code;
        HRESULT expected;
    };
    // In a vertex shader 253 + 4 registers end at 257, one past 256. The sampler cases are 16 + 1
    // and 0 + 17 against 16 stages. A count of 0xFFFFFFFF times 20 bytes, or an offset of
    // 0xFFFFFFF0 with the records added, wraps in 32 bits and could seem to fit. Defaults placed 8
    // bytes before the end leave too little for four registers of 16 bytes. A missing table has a
    // code of its own, apart from the malformed cases.
    const Case cases[] = {
        {"sound", sound.bytes(), S_OK},
        {"pixel shader within its registers", pixelRegisters, S_OK},
        {"no table", ShaderContainer(ShaderContainer::kVertex20).withoutTable().bytes(), D3DXERR_INVALIDDATA},
        {"empty", {}, D3DERR_INVALIDCALL},
        {"version 1.1", ShaderContainer(0xFFFE0101u).bytes(), D3DERR_INVALIDCALL},
        {"no end token", noEnd, D3DERR_INVALIDCALL},
        {"comment past the end", longComment, D3DERR_INVALIDCALL},
        {"header size past the table", withWord(0, 4096), D3DERR_INVALIDCALL},
        {"header size below the header", withWord(0, 20), D3DERR_INVALIDCALL},
        {"records past the table", withWord(12, 1000), D3DERR_INVALIDCALL},
        {"huge record count", withWord(12, 0xFFFFFFFFu), D3DERR_INVALIDCALL},
        {"records offset past the table", withWord(16, 0xFFFFFFF0u), D3DERR_INVALIDCALL},
        {"records apart from the header", withWord(16, 32), D3DERR_INVALIDCALL},
        {"name past the table", withWord(28, 4096), D3DERR_INVALIDCALL},
        {"unterminated name", unterminated, D3DERR_INVALIDCALL},
        {"creator past the table", withWord(4, 9999), D3DERR_INVALIDCALL},
        {"type past the table", withWord(28 + 12, 4094), D3DERR_INVALIDCALL},
        {"defaults past the table", withWord(28 + 16, static_cast<std::uint32_t>(table.size() - 8)),
         D3DERR_INVALIDCALL},
        {"vertex registers past 256", withHalf(28 + 6, 253), D3DERR_INVALIDCALL},
        {"vertex register 256 of none", withHalf(28 + 6, 256), D3DERR_INVALIDCALL},
        {"pixel registers past 32", pixelPast, D3DERR_INVALIDCALL},
        {"sampler stage 16", withHalf(48 + 6, 16), D3DERR_INVALIDCALL},
        {"sampler stages past 16", withHalf(48 + 8, 17), D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        Held<ID3DXConstantTable> read;
        EXPECT_EQ(D3DXGetShaderConstantTableEx(reinterpret_cast<const DWORD*>(c.code.data()),
                                               static_cast<UINT>(c.code.size()), 0, read.out()),
                  c.expected)
            << c.what;
        // A refusal must leave the output null, and a success must fill it.
        EXPECT_EQ(read.object != nullptr, c.expected == S_OK) << c.what;
    }
}

} // namespace
