/*
 * Tests the writer that packs a directory's files into an archive, and the parsing of its text
 * descriptions. A source folder is built from memory, disk or deliberately slow nodes;
 * writeArchive starts the job on a seekable stream, and copyStep is then called until it stops
 * returning More. The bytes are compared with an expected layout or mounted again through
 * FukProvider and read back. Failures are checked through the last step and the error text, which
 * carries the path from the source folder down.
 */
#include "ArchiveFixture.h"

#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsWriterHandle.h"
#include "core/Vfs/archive/FukDescription.h"
#include "core/Vfs/archive/FukProvider.h"
#include "core/Vfs/archive/FukWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Core::FsNode;
using Core::FukWriter;
using Core::RefPtr;
using VfsTest::contentOf;
using Step = Core::FukWriter::Step;

// A write stream into memory; it can be told to refuse writes beyond a number of bytes.
class MemoryWriter : public Core::FsWriterHandle {
public:
    bool isOk() const override { return true; }
    std::int32_t write(const void* buffer, std::int32_t count) override
    {
        // A write is taken whole or not at all: if it would end beyond the limit, 0 is returned
        // and neither bytes nor position change.
        const std::size_t end = m_position + static_cast<std::size_t>(count);
        if (end > limit) {
            return 0;
        }
        // Grows only when writing past the end. After a seek back, existing bytes are overwritten
        // and the size stays.
        if (end > bytes.size()) {
            bytes.resize(end);
        }
        std::memcpy(bytes.data() + m_position, buffer, static_cast<std::size_t>(count));
        m_position = end;
        return count;
    }
    void flush() override {}
    // Lets a test present the stream as one that cannot seek, although the seek methods below keep
    // working.
    bool seekTellSupported() const override { return seekable; }
    Result seek(std::int32_t offset, int whence) override { return seek64(offset, whence); }
    std::int32_t tell() const override { return static_cast<std::int32_t>(m_position); }
    Result seek64(std::int64_t offset, int whence) override
    {
        const std::int64_t base = whence == SeekCurrent ? static_cast<std::int64_t>(m_position)
                                  : whence == SeekEnd   ? static_cast<std::int64_t>(bytes.size())
                                                        : 0;
        // A target before the start is refused and leaves the position alone. One beyond the end
        // is allowed: the next write enlarges the vector, which fills the gap with zeros. With 5
        // bytes present, a seek to 16 and one byte written give 17.
        if (base + offset < 0) {
            return Failure;
        }
        m_position = static_cast<std::size_t>(base + offset);
        return Success;
    }
    std::int64_t tell64() const override { return static_cast<std::int64_t>(m_position); }

    std::string text() const { return std::string(bytes.begin(), bytes.end()); }

    std::vector<unsigned char> bytes;
    // Bounds the offset at which a write may end, not the total written, so rewriting earlier
    // bytes stays possible on a full stream.
    std::size_t limit = std::numeric_limits<std::size_t>::max();
    bool seekable = true;

private:
    std::size_t m_position = 0;
};

// Gives nothing for the first reads while it reports data: a file still being produced,
// or (as a disk file) a read that fails.
class SlowHandle : public Core::FsHandle {
public:
    SlowHandle(std::string content, int emptyReads, bool disk)
        : m_content(std::move(content)), m_emptyReads(emptyReads), m_disk(disk)
    {
    }
    // Stays true as long as content is left, even right after a read that gave nothing. This is
    // what tells a file still being produced from one that has ended.
    bool isOk() const override { return m_position < m_content.size(); }
    std::int32_t read(void* buffer, std::int32_t count) override
    {
        // Each empty read uses up one of the announced delays; the content is not touched until
        // they are gone.
        if (m_emptyReads > 0) {
            --m_emptyReads;
            return 0;
        }
        const std::size_t n = std::min(static_cast<std::size_t>(count), m_content.size() - m_position);
        std::memcpy(buffer, m_content.data() + m_position, n);
        m_position += n;
        return static_cast<std::int32_t>(n);
    }
    // Decides how a reader has to take an empty read while isOk still holds: as a reason to wait,
    // or for a disk file as a failure.
    bool isDiskFile() const override { return m_disk; }

private:
    std::string m_content;
    std::size_t m_position = 0;
    int m_emptyReads;
    bool m_disk;
};

