// The global and local constant tables, their ".sct" files, register relocation of shader
// containers, and the values and textures a table asks of a state-set stack.
#include "RenderTypesFixture.h"

#include "core/Hash.h"
#include "core/StringDatabase.h"
#include "core/Vfs/GenericManager.h"
#include "platform/render/D3dxShader.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/DeviceObjects/StateSetStack.h"
#include "render/MatrixParameter.h"
#include "render/ShaderBindings.h"
#include "render/ShaderConstantTable.h"
#include "render/ShaderConstantTableLoader.h"
#include "render/ShaderRelocation.h"
#include "render/TextureParameter.h"
#include "render/VectorParameter.h"
#include "support/RecordedReports.h"
#include "support/ReplacedInstance.h"
#include "support/ShaderContainers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Render::ShaderConstantTable;
using Render::ShaderConstantTableLoader;
using TestSupport::RecordedReports;
using TestSupport::ShaderContainer;

// Start register and count of each entry, by name.
std::map<std::string, std::pair<int, int>> layout(const ShaderConstantTable& table)
{
    // Collected in a map so that the expected layouts compare by name and do not depend on the
    // order of entries().
    std::map<std::string, std::pair<int, int>> result;
    for (const ShaderConstantTable::Entry& entry : table.entries()) {
        result[entry.name] = {entry.startRegister, entry.registerCount};
    }
    return result;
}

// Keeps the table's own order, unlike layout(), because a sampler's position in the list decides
// its stage.
std::vector<std::string> samplerNames(const ShaderConstantTable& table)
{
    return std::vector<std::string>(table.samplers().begin(), table.samplers().end());
}

// Base of the table and relocation tests. Constants and samplers are looked up by interned name,
// so a test passes its literals through intern() before calling find() or findSampler().
class ShaderConstantTables : public ::testing::Test {
protected:
    const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    // Each test gets a string database of its own. Tables made in a test body, and the local table
    // of the derived fixture, are destroyed before this member.
    TestSupport::ReplacedInstance<Core::StringDatabase> strings{Core::makeRef<Core::StringDatabase>().get()};
};

// Three constants of 4, 1 and 4 registers fill 1 + 4 + 4 = 9 registers. The one-register constant
// takes register 0 although the text names it second.
TEST_F(ShaderConstantTables, TheOneRegisterConstantComesFirstAndTheOthersFollowIt)
{
    ShaderConstantTable table;
    // The first line of the text has no comma and so adds no entry.
    ShaderConstantTableLoader::parse("; shared by every vertex shader\ng_viewProjection,4\ng_time,1\ng_shadow,4\n",
                                     table, ShaderConstantTable::kVertexRegisterCount);
    const auto found = layout(table);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found.at("g_time"), std::make_pair(0, 1));
    const std::pair<int, int> view = found.at("g_viewProjection");
    const std::pair<int, int> shadow = found.at("g_shadow");
    // The order of two constants of equal size is left open: either may start at 1 and the other
    // at 5.
    EXPECT_TRUE((view.first == 1 && shadow.first == 5) || (view.first == 5 && shadow.first == 1));
    EXPECT_EQ(view.second, 4);
    EXPECT_EQ(shadow.second, 4);
    EXPECT_EQ(table.registerEnd(), 9u);
    // Constants without defaults all point at the one shared zero vector, so the check compares
    // addresses and not numbers.
    EXPECT_TRUE(std::all_of(table.registerValues().begin(), table.registerValues().end(),
                            [](const float* value) { return value == ShaderConstantTable::zeroVector(); }));
    // find() gives an index into entries(), not a register number, and -1 for a name that is not
    // in the table.
    EXPECT_EQ(table.find(intern("g_time")), 0);
    EXPECT_EQ(table.find(intern("g_absent")), -1);
    EXPECT_EQ(table.baseRegister(), 0u);
    EXPECT_EQ(table.samplerBase(), 0u);
}

// Each line of the text tries one form. The two sampler lines show that a second field of "s" or
// "sampler" makes a sampler, and that a carriage return before the line break is no part of the
// field. The lines with a leading slash, three fields, one field or nothing are skipped without a
// report.
TEST_F(ShaderConstantTables, OnlyTwoFieldLinesCountAndBadCountsAreReported)
{
    RecordedReports reports;
    ShaderConstantTable table;
    ShaderConstantTableLoader::parse("g_crlf,2\r\n"
                                     "shdw,s\r\n"
                                     "g_detail,sampler\n"
                                     "/g_commented,1\n"
                                     "g_three,1,2\n"
                                     "g_one\n"
                                     "\n"
                                     "g_zero,0\n"
                                     "g_negative,-3\n"
                                     "g_word,x\n"
                                     "g_large,33\n"
                                     "g_largest,32\n"
                                     " g_blank,1",
                                     table, ShaderConstantTable::kPixelRegisterCount);
    // The leading blank stays part of the name " g_blank", and the last line counts without a line
    // break. It takes register 0, g_crlf 1 to 2 and g_largest 3 to 34: the limit of 32 holds for
    // each constant alone, not for the sum.
    EXPECT_EQ(layout(table), (std::map<std::string, std::pair<int, int>>{
                                 {"g_crlf", {1, 2}}, {"g_largest", {3, 32}}, {" g_blank", {0, 1}}}));
    EXPECT_EQ(samplerNames(table), (std::vector<std::string>{"shdw", "g_detail"}));
    // The four reports are for g_zero, g_negative, g_word and g_large, in the order of the text,
    // so a count that is not a number is reported like one out of range. The assertion stops the
    // test before the indexing below.
    ASSERT_EQ(RecordedReports::lines().size(), 4u);
    EXPECT_NE(RecordedReports::lines()[0].find("constant g_zero ignored: 0 registers (1 to 32)"), std::string::npos)
        << RecordedReports::lines()[0];
    EXPECT_NE(RecordedReports::lines()[3].find("constant g_large ignored: 33 registers"), std::string::npos);
}

