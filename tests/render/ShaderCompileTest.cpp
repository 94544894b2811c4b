// Compiling a shader handle's source: the defines and definitions reach the compiler, included
// files are read from the source's folder and waited for while they load, and a source that does
// not compile is reported and answers an empty buffer.
#include "core/Hash.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/ComRefBuffer.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/VfsFixture.h"
#include "platform/render/D3dxShader.h"
#include "render/Resources/ShaderNodes/ShaderHandle_Dx9.h"
#include "support/RecordedReports.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Render::ShaderHandle;
using Render::ShaderHandle_Dx9;
using Render::ShaderParam;

// Gives the id under which the tree knows a file: the hash of its absolute lower-case path,
// started from 0.
std::uint32_t hashOf(const char* path) { return Core::hashString(0, path); }

// The names of the constants and samplers of compiled code, in table order.
std::vector<std::string> constantNames(const Core::Buffer& code)
{
    ID3DXConstantTable* table = nullptr;
    std::vector<std::string> names;
    if (FAILED(D3DXGetShaderConstantTableEx(reinterpret_cast<const DWORD*>(code.data()), code.size(), 0, &table))) {
        ADD_FAILURE() << "no constant table";
        return names;
    }
    D3DXCONSTANTTABLE_DESC desc;
    table->GetDesc(&desc);
    for (UINT i = 0; i < desc.Constants; ++i) {
        D3DXCONSTANT_DESC constant;
        // On the way in this is the room for descriptions, on the way out the number found, so it
        // is set to 1 again for each constant.
        UINT count = 1;
        table->GetConstantDesc(table->GetConstant(nullptr, i), &constant, &count);
        // The description's name points into the table, so it is copied before the table is
        // released.
        names.emplace_back(constant.Name);
    }
    table->Release();
    return names;
}

// The first word of compiled code names its kind and version: 0xFFFF in the upper half for a pixel
// shader, 0xFFFE for a vertex shader, then major and minor version. So ps_2_0 gives 0xFFFF0200.
// Code shorter than one word, such as the empty buffer of a failed compilation, gives 0.
std::uint32_t versionOf(const Core::Buffer& code)
{
    std::uint32_t version = 0;
    if (code.size() >= 4) {
        std::memcpy(&version, code.data(), 4);
    }
    return version;
}

// A file tree over a folder of the test's files with a generic manager; shaders of
// "/shaders/water.fx" by default.
class ShaderCompile : public VfsTest::VfsFixture {
protected:
    void SetUp() override
    {
        VfsFixture::SetUp();
        // Global defines are shared by all handles, so they are cleared before and after each
        // test; otherwise the FOG of one test would reach the shaders of the next.
        ShaderHandle::clearGlobalDefines();
        parameters.sourcePathHash = hashOf("/shaders/water.fx");
        parameters.nodePathHash = hashOf("/shaders/water.psh");
        // The folder's key is a hash to be carried on: continued with "common.fxh" it has to give
        // the hash of "/shaders/common.fxh", which is the id the include test expects. The slash
        // is therefore part of the key.
        parameters.folderKey = Core::hashString(hashOf("/shaders"), "/");
        parameters.profile = "ps_2_0";
        parameters.entryPoint = "std_PS";
        parameters.compileFlags = D3DXSHADER_OPTIMIZATION_LEVEL3;
    }

    void TearDown() override
    {
        ShaderHandle::clearGlobalDefines();
        // Undoes the choice of report codes made by the test of failing sources, which would
        // otherwise silence reports in later tests.
        Core::freeEnabledReportCodes();
        if (manager) {
            manager->setBudget(0);
        }
        // The replaced instance is put back before the fixture gives up its own reference to the
        // manager.
        m_manager.reset();
        manager.reset();
        Core::FsRoot::replaceInstance(nullptr);
        tree.reset();
        VfsFixture::TearDown();
    }