// Hands out SlowHandles set up from the public fields at the moment of opening. The fields must
// therefore be set first, and each newly opened handle starts again with the full number of empty
// reads.
class SlowProvider : public Core::FsProvider {
public:
    RefPtr<Core::FsHandle> open(const FsNode&, FsNode::ProviderData) override
    {
        return RefPtr<Core::FsHandle>::adopt(new SlowHandle(content, emptyReads, disk));
    }
    const char* name() const override { return "SlowProvider"; }

    std::string content;
    int emptyReads = 0;
    bool disk = false;
};

class FukWriterTest : public VfsTest::VfsFixture {
protected:
    void SetUp() override
    {
        VfsFixture::SetUp();
        memory = Core::makeRef<Core::FsMemoryProvider>();
    }
    void TearDown() override
    {
        // Releases in the reverse order of use: the mounted providers, then the archive nodes they
        // read from, then the memory provider behind those nodes.
        providers.clear();
        archives.clear();
        memory.reset();
        VfsFixture::TearDown();
    }

    // A directory outside the tree.
    static FsNode::Link folder(const char* name) { return makeNode(nullptr, name, true); }
    // The returned pointer is borrowed from the parent, which keeps the node alive after the local
    // link has ended.
    FsNode* subfolder(FsNode* parent, const char* name)
    {
        auto node = makeNode(nullptr, name, true);
        FsNode::insertInto(node.get(), 0, parent);
        return node.get();
    }
    // The mode matters when the name is already taken: kInsertBehind places the new file under the
    // visible one instead of covering it.
    void file(FsNode* parent, const char* name, const std::string& content, int mode = 0)
    {
        auto node = VfsTest::memoryFile(memory.get(), name, content);
        FsNode::insertInto(node.get(), mode, parent);
    }

    // Writes the directory's files with the suffixes, step by step; the steps taken.
    static int writeAll(MemoryWriter& out, FsNode* source, const std::vector<std::string>& suffixes,
                        Step* last = nullptr)
    {
        const auto writer = Core::makeRef<FukWriter>();
        // Returns -1 when the writer refuses to start, which no step count can equal. In that case
        // last is left as it was.
        if (!writer->writeArchive(&out, source, suffixes)) {
            return -1;
        }
        int steps = 0;
        Step step = Step::More;
        // The cap turns a writer that keeps answering More into a wrong count rather than a test
        // that hangs.
        while (step == Step::More && steps < 1000) {
            step = writer->copyStep();
            ++steps;
        }
        if (last != nullptr) {
            *last = step;
        }
        return steps;
    }

    // Mounts archive bytes into a new directory of the root.
    FsNode* mountBytes(const std::string& bytes, const char* at)
    {
        auto directory = makeNode(nullptr, at, true);
        FsNode::insertInto(directory.get(), 0, top());
        // The archive node and its provider are stored in the fixture, so both stay available for
        // the rest of the test and are released in TearDown.
        archives.push_back(VfsTest::memoryFile(memory.get(), "out.fuk", bytes));
        providers.push_back(Core::makeRef<Core::FukProvider>());
        // An EXPECT is needed here, since an ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_EQ(Core::FukProvider::mountChecked(archives.back().get(), providers.back().get(), directory.get(), 0),
                  Core::FukProvider::MountResult::Mounted);
        return directory.get();
    }

    RefPtr<Core::FsMemoryProvider> memory;
    std::vector<FsNode::Link> archives;
    std::vector<RefPtr<Core::FukProvider>> providers;
};