// The bundled tables read without a report and leave room for each shader's own constants.
TEST_F(ShaderConstantTables, TheBundledTablesReadCleanly)
{
    // Each file is read against the register count of its own shader kind, as the limit differs
    // between vertex and pixel shaders.
    struct File {
        const char* path;
        std::uint32_t registers;
    };
    for (const File& file : {File{"/data/vs.sct", ShaderConstantTable::kVertexRegisterCount},
                             File{"/data/ps.sct", ShaderConstantTable::kPixelRegisterCount}}) {
        // Binary mode hands the parser the line ends as they are stored, so a carriage return in a
        // table is tested too.
        std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + file.path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened also gives an empty text, so this stops the test before an
        // empty table could pass the check for reports.
        ASSERT_FALSE(text.empty()) << file.path;
        RecordedReports reports;
        ShaderConstantTable table;
        ShaderConstantTableLoader::parse(text, table, file.registers);
        EXPECT_TRUE(RecordedReports::lines().empty()) << file.path;
        EXPECT_FALSE(table.entries().empty()) << file.path;
        // The global block may take at most half the registers, which is 16 of 32 for pixel
        // shaders. The rest is left for a shader's own constants and its literals.
        EXPECT_LE(table.registerEnd(), file.registers / 2) << file.path;
        EXPECT_NE(table.find(intern("g_Time")), -1) << file.path;
    }
}

// Follows one constant through counts of 2, 1 and 3. The count only rises, and defaults given once
// survive later calls that pass null.
TEST_F(ShaderConstantTables, CountsRiseButDefaultsStayAndBuildingTwiceChangesNothing)
{
    ShaderConstantTable table;
    const float defaults[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    table.addConstant("g_colour", 2, defaults);
    table.addConstant("g_colour", 1, nullptr);
    EXPECT_EQ(table.entries()[0].registerCount, 2) << "a smaller count changes nothing";
    table.addConstant("g_plain", 1, nullptr);
    table.addConstant("g_colour", 3, nullptr);
    // Four calls of addConstant give a change count of 4, the one with the smaller count among
    // them. After build() the built count equals it.
    EXPECT_EQ(table.changeCount(), 4u);
    table.build();
    EXPECT_EQ(table.builtCount(), 4u);
    // Although added later, g_plain takes register 0 because it has one register. The raised
    // g_colour follows in 1 to 3.
    ASSERT_EQ(layout(table), (std::map<std::string, std::pair<int, int>>{{"g_plain", {0, 1}}, {"g_colour", {1, 3}}}));
    // One pointer for each register: 0 is g_plain, 1 and 2 point at the two groups of four
    // defaults, so values[2][3] is the eighth number, and 3 is the register added by the raise.
    const std::vector<const float*>& values = table.registerValues();
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], ShaderConstantTable::zeroVector());
    EXPECT_EQ(values[1][0], 1.0f);
    EXPECT_EQ(values[2][3], 8.0f);
    EXPECT_EQ(values[3], ShaderConstantTable::zeroVector()) << "the raised register has no default";
    EXPECT_NE(values[1], defaults) << "the table keeps its own copy";

    // A copy of the pointers, since values refers to the table's own vector. The second build must
    // keep the addresses themselves, not just equal numbers.
    const std::vector<const float*> before = values;
    table.build();
    EXPECT_EQ(table.registerValues(), before);

    table.clear();
    table.build();
    EXPECT_TRUE(table.entries().empty());
    EXPECT_EQ(table.registerEnd(), 0u);
}

