/*
 * Compiles text sources of the form "id = text" into wide binary tables and reads them back
 * through the text library. parseTableSource yields entries and errors with their line numbers,
 * writeWideTable turns the entries into bytes, and loadMemory proves that the library accepts the
 * result. The shipped sources go through the same steps, so a slip in a locale file shows up here.
 */
#include "TableFixtures.h"

#include "l10n/L10nLib.h"
#include "l10ncompile/TableSource.h"
#include "l10ncompile/TableWriter.h"

#include <fstream>
#include <sstream>

namespace {

using namespace l10ntest;
using L10nCompile::parseTableSource;
using L10nCompile::writeWideTable;

// A null handle asks the loaded tables in turn. A missing id and an empty text both come back as
// an empty string.
std::u16string allText(const char* id)
{
    const auto& library = NL10nIntern::CL10nLib::instance();
    return textOf(library.getTextById(nullptr, id), library.getLengthById(nullptr, id));
}

using Compile = LibraryTest;

TEST_F(Compile, SourceBecomesAWideTable)
{
    // The source mixes a byte order mark, both kinds of line end, blanks around the text, and a
    // last line without text or line end. The literal is split before "beck" because b, e and c
    // are hex digits and would be swallowed by the \xBC escape.
    const auto parsed = parseTableSource("\xEF\xBB\xBF# a comment\r\n"
                                         "\n"
                                         "ID_TEST = Ahoy\r\n"
                                         "  ID_LINES=one\\ntwo\\tthree \\\\ four  \n"
                                         "ID_BLANKS = \\sedge\\s\n"
                                         "ID_UTF8 = L\xC3\xBC" "beck \xE2\x80\x93 \xF0\x9F\x9A\xA2\n"
                                         "ID_EMPTY =");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front().line << ": " << parsed.errors.front().message;
    ASSERT_EQ(parsed.entries.size(), 5u);
    EXPECT_EQ(parsed.entries[1].line, 4);

    const auto table = writeWideTable(parsed.entries);
    ASSERT_TRUE(table.errors.empty());
    const Bytes& bytes = table.bytes;
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "L10N");
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes[5], 1);
    EXPECT_EQ(bytes[8], 5);
    // Keys must rise strictly, since the lookup is a binary search. Starting from 0 also demands
    // that the first key is not 0.
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        const std::uint8_t* entry = bytes.data() + 12 + 12 * i;
        // Keys are stored low byte first: 78 56 34 12 reads as 0x12345678. The top byte is cast
        // before the shift because a value of 0x80 or more would overflow a signed int.
        const std::uint32_t key = entry[0] | entry[1] << 8 | entry[2] << 16 | static_cast<std::uint32_t>(entry[3]) << 24;
        EXPECT_LT(previous, key);
        previous = key;
    }

    ASSERT_NE(NL10nIntern::CL10nLib::instance().loadMemory(bytes.data(), bytes.size()), nullptr);
    EXPECT_EQ(allText("ID_TEST"), u"Ahoy");
    EXPECT_EQ(allText("ID_LINES"), u"one\ntwo\tthree \\ four");
    EXPECT_EQ(allText("ID_BLANKS"), u" edge ");
    EXPECT_EQ(allText("ID_UTF8"), u"L\u00fcbeck \u2013 \U0001F6A2");
    // The pointer shows that the id exists, which the empty string on the next line could not.
    EXPECT_TRUE(NL10nIntern::CL10nLib::instance().getTextByIdAll("ID_EMPTY") != nullptr);
    EXPECT_EQ(allText("ID_EMPTY"), u"");
}

TEST(CompileErrors, AreReportedWithTheirLines)
{
    struct Case {
        std::string source;
        int line;
        std::string message;
    };
    // Each source holds a single mistake, so exactly one error is expected. A repeated id is
    // reported on its second line, and the message names the first.
    const Case cases[] = {
        {"ID_A = a\nID_A = b\n", 2, "already given on line 1"},
        {"ID_A = bad \\q escape\n", 1, "unknown escape"},
        {"ID_A = ends in \\\n", 1, "backslash ends the line"},
        {"ID_A = \xC3\n", 1, "not valid UTF-8"},
        {"\n\nno equals sign\n", 3, "expected"},
        {"= text\n", 1, "id is missing"},
        {"ID-A = text\n", 1, "only letters"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseTableSource(c.source);
        ASSERT_EQ(parsed.errors.size(), 1u) << c.source;
        EXPECT_EQ(parsed.errors[0].line, c.line) << c.source;
        EXPECT_NE(parsed.errors[0].message.find(c.message), std::string::npos) << parsed.errors[0].message;
    }
    // An empty entry list is an error here, which matches the loader's refusal of tables without
    // entries.
    EXPECT_FALSE(writeWideTable({}).errors.empty());
}

std::string readSource(const std::string& code)
{
    // Binary mode hands the line ends to the parser unchanged. A file that cannot be opened gives
    // an empty string.
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/locale/" + code + "/global.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shipped tables compile, hold "ID_TEST" and carry the same ids.
TEST_F(Compile, ShippedTables)
{
    std::vector<std::vector<std::string>> ids;
    for (const std::string code : {"enus", "dede"}) {
        const auto parsed = parseTableSource(readSource(code));
        ASSERT_TRUE(parsed.errors.empty()) << code << ":" << parsed.errors.front().line;
        const auto table = writeWideTable(parsed.entries);
        ASSERT_TRUE(table.errors.empty()) << code;
        // Drops the table of the previous language; the first loaded table answers, so ID_TEST
        // would otherwise still come from that one.
        NL10nIntern::shutdown();
        ASSERT_NE(NL10nIntern::CL10nLib::instance().loadMemory(table.bytes.data(), table.bytes.size()), nullptr);
        EXPECT_FALSE(allText("ID_TEST").empty()) << code;
        std::vector<std::string> own;
        for (const auto& entry : parsed.entries) {
            own.push_back(entry.id);
        }
        // Sorted, so the two files may list their ids in a different order.
        std::sort(own.begin(), own.end());
        ids.push_back(own);
    }
    EXPECT_EQ(ids[0], ids[1]);
}

} // namespace