TEST_F(FukWriterTest, AnArchiveOfOneFiveByteFileIsLaidOutExactly)
{
    const auto source = folder("pack");
    file(source.get(), "a.txt", "hello");
    MemoryWriter out;
    Step last = Step::More;
    // The step that copies the last file already answers Finished; there is no extra step to close
    // the archive.
    EXPECT_EQ(writeAll(out, source.get(), {".txt"}, &last), 1);
    EXPECT_EQ(last, Step::Finished);

    // N = 2: the file (index 0) and the root (index 1); tables end at 16 + 56 + 11 = 83,
    // padded to 96; the file's 5 bytes and 11 zero bytes.
    VfsTest::RawArchive expected;
    expected.header.nodeCount = 2;
    expected.header.nameBlockSize = 11;
    expected.nodes = {{-1, -1, 1, 0}, {-1, 0, -1, 6}};
    expected.entries = {{5, 5, 96}, {}};
    expected.names = std::string("a.txt\0pack\0", 11);
    expected.data = std::string("hello") + std::string(11, '\0');
    // Comparing the whole output also covers the header, the zero padding before the data and the
    // zeros after it. The size is 96 + 16 = 112.
    EXPECT_EQ(out.text(), expected.bytes());
    EXPECT_EQ(out.bytes.size(), 112u);

    FsNode* mounted = mountBytes(out.text(), "mnt");
    EXPECT_EQ(contentOf(mounted->findChild("a.txt")), "hello");
}

TEST_F(FukWriterTest, TheExampleFolderTakesTheMatchingFilesAndTheirFolders)
{
    const auto source = folder("example");
    file(source.get(), "a.xml", "<a/>");
    file(source.get(), "b.txt", "bee");
    file(subfolder(source.get(), "sub"), "c.xml", "<c/>");
    subfolder(source.get(), "empty");
    file(subfolder(source.get(), "other"), "d.txt", "dee");
    MemoryWriter out;
    // Two steps for a.xml and sub/c.xml. Directories have nodes in the archive but take no step of
    // their own.
    EXPECT_EQ(writeAll(out, source.get(), {".xml"}), 2);

    const auto header = Core::FukFormat::readHeader(out.bytes.data());
    ASSERT_EQ(header.nodeCount, 4u); // a.xml, sub, sub/c.xml, the folder
    // Depth first, each directory after its content: the folder is the last node.
    const auto last = Core::FukFormat::readNode(out.bytes.data() + 16 + 3 * 16);
    EXPECT_EQ(last.parent, -1);
    // The names come after both tables, which take 16 + 12 = 28 bytes per node.
    const char* names = reinterpret_cast<const char*>(out.bytes.data()) + 16 + 4 * 28;
    EXPECT_STREQ(names + last.nameOffset, "example");

    FsNode* mounted = mountBytes(out.text(), "mnt");
    EXPECT_EQ(contentOf(mounted->findChild("a.xml")), "<a/>");
    EXPECT_EQ(contentOf(root().findNode("/mnt/sub/c.xml")), "<c/>");
    EXPECT_EQ(mounted->findChild("b.txt"), nullptr);
    // A folder is written only if a matching file lies somewhere below it: "empty" has none, and
    // "other" holds just a .txt.
    EXPECT_EQ(mounted->findChild("empty"), nullptr);
    EXPECT_EQ(mounted->findChild("other"), nullptr);
}