// Of the eight names the second "a" is a repeat and "g" would be the seventh sampler. Neither is
// counted as a change, and the others keep the order in which they were added.
TEST_F(ShaderConstantTables, SamplersPastSixAndRepeatsAreDropped)
{
    ShaderConstantTable table;
    for (const char* name : {"a", "b", "a", "c", "d", "e", "f", "g"}) {
        table.addSampler(name);
    }
    EXPECT_EQ(samplerNames(table), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(table.changeCount(), 6u);
    EXPECT_EQ(table.findSampler(intern("f")), 5);
    EXPECT_EQ(table.findSampler(intern("g")), -1);
}

// Relocation of hand-built and compiled containers against global tables.
class ShaderRelocations : public ShaderConstantTables {
protected:
    // Relocates the code against the global table; the local table is kept for the checks.
    bool relocate(std::vector<std::uint8_t>& code, const ShaderConstantTable& global)
    {
        // A fresh local table for each call, so that a test which relocates several shaders does
        // not carry constants or samplers from one into the next.
        local.emplace();
        return Render::relocateShader(code, *local, global);
    }

    // The register number of the token of the index.
    static std::uint32_t registerAt(const std::vector<std::uint8_t>& code, std::size_t index)
    {
        // The index counts tokens of four bytes from the start of the code, with the version token
        // as 0.
        return ShaderContainer::registerOf(ShaderContainer::token(code, index));
    }

    // Register set, index and count of each record of the relocated table, by name.
    static std::map<std::string, std::vector<UINT>> tableOf(const std::vector<std::uint8_t>& code)
    {
        // Reads the table back through D3DX and not through the relocation code, which makes it an
        // independent check. The result is empty when D3DX finds no constant table in the code.
        ID3DXConstantTable* table = nullptr;
        std::map<std::string, std::vector<UINT>> result;
        if (FAILED(D3DXGetShaderConstantTableEx(reinterpret_cast<const DWORD*>(code.data()),
                                                static_cast<UINT>(code.size()), 0, &table))) {
            return result;
        }
        D3DXCONSTANTTABLE_DESC desc;
        table->GetDesc(&desc);
        for (UINT i = 0; i < desc.Constants; ++i) {
            D3DXCONSTANT_DESC constant;
            // An in and out value for GetConstantDesc: going in, it is the number of descriptions
            // that fit, here one.
            UINT count = 1;
            table->GetConstantDesc(table->GetConstant(nullptr, i), &constant, &count);
            // The name belongs to the table, so the map's string copy has to be made before
            // Release(). In the expected values register set 2 is float4 and 3 is sampler.
            result[constant.Name] = {constant.RegisterSet, constant.RegisterIndex, constant.RegisterCount};
        }
        table->Release();
        return result;
    }

    // Filled by the last relocate() with the constants and samplers that only the shader has. It
    // is empty until then, so a test may read it only after the call.
    std::optional<ShaderConstantTable> local;
};

// Builds a table from text in one expression and owns it through a pointer. The caller must keep
// that pointer for as long as it uses a reference to the table.
std::unique_ptr<ShaderConstantTable> makeTable(const char* text, std::uint32_t registers)
{
    auto table = std::make_unique<ShaderConstantTable>();
    ShaderConstantTableLoader::parse(text, *table, registers);
    return table;
}

// Literals are handed out downwards from the last pixel register, in the order of their
// definitions: c0 becomes 31 and c1 becomes 30. Each read of the old number must change with its
// definition, or the shader would read another constant.
TEST_F(ShaderRelocations, APixelShadersLiteralsMoveToTheTopAndTheirReadersFollow)
{
    ShaderConstantTable global;
    ShaderConstantTableLoader::parse("g_fog,1\n", global, ShaderConstantTable::kPixelRegisterCount);
    // Tokens: version, CTAB comment, then def c0 (6 tokens), def c1 (6), add r0, c0, c1 (4),
    // defb and defi (unchanged), end.
    ShaderContainer built(ShaderContainer::kPixel20);
    // The second add reads c2, which is g_fog, and c7, which neither a record nor a literal names.
    // The defb and defi at the end reuse the numbers 0 and 1 to show that bool and int registers
    // are not mistaken for the moved float literals.
    built.constant("g_fog", ShaderContainer::kFloat4, 2, 1)
        .def(0, 1, 0, 0, 0)
        .def(1, 0, 1, 0, 0)
        .instruction(2, {ShaderContainer::r(0), ShaderContainer::c(0), ShaderContainer::c(1)})
        .instruction(2, {ShaderContainer::r(1), ShaderContainer::c(2), ShaderContainer::c(7)})
        .instruction(47, {ShaderContainer::c(0), 1})
        .instruction(48, {ShaderContainer::c(1), 1, 2, 3, 4});
    std::vector<std::uint8_t> code = built.bytes();
    // Three tokens stand before the table's bytes: the version, the comment token and the CTAB
    // tag.
    const std::size_t first = built.tableBytes().size() / 4 + 3; // the first instruction's token
    ASSERT_TRUE(relocate(code, global));
    // Offsets from here on count tokens from the first instruction: the two defs take 0 to 11, the
    // first add 12 to 15, the second 16 to 19, defb 20 to 22, and defi starts at 23 with its
    // register at 24.
    EXPECT_EQ(registerAt(code, first + 1), 31u);
    EXPECT_EQ(registerAt(code, first + 7), 30u);
    EXPECT_EQ(registerAt(code, first + 14), 31u) << "a read of c0 follows its literal";
    EXPECT_EQ(registerAt(code, first + 15), 30u);
    EXPECT_EQ(registerAt(code, first + 18), 0u) << "g_fog is the global register 0";
    EXPECT_EQ(registerAt(code, first + 19), 0u) << "a register no record names maps to 0";
    EXPECT_EQ(registerAt(code, first + 21), 0u) << "defb keeps its register";
    EXPECT_EQ(registerAt(code, first + 24), 1u) << "defi keeps its register";
    EXPECT_EQ(tableOf(code).at("g_fog"), (std::vector<UINT>{2, 0, 1}));
}

// The global constants end at register 10, so the shader's own start at 12, the next multiple of
// four. Constants that the global table also names take their global registers instead.
TEST_F(ShaderRelocations, AVertexShadersOwnConstantsFollowTheGlobalBlockOnAMultipleOfFour)
{
    // The global block takes registers 0..9.
    const auto table = makeTable("g_view,4\ng_projection,4\ng_wind,1\ng_time,1\n",
                                 ShaderConstantTable::kVertexRegisterCount);
    const ShaderConstantTable& global = *table;
    ASSERT_EQ(global.registerEnd(), 10u);
    // Reads the start registers from the table, because the order among constants of equal size is
    // not fixed. It may only be asked for names in the global table, as the -1 of a failed find()
    // would index out of range.
    const auto start = [&](const char* name) { return global.entries()[global.find(intern(name))].startRegister; };
    ShaderContainer built(ShaderContainer::kVertex20);
    // In the shader g_own holds c0 and c1, g_view c2 to c5 and g_time c6. The reads of c1, c5 and
    // c6 thus hit the second register of g_own, the last of g_view and the only one of g_time.
    built.constant("g_own", ShaderContainer::kFloat4, 0, 2, {1, 2, 3, 4, 5, 6, 7, 8})
        .constant("g_view", ShaderContainer::kFloat4, 2, 4)
        .constant("g_time", ShaderContainer::kFloat4, 6, 1)
        .instruction(9, {ShaderContainer::r(0), ShaderContainer::v(0), ShaderContainer::c(1)})
        .instruction(9, {ShaderContainer::r(1), ShaderContainer::v(0), ShaderContainer::c(5)})
        .instruction(9, {ShaderContainer::r(2), ShaderContainer::v(0), ShaderContainer::c(6)});
    std::vector<std::uint8_t> code = built.bytes();
    const std::size_t first = built.tableBytes().size() / 4 + 3;
    ASSERT_TRUE(relocate(code, global));
    EXPECT_EQ(tableOf(code), (std::map<std::string, std::vector<UINT>>{
                                 {"g_own", {2, 12, 2}},
                                 {"g_view", {2, static_cast<UINT>(start("g_view")), 4}},
                                 {"g_time", {2, static_cast<UINT>(start("g_time")), 1}}}));
    // Each instruction takes four tokens, its opcode and three operands, so the constant operands
    // lie at offsets 3, 7 and 11.
    EXPECT_EQ(registerAt(code, first + 3), 13u) << "the second register of g_own";
    EXPECT_EQ(registerAt(code, first + 7), start("g_view") + 3u);
    EXPECT_EQ(registerAt(code, first + 11), static_cast<std::uint32_t>(start("g_time")));
    EXPECT_EQ(registerAt(code, first + 2), 0u) << "the input register is no constant";

    EXPECT_EQ(local->baseRegister(), 12u);
    // Start registers in the local table are relative to its base: g_own is at 0 here and at 12 +
    // 0 in the shader.
    EXPECT_EQ(layout(*local), (std::map<std::string, std::pair<int, int>>{{"g_own", {0, 2}}}));
    ASSERT_EQ(local->registerValues().size(), 2u);
    EXPECT_EQ(local->registerValues()[1][0], 5.0f) << "the shader's defaults become the local table's";
}

// The shader has its own baseMap at stage 0 and the global shdw at 1. Relocation swaps them, since
// the one global sampler takes stage 0 and the local list starts after it. Declarations, reads and
// table records must all follow.
TEST_F(ShaderRelocations, GlobalSamplersComeFirstAndTheShadersOwnFollow)
{
    const auto global = makeTable("shdw,s\n", ShaderConstantTable::kPixelRegisterCount);
    ShaderContainer built(ShaderContainer::kPixel20);
    built.constant("baseMap", ShaderContainer::kSampler, 0, 1)
        .constant("shdw", ShaderContainer::kSampler, 1, 1)
        .dclSampler(0)
        .dclSampler(1)
        .instruction(66, {ShaderContainer::r(0), ShaderContainer::r(1), ShaderContainer::s(0)})
        .instruction(66, {ShaderContainer::r(0), ShaderContainer::r(1), ShaderContainer::s(1)})
        .instruction(31, {0x80000000u, ShaderContainer::c(3)});
    std::vector<std::uint8_t> code = built.bytes();
    const std::size_t first = built.tableBytes().size() / 4 + 3;
    ASSERT_TRUE(relocate(code, *global));
    // A sampler declaration takes three tokens with its register last, so the two registers are at
    // offsets 2 and 5. The two reads of four tokens follow, with their samplers at 9 and 13.
    EXPECT_EQ(registerAt(code, first + 2), 1u) << "dcl of the shader's own sampler";
    EXPECT_EQ(registerAt(code, first + 5), 0u) << "dcl of the global sampler";
    EXPECT_EQ(registerAt(code, first + 9), 1u);
    EXPECT_EQ(registerAt(code, first + 13), 0u);
    EXPECT_EQ(registerAt(code, first + 16), 3u) << "a declaration without texture type keeps its register";
    EXPECT_EQ(tableOf(code), (std::map<std::string, std::vector<UINT>>{{"baseMap", {3, 1, 1}}, {"shdw", {3, 0, 1}}}));
    EXPECT_EQ(local->samplerBase(), 1u);
    EXPECT_EQ(samplerNames(*local), (std::vector<std::string>{"baseMap"}));
}

// Two global samplers take stages 0 and 1, and the local list holds six, so own0 to own5 get
// stages 2 to 7. The seventh finds the list full and falls back to stage 1, the last global one.
TEST_F(ShaderRelocations, ASamplerBeyondAFullLocalListSharesTheLastGlobalStage)
{
    const auto global = makeTable("shdw,s\nclouds,s\n", ShaderConstantTable::kPixelRegisterCount);
    ShaderContainer built(ShaderContainer::kPixel20);
    for (std::uint16_t i = 0; i < 7; ++i) {
        built.constant("own" + std::to_string(i), ShaderContainer::kSampler, i, 1);
    }
    std::vector<std::uint8_t> code = built.bytes();
    ASSERT_TRUE(relocate(code, *global));
    const auto table = tableOf(code);
    EXPECT_EQ(table.at("own0"), (std::vector<UINT>{3, 2, 1}));
    EXPECT_EQ(table.at("own5"), (std::vector<UINT>{3, 7, 1}));
    EXPECT_EQ(table.at("own6"), (std::vector<UINT>{3, 1, 1}));
}

// Runs shaders at and just past each limit. A refused shader must give exactly one report with its
// reason and keep its bytes, as a half relocated one would read wrong registers. An accepted one
// must give no report.
TEST_F(ShaderRelocations, RefusedShadersAreReportedAndLeftAsTheyWere)
{
    const ShaderConstantTable empty;
    // Ends at register 28, which leaves room for four more: four own constants fill 28 to 31,
    // while a fifth would need register 32.
    const auto wideGlobal = makeTable("g_big,28\n", ShaderConstantTable::kPixelRegisterCount);
    // Leaves registers 30 and 31 free. Two literals fit there, and a third would land on 29,
    // inside the global block.
    const auto fullGlobal = makeTable("g_big,30\n", ShaderConstantTable::kPixelRegisterCount);
    // Together the blocks span registers 0 to 39, so the second one passes the 32 pixel registers.
    // The case relies on g_b being that second one.
    const auto twoBlocks = makeTable("g_a,20\ng_b,20\n", ShaderConstantTable::kPixelRegisterCount);
    // Used with the empty global table: six samplers fill the local list, and for the seventh
    // there is no global stage to share.
    ShaderContainer sevenSamplers(ShaderContainer::kPixel20);
    for (std::uint16_t i = 0; i < 7; ++i) {
        sevenSamplers.constant("own" + std::to_string(i), ShaderContainer::kSampler, i, 1);
    }
    std::vector<std::uint8_t> badTable = ShaderContainer(ShaderContainer::kPixel20).constant("g", 2, 0, 1).bytes();
    // The table starts at byte 12, after the version, the comment token and the tag, and its
    // record count lies 12 bytes further in. Setting the second byte of that little-endian number
    // turns the count 1 into 0x7701, or 30465.
    badTable[12 + 12 + 1] = 0x77; // the record count now reaches past the table

    struct Case {
        const char* what;
        // Held by reference, so the tables above must outlive the array of cases.
        const ShaderConstantTable& global;
        std::vector<std::uint8_t> code;
        const char* expected; // in the report; null: relocated
    };
    // In the case of the table after a literal, the definition of c0 comes first and moves that
    // register to the top of the file. The record of g_own also starts at c0 and, once moved
    // there, has no room for its four registers.
    const Case cases[] = {
        {"shader model 1", empty, ShaderContainer(0xFFFE0101u).bytes(), "not a vertex or pixel shader"},
        {"shader model 3", empty, ShaderContainer(0xFFFF0300u).def(0, 0, 0, 0, 0).bytes(), nullptr},
        {"no shader", empty, ShaderContainer(0x12345678u).bytes(), "not a vertex or pixel shader"},
        {"empty", empty, {}, "not a vertex or pixel shader"},
        {"own constants within the pixel registers", *wideGlobal,
         ShaderContainer(ShaderContainer::kPixel20).constant("g_own", 2, 0, 4).bytes(), nullptr},
        {"own constants past the pixel registers", *wideGlobal,
         ShaderContainer(ShaderContainer::kPixel20).constant("g_own", 2, 0, 5).bytes(),
         "the shader's own constants pass the register file"},
        {"a global block past the pixel registers", *twoBlocks,
         ShaderContainer(ShaderContainer::kPixel20).constant("g_b", 2, 0, 20).bytes(),
         "a constant's relocated registers pass the register file"},
        {"two literals above the globals", *fullGlobal,
         ShaderContainer(ShaderContainer::kPixel20).def(0, 0, 0, 0, 0).def(1, 0, 0, 0, 0).bytes(), nullptr},
        {"literals meeting the globals", *fullGlobal,
         ShaderContainer(ShaderContainer::kPixel20).def(0, 0, 0, 0, 0).def(1, 0, 0, 0, 0).def(2, 0, 0, 0, 0).bytes(),
         "the literal constants meet the shader's constants"},
        {"a constant register past 255", empty,
         ShaderContainer(ShaderContainer::kVertex20).instruction(1, {ShaderContainer::r(0), ShaderContainer::c(300)}).bytes(),
         "a constant register lies outside the register file"},
        {"a sampler register past 15", empty,
         ShaderContainer(ShaderContainer::kPixel20).instruction(66, {ShaderContainer::r(0), ShaderContainer::s(20)}).bytes(),
         "a sampler register lies outside the sampler stages"},
        {"a literal of register 300", empty, ShaderContainer(ShaderContainer::kVertex20).def(300, 0, 0, 0, 0).bytes(),
         "a literal constant's register lies outside the register file"},
        {"a malformed table", empty, badTable, "the constant records lie outside the constant table"},
        {"a table after a literal that moved its register", empty,
         ShaderContainer(ShaderContainer::kVertex20).tableLast().def(0, 0, 0, 0, 0).constant("g_own", 2, 0, 4).bytes(),
         "a relocated table record passes its register file"},
        {"a sampler without a stage", empty, sevenSamplers.bytes(), "a sampler finds no stage"},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so the counts below are those of this shader alone.
        RecordedReports reports;
        // Relocation rewrites the code in place, so it gets a copy and c.code stays as the
        // original for the comparison below.
        std::vector<std::uint8_t> code = c.code;
        EXPECT_EQ(relocate(code, c.global), c.expected == nullptr) << c.what;
        if (c.expected == nullptr) {
            EXPECT_TRUE(RecordedReports::lines().empty()) << c.what;
            continue;
        }
        EXPECT_EQ(code, c.code) << c.what;
        ASSERT_EQ(RecordedReports::lines().size(), 1u) << c.what;
        EXPECT_NE(RecordedReports::lines()[0].find(std::string("shader relocation refused: ") + c.expected),
                  std::string::npos)
            << c.what << ": " << RecordedReports::lines()[0];
    }
}

// The same relocation on code that comes from D3DXCompileShader instead of the container builder.
// The layout before relocation is checked first, so that the expected moves start from known
// registers.
TEST_F(ShaderRelocations, ACompiledShaderTakesTheGlobalLayout)
{
    const std::string source = "float4 g_own;\nfloat4 g_fog;\nsampler2D baseTexture;\nsampler2D shdw;\n"
                               "float4 std_PS(float2 uv : TEXCOORD0) : COLOR0\n"
                               "{ return tex2D(baseTexture, uv) * tex2D(shdw, uv) * g_own + g_fog; }\n";
    ID3DXBuffer* shader = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXCompileShader(source.c_str(), static_cast<UINT>(source.size()), nullptr, nullptr, "std_PS", "ps_2_0",
                                0, &shader, &errors, nullptr),
              S_OK);
    const auto* begin = static_cast<const std::uint8_t*>(shader->GetBufferPointer());
    // Copies the bytes out, because begin points into the buffer that is released next.
    std::vector<std::uint8_t> code(begin, begin + shader->GetBufferSize());
    shader->Release();
    EXPECT_EQ(tableOf(code), (std::map<std::string, std::vector<UINT>>{{"g_own", {2, 0, 1}},
                                                                       {"g_fog", {2, 1, 1}},
                                                                       {"baseTexture", {3, 0, 1}},
                                                                       {"shdw", {3, 1, 1}}}));
    const std::vector<std::uint8_t> compiled = code;

    const auto global = makeTable("g_ambient,1\ng_fog,1\nshdw,s\n", ShaderConstantTable::kPixelRegisterCount);
    ASSERT_TRUE(relocate(code, *global));
    // The global constants take registers 0 and 1, so g_own moves from 0 to 4, the next multiple
    // of four, while g_fog happens to keep 1. The samplers swap: shdw goes to the global stage 0
    // and baseTexture to 1.
    EXPECT_EQ(tableOf(code), (std::map<std::string, std::vector<UINT>>{{"g_own", {2, 4, 1}},
                                                                       {"g_fog", {2, 1, 1}},
                                                                       {"baseTexture", {3, 1, 1}},
                                                                       {"shdw", {3, 0, 1}}}));
    // Only the table's register indexes changed.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        changed += code[i] != compiled[i] ? 1 : 0;
    }
    EXPECT_EQ(changed, 3u);
}

