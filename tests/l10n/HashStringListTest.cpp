/*
 * Builds binary text tables, loads them and checks the lookups by id and by hash, as well as the
 * reasons given when a damaged or short table is refused. The parameterised tests pass their bytes
 * to the library singleton as a file or a memory block and query the handle that comes back, while
 * most TableLookup tests drive a table object directly. buildTable makes well-formed tables, and
 * rawTable takes keys, offsets, lengths and the count as given, so wrong values can be written.
 * The singleton keeps its last error until a later load, so each test reads it straight after the
 * load it belongs to.
 */
#include "TableFixtures.h"

#include "l10n/HashStringList.h"
#include "l10n/HashStringListCompat.h"
#include "l10n/L10nLib.h"

#include <cstring>

namespace {

using namespace l10ntest;
using NL10nIntern::CL10nLib;
using NL10nIntern::TableError;
using NL10nIntern::TableHandle;

// The first id is long enough for hash A and hash B to differ, the empty text must be told from a
// missing id, and the umlaut shows that a character above 0x7F survives.
const std::vector<Text> kTexts = {
    {"ID_SEAMAP_POS21", u"Off the coast"},
    {"ID_GUI_OK", u"OK"},
    {"ID_EMPTY", u""},
    {"ID_UMLAUT", u"L\u00fcbeck"},
};

enum class Source { File, Memory };

struct LayoutCase {
    Layout layout;
    Source source;
};

class TableLayouts : public LibraryTest, public ::testing::WithParamInterface<LayoutCase> {
protected:
    // Returns null when the library refuses the bytes; the reason is then in lastLoadError().
    TableHandle load(const Bytes& bytes)
    {
        if (GetParam().source == Source::File) {
            return CL10nLib::instance().loadFile(m_folder.write("table.res", bytes).c_str());
        }
        // The block is held by the fixture, not by the caller, so that TableKeepsItsOwnCopy can
        // overwrite the very bytes the table was loaded from.
        m_block = bytes;
        return CL10nLib::instance().loadMemory(m_block.data(), m_block.size());
    }