    // Called by each test in place of a fixed set-up, since the files differ. They are written
    // before the tree is initialised over the folder, so that it finds them there. An empty list
    // leaves a tree without the source, which is how the missing-file test works.
    void start(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& [path, text] : files) {
            folder.write(path, text);
        }
        tree = Core::makeRef<Core::FsRoot>();
        Core::FsRoot::replaceInstance(tree.get());
        {
            const VfsTest::WorkingFolder inside(folder.path());
            ASSERT_TRUE(tree->initialize(core()));
        }
        manager = Core::makeRef<Core::GenericManager>(nullptr, 0x1234);
        manager->setBudget(0x100000);
        m_manager.emplace(manager.get());
    }

    // Generates until an answer comes while the inputs load (or gives up).
    Core::RefPtr<Core::Buffer> generated(ShaderHandle_Dx9& shader)
    {
        Core::RefPtr<Core::Buffer> answer;
        // Null means that an input is still loading, so another frame is run. An empty buffer is
        // an answer too, that of a missing or failing source, and ends the wait; callers have to
        // check the size as well. If the wait gives up, the result is null.
        tickUntil([&] {
            answer = shader.generate();
            return static_cast<bool>(answer);
        });
        return answer;
    }

    // Runs frames until the input of the path is loaded.
    bool loaded(ShaderHandle_Dx9& shader, const char* path)
    {
        // Only files the shader has already asked for are among its inputs, so generate() or
        // Open() has to come before this call.
        for (const auto& input : shader.inputs()) {
            if (input->id() == hashOf(path)) {
                // A failed load ends the wait as well, and isLoaded() then turns it into false.
                return tickUntil([&] { return ShaderHandle::inputReady(*input) || input->hasFailed(); }) &&
                       input->isLoaded();
            }
        }
        ADD_FAILURE() << path << " is no input";
        return false;
    }

    ShaderParam parameters;
    VfsTest::TempFolder folder;
    Core::RefPtr<Core::FsRoot> tree;
    Core::RefPtr<Core::GenericManager> manager;

private:
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_manager;
};

TEST_F(ShaderCompile, ASourceCompilesOnceLoadedIntoTheCodeOfItsProfile)
{
    start({{"shaders/water.fx", "float4 g_colour;\n"
                                "float4 std_PS() : COLOR0 { return g_colour; }\n"
                                "float4 std_VS(float4 p : POSITION) : SV_Position { return p * g_colour; }\n"}});
    ShaderHandle_Dx9 pixel(parameters);
    const TestSupport::RecordedReports reports;
    // The first call can only ask for the source, as no frame has run since the tree was made.
    EXPECT_FALSE(pixel.generate()) << "the source is still loading";
    const Core::RefPtr<Core::Buffer> code = generated(pixel);
    ASSERT_TRUE(code);
    EXPECT_NE(dynamic_cast<Core::ComRefBuffer<ID3DXBuffer>*>(code.get()), nullptr);
    EXPECT_EQ(versionOf(*code), 0xFFFF0200u);
    // The name is in the table because std_PS reads it; a constant that the entry point does not
    // use is left out.
    EXPECT_EQ(constantNames(*code), std::vector<std::string>{"g_colour"});

    parameters.profile = "vs_2_0";
    parameters.entryPoint = "std_VS";
    ShaderHandle_Dx9 vertex(parameters);
    const Core::RefPtr<Core::Buffer> vertexCode = generated(vertex);
    ASSERT_TRUE(vertexCode);
    EXPECT_EQ(versionOf(*vertexCode), 0xFFFE0200u);
    EXPECT_TRUE(reports.lines().empty());
}

TEST_F(ShaderCompile, AMissingSourceAnswersAnEmptyBufferWithoutAReport)
{
    start({});
    ShaderHandle_Dx9 shader(parameters);
    const TestSupport::RecordedReports reports;
    // Called once without running frames: a file the tree does not have is answered at once, with
    // a buffer that exists but is empty, and not with the null that means waiting.
    const Core::RefPtr<Core::Buffer> code = shader.generate();
    ASSERT_TRUE(code);
    EXPECT_EQ(code->size(), 0u);
    EXPECT_TRUE(reports.lines().empty());
}