// The loaders over files of the tree.
class ShaderConstantFiles : public RenderTest::RenderTypesFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown(), so its tree and queue are
        // there for all that this fixture adds.
        RenderTypesFixture::SetUp();
        generic.emplace(Core::makeRef<Core::GenericManager>().get());
    }
    void TearDown() override
    {
        // The device and the loaders go first, since both read files, then the generic manager,
        // and only then the buffers behind the files.
        device.reset();
        loaders.clear();
        generic.reset();
        texts.clear();
        RenderTypesFixture::TearDown();
    }

    // A memory file of the name and text in the tree's root (replacing one of the name); its path hash.
    std::uint32_t addText(const char* name, const std::string& text)
    {
        // The list keeps every buffer until TearDown(), also that of a file which a later call has
        // replaced.
        texts.push_back(Core::RefPtr<Core::Buffer>::adopt(
            new Core::ArrayBuffer<char>(std::vector<char>(text.begin(), text.end()))));
        const auto node = Core::FsMemoryProvider::createNode(texts.back().get(), tree->memoryProvider(), name);
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertInFront, tree->root()));
        // Dispatches what the insertion has put on the system queue before the caller goes on.
        systemQueue().dispatchAll();
        return node->pathHash();
    }

    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> generic;
    std::vector<Core::RefPtr<Core::Buffer>> texts;
    std::vector<Core::RefPtr<ShaderConstantTableLoader>> loaders;
};

