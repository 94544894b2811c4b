/*
 * Exercises the library singleton as a whole: which loaded table answers, what the special handles
 * mean, how unloading reorders the tables, and how files are read through a replaceable proxy.
 * Tables are mostly loaded from memory blocks that the fixture holds on to. MemoryProxy stands in
 * for the disk and counts its calls in a structure owned by the test, so the counts can be read
 * after the library has released the proxy. The last test drives the standard file proxy on a real
 * file, without the library.
 */
#include "TableFixtures.h"

#include "l10n/FileProxyStdio.h"
#include "l10n/L10nLib.h"

#include <cinttypes>
#include <cstring>
#include <map>

namespace {

using namespace l10ntest;
using NL10nIntern::CFileProxy;
using NL10nIntern::CL10nLib;
using NL10nIntern::FileHandle;
using NL10nIntern::kNoTable;
using NL10nIntern::TableError;
using NL10nIntern::TableHandle;

// Text and length are two separate lookups over the loaded tables. An id that is found nowhere
// gives an empty string.
std::u16string allText(const char* id)
{
    const CL10nLib& library = CL10nLib::instance();
    return textOf(library.getTextById(nullptr, id), library.getLengthById(nullptr, id));
}

class Library : public LibraryTest {
protected:
    TableHandle loadBlock(const Bytes& bytes)
    {
        // Memory tables are named after the address of their block. Keeping each block allocated
        // stops a later one from reusing an address and being refused as already loaded.
        m_blocks.push_back(std::make_unique<Bytes>(bytes));
        return CL10nLib::instance().loadMemory(m_blocks.back()->data(), m_blocks.back()->size());
    }