TEST_F(ShaderCompile, DefinitionsSplitIntoNamedMacrosWithoutBlanks)
{
    using Macros = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* definitions;
        Macros macros;
    };
    // Pieces end at semicolons and lose all their blanks, inner ones too. "A=1;B ;;C=x y" gives A
    // as 1, B as 1 because it has no equals sign, nothing for the empty piece, and C as xy. An
    // equals sign with nothing behind it gives an empty definition, as for D, and not 1. Only the
    // first one separates, so F becomes "a=b". A piece without a name, such as " = 5", is dropped.
    const Case cases[] = {
        {"A=1;B ;;C=x y", {{"A", "1"}, {"B", "1"}, {"C", "xy"}}},
        {nullptr, {}},
        {"", {}},
        {" = 5; ;=", {}},
        {"D=;E = 2 ", {{"D", ""}, {"E", "2"}}},
        {"F=a=b", {{"F", "a=b"}}},
        {"DO_INSTANCING", {{"DO_INSTANCING", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definitions != nullptr ? c.definitions : "(none)");
        std::vector<D3DXMACRO> macros{{"GIVEN", "0"}};
        // D3DXMACRO holds bare character pointers, so the strings behind them have to outlive the
        // macros. A deque can grow at its end without moving the strings it already holds, which
        // keeps earlier pointers valid.
        std::deque<std::string> storage;
        ShaderHandle_Dx9::appendDefinitions(c.definitions, macros, storage);
        ASSERT_FALSE(macros.empty());
        EXPECT_STREQ(macros.front().Name, "GIVEN") << "after the given macros";
        Macros got;
        // Every entry behind the given one is read as a macro, so appendDefinitions must not add
        // the closing null entry that the compiler expects at the end of its list.
        for (std::size_t i = 1; i < macros.size(); ++i) {
            got.emplace_back(macros[i].Name, macros[i].Definition);
        }
        EXPECT_EQ(got, c.macros);
        for (std::size_t i = 1; i < macros.size(); ++i) {
            // This compares addresses and not text: the pointer must be the very one the string
            // database answers for that name.
            EXPECT_EQ(macros[i].Name, Core::StringDatabase::instance()->intern(macros[i].Name)) << "interned";
        }
    }
}

TEST_F(ShaderCompile, TheGlobalDefinesAndTheHandlesDefinitionsReachTheCompiler)
{
    // C names the constant the shader returns.
    start({{"shaders/water.fx", "#if A != 1 || B != 1 || FOG != 2\n"
                                "#error the macros did not arrive\n"
                                "#endif\n"
                                "float4 xy;\n"
                                "float4 other;\n"
                                "float4 std_PS() : COLOR0 { return C; }\n"}});
    // FOG comes from the global defines, A, B and C from the handle's own definitions. If one of
    // A, B and FOG is missing or wrong, the #error stops the compilation and the code is empty.
    ShaderHandle::setGlobalDefine("FOG", "2");
    parameters.definitions = "A=1;B ;;C=x y";
    ShaderHandle_Dx9 shader(parameters);
    const Core::RefPtr<Core::Buffer> code = generated(shader);
    ASSERT_TRUE(code);
    ASSERT_GT(code->size(), 0u);
    // C was given as "x y" and arrives as xy, so the shader returns that constant; the unused
    // "other" does not appear.
    EXPECT_EQ(constantNames(*code), std::vector<std::string>{"xy"});
}

TEST_F(ShaderCompile, AShaderWaitsQuietlyForAnIncludeStillLoadingAndCompilesOnALaterRead)
{
    start({{"shaders/water.fx", "#include \"Common.FXH\"\n"
                                "float4 std_PS() : COLOR0 { return g_common; }\n"},
           {"shaders/common.fxh", "float4 g_common;\n"}});
    ShaderHandle_Dx9 shader(parameters);
    const TestSupport::RecordedReports reports;
    // This call asks for the source alone; the include is not known until the compiler reads the
    // loaded text.
    EXPECT_FALSE(shader.generate());
    ASSERT_TRUE(loaded(shader, "/shaders/water.fx"));

    // The include is asked for by its lower-case name in the source's folder.
    EXPECT_FALSE(shader.generate()) << "the include is still loading";
    EXPECT_FALSE(shader.includePending()) << "cleared once the compilation gave up";
    // The source is input 0 and the include was added behind it by the compilation that gave up.
    // The wait below finds it in this list.
    ASSERT_EQ(shader.inputs().size(), 2u);
    EXPECT_EQ(shader.inputs()[1]->id(), hashOf("/shaders/common.fxh"));
    // The message is built only when the check fails, and then there is a first line to print.
    EXPECT_TRUE(reports.lines().empty()) << reports.lines().front();

    ASSERT_TRUE(loaded(shader, "/shaders/common.fxh"));
    const Core::RefPtr<Core::Buffer> code = shader.generate();
    ASSERT_TRUE(code);
    EXPECT_EQ(constantNames(*code), std::vector<std::string>{"g_common"});
    EXPECT_TRUE(reports.lines().empty());
}

TEST_F(ShaderCompile, IncludeOpenAnswersTheLoadedBytesAndFailsForALoadingOrMissingFile)
{
    start({{"shaders/water.fx", "source"}, {"shaders/common.fxh", "common"}});
    ShaderHandle_Dx9 shader(parameters);
    const void* data = nullptr;
    UINT bytes = 0;
    // Both failures answer E_FAIL, and only includePending() tells them apart: it stays false for
    // a file that does not exist and becomes true for one that is still loading.
    EXPECT_EQ(shader.Open(D3DXINC_LOCAL, "missing.fxh", nullptr, &data, &bytes), E_FAIL);
    EXPECT_FALSE(shader.includePending()) << "nothing to wait for";
    // Asking in another case finds the same file, and this request is what puts it among the
    // inputs that the wait below searches.
    EXPECT_EQ(shader.Open(D3DXINC_LOCAL, "COMMON.fxh", nullptr, &data, &bytes), E_FAIL);
    EXPECT_TRUE(shader.includePending());
    ASSERT_TRUE(loaded(shader, "/shaders/common.fxh"));
    // The include is looked up in the source's folder for the system kind as well as for the local
    // one.
    ASSERT_EQ(shader.Open(D3DXINC_SYSTEM, "common.fxh", nullptr, &data, &bytes), S_OK);
    // The text is built with the length given, so it does not depend on a closing zero behind the
    // bytes.
    EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), "common");
    EXPECT_EQ(shader.Close(data), S_OK);
}