// Covers the times at which a table is filled: when its loader is made, when the file has loaded,
// and when the file is replaced. The later reads must not add the constants a second time.
TEST_F(ShaderConstantFiles, ALoaderFillsItsTableWhenTheFileLoadsAndAgainWhenItChanges)
{
    const std::uint32_t key = addText("vs.sct", "g_view,4\n");
    ShaderConstantTable table;
    loaders.push_back(Core::makeRef<ShaderConstantTableLoader>(key, &table));
    // Read at once, before any shader can load against an empty table; the load follows.
    EXPECT_EQ(layout(table), (std::map<std::string, std::pair<int, int>>{{"g_view", {0, 4}}}));
    // Gives the load time to finish. The layout must be the same after it as after the first read.
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_EQ(layout(table), (std::map<std::string, std::pair<int, int>>{{"g_view", {0, 4}}}));

    addText("vs.sct", "g_view,4\ng_time,1\n");
    // The changed file is read some ticks later, so the test waits for the second entry. The new
    // one-register constant then pushes g_view from 0 to 1.
    ASSERT_TRUE(tickUntil([&] { return table.entries().size() == 2; }));
    EXPECT_EQ(layout(table), (std::map<std::string, std::pair<int, int>>{{"g_time", {0, 1}}, {"g_view", {1, 4}}}));

    // A second loader of the loaded file reads it at once; a missing file leaves its table empty.
    ShaderConstantTable second;
    loaders.push_back(Core::makeRef<ShaderConstantTableLoader>(key, &second));
    EXPECT_EQ(second.entries().size(), 2u);
    ShaderConstantTable none;
    loaders.push_back(Core::makeRef<ShaderConstantTableLoader>(Core::hashString(0, "/missing.sct"), &none));
    // These frames give a load the chance to run, so the table is not empty merely because nothing
    // has been read yet.
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_TRUE(none.entries().empty());
}