TEST_F(FukWriterTest, EveryWrittenFileReadsBackByteForByte)
{
    // The fixed seed gives the same contents on each run.
    std::mt19937 random(7);
    const auto bytesOf = [&](std::size_t size) {
        std::string text(size, '\0');
        for (char& c : text) {
            c = static_cast<char>(random());
        }
        return text;
    };
    // Sizes 0, 1, 15, 16 and 17 surround the 16-byte padding, and the two large files are there
    // for copying in bulk. The 40 zeros check that real zero bytes are not mistaken for padding.
    std::map<std::string, std::string> files = {
        {"empty.bin", ""},
        {"one.bin", bytesOf(1)},
        {"fifteen.bin", bytesOf(15)},
        {"sixteen.bin", bytesOf(16)},
        {"seventeen.bin", bytesOf(17)},
        {"deep/er/piece.bin", bytesOf(65536)},
        {"deep/large.bin", bytesOf(200003)},
        {"deep/er/still/zeros.bin", std::string(40, '\0')},
    };
    const auto source = folder("data");
    for (const auto& [path, content] : files) {
        FsNode* directory = source.get();
        std::size_t start = 0;
        // Walks the path and creates what is missing. For "deep/er/piece.bin" the slash at 4 gives
        // "deep" and the one at 7 gives "er"; start is then 8, and the rest is the file name.
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
            const std::string part = path.substr(start, slash - start);
            FsNode* child = directory->findChild(part);
            directory = child != nullptr ? child : subfolder(directory, part.c_str());
            start = slash + 1;
        }
        file(directory, path.substr(start).c_str(), content);
    }
    // A shadowed copy behind a visible file is not written.
    file(source.get(), "one.bin", "the older copy", FsNode::kInsertBehind);

    MemoryWriter out;
    Step last = Step::More;
    // One step per map entry, the empty file included. A copied shadow file would raise the count.
    EXPECT_EQ(writeAll(out, source.get(), {".bin"}, &last), static_cast<int>(files.size()));
    EXPECT_EQ(last, Step::Finished);
    // The last file's data is padded as well, so the archive ends on a 16-byte boundary.
    EXPECT_EQ(out.bytes.size() % 16, 0u);

    mountBytes(out.text(), "mnt");
    for (const auto& [path, content] : files) {
        EXPECT_EQ(contentOf(root().findNode(("/mnt/" + path).c_str())), content) << path;
    }
    EXPECT_EQ(root().findNode("/mnt/one.bin")->firstChild(), nullptr);
}

TEST_F(FukWriterTest, AFileNotProducedYetOnlyDelaysTheWriter)
{
    auto slow = Core::makeRef<SlowProvider>();
    slow->content = "generated";
    // The handle yields nothing three times while still reporting data, and it is not a disk file,
    // so the writer has to answer More and try again.
    slow->emptyReads = 3;
    const auto source = folder("pack");
    auto node = Core::FsNode::Link::adopt(new FsNode(slow.get(), 0, false, "late.dat"));
    FsNode::insertInto(node.get(), 0, source.get());
    MemoryWriter out;
    Step last = Step::More;
    EXPECT_EQ(writeAll(out, source.get(), {".dat"}, &last), 4); // three empty reads, then the data
    EXPECT_EQ(last, Step::Finished);
    EXPECT_EQ(contentOf(mountBytes(out.text(), "mnt")->findChild("late.dat")), "generated");
}