TEST_F(ShaderCompile, ASourceThatDoesNotCompileIsReportedAndAnswersAnEmptyBuffer)
{
    start({{"shaders/water.fx", "float4 std_PS() : COLOR0 { return undefined_name; }\n"},
           {"shaders/sky.fx", "#include \"missing.fxh\"\nfloat4 std_PS() : COLOR0 { return 0; }\n"}});
    const TestSupport::RecordedReports reports;
    ShaderHandle_Dx9 shader(parameters);
    const Core::RefPtr<Core::Buffer> code = generated(shader);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->size(), 0u);
    ASSERT_EQ(reports.lines().size(), 1u);
    const std::string& line = reports.lines().front();
    // The beginning of the report is compared letter by letter, the 82 included, so a change to
    // what is printed there fails the test. The compiler's own message follows it, and is only
    // searched for the undefined name.
    const std::string head = ".\\Resources\\ShaderNodes\\ShaderHandle_Dx9(82) : Report from "
                             "'Render::ShaderHandle_Dx9::compile' : Failed to compile shader /shaders/water.fx with "
                             "ps_2_0:\n";
    EXPECT_EQ(line.substr(0, head.size()), head);
    EXPECT_NE(line.find("undefined_name"), std::string::npos) << line;

    // A missing include fails at once; with the channel off nothing is reported.
    Core::enableReportCodes({ShaderHandle_Dx9::kReportChannel + 1});
    // The folder key still belongs to "/shaders", so the include is looked for as
    // "/shaders/missing.fxh".
    parameters.sourcePathHash = hashOf("/shaders/sky.fx");
    ShaderHandle_Dx9 sky(parameters);
    const Core::RefPtr<Core::Buffer> skyCode = generated(sky);
    ASSERT_TRUE(skyCode);
    EXPECT_EQ(skyCode->size(), 0u);
    // The one line is the report of the first shader.
    EXPECT_EQ(reports.lines().size(), 1u);
}

} // namespace