// Both files hold the constant "wide" with 40 registers. The vertex table takes it in 4 to 43,
// while the pixel table drops it and still reads the lines after it.
TEST_F(ShaderConstantFiles, TheDeviceFillsItsGlobalTablesFromTheTwoFiles)
{
    addText("vs.sct", "g_view,4\nwide,40\n");
    addText("ps.sct", "g_fog,1\nwide,40\nshdw,s\n");
    // The old device is released first and the new one made after the files exist. No frame runs
    // before the checks, so the tables must be filled by the constructor.
    device.reset();
    device = Core::makeRef<Render::Device_Dx9>();
    // Filled as the device is made: a shader that loads at once is laid out after the global
    // block, not over it.
    ShaderConstantTable* vertex = Render::Device_Dx9::vertexConstantTable();
    ShaderConstantTable* pixel = Render::Device_Dx9::pixelConstantTable();
    ASSERT_FALSE(vertex->entries().empty());
    ASSERT_FALSE(pixel->entries().empty());
    EXPECT_EQ(layout(*vertex),
              (std::map<std::string, std::pair<int, int>>{{"g_view", {0, 4}}, {"wide", {4, 40}}}));
    EXPECT_EQ(layout(*pixel), (std::map<std::string, std::pair<int, int>>{{"g_fog", {0, 1}}}))
        << "40 registers do not fit a pixel shader";
    EXPECT_EQ(samplerNames(*pixel), (std::vector<std::string>{"shdw"}));
}