TEST_F(FukWriterTest, ADiskReadThatFailsEndsTheWriteWithAnError)
{
    auto failing = Core::makeRef<SlowProvider>();
    failing->content = "never read";
    // With this many empty reads the content is out of reach, so the writer must give up because
    // of the disk flag and not because a retry succeeds.
    failing->emptyReads = std::numeric_limits<int>::max();
    failing->disk = true;
    const auto source = folder("pack");
    auto node = Core::FsNode::Link::adopt(new FsNode(failing.get(), 0, false, "bad.dat"));
    FsNode::insertInto(node.get(), 0, source.get());
    file(source.get(), "good.dat", "fine");

    const auto writer = Core::makeRef<FukWriter>();
    MemoryWriter out;
    ASSERT_TRUE(writer->writeArchive(&out, source.get(), {".dat"}));
    Step step = Step::More;
    int steps = 0;
    // Ten steps are ample for two files; the bound stops the loop if the failing read were treated
    // as a delay.
    while (step == Step::More && steps < 10) {
        step = writer->copyStep();
        ++steps;
    }
    EXPECT_EQ(step, Step::Failed);
    EXPECT_EQ(writer->error(), "read failed in pack/bad.dat");
    // The failure is final: a further step repeats it instead of going on with the next file.
    EXPECT_EQ(writer->copyStep(), Step::Failed);

    // The entry of an archive on disk that was cut short after it was mounted.
    VfsTest::TempFolder disk;
    disk.write("old.fuk", VfsTest::RawArchive::sample().bytes());
    auto diskProvider = Core::makeRef<Core::FsProviderWin32>(core());
    const auto diskFolder = folder("disk");
    ASSERT_TRUE(diskProvider->mount(disk.string().c_str(), diskFolder.get()));
    const auto old = folder("old");
    auto archive = Core::makeRef<Core::FukProvider>();
    // Mounted while the file is still whole, so its tables pass the checks; the damage comes
    // afterwards.
    ASSERT_EQ(Core::FukProvider::mountChecked(diskFolder->findChild("old.fuk"), archive.get(), old.get(), 0),
              Core::FukProvider::MountResult::Mounted);
    // At 170 bytes a.txt, at 160 to 165, is still complete while b.txt is gone entirely. The error
    // must therefore name b.txt.
    std::filesystem::resize_file(disk.path() / "old.fuk", 170); // b.txt began at 176
    auto copier = Core::makeRef<FukWriter>();
    MemoryWriter second;
    // Starting still succeeds, as the missing data does not show until the entry is read in a
    // step.
    ASSERT_TRUE(copier->writeArchive(&second, old.get(), {".txt"}));
    step = Step::More;
    for (steps = 0; step == Step::More && steps < 10; ++steps) {
        step = copier->copyStep();
    }
    EXPECT_EQ(step, Step::Failed);
    EXPECT_EQ(copier->error(), "read failed in old/sub/b.txt");
    FsNode::removeProviderNodes(old.get(), archive.get());
}