    TempFolder m_folder;
    Bytes m_block;
};

// Runs once for each pair of layout and source, so the same texts must come back whatever the
// entry format or the way in.
TEST_P(TableLayouts, AnswersTextsById)
{
    const Layout layout = GetParam().layout;
    TableHandle table = load(buildTable(layout, kTexts));
    ASSERT_NE(table, nullptr) << NL10nIntern::tableErrorText(CL10nLib::instance().lastLoadError());
    const CL10nLib& library = CL10nLib::instance();
    for (const Text& t : kTexts) {
        EXPECT_TRUE(table->hasId(t.id.c_str())) << t.id;
        // Lengths count UTF-16 units without a terminator: "OK" gives 2 and the empty text gives
        // 0.
        EXPECT_EQ(library.getLengthById(table, t.id.c_str()), static_cast<int>(t.text.size())) << t.id;
        EXPECT_EQ(textOf(library.getTextById(table, t.id.c_str()), static_cast<int>(t.text.size())), t.text);
    }
    // A missing id has length 0, just like ID_EMPTY, so the length alone cannot tell them apart;
    // hasId can.
    EXPECT_FALSE(table->hasId("ID_MISSING"));
    EXPECT_EQ(library.getLengthById(table, "ID_MISSING"), 0);
    EXPECT_EQ(library.getTextById(table, "ID_MISSING"), nullptr);

    // Wide tables are keyed with hash A and the other two layouts with hash B. An id for which
    // both hashes agree would let a mix-up pass here.
    const auto expectedHash = layout == Layout::Wide ? &NL10nIntern::hashA : &NL10nIntern::hashB;
    EXPECT_EQ(library.hashId(table, "ID_SEAMAP_POS21"), expectedHash("ID_SEAMAP_POS21"));
    EXPECT_EQ(table->hashId(nullptr), 0u);
}

TEST_P(TableLayouts, TableKeepsItsOwnCopy)
{
    Bytes bytes = buildTable(GetParam().layout, kTexts);
    TableHandle table = load(bytes);
    ASSERT_NE(table, nullptr);
    // Wiping the source block after the load must not change the answers. With a file as source
    // m_block is empty and this does nothing.
    std::fill(m_block.begin(), m_block.end(), 0);
    EXPECT_EQ(textOf(table->getTextById("ID_GUI_OK"), table->getLengthById("ID_GUI_OK")), u"OK");
}

TEST_P(TableLayouts, ZeroEntriesAreRefused)
{
    // The header is whole but its count is 0. Such a table is refused and not kept, so the table
    // count stays at zero.
    EXPECT_EQ(load(rawTable(GetParam().layout, {}, {}, 0)), nullptr);
    EXPECT_EQ(CL10nLib::instance().lastLoadError(), TableError::NoEntries);
    EXPECT_EQ(CL10nLib::instance().tableCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(All, TableLayouts,
                         ::testing::Values(LayoutCase{Layout::Wide, Source::File},
                                           LayoutCase{Layout::Wide, Source::Memory},
                                           LayoutCase{Layout::Classic, Source::File},
                                           LayoutCase{Layout::Classic, Source::Memory},
                                           LayoutCase{Layout::Older, Source::File},
                                           LayoutCase{Layout::Older, Source::Memory}),
                         [](const auto& info) {
                             // The parts are joined without a separator because the test framework
                             // accepts just letters, digits and underscores in these names, and
                             // each name must be unique.
                             return std::string(layoutName(info.param.layout)) +
                                    (info.param.source == Source::File ? "File" : "Memory");
                         });

// Version and flag choose the entry layout: only version 2 and up with a non-zero flag has wide
// entries and hash A.
TEST(TableChoice, VersionAndFlagChooseTheLayout)
{
    struct Case {
        int version;
        int flag;
        Layout layout;
    };
    // 3/7 shows that a newer version and a flag other than 1 still mean wide entries. 2/0 fails on
    // the flag alone, 1/1 and 0/1 on the version alone.
    const Case cases[] = {{2, 1, Layout::Wide}, {3, 7, Layout::Wide}, {2, 0, Layout::Classic},
                          {1, 1, Layout::Classic}, {0, 1, Layout::Classic}};
    for (const Case& c : cases) {
        // Starts each round with a fresh library. Memory tables are named after the address of
        // their block, and a block of a later round may land on the address of an earlier one,
        // which would be refused as already loaded.
        NL10nIntern::shutdown();
        const Bytes bytes = buildTable(c.layout, kTexts, c.version, c.flag);
        TableHandle table = CL10nLib::instance().loadMemory(bytes.data(), bytes.size());
        ASSERT_NE(table, nullptr) << c.version << "/" << c.flag;
        const bool wide = c.layout == Layout::Wide;
        // The entry type is a template argument of the table class, so the cast succeeds just for
        // a table with wide entries.
        EXPECT_EQ(dynamic_cast<NL10nIntern::THashStringList<NL10nIntern::SStringEntryV21>*>(table) != nullptr, wide);
        const char* id = "ID_SEAMAP_POS21"; // long enough for the two hashes to differ
        EXPECT_EQ(table->hashId(id), wide ? NL10nIntern::hashA(id) : NL10nIntern::hashB(id));
        EXPECT_EQ(textOf(table->getTextById("ID_UMLAUT"), table->getLengthById("ID_UMLAUT")), u"L\u00fcbeck");
    }
    NL10nIntern::shutdown();
}

// The first lookup of key 0 meets the empty cache, whose key is 0, and finds nothing.
TEST(TableLookup, KeyZeroAsFirstLookupFindsNothing)
{
    NL10nIntern::THashStringList<NL10nIntern::SStringEntryV21> table("zero");
    // Offsets count from the end of the header. Two wide entries of 12 bytes fill 0 to 23, so 'a'
    // lies at 24 and 'b' at 26, each 2 bytes long.
    const Bytes bytes = rawTable(Layout::Wide, {{0, 24, 2}, {5, 26, 2}}, {'a', 0, 'b', 0}, 2);
    ASSERT_TRUE(table.loadMemory(bytes.data(), bytes.size()));
    // The order of these lookups matters: asking for key 5 first would replace the cached key, and
    // key 0 would then be found at once.
    EXPECT_FALSE(table.hasHash(0));
    EXPECT_EQ(table.getTextByHash(0), nullptr);
    EXPECT_TRUE(table.hasHash(5));
    EXPECT_TRUE(table.hasHash(0)); // another key was looked up in between
    EXPECT_EQ(*table.getTextByHash(0), u'a');
}

TEST(TableLookup, BinarySearchFindsEveryKey)
{
    std::vector<Text> texts;
    for (int i = 0; i < 301; ++i) {
        // The letter cycles with i % 26, so text 27 is "text B" and neighbouring numbers have
        // different texts.
        texts.push_back({"ID_TEXT_" + std::to_string(i), u"text " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26))});
    }
    const Bytes bytes = buildTable(Layout::Wide, texts);
    NL10nIntern::THashStringList<NL10nIntern::SStringEntryV21> table("many");
    ASSERT_TRUE(table.loadMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(table.entryCount(), 301u);
    for (const Text& t : texts) {
        ASSERT_EQ(textOf(table.getTextById(t.id.c_str()), table.getLengthById(t.id.c_str())), t.text) << t.id;
    }
    // None of these keys is in the table. 0x7FFFFFFF and 0xFFFFFFFE lie on either side of the
    // signed limit, where a signed comparison would order keys differently, and ID_TEXT_301 is one
    // past the last id built.
    for (std::uint32_t key : {1u, 0x7FFFFFFFu, 0xFFFFFFFEu, NL10nIntern::hashA("ID_TEXT_301")}) {
        EXPECT_FALSE(table.hasHash(key)) << key;
    }
}

TEST(TableLookup, NullHashFunctionInstallsHashB)
{
    const Bytes bytes = buildTable(Layout::Wide, kTexts);
    NL10nIntern::THashStringList<NL10nIntern::SStringEntryV21> table("wide");
    ASSERT_TRUE(table.loadMemory(bytes.data(), bytes.size()));
    // setHashFunction returns the function it replaces, which is also how a caller can put the old
    // one back later.
    EXPECT_EQ(table.setHashFunction(nullptr), &NL10nIntern::hashA);
    EXPECT_EQ(table.hashId("ID_GUI_OK"), NL10nIntern::hashB("ID_GUI_OK"));
    EXPECT_FALSE(table.hasId("ID_GUI_OK")); // its keys are hash A keys
    // Lookup by hash skips the installed function, so the entry is still reachable by its stored
    // key.
    EXPECT_TRUE(table.hasHash(NL10nIntern::hashA("ID_GUI_OK")));
    EXPECT_EQ(table.setHashFunction(&NL10nIntern::hashA), &NL10nIntern::hashB);
    EXPECT_TRUE(table.hasId("ID_GUI_OK"));
}

TEST(TableLookup, ClearKeepsTheName)
{
    const Bytes bytes = buildTable(Layout::Older, kTexts);
    NL10nIntern::CHashStringListCompat table("older");
    ASSERT_TRUE(table.loadMemory(bytes.data(), bytes.size()));
    // After clear() lookups must still be answerable: they report nothing found and length 0,
    // while the name stays.
    table.clear();
    EXPECT_EQ(table.name(), "older");
    EXPECT_FALSE(table.hasId("ID_GUI_OK"));
    EXPECT_EQ(table.getLengthById("ID_GUI_OK"), 0);
}

TEST(TableLookup, ShortMemoryBlockLeavesALoadedTableAsItIs)
{
    const Bytes bytes = buildTable(Layout::Wide, kTexts);
    NL10nIntern::THashStringList<NL10nIntern::SStringEntryV21> table("wide");
    ASSERT_TRUE(table.loadMemory(bytes.data(), bytes.size()));
    // Twelve bytes are a wide header without any entry. The loaded table still reports true and
    // keeps its texts, so true does not mean that this block was taken in.
    EXPECT_TRUE(table.loadMemory(bytes.data(), 12));
    EXPECT_TRUE(table.hasId("ID_GUI_OK"));
    NL10nIntern::THashStringList<NL10nIntern::SStringEntryV21> empty("empty");
    // The same short block gives false on a table that holds nothing yet, and so does a null block
    // whatever size is claimed for it.
    EXPECT_FALSE(empty.loadMemory(bytes.data(), 12));
    EXPECT_FALSE(empty.loadMemory(nullptr, 100));
}

// Damaged tables are refused with the reason, from files and from memory alike.
struct Damage {
    // Becomes the last part of the test name, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    Bytes bytes;
    TableError error;
};

std::vector<Damage> damagedTables()
{
    const Bytes two = {'a', 0, 'b', 0};
    // For one wide entry and four text bytes the data after the header is 12 + 4 = 16 bytes long.
    // A text at 12 with length 6 would end at 18. Offset 0xFFFFFFF0 plus 0x20 wraps to 16 in 32
    // bits and would look valid, so the sum must not wrap. The text at 13 ends at 15, inside the
    // data, so its odd offset is the sole reason to refuse it.
    std::vector<Damage> cases = {
        {"WideTextPastEnd", rawTable(Layout::Wide, {{1, 12, 6}}, two, 1), TableError::TextPastEnd},
        {"WideOffsetPastEnd", rawTable(Layout::Wide, {{1, 0xFFFFFFF0u, 0x20}}, two, 1), TableError::TextPastEnd},
        {"WideCountLargerThanBytes", rawTable(Layout::Wide, {{1, 12, 2}}, two, 0xFFFFFFFFu), TableError::EntriesPastEnd},
        {"WideEntriesPastEnd", rawTable(Layout::Wide, {{1, 24, 2}}, two, 2), TableError::EntriesPastEnd},
        {"WideOddOffset", rawTable(Layout::Wide, {{1, 13, 2}}, two, 1), TableError::TextMisaligned},
        {"ClassicTextPastEnd", rawTable(Layout::Classic, {{1, 16, 0xFFFFFFFFu}}, two, 1), TableError::TextPastEnd},
        {"ClassicCountLargerThanBytes", rawTable(Layout::Classic, {{1, 16, 2}}, two, 0x10000000u),
         TableError::EntriesPastEnd},
        {"OlderTextPastEnd", rawTable(Layout::Older, {{1, 16, 6}}, two, 1), TableError::TextPastEnd},
        {"OlderCountLargerThanBytes", rawTable(Layout::Older, {{1, 16, 2}}, two, 2), TableError::EntriesPastEnd},
        {"HeaderCutShort", Bytes{'L', '1', '0', 'N', 2, 1, 0, 0, 1, 0}, TableError::ShorterThanHeader},
    };
    return cases;
}

class DamagedTables : public LibraryTest, public ::testing::WithParamInterface<Damage> {};

// The same bytes go in by both routes and must give the same reason, and neither attempt may leave
// a table behind.
TEST_P(DamagedTables, AreRefusedFromFileAndMemory)
{
    const Damage& damage = GetParam();
    TempFolder folder;
    CL10nLib& library = CL10nLib::instance();
    EXPECT_EQ(library.loadFile(folder.write("damaged.res", damage.bytes).c_str()), nullptr);
    EXPECT_EQ(library.lastLoadError(), damage.error) << NL10nIntern::tableErrorText(library.lastLoadError());
    EXPECT_EQ(library.loadMemory(damage.bytes.data(), damage.bytes.size()), nullptr);
    EXPECT_EQ(library.lastLoadError(), damage.error) << NL10nIntern::tableErrorText(library.lastLoadError());
    EXPECT_EQ(library.tableCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedTables, ::testing::ValuesIn(damagedTables()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryTest, TextEndingExactlyAtTheEndIsAccepted)
{
    // Two entries take 24 bytes and the text 4, so the data ends at 28. The first text runs from
    // 24 to exactly 28 and the second is empty and starts at 28: the end itself is still a valid
    // bound.
    const Bytes bytes = rawTable(Layout::Wide, {{7, 24, 4}, {9, 28, 0}}, {'o', 0, 'k', 0}, 2);
    TableHandle table = CL10nLib::instance().loadMemory(bytes.data(), bytes.size());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(textOf(table->getTextByHash(7), table->getLengthByHash(7)), u"ok");
    EXPECT_EQ(table->getLengthByHash(9), 0);
    ASSERT_NE(table->getTextByHash(9), nullptr);
    EXPECT_EQ(*table->getTextByHash(9), u'\0'); // a zero follows the table's last byte
}

TEST_F(LibraryTest, ShortSourcesAreRefused)
{
    TempFolder folder;
    CL10nLib& library = CL10nLib::instance();
    struct Short {
        Bytes bytes;
        TableError error;
    };
    // Bytes that do not begin with "L10N" are read as an older table, whose first four bytes are
    // the count. {1, 0, 0, 0, 0} therefore claims one entry with a single byte left for it.
    const Short files[] = {
        {{}, TableError::ShorterThanHeader},
        {{'L', '1', '0'}, TableError::ShorterThanHeader},
        {{'L', '1', '0', 'N', 2, 1}, TableError::ShorterThanHeader}, // fails the version probe
        {{'L', '1', '0', 'N', 2, 1, 0, 0, 0, 0, 0, 0}, TableError::NoEntries},
        {{1, 0, 0, 0, 0}, TableError::EntriesPastEnd}, // older table, shorter than its probe
        {{0, 0, 0, 0, 9, 9}, TableError::NoEntries},
    };
    // One file name can serve each case because a refused file is not registered; otherwise the
    // second round would report AlreadyLoaded.
    for (const Short& s : files) {
        EXPECT_EQ(library.loadFile(folder.write("short.res", s.bytes).c_str()), nullptr);
        EXPECT_EQ(library.lastLoadError(), s.error) << s.bytes.size();
    }
    // Reasons differ a little from the file route: a block of exactly 12 bytes counts as having no
    // entries, even though its header claims one.
    const Short blocks[] = {
        {{1}, TableError::ShorterThanHeader},
        {{1, 0, 0}, TableError::ShorterThanHeader},
        {{'L', '1', '0', 'N'}, TableError::ShorterThanHeader},
        {{'L', '1', '0', 'N', 2}, TableError::ShorterThanHeader},
        {{'L', '1', '0', 'N', 2, 1, 0, 0, 1, 0, 0, 0}, TableError::NoEntries},
        {{0, 0, 0, 0}, TableError::NoEntries},
    };
    for (const Short& s : blocks) {
        EXPECT_EQ(library.loadMemory(s.bytes.data(), s.bytes.size()), nullptr);
        EXPECT_EQ(library.lastLoadError(), s.error) << s.bytes.size();
    }
    EXPECT_EQ(library.loadFile(folder.path("missing.res").c_str()), nullptr);
    EXPECT_EQ(library.lastLoadError(), TableError::OpenFailed);
    // A null path or block is answered with null and adds no table.
    EXPECT_EQ(library.loadFile(nullptr), nullptr);
    EXPECT_EQ(library.loadMemory(nullptr, 10), nullptr);
    EXPECT_EQ(library.tableCount(), 0u);
}

} // namespace