// The pointers are taken once and must stay valid while any device lives, whether a second one is
// made or released.
TEST_F(ShaderConstantFiles, LiveDevicesShareTheGlobalTablesWhichEveryDevicesLoadersKeepFilling)
{
    addText("vs.sct", "g_view,4\n");
    addText("ps.sct", "g_fog,1\n");
    device.reset();
    device = Core::makeRef<Render::Device_Dx9>();
    ShaderConstantTable* vertex = Render::Device_Dx9::vertexConstantTable();
    ShaderConstantTable* pixel = Render::Device_Dx9::pixelConstantTable();
    ASSERT_TRUE(tickUntil([&] { return !vertex->entries().empty() && !pixel->entries().empty(); }));

    auto second = Core::makeRef<Render::Device_Dx9>();
    EXPECT_EQ(Render::Device_Dx9::vertexConstantTable(), vertex) << "a second device keeps the tables";
    EXPECT_EQ(Render::Device_Dx9::pixelConstantTable(), pixel);
    EXPECT_EQ(layout(*vertex), (std::map<std::string, std::pair<int, int>>{{"g_view", {0, 4}}}));
    // Both devices' loaders read the changed file into the same tables.
    addText("vs.sct", "g_view,4\ng_time,1\n");
    ASSERT_TRUE(tickUntil([&] { return vertex->entries().size() == 2; }));

    // With the second device gone, the first one's loaders still fill them.
    second.reset();
    addText("vs.sct", "g_time,1\n");
    // The entries fall from two to one, which shows that a reread replaces the table's content and
    // does not merge with it.
    ASSERT_TRUE(tickUntil([&] { return vertex->entries().size() == 1; }));
    EXPECT_EQ(layout(*vertex), (std::map<std::string, std::pair<int, int>>{{"g_time", {0, 1}}}));
    EXPECT_EQ(Render::Device_Dx9::vertexConstantTable(), vertex);
}