TEST_F(FukWriterTest, FilesThatCannotBeOpenedOrHaveVanishedStopTheWriter)
{
    auto closed = Core::makeRef<VfsTest::TestProvider>(); // opens nothing
    const auto source = folder("pack");
    auto node = Core::FsNode::Link::adopt(new FsNode(closed.get(), 0, false, "shut.dat"));
    FsNode::insertInto(node.get(), 0, source.get());
    auto writer = Core::makeRef<FukWriter>();
    MemoryWriter out;
    ASSERT_TRUE(writer->writeArchive(&out, source.get(), {".dat"}));
    // The provider's refusal to open appears in the first step, not in writeArchive, which has
    // already accepted the folder.
    EXPECT_EQ(writer->copyStep(), Step::Failed);
    EXPECT_EQ(writer->error(), "cannot open pack/shut.dat");

    // Disk files that cannot be read after the folder was scanned: never an empty entry.
    struct Case {
        const char* name;
        std::string content;
        bool folderInItsPlace;
    };
    // The empty files are the delicate cases: with an expected size of 0 there is nothing to read,
    // so a vanished file could pass for one copied correctly.
    const Case cases[] = {
        {"a file removed", "data", false},
        {"an empty file removed", "", false},
        {"an empty file with a folder in its place", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VfsTest::TempFolder disk;
        disk.write("gone.dat", c.content);
        auto provider = Core::makeRef<Core::FsProviderWin32>(core());
        auto mounted = makeNode(nullptr, "disk", true);
        ASSERT_TRUE(provider->mount(disk.string().c_str(), mounted.get()));
        // Removed only after mount has scanned the folder, so the node still exists and the writer
        // comes to a file that is no longer there.
        std::filesystem::remove(disk.path() / "gone.dat");
        if (c.folderInItsPlace) {
            std::filesystem::create_directory(disk.path() / "gone.dat");
        }
        // Each case gets a fresh writer, so an error left from the case before cannot satisfy the
        // check.
        writer = Core::makeRef<FukWriter>();
        MemoryWriter second;
        ASSERT_TRUE(writer->writeArchive(&second, mounted.get(), {".dat"}));
        EXPECT_EQ(writer->copyStep(), Step::Failed);
        EXPECT_EQ(writer->error(), "cannot read disk/gone.dat");
    }
}

TEST_F(FukWriterTest, TheFilterKeepsFilesAndFoldersOutOfTheArchive)
{
    const auto source = folder("pack");
    file(source.get(), "a.dat", "a");
    file(source.get(), "b.dat", "b");
    auto sub = makeNode(nullptr, "private", true);
    FsNode::insertInto(sub.get(), 0, source.get());
    file(sub.get(), "c.dat", "c");
    const auto writer = Core::makeRef<FukWriter>();
    MemoryWriter out;
    // Returning true keeps a node. The filter is asked about folders too, and a refused folder
    // takes its content with it: c.dat would pass by its own name but lies in "private". The
    // string_view makes this a comparison of text, not of pointers.
    ASSERT_TRUE(writer->writeArchive(&out, source.get(), {".dat"}, [](const FsNode& node) {
        return std::string_view(node.name()) != "b.dat" && std::string_view(node.name()) != "private";
    }));
    while (writer->copyStep() == Step::More) {
    }
    FsNode* mounted = mountBytes(out.text(), "mnt");
    EXPECT_EQ(contentOf(mounted->findChild("a.dat")), "a");
    EXPECT_EQ(mounted->findChild("b.dat"), nullptr);
    EXPECT_EQ(mounted->findChild("private"), nullptr);
}

TEST_F(FukWriterTest, AStreamThatCannotBeUsedOrRefusesWritesStartsOrFinishesNothing)
{
    const auto source = folder("pack");
    file(source.get(), "a.txt", std::string(100, 'a'));

    MemoryWriter unseekable;
    unseekable.seekable = false;
    auto writer = Core::makeRef<FukWriter>();
    EXPECT_FALSE(writer->writeArchive(&unseekable, source.get(), {".txt"}));
    EXPECT_FALSE(writer->writeArchive(nullptr, source.get(), {".txt"}));
    // A refused start leaves no job behind, so the step has nothing to do and reports Finished,
    // not Failed.
    EXPECT_EQ(writer->copyStep(), Step::Finished); // nothing was started

    MemoryWriter nothing;
    // Without a single matching file no archive is begun, and the stream must stay untouched,
    // without even a header.
    EXPECT_FALSE(Core::makeRef<FukWriter>()->writeArchive(&nothing, source.get(), {".xml"}));
    EXPECT_TRUE(nothing.bytes.empty());

    MemoryWriter full;
    // The tables end at 16 + 2 * 28 + 11 = 83, padded to 96, which is below 120. The 100 bytes of
    // the file would then end at 196.
    full.limit = 120; // the head fits, the file does not
    writer = Core::makeRef<FukWriter>();
    ASSERT_TRUE(writer->writeArchive(&full, source.get(), {".txt"}));
    EXPECT_EQ(writer->copyStep(), Step::Failed);
    EXPECT_EQ(writer->error(), "cannot write the archive at pack/a.txt");
}

TEST(FukDescription, LinesEndAtLineFeedsAreCutAtCarriageReturnsAndEmptyOnesAreSkipped)
{
    EXPECT_EQ(Core::FukDescription::suffixes(".xml\r\n\r\n.dds\r\n"), (std::vector<std::string>{".xml", ".dds"}));
    // In ".a\r.b" the rest of the line after the carriage return is dropped, so ".b" is lost. The
    // last line counts although no line feed follows it.
    EXPECT_EQ(Core::FukDescription::suffixes("\n\n.a\r.b\n.c"), (std::vector<std::string>{".a", ".c"}));
    EXPECT_TRUE(Core::FukDescription::suffixes("").empty());

    // A rule needs exactly one comma. "no comma" and ".a,.b,.c" are passed over, while ",.x"
    // counts and has an empty archive suffix, so two rules remain in their original order.
    const auto rules = Core::FukDescription::policy(".mat,.matsource\r\nno comma\n.a,.b,.c\n\n,.x\n");
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].archiveSuffix, ".mat");
    EXPECT_EQ(rules[0].sourceSuffix, ".matsource");
    EXPECT_EQ(rules[1].archiveSuffix, "");
    EXPECT_EQ(rules[1].sourceSuffix, ".x");
}

} // namespace