    std::vector<std::unique_ptr<Bytes>> m_blocks;
};

TEST_F(Library, FirstLoadedTableWithTheIdAnswers)
{
    // Load order decides the shared id: the older table comes first, so it answers although the
    // wide one has the id as well.
    TableHandle older = loadBlock(buildTable(Layout::Older, {{"ID_SHARED", u"older"}, {"ID_OLDER", u"only older"}}));
    TableHandle wide = loadBlock(buildTable(Layout::Wide, {{"ID_SHARED", u"wide"}, {"ID_WIDE", u"only wide"}}));
    ASSERT_NE(older, nullptr);
    ASSERT_NE(wide, nullptr);
    // Each table hashes the id its own way, so one id finds texts in tables of both kinds.
    EXPECT_EQ(allText("ID_SHARED"), u"older");
    EXPECT_EQ(allText("ID_OLDER"), u"only older");
    EXPECT_EQ(allText("ID_WIDE"), u"only wide");
    EXPECT_EQ(allText("ID_NONE"), u"");
    EXPECT_EQ(CL10nLib::instance().getTextByIdAll("ID_NONE"), nullptr);

    const CL10nLib& library = CL10nLib::instance();
    // A raw key is compared as it is, without hashing, so the caller must use the function of the
    // table that holds the text: hash A for the wide one, hash B for the older one.
    EXPECT_EQ(textOf(library.getTextByHash(nullptr, NL10nIntern::hashA("ID_WIDE")),
                     library.getLengthByHash(nullptr, NL10nIntern::hashA("ID_WIDE"))),
              u"only wide");
    EXPECT_EQ(library.getLengthByHashAll(NL10nIntern::hashB("ID_OLDER")), 10);
    // With a real handle just that table is asked, so load order no longer matters.
    EXPECT_EQ(textOf(library.getTextById(wide, "ID_SHARED"), library.getLengthById(wide, "ID_SHARED")), u"wide");
}

TEST_F(Library, NoTableHandleAnswersNothing)
{
    loadBlock(buildTable(Layout::Wide, {{"ID_A", u"a"}}));
    CL10nLib& library = CL10nLib::instance();
    // kNoTable differs from null: null means every loaded table in text lookups, while kNoTable
    // finds nothing even though ID_A is loaded.
    EXPECT_EQ(library.getTextById(kNoTable, "ID_A"), nullptr);
    EXPECT_EQ(library.getLengthById(kNoTable, "ID_A"), 0);
    EXPECT_EQ(library.getTextByHash(kNoTable, NL10nIntern::hashA("ID_A")), nullptr);
    EXPECT_EQ(library.getLengthByHash(kNoTable, NL10nIntern::hashA("ID_A")), 0);
    EXPECT_EQ(library.setHashFunction(kNoTable, &NL10nIntern::hashB), nullptr);
    // Setting a hash function or hashing an id needs one particular table, so here null is refused
    // just like kNoTable.
    EXPECT_EQ(library.setHashFunction(nullptr, &NL10nIntern::hashB), nullptr);
    EXPECT_EQ(library.hashId(kNoTable, "abc"), 0u);
    EXPECT_EQ(library.hashId(nullptr, "abc"), 0u);
    // Needs no table at all and uses hash B.
    EXPECT_EQ(library.hashIdDefault("ID_SEAMAP_POS21"), 0xF0FF83C0u);
    // Neither handle stands for a loaded table, so both calls leave the count at 1; null does not
    // mean unloading them all.
    library.unload(kNoTable);
    library.unload(nullptr);
    EXPECT_EQ(library.tableCount(), 1u);
}

TEST_F(Library, SetHashFunctionThroughTheLibrary)
{
    // Short ids hash alike under both functions; this one does not.
    TableHandle wide = loadBlock(buildTable(Layout::Wide, {{"ID_SEAMAP_POS21", u"a"}}));
    CL10nLib& library = CL10nLib::instance();
    EXPECT_EQ(allText("ID_SEAMAP_POS21"), u"a");
    // Null installs hash B and returns the old function. The stored keys stay hash A keys, so the
    // text can no longer be found by its id.
    EXPECT_EQ(library.setHashFunction(wide, nullptr), &NL10nIntern::hashA);
    EXPECT_EQ(library.hashId(wide, "ID_SEAMAP_POS21"), 0xF0FF83C0u);
    EXPECT_EQ(allText("ID_SEAMAP_POS21"), u"");
}

TEST_F(Library, UnloadMovesTheLastTableIntoTheGap)
{
    TableHandle first = loadBlock(buildTable(Layout::Wide, {{"ID_X", u"first"}}));
    TableHandle second = loadBlock(buildTable(Layout::Wide, {{"ID_X", u"second"}}));
    TableHandle third = loadBlock(buildTable(Layout::Older, {{"ID_X", u"third"}}));
    CL10nLib& library = CL10nLib::instance();
    EXPECT_EQ(allText("ID_X"), u"first");
    // The last table fills the freed place, so [first, second, third] becomes [third, second].
    // Load order is not kept, and a shared id may be answered by a different table afterwards.
    library.unload(first);
    ASSERT_EQ(library.tableCount(), 2u);
    EXPECT_EQ(library.table(0), third);
    EXPECT_EQ(library.table(1), second);
    EXPECT_EQ(allText("ID_X"), u"third");
    library.unload(second); // the last one: nothing moves
    EXPECT_EQ(library.tableCount(), 1u);
    EXPECT_EQ(library.table(0), third);
}

TEST_F(Library, LoadingTheSameTableTwiceIsRefused)
{
    TempFolder folder;
    const std::string path = folder.write("global.res", buildTable(Layout::Wide, {{"ID_A", u"a"}}));
    CL10nLib& library = CL10nLib::instance();
    TableHandle table = library.loadFile(path.c_str());
    ASSERT_NE(table, nullptr);
    // The name is what a second load is checked against: the path for a file, the address of the
    // block for memory.
    EXPECT_EQ(table->name(), path);
    EXPECT_EQ(library.loadFile(path.c_str()), nullptr);
    EXPECT_EQ(library.lastLoadError(), TableError::AlreadyLoaded);

    const Bytes block = buildTable(Layout::Older, {{"ID_B", u"b"}});
    TableHandle fromMemory = library.loadMemory(block.data(), block.size());
    ASSERT_NE(fromMemory, nullptr);
    char address[32];
    // The expected name is the address in lower-case hex without a prefix. Sixteen digits and the
    // final zero fit easily into 32 characters.
    std::snprintf(address, sizeof address, "%" PRIxPTR, reinterpret_cast<std::uintptr_t>(block.data()));
    EXPECT_EQ(fromMemory->name(), address);
    EXPECT_EQ(library.loadMemory(block.data(), block.size()), nullptr);
    EXPECT_EQ(library.lastLoadError(), TableError::AlreadyLoaded);
    EXPECT_EQ(library.tableCount(), 2u);

    // Unloading frees the name, so the same path can be loaded again.
    library.unload(table);
    EXPECT_NE(library.loadFile(path.c_str()), nullptr);
}

// A file proxy over files held in memory, counting what it is asked.
class MemoryProxy : public CFileProxy {
public:
    struct Counts {
        int opens = 0;
        int closes = 0;
        int releases = 0;
    };