namespace {

// Reads the whole file unchanged, without line-end translation. A file that cannot be opened fails
// the test and gives an empty text.
std::string dataFile(const char* path)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The constants and samplers of the code compiled from the text, with their registers; empty
// when it does not compile.
std::vector<std::string> compiledTable(const std::string& text, const char* entry, const char* profile)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    // Neither macros nor an include handler are passed, so the text has to compile on its own.
    const HRESULT result = D3DXCompileShader(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, entry,
                                             profile, D3DXSHADER_OPTIMIZATION_LEVEL3, &code, &errors, nullptr);
    // A failed compilation is reported here, with the compiler's messages, before they are
    // released. The code then stays null, the table is skipped and the answer is empty.
    EXPECT_EQ(result, S_OK) << (errors != nullptr ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    safeRelease(errors);
    std::vector<std::string> rows;
    ID3DXConstantTable* table = nullptr;
    if (code != nullptr && SUCCEEDED(D3DXGetShaderConstantTableEx(static_cast<const DWORD*>(code->GetBufferPointer()),
                                                                  code->GetBufferSize(), 0, &table))) {
        D3DXCONSTANTTABLE_DESC desc;
        table->GetDesc(&desc);
        for (UINT i = 0; i < desc.Constants; ++i) {
            D3DXCONSTANT_DESC constant;
            UINT count = 1;
            table->GetConstantDesc(table->GetConstant(nullptr, i), &constant, &count);
            // A row reads like "g_World set 2 at 0 x4": register set 2 holds float constants and
            // set 3 samplers, followed by the first register and the number of registers. The text
            // is copied, so the rows outlive the table.
            rows.push_back(std::string(constant.Name) + " set " + std::to_string(constant.RegisterSet) + " at " +
                           std::to_string(constant.RegisterIndex) + " x" + std::to_string(constant.RegisterCount));
        }
        table->Release();
    }
    safeRelease(code);
    return rows;
}

// The device's default shaders and the backdrop are HLSL text compiled with the entry points of
// every effect; the built-in default shaders are the two halves of "/default.fx".
TEST(BuiltInShaders, TheDefaultShadersAreTheHalvesOfTheDefaultEffectAndTheBackdropCompiles)
{
    const std::string effect = dataFile("default.fx");
    const auto vertex = compiledTable(effect, "std_VS", "vs_2_0");
    const auto pixel = compiledTable(effect, "std_PS", "ps_2_0");
    // A matrix takes four registers here, so g_World fills 0 to 3 and g_ViewProjection starts at
    // 4.
    EXPECT_EQ(vertex, (std::vector<std::string>{"g_World set 2 at 0 x4", "g_ViewProjection set 2 at 4 x4"}));
    EXPECT_EQ(pixel, (std::vector<std::string>{"g_diffuseMap set 3 at 0 x1"}));
    // Only the tables are compared: names, register sets and places have to agree, while a
    // difference in the instructions alone would go unnoticed.
    EXPECT_EQ(compiledTable(dataFile("resources/DEFAULT.VSH"), "std_VS", "vs_2_0"), vertex);
    EXPECT_EQ(compiledTable(dataFile("resources/DEFAULT.PSH"), "std_PS", "ps_2_0"), pixel);

    const std::string backdrop = dataFile("resources/BACKDROP.FX");
    // An empty table also results from a failed compilation, but compiledTable has then already
    // failed the test.
    EXPECT_TRUE(compiledTable(backdrop, "std_VS", "vs_2_0").empty()) << "corners in clip space: no constants";
    EXPECT_EQ(compiledTable(backdrop, "std_PS", "ps_2_0"), (std::vector<std::string>{"g_backdrop set 3 at 0 x1"}));
}

// The palette effect that draws a surface in its owner's colour reads the colour parameter in its
// pixel half.
TEST(BuiltInShaders, ThePaletteEffectCompilesWithTheColourInItsPixelHalf)
{
    const std::string effect = dataFile("palette.fx");
    EXPECT_EQ(compiledTable(effect, "std_VS", "vs_2_0"),
              (std::vector<std::string>{"g_World set 2 at 0 x4", "g_ViewProjection set 2 at 4 x4"}));
    // The colour sits in register 8, behind the eight that the two matrices take in the vertex
    // half; moving it in the effect breaks this check.
    EXPECT_EQ(compiledTable(effect, "std_PS", "ps_2_0"), (std::vector<std::string>{"g_selectionColor set 2 at 8 x1"}));
}

} // namespace

namespace {

// The one-colour effect of the world map's materials reads its colour in its pixel half.
TEST(BuiltInShaders, TheOneColourEffectCompilesWithTheColourInItsPixelHalf)
{
    const std::string effect = dataFile("colour.fx");
    EXPECT_EQ(compiledTable(effect, "std_VS", "vs_2_0"),
              (std::vector<std::string>{"g_World set 2 at 0 x4", "g_ViewProjection set 2 at 4 x4"}));
    // Here too the colour is a single float register at 8, as in the palette effect, but under the
    // name g_colour, so code that sets it by name has to tell the two effects apart.
    EXPECT_EQ(compiledTable(effect, "std_PS", "ps_2_0"), (std::vector<std::string>{"g_colour set 2 at 8 x1"}));
}

} // namespace