// What a table asks of a state-set stack.
class ShaderBindingsTest : public RenderTest::RenderTypesFixture {
protected:
    const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }
};

// Covers the sources of a register's value: a parameter's data as far as it reaches, then the
// table's default, and the zero vector where there is none.
TEST_F(ShaderBindingsTest, ResolvedParametersCoverAsManyRegistersAsTheyHold)
{
    ShaderConstantTable table;
    const float defaults[4] = {9, 9, 9, 9};
    table.addConstant("g_world", 4, nullptr);
    table.addConstant("g_pair", 2, nullptr);
    table.addConstant("g_default", 1, defaults);
    table.addConstant("g_huge", 4, nullptr);
    // The base is set apart from the layout: start registers stay relative to the table, and the
    // bindings carry the 12 as their own field.
    table.setBaseRegister(12);
    table.build();
    kit::Matrix4 world{};
    for (std::size_t i = 0; i < world.size(); ++i) {
        world[i] = static_cast<float>(i);
    }
    const auto set = Core::makeRef<Render::StateSet>();
    set->add(Core::makeRef<Render::MatrixParameter>("g_world", world).get());
    set->add(Core::makeRef<Render::VectorParameter>("g_pair", Render::Vector4{1, 2, 3, 4}).get());
    // A parameter without data (a texture) leaves the registers alone.
    const auto texture = resource<Render::Texture>(stone);
    set->add(Core::makeRef<Render::TextureParameter>("g_huge", device.get(), texture.get(), nullptr).get());
    const auto stack = Core::makeRef<Render::StateSetStack>();
    stack->push(set.get());

    Render::ShaderBindings::ConstantValues values;
    Render::ShaderBindings::buildConstantValues(values, table, *stack);
    EXPECT_EQ(values.baseRegister, 12u);
    ASSERT_EQ(values.values.size(), table.registerValues().size());
    const auto at = [&](const char* name) {
        return table.entries()[static_cast<std::size_t>(table.find(intern(name)))].startRegister;
    };
    // Takes the parameter from the stack, as the bindings do, to get the address of the data they
    // should point to.
    const Render::BaseParameter* worldParameter = stack->find(intern("g_world"));
    const auto* worldData = static_cast<const float*>(worldParameter->getData());
    for (int i = 0; i < 4; ++i) {
        // Compares addresses: each register points straight into the matrix, four floats apart, so
        // register 1 of g_world starts at world[4]. Nothing is copied, and the parameter has to
        // outlive the values.
        EXPECT_EQ(values.values[at("g_world") + i], worldData + 4 * i);
    }
    EXPECT_EQ(values.values[at("g_pair")][2], 3.0f);
    EXPECT_EQ(values.values[at("g_pair") + 1], ShaderConstantTable::zeroVector()) << "a vector fills one register";
    // No parameter on the stack has this name, so the table's default stays.
    EXPECT_EQ(values.values[at("g_default")][0], 9.0f);
    EXPECT_EQ(values.values[at("g_huge")], ShaderConstantTable::zeroVector());
}

// The three samplers stand for a texture parameter, a name that is not on the stack and a
// parameter of another type. The last two still take an entry with a null texture.
TEST_F(ShaderBindingsTest, EachSamplerTakesTheTextureAndSamplerStateOfItsParameter)
{
    ShaderConstantTable table;
    table.addSampler("g_stone");
    table.addSampler("g_missing");
    table.addSampler("g_vector");
    table.setSamplerBase(2);
    const auto texture = resource<Render::Texture>(stone);
    const auto sampler = resource<RenderTest::SamplerState>(wrap);
    const auto set = Core::makeRef<Render::StateSet>();
    set->add(Core::makeRef<Render::TextureParameter>("g_stone", device.get(), texture.get(), sampler.get()).get());
    set->add(Core::makeRef<Render::VectorParameter>("g_vector", Render::Vector4{1, 2, 3, 4}).get());
    const auto stack = Core::makeRef<Render::StateSetStack>();
    stack->push(set.get());

    Render::ShaderBindings::TextureBindings bindings;
    Render::ShaderBindings::buildTextureBindings(bindings, table, *stack);
    // Entry i belongs to stage firstStage + i, here 2 to 4. An unresolved sampler keeps its place,
    // as leaving it out would move the later textures to wrong stages.
    EXPECT_EQ(bindings.firstStage, 2u);
    EXPECT_EQ(bindings.count, 3u);
    ASSERT_EQ(bindings.bindings.size(), 3u);
    EXPECT_EQ(bindings.bindings[0].texture, texture.get());
    EXPECT_EQ(bindings.bindings[0].sampler, sampler.get());
    EXPECT_EQ(bindings.bindings[1].texture, nullptr);
    EXPECT_EQ(bindings.bindings[2].texture, nullptr) << "a vector of the name binds no texture";
    EXPECT_EQ(bindings.bindings[2].sampler, nullptr);
}

} // namespace