    MemoryProxy(std::map<std::string, Bytes> files, Counts& counts) : m_files(std::move(files)), m_counts(counts) {}

    FileHandle open(const char* path, unsigned mode) override
    {
        auto it = m_files.find(path);
        if (it == m_files.end() || mode != kRead) {
            // Null reports failure. It is returned before the counter moves, so a missing file
            // does not count as an open.
            return nullptr;
        }
        ++m_counts.opens;
        // The pointer stays valid because m_files is not changed after construction.
        m_open.push_back({&it->second, 0});
        // The handle is the position in m_open plus one: the first file gets 1, so a valid handle
        // is never null. Slots are not reused after close().
        return reinterpret_cast<FileHandle>(m_open.size());
    }
    void close(FileHandle) override { ++m_counts.closes; }
    bool seek(FileHandle file, std::int64_t offset, int origin) override
    {
        OpenFile& f = at(file);
        // The offset is added to the start, the end or the current position. In a file of 10
        // bytes, -3 from the end gives position 7.
        const std::int64_t base = origin == kFromStart ? 0 : origin == kFromEnd ? f.bytes->size() : f.position;
        f.position = static_cast<std::size_t>(base + offset);
        return true;
    }
    std::int64_t size(FileHandle file) override { return static_cast<std::int64_t>(at(file).bytes->size()); }
    bool read(FileHandle file, void* buffer, std::size_t length) override
    {
        OpenFile& f = at(file);
        // A read is all or nothing: if too few bytes are left, neither the buffer nor the position
        // changes.
        if (f.position + length > f.bytes->size()) {
            return false;
        }
        std::memcpy(buffer, f.bytes->data() + f.position, length);
        f.position += length;
        return true;
    }
    bool write(FileHandle, const void*, std::size_t) override { return false; }
    void release() override
    {
        ++m_counts.releases;
        delete this;
    }

private:
    struct OpenFile {
        const Bytes* bytes;
        std::size_t position;
    };
    // Undoes the plus one from open(). A null handle wraps to the largest index, and at() then
    // throws instead of reading a wrong slot.
    OpenFile& at(FileHandle file) { return m_open.at(reinterpret_cast<std::size_t>(file) - 1); }

    std::map<std::string, Bytes> m_files;
    std::vector<OpenFile> m_open;
    Counts& m_counts;
};

TEST_F(Library, FilesLoadThroughTheFileProxy)
{
    MemoryProxy::Counts counts;
    CL10nLib& library = CL10nLib::instance();
    library.setFileProxy(NL10nIntern::ReleasedPtr<CFileProxy>(new MemoryProxy(
        {{"/wide.res", buildTable(Layout::Wide, {{"ID_A", u"wide"}})},
         {"/classic.res", buildTable(Layout::Classic, {{"ID_B", u"classic"}})},
         {"/older.res", buildTable(Layout::Older, {{"ID_C", u"older"}})},
         {"/empty.res", rawTable(Layout::Wide, {}, {}, 0)}},
        counts)));
    EXPECT_NE(library.loadFile("/wide.res"), nullptr);
    EXPECT_NE(library.loadFile("/classic.res"), nullptr);
    EXPECT_NE(library.loadFile("/older.res"), nullptr);
    EXPECT_EQ(library.loadFile("/empty.res"), nullptr);
    // Adds nothing to the counts. The other four files, the refused empty one included, make 4 * 2
    // = 8 opens.
    EXPECT_EQ(library.loadFile("/missing.res"), nullptr);
    EXPECT_EQ(allText("ID_A"), u"wide");
    EXPECT_EQ(allText("ID_B"), u"classic");
    EXPECT_EQ(allText("ID_C"), u"older");
    // Each load opens the file twice (the probe and the table's own read) and closes both.
    EXPECT_EQ(counts.opens, 8);
    EXPECT_EQ(counts.closes, counts.opens);

    // Also releases the proxy while counts is still in scope; the library then falls back to the
    // standard one.
    library.unloadAll();
    EXPECT_EQ(counts.releases, 1); // the set proxy does not survive unloadAll
    EXPECT_EQ(library.tableCount(), 0u);
    EXPECT_NE(dynamic_cast<NL10nIntern::CFileProxyStdio*>(&library.fileProxy()), nullptr);
}

TEST_F(Library, NullProxyPutsTheStandardProxyBack)
{
    MemoryProxy::Counts counts;
    CL10nLib& library = CL10nLib::instance();
    library.setFileProxy(NL10nIntern::ReleasedPtr<CFileProxy>(new MemoryProxy({}, counts)));
    // Replacing a proxy releases the old one at once, and exactly once.
    library.setFileProxy(nullptr);
    EXPECT_EQ(counts.releases, 1);
    EXPECT_NE(dynamic_cast<NL10nIntern::CFileProxyStdio*>(&library.fileProxy()), nullptr);
    NL10nIntern::shutdown();
    // shutdown() removes the singleton itself, so this must be asked through the static function;
    // instance() would create it again.
    EXPECT_FALSE(CL10nLib::exists());
}

TEST(FileProxyStdio, ReadsWritesSeeksAndSizes)
{
    TempFolder folder;
    const std::string path = folder.path("file.bin");
    NL10nIntern::CFileProxyStdio proxy;
    // The file does not exist yet, and reading does not create it. A mode without any flag is
    // refused as well.
    EXPECT_EQ(proxy.open(path.c_str(), CFileProxy::kRead), nullptr);
    EXPECT_EQ(proxy.open(path.c_str(), 0), nullptr);

    FileHandle out = proxy.open(path.c_str(), CFileProxy::kWrite);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(proxy.write(out, "0123456789", 10));
    proxy.close(out);

    FileHandle in = proxy.open(path.c_str(), CFileProxy::kRead);
    ASSERT_NE(in, nullptr);
    char buffer[8] = {};
    // The position moves to 2 here, to 3 after the next read, and to 5 with the relative seek,
    // which is why '2' and then '5' are expected.
    EXPECT_TRUE(proxy.read(in, buffer, 2));
    EXPECT_EQ(proxy.size(in), 10);
    EXPECT_TRUE(proxy.read(in, buffer, 1)); // the size left the position alone
    EXPECT_EQ(buffer[0], '2');
    EXPECT_TRUE(proxy.seek(in, 2, CFileProxy::kFromCurrent));
    EXPECT_TRUE(proxy.read(in, buffer, 1));
    EXPECT_EQ(buffer[0], '5');
    EXPECT_TRUE(proxy.seek(in, 1, CFileProxy::kFromStart));
    EXPECT_TRUE(proxy.read(in, buffer, 1));
    EXPECT_EQ(buffer[0], '1');
    // Position 7 of 10, so a read of four bytes must fail as a whole.
    EXPECT_TRUE(proxy.seek(in, -3, CFileProxy::kFromEnd));
    EXPECT_FALSE(proxy.read(in, buffer, 4)); // only three bytes are left
    EXPECT_FALSE(proxy.write(in, "x", 1));   // opened for reading
    proxy.close(in);

    FileHandle both = proxy.open(path.c_str(), CFileProxy::kRead | CFileProxy::kWrite);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(proxy.size(both), 0); // "wb+" starts the file anew
    proxy.close(both);
}

} // namespace
