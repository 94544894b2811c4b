/*
 * Tests how a packed archive is merged into the virtual file tree, read through entry handles and
 * taken out again. Most cases build archive bytes with RawArchive, wrap them in a memory or disk
 * node and hand that node to mount or mountChecked with a provider, a target directory (null
 * stands for the root) and an insert mode. Files are then looked up by path in the shared root and
 * read back. Later cases damage one part of the layout at a time and expect a specific MountResult
 * with the tree unchanged. Since the root is shared state, fixtures and tests care about the order
 * in which nodes, providers and schedulers are released.
 */
#include "ArchiveFixture.h"

#include "core/Messaging/Method.h"
#include "core/TaskScheduler.h"
#include "core/Vfs/FsMemoryHandle.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/archive/FukArchiveFile.h"
#include "core/Vfs/archive/FukProvider.h"
#include "platform/os/Fatal.h"
#include "platform/os/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Core::FsNode;
using Core::FukProvider;
using Core::RefPtr;
using VfsTest::contentOf;
using VfsTest::RawArchive;
using MountResult = Core::FukProvider::MountResult;

// Adds a memory provider to the common fixture, so that a test can turn a byte string into an
// archive node without touching the disk.
class FukProviderTest : public VfsTest::VfsFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last; the memory provider lives strictly
        // between the two.
        VfsFixture::SetUp();
        memory = Core::makeRef<Core::FsMemoryProvider>();
    }
    void TearDown() override
    {
        // Drops the fixture's reference while the base fixture's environment still exists.
        memory.reset();
        VfsFixture::TearDown();
    }

    // The bytes as the archive node "pack.fuk" of the memory provider.
    FsNode::Link archiveOf(const std::string& bytes) { return VfsTest::memoryFile(memory.get(), "pack.fuk", bytes); }

    // A directory of the name in the root.
    FsNode* directory(const char* name)
    {
        // The local link ends with this function, so the returned pointer is borrowed: the node
        // lives on because the tree holds it after insertInto. It must not be used once the node
        // is removed from the root.
        auto node = makeNode(nullptr, name, true);
        FsNode::insertInto(node.get(), FsNode::kInsertBehind, top());
        return node.get();
    }

    // The names of the root's children, in list order.
    std::vector<std::string> rootNames() const
    {
        // Copies the names instead of keeping node pointers, so a list taken before a mount can be
        // compared with one taken after it.
        std::vector<std::string> names;
        for (const FsNode* child = m_rootNode(); child != nullptr; child = child->nextSibling()) {
            names.emplace_back(child->name());
        }
        return names;
    }

    RefPtr<Core::FsMemoryProvider> memory;

private:
    const FsNode* m_rootNode() const { return Core::FsRoot::instance()->root()->firstChild(); }
};

TEST_F(FukProviderTest, MountsTheArchiveTreeIntoTheTargetAndReadsItsFiles)
{
    // The sample has four nodes: a.txt (0), b.txt (1), sub (2) and the archive's root pack (3).
    // Five bytes of a.txt start at offset 160 and six bytes of b.txt at 176.
    const auto archive = archiveOf(RawArchive::sample().bytes());
    auto provider = Core::makeRef<FukProvider>();
    ASSERT_TRUE(FukProvider::mount(archive.get(), provider.get(), nullptr, FsNode::kInsertBehind));

    EXPECT_STREQ(provider->name(), "Fuk pack.fuk");
    EXPECT_EQ(contentOf(root().findNode("/a.txt")), "hello");
    EXPECT_EQ(contentOf(root().findNode("/sub/b.txt")), "world!");
    EXPECT_TRUE(root().findNode("/sub")->isDirectory());
    EXPECT_EQ(root().findNode("/pack"), nullptr); // the archive's own root is not mounted
    EXPECT_EQ(root().findNode("/a.txt")->getAttribute("size"), 5u);
    EXPECT_EQ(provider->nodeCount(), 3u); // the root went after the merge

    // Entry handles are windows: seeking and reading stay inside the file.
    auto handle = root().findNode("/sub/b.txt")->open();
    ASSERT_TRUE(handle);
    char bytes[16] = {};
    // Asking for 16 bytes yields the 6 of b.txt and no padding or neighbouring data. The handle
    // then reports that it is at its end.
    EXPECT_EQ(handle->read(bytes, 16), 6);
    EXPECT_FALSE(handle->isOk());
    EXPECT_EQ(handle->seek(2, Core::FsHandle::SeekStart), Core::FsHandle::Success);
    EXPECT_EQ(handle->read(bytes, 16), 4);
    EXPECT_EQ(std::string(bytes, 4), "rld!");
    // Offset 7 lies beyond the 6 bytes of the entry, so the seek is refused although the archive
    // file itself goes on.
    EXPECT_EQ(handle->seek(7, Core::FsHandle::SeekStart), Core::FsHandle::Failure);

    // A provider holds one archive at a time. The second attempt is turned down by both entry
    // points, and mountChecked also tells the reason.
    EXPECT_FALSE(FukProvider::mount(archive.get(), provider.get(), nullptr, FsNode::kInsertBehind));
    EXPECT_EQ(FukProvider::mountChecked(archive.get(), provider.get(), nullptr, 0), MountResult::MountedAlready);
    // Removal goes by provider, so the directory sub disappears together with the files.
    FsNode::removeProviderNodes(top(), provider.get());
    EXPECT_EQ(root().findNode("/a.txt"), nullptr);
    EXPECT_EQ(root().findNode("/sub"), nullptr);
}

TEST_F(FukProviderTest, TheProviderIsNamedAfterTheArchiveUpTo127Characters)
{
    // The prefix "Fuk " takes 4 of the 127 characters, which leaves 123 for the archive's name;
    // the other 77 of the 200 are cut.
    const std::string longName(200, 'n');
    const auto archive = VfsTest::memoryFile(memory.get(), longName.c_str(), RawArchive::sample().bytes());
    auto provider = Core::makeRef<FukProvider>();
    ASSERT_TRUE(FukProvider::mount(archive.get(), provider.get(), directory("mnt"), 0));
    EXPECT_EQ(std::string(provider->name()), "Fuk " + longName.substr(0, 123));
}

TEST_F(FukProviderTest, AnEntryWhoseStoredSizeDiffersFromItsSizeCannotBeOpened)
{
    RawArchive raw = RawArchive::sample();
    // The fields are size, stored size, and offset with flags. A size of 7 against 6 stored bytes
    // still lies inside the file, so the mount accepts it and the mismatch only shows when the
    // entry is opened.
    raw.entries[0] = {7, 6, 160};
    const auto archive = archiveOf(raw.bytes());
    auto provider = Core::makeRef<FukProvider>();
    ASSERT_TRUE(FukProvider::mount(archive.get(), provider.get(), nullptr, 0));
    FsNode* node = root().findNode("/a.txt");
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->open());
    // The size attribute comes from the entry's first field and can be asked for even though the
    // file cannot be opened.
    EXPECT_EQ(node->getAttribute("size"), 7u);
}

TEST_F(FukProviderTest, ANodeWithoutChildrenIsAFileEvenWithAZeroEntry)
{
    RawArchive raw;
    // Three zero-terminated names of 6, 2 and 5 bytes, 13 in all. The explicit length is needed
    // because the string would otherwise end at the first zero.
    raw.names = std::string("a.txt\0e\0pack\0", 13);
    // The fields are next sibling, first child, parent and name offset, with -1 for none. Root 2
    // starts its chain at node 0, which leads to node 1; node 1 has neither a child nor any data.
    raw.nodes = {{1, -1, 2, 0}, {-1, -1, 2, 6}, {-1, 0, -1, 8}};
    // Tables end at 16 + 3 * 28 + 13 = 113, padded to 128; the flag bits are ignored.
    raw.entries = {{5, 5, 128 | 0x5}, {}, {}};
    raw.header.nodeCount = 3;
    raw.header.nameBlockSize = 13;
    raw.data = std::string("hello") + std::string(11, '\0');
    const auto archive = archiveOf(raw.bytes());
    auto provider = Core::makeRef<FukProvider>();
    ASSERT_TRUE(FukProvider::mount(archive.get(), provider.get(), nullptr, 0));
    FsNode* empty = root().findNode("/e");
    ASSERT_NE(empty, nullptr);
    // What makes a directory here is having a first child. The zero entry of "e" therefore reads
    // as an empty file, not as a folder.
    EXPECT_FALSE(empty->isDirectory());
    EXPECT_EQ(contentOf(empty), "");
    EXPECT_EQ(contentOf(root().findNode("/a.txt")), "hello");
}

TEST_F(FukProviderTest, ModeZeroKeepsLooseFilesInFrontAndModeOneHidesThemUntilUnmounted)
{
    VfsTest::TempFolder folder;
    folder.write("a.txt", "loose");
    folder.write("pack.fuk", RawArchive::sample().bytes());
    // Thirty hours back sets the archive's time clearly apart from that of the a.txt just written,
    // so an equal time further down can only stem from the archive file.
    const auto time = fs::file_time_type::clock::now() - std::chrono::hours(30);
    fs::last_write_time(folder.path() / "pack.fuk", time);
    auto disk = Core::makeRef<Core::FsProviderWin32>(core());
    ASSERT_TRUE(disk->mount(folder.string().c_str(), nullptr));
    // The archive is itself a node of the mounted folder, and both mounts below read through this
    // same node.
    FsNode* archive = root().findNode("/pack.fuk");
    ASSERT_NE(archive, nullptr);

    auto behind = Core::makeRef<FukProvider>();
    ASSERT_TRUE(FukProvider::mount(archive, behind.get(), nullptr, FsNode::kInsertBehind));
    // Both sources have an a.txt and the loose one stays visible, while sub/b.txt exists in the
    // archive alone and shows up regardless of the mode.
    EXPECT_EQ(contentOf(root().findNode("/a.txt")), "loose");
    EXPECT_EQ(contentOf(root().findNode("/sub/b.txt")), "world!");
    // The first mount has to be gone before the second, otherwise the a.txt seen later could come
    // from either provider.
    FsNode::removeProviderNodes(top(), behind.get());
    behind.reset();

    auto inFront = Core::makeRef<FukProvider>();
    ASSERT_TRUE(FukProvider::mount(archive, inFront.get(), nullptr, FsNode::kInsertInFront));
    FsNode* file = root().findNode("/a.txt");
    EXPECT_EQ(contentOf(file), "hello");
    EXPECT_EQ(file->getAttribute("size"), 5u);
    // An archive's files carry the archive file's time.
    EXPECT_EQ(file->getAttribute("time"), archive->getAttribute("time"));
    // Computes the expected value independently of the node: the time set above, turned into whole
    // seconds since the system clock's epoch and passed through the disk provider's own
    // conversion.
    EXPECT_EQ(file->getAttribute("time"),
              Core::FsProviderWin32::fileTime(std::chrono::duration_cast<std::chrono::seconds>(
                                                  fs::file_time_type::clock::to_sys(time).time_since_epoch())
                                                  .count()));

    FsNode::removeProviderNodes(top(), inFront.get());
    // The loose file was only covered, not replaced, so it is visible again once the archive's
    // nodes are gone.
    EXPECT_EQ(contentOf(root().findNode("/a.txt")), "loose");
    EXPECT_EQ(root().findNode("/sub/b.txt"), nullptr);
}

// Reads an entry whole where its asynchronous read completes and posts the result back.
struct EntryLoader {
    // Request and result use different ids, so the connection for results on the system queue is
    // not triggered by the request message.
    static constexpr std::uint32_t kRequestId = 0x00080001;
    static constexpr std::uint32_t kResultId = 0x00080101;
    // The message owns copies of both strings, so nothing in it refers to locals of the thread
    // that posted it.
    struct Result : Core::Message {
        Result(std::string content, std::string thread)
            : Core::Message(kResultId), content(std::move(content)), thread(std::move(thread))
        {
        }
        std::string content;
        std::string thread;
    };
    // Runs on whichever thread completes the read. It takes that thread's name here and leaves the
    // members content and thread alone; those are written in onResult, after the trip through the
    // queue.
    void onRead(const Core::Message&)
    {
        const RefPtr<Core::Buffer> all = handle->readAll();
        replyTo->post(*Core::makeRef<Result>(all ? std::string(all->data(), all->size()) : "<none>",
                                             os::currentThreadName()));
    }
    void onResult(const Core::Message& message)
    {
        // The cast holds because this method is connected to kResultId alone, and Result is the
        // message constructed with that id.
        const auto& result = static_cast<const Result&>(message);
        content = result.content;
        thread = result.thread;
    }
    RefPtr<Core::FsHandle> handle;
    // Borrowed; the queue has to outlive the pending read.
    Core::MessageQueue* replyTo = nullptr;
    std::string content;
    std::string thread;
};

TEST_F(FukProviderTest, AsynchronousReadsOfADiskArchiveCompleteOnTheWorker)
{
    VfsTest::TempFolder folder;
    folder.write("pack.fuk", RawArchive::sample().bytes());
    auto disk = Core::makeRef<Core::FsProviderWin32>(core());
    ASSERT_TRUE(disk->mount(folder.string().c_str(), nullptr));
    auto provider = Core::makeRef<FukProvider>();
    ASSERT_TRUE(FukProvider::mount(root().findNode("/pack.fuk"), provider.get(), nullptr, 0));
    auto scheduler = Core::makeRef<Core::TaskScheduler>(core());
    // The scheduler is put in place before the asynchronous read is requested and taken out again
    // at the end of the test, so later tests do not find it.
    Core::TaskScheduler::replaceInstance(scheduler.get());

    EntryLoader loader;
    loader.handle = root().findNode("/sub/b.txt")->open();
    loader.replyTo = &systemQueue();
    // The result connection is made before the read starts, so a read that completes at once still
    // finds its receiver.
    auto resultConnection = systemQueue().connect(EntryLoader::kResultId, &loader, &EntryLoader::onResult);
    auto request = Core::makeRef<Core::Message>(EntryLoader::kRequestId);
    auto readConnection = loader.handle->readAsync(Core::makeMethod(&loader, &EntryLoader::onRead), *request);
    ASSERT_TRUE(readConnection);
    // The result arrives through the system queue, so the test has to keep ticking; blocking here
    // would leave the posted message undelivered.
    ASSERT_TRUE(tickUntil([&] { return !loader.content.empty(); }));
    EXPECT_EQ(loader.content, "world!");
    EXPECT_EQ(loader.thread, "worker");

    // A synchronous read of the same entry answers on the spot.
    EXPECT_EQ(contentOf(root().findNode("/sub/b.txt")), "world!");
    // The read's connection is given up while the scheduler is still installed.
    readConnection.reset();
    Core::TaskScheduler::replaceInstance(nullptr);
}

// Archive bytes behind a provider that counts how often the archive is opened.
class CountingProvider : public Core::FsProvider {
public:
    // adopt takes over the reference that new created, so the provider ends up as the owner of the
    // one buffer.
    explicit CountingProvider(const std::string& bytes)
        : m_bytes(Core::RefPtr<Core::Buffer>::adopt(
              new Core::ArrayBuffer<char>(std::vector<char>(bytes.begin(), bytes.end()))))
    {
    }
    // Each call hands out a new handle with its own position over the shared buffer, and counts.
    // The count therefore equals the number of times the archive provider went back to the archive
    // node.
    RefPtr<Core::FsHandle> open(const FsNode&, FsNode::ProviderData) override
    {
        ++opens;
        return RefPtr<Core::FsHandle>::adopt(new Core::FsMemoryHandle(m_bytes.get()));
    }
    const char* name() const override { return "Counting"; }
    int opens = 0;

private:
    RefPtr<Core::Buffer> m_bytes;
};

TEST_F(FukProviderTest, OpeningSeveralEntriesOpensTheArchiveFileOnce)
{
    auto counting = Core::makeRef<CountingProvider>(RawArchive::sample().bytes());
    const auto archive = makeNode(counting.get(), "pack.fuk");
    auto provider = Core::makeRef<FukProvider>();
    ASSERT_TRUE(FukProvider::mount(archive.get(), provider.get(), nullptr, 0));

    // Entries read in turns keep their own positions on the one handle.
    auto a = root().findNode("/a.txt")->open();
    auto b = root().findNode("/sub/b.txt")->open();
    auto a2 = root().findNode("/a.txt")->open();
    ASSERT_TRUE(a && b && a2);
    char text[16] = {};
    // The reads interleave as a "he", b "wor", a "llo", b "ld!", which gives "heworllold!".
    // Requests for 100 bytes stop at the end of each entry, 3 bytes on.
    EXPECT_EQ(a->read(text, 2), 2);
    EXPECT_EQ(b->read(text + 2, 3), 3);
    EXPECT_EQ(a2->skip(1), 1);
    EXPECT_EQ(a->read(text + 5, 100), 3);
    EXPECT_EQ(b->read(text + 8, 100), 3);
    EXPECT_EQ(std::string(text, 11), "heworllold!");
    EXPECT_FALSE(a->isOk());
    // After the skip a2 stands at 1, so going back 2 would lead to -1. The refused seek leaves the
    // position alone: one step forward then reaches 2, and "llo" remains.
    EXPECT_EQ(a2->seek(-2, Core::FsHandle::SeekCurrent), Core::FsHandle::Failure);
    EXPECT_EQ(a2->seek(1, Core::FsHandle::SeekCurrent), Core::FsHandle::Success);
    EXPECT_EQ(a2->tell(), 2);
    EXPECT_EQ(a2->read(text, 100), 3);
    EXPECT_EQ(std::string(text, 3), "llo");
    EXPECT_EQ(contentOf(root().findNode("/sub/b.txt")), "world!");
    // The single open covers the mount's reading of the tables as well as the four entry handles
    // opened above.
    EXPECT_EQ(counting->opens, 1);
    FsNode::removeProviderNodes(top(), provider.get());
}

TEST_F(FukProviderTest, EntriesOfADiskArchiveReadOnSeveralThreadsAtOnceKeepTheirContent)
{
    VfsTest::TempFolder folder;
    folder.write("pack.fuk", RawArchive::sample().bytes());
    auto disk = Core::makeRef<Core::FsProviderWin32>(core());
    ASSERT_TRUE(disk->mount(folder.string().c_str(), nullptr));
    auto provider = Core::makeRef<FukProvider>();
    ASSERT_TRUE(FukProvider::mount(root().findNode("/pack.fuk"), provider.get(), nullptr, 0));

    std::vector<RefPtr<Core::FsHandle>> handles;
    // Even indices open a.txt and odd ones sub/b.txt, so there are threads on the same entry as
    // well as on different ones.
    for (int i = 0; i < 4; ++i) {
        handles.push_back(root().findNode(i % 2 == 0 ? "/a.txt" : "/sub/b.txt")->open());
    }
    // Sized before the threads start, so the vector is not reallocated while they write; each
    // thread touches only its own slot and its own handle. What they share is the archive beneath.
    std::vector<std::string> seen(handles.size());
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        // The index is captured by value, since the loop variable changes while the thread runs;
        // the vectors are captured by reference and outlive the threads through the joins below.
        readers.emplace_back([&, i] {
            for (int round = 0; round < 500; ++round) {
                handles[i]->seek(0, Core::FsHandle::SeekStart);
                std::string text;
                char c = 0;
                // Reading single bytes makes many short accesses and gives the threads plenty of
                // chances to interleave between one byte and the next.
                while (handles[i]->read(&c, 1) == 1) {
                    text += c;
                }
                if (round == 0 || text != seen[i]) {
                    seen[i] = text;
                }
            }
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"hello", "world!", "hello", "world!"}));
}

// Small reads served from a block read ahead (forwards) or behind (backwards) give exactly the
// bytes a direct read gives: across block edges, at the end of the file, between large reads
// and in no order at all.
TEST_F(FukProviderTest, SmallReadsInAnyOrderGiveTheFileBytes)
{
    // The odd 123 bytes keep the end of the file off any round block edge.
    std::vector<char> bytes(600 * 1024 + 123);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The term i * 7 alone repeats after 256 bytes, so data from a wrong block could pass
        // unnoticed. i / 4093 shifts the pattern slowly: byte 0 is 0, while byte 4096 is 1.
        bytes[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
    }
    auto buffer = Core::makeRef<Core::Buffer>(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const auto handle = RefPtr<Core::FsHandle>::adopt(new Core::FsMemoryHandle(buffer.get()));
    auto file = Core::makeRef<Core::FukArchiveFile>(handle.get());
    const auto size = static_cast<std::uint64_t>(bytes.size());
    const auto check = [&](std::uint64_t offset, std::int32_t count) {
        // One byte more than requested, filled with a marker. As at most count bytes may arrive,
        // the byte just after them exists and must still hold the marker.
        std::vector<char> out(static_cast<std::size_t>(count) + 1, '\x5A');
        const std::int32_t got = file->readAt(offset, out.data(), count);
        // The expected count is cut at the end of the file: 20 bytes from size - 10 give 10, and
        // 20 bytes from size + 10 give 0.
        const std::uint64_t expected = offset >= size ? 0 : std::min<std::uint64_t>(size - offset, static_cast<std::uint64_t>(count));
        ASSERT_EQ(static_cast<std::uint64_t>(got), expected) << "at " << offset;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + got, bytes.begin() + static_cast<std::ptrdiff_t>(offset)))
            << "at " << offset << ", " << count << " bytes";
        EXPECT_EQ(out[static_cast<std::size_t>(got)], '\x5A') << "written past the bytes read";
    };
    // Steps of 4000 with reads of 4096 overlap by 96 bytes, so the reads drift across block edges
    // instead of lining up with them.
    for (std::uint64_t at = 0; at < size; at += 4000) {
        check(at, 4096); // forwards, the last one cut by the end
    }
    for (std::uint64_t end = size; end > 5000; end -= 5000) {
        // Each read ends 5000 bytes before the previous one did and leaves one byte between them
        // unread. With end above 5000 the offset cannot fall below 2.
        check(end - 4999, 4999); // backwards
    }
    // A fixed seed makes a failing sequence repeatable.
    std::mt19937 random(3);
    for (int i = 0; i < 300; ++i) {
        const std::uint64_t at = random() % (size + 100);
        // One read in ten asks for 100 KiB and the rest for 1 to 32768 bytes, so large requests
        // fall between the small ones that a block can serve.
        check(at, i % 10 == 0 ? 100 * 1024 : static_cast<std::int32_t>(1 + random() % 32768));
    }
    check(size - 10, 20);
    check(size + 10, 20);
}

TEST_F(FukProviderTest, TheNodesOutliveAProviderDroppedBeforeTheyAreRemoved)
{
    const auto archive = archiveOf(RawArchive::sample().bytes());
    auto provider = Core::makeRef<FukProvider>();
    ASSERT_TRUE(FukProvider::mount(archive.get(), provider.get(), nullptr, 0));
    // Kept as a plain address to name the provider in the removal below. It stays valid after the
    // reset only because the nodes still hold references.
    FukProvider* raw = provider.get();
    auto handle = root().findNode("/a.txt")->open();
    provider.reset(); // the nodes still hold it
    EXPECT_EQ(contentOf(root().findNode("/sub/b.txt")), "world!");
    // The last node to go takes the provider and its block along; the handle reads on.
    FsNode::removeProviderNodes(top(), raw);
    EXPECT_EQ(root().findNode("/a.txt"), nullptr);
    // The handle was opened before the removal and has to keep alive whatever it reads from,
    // independently of the nodes and the provider.
    const RefPtr<Core::Buffer> all = handle->readAll();
    ASSERT_TRUE(all);
    EXPECT_EQ(std::string(all->data(), all->size()), "hello");
}

// One way to spoil the sample archive, together with the reason mountChecked must give for it.
struct DamageCase {
    const char* what;
    std::function<void(RawArchive&, std::string&)> damage; // on the layout, then on its bytes
    MountResult expected;
};

std::vector<DamageCase> damageCases()
{
    using R = MountResult;
    // Wraps a change to the layout so that the bytes are produced again afterwards. The header is
    // written as it stands, which is why cases that add or shorten something adjust the counts
    // themselves. Cases without this wrapper cut the finished bytes directly.
    const auto layout = [](std::function<void(RawArchive&)> f) {
        return [f](RawArchive& a, std::string& bytes) {
            f(a);
            bytes = a.bytes();
        };
    };
    // Each case breaks one rule and otherwise keeps to the sample's indices, 0 to 3 for a.txt,
    // b.txt, sub and the root. The wrapping node count is chosen with care: 0x92492493 * 28 is
    // 2^36 + 20, which 32-bit arithmetic would take for 20 bytes of tables. Likewise 0xFFFFFFF0 +
    // 0x20 would wrap to 0x10. The checks have to use wider sums to see either.
    return {
        {"empty file", [](RawArchive&, std::string& b) { b.clear(); }, R::BadHeader},
        {"short header", [](RawArchive&, std::string& b) { b.resize(10); }, R::BadHeader},
        {"wrong magic", layout([](RawArchive& a) { a.header.magic = 0x78563412; }), R::BadHeader},
        {"reserved word", layout([](RawArchive& a) { a.header.reserved = 1; }), R::BadHeader},
        {"tables cut short", [](RawArchive&, std::string& b) { b.resize(100); }, R::ShortTables},
        {"node count past the end", layout([](RawArchive& a) { a.header.nodeCount = 9; }), R::ShortTables},
        {"node count that wraps 32 bits", layout([](RawArchive& a) { a.header.nodeCount = 0x92492493; }),
         R::ShortTables},
        {"name block past the end", layout([](RawArchive& a) { a.header.nameBlockSize = 0xFFFFFFFF; }),
         R::ShortTables},
        {"no nodes", layout([](RawArchive& a) { a.header.nodeCount = 0; }), R::NoRoot},
        {"no root", layout([](RawArchive& a) { a.nodes[3].parent = 2; }), R::NoRoot},
        {"sibling past the table", layout([](RawArchive& a) { a.nodes[1].nextSibling = 4; }), R::NodeOutOfRange},
        {"child past the table", layout([](RawArchive& a) { a.nodes[2].firstChild = 0x7FFFFFFF; }),
         R::NodeOutOfRange},
        {"parent below -1", layout([](RawArchive& a) { a.nodes[0].parent = -2; }), R::NodeOutOfRange},
        {"name offset past the block", layout([](RawArchive& a) { a.nodes[0].nameOffset = 21; }),
         R::NameOutOfRange},
        {"huge name offset", layout([](RawArchive& a) { a.nodes[0].nameOffset = 0xFFFFFFF0; }), R::NameOutOfRange},
        {"last name without its end",
         layout([](RawArchive& a) {
             // Drops the final zero of "pack", so the block ends inside a name. The tables now end
             // at 148 instead of 149, which still pads to 160, so the file offsets stay right and
             // only the name is at fault.
             a.names.pop_back();
             a.header.nameBlockSize = 20;
         }),
         R::NameOutOfRange},
        {"name with a slash", layout([](RawArchive& a) { a.names[1] = '/'; }), R::NameWithSlash},
        {"data past the end", layout([](RawArchive& a) { a.entries[1] = {17, 17, 176}; }), R::EntryPastEnd},
        {"offset and size wrap 32 bits", layout([](RawArchive& a) { a.entries[0] = {0x20, 0x20, 0xFFFFFFF0}; }),
         R::EntryPastEnd},
        {"size past the end", layout([](RawArchive& a) { a.entries[0] = {0xFFFFFFFF, 0xFFFFFFFF, 160}; }),
         R::EntryPastEnd},
        {"sibling of itself", layout([](RawArchive& a) { a.nodes[1].nextSibling = 1; }), R::BrokenLinks},
        {"sibling cycle", layout([](RawArchive& a) { a.nodes[2].nextSibling = 0; }), R::BrokenLinks},
        {"directory holding the root", layout([](RawArchive& a) { a.nodes[2].firstChild = 3; }), R::BrokenLinks},
        {"file in two directories",
         layout([](RawArchive& a) {
             a.nodes[1].nextSibling = 0; // b.txt's chain runs on into the root's
         }),
         R::BrokenLinks},
        {"parent that disagrees", layout([](RawArchive& a) { a.nodes[1].parent = 3; }), R::BrokenLinks},
        {"root with a sibling", layout([](RawArchive& a) { a.nodes[3].nextSibling = 0; }), R::BrokenLinks},
        {"stray node",
         layout([](RawArchive& a) {
             // The new node 4 names the root as its parent, but no child or sibling link leads to
             // it. Checking links along the chains alone would miss it.
             a.nodes.push_back({-1, -1, 3, 0});
             a.entries.push_back({});
             a.header.nodeCount = 5;
             // The tables grew by 28 bytes: 177, padded to 192; the data moves by 32.
             a.entries[0].offsetAndFlags = 192;
             a.entries[1].offsetAndFlags = 208;
         }),
         R::BrokenLinks},
    };
}

TEST_F(FukProviderTest, DamagedArchivesAreDeclinedWithTheirReasonAndNothingIsMerged)
{
    // The cases share one tree, and each leaves a directory behind, so the list of root names is
    // taken anew for every case.
    for (const DamageCase& c : damageCases()) {
        RawArchive raw = RawArchive::sample();
        std::string bytes = raw.bytes();
        c.damage(raw, bytes);
        const auto archive = archiveOf(bytes);
        auto provider = Core::makeRef<FukProvider>();
        const std::vector<std::string> before = rootNames();
        // Inserting in front is the mode that would cover existing nodes, so a partly merged
        // archive would be noticeable in the root.
        EXPECT_EQ(FukProvider::mountChecked(archive.get(), provider.get(), nullptr, FsNode::kInsertInFront),
                  c.expected)
            << c.what;
        EXPECT_EQ(rootNames(), before) << c.what;
        // A declined archive must leave the provider empty; otherwise the mount that follows could
        // be refused as already mounted.
        EXPECT_EQ(provider->nodeCount(), 0u) << c.what;
        EXPECT_EQ(provider->entryCount(), 0u) << c.what;
        // The same provider takes a sound archive afterwards.
        const auto sound = archiveOf(RawArchive::sample().bytes());
        EXPECT_EQ(FukProvider::mountChecked(sound.get(), provider.get(), directory(c.what), 0), MountResult::Mounted)
            << c.what;
    }
}

TEST_F(FukProviderTest, DirectoriesNestedTooDeeplyAreDeclined)
{
    // A chain of directories, each holding the next, the deepest one holding a file.
    const auto chain = [](std::uint32_t depth) {
        // Node 0 is the file and each later node is a directory holding the one before it; the
        // last has parent -1 and is the root. A depth of 1 gives three nodes: f in 0, d in 1, the
        // root in 2.
        RawArchive raw;
        const std::uint32_t count = depth + 2; // the file, the directories, the root
        raw.names = std::string("f\0d\0", 4);
        raw.nodes.push_back({-1, -1, 1, 0});
        for (std::uint32_t i = 1; i < count; ++i) {
            const auto parent = i + 1 < count ? static_cast<std::int32_t>(i + 1) : -1;
            // The directories share the single name at offset 2, so the name block stays at 4
            // bytes whatever the depth.
            raw.nodes.push_back({-1, static_cast<std::int32_t>(i - 1), parent, 2});
        }
        raw.entries.assign(count, {});
        raw.header.nodeCount = count;
        raw.header.nameBlockSize = 4;
        return raw.bytes();
    };
    auto deep = Core::makeRef<FukProvider>();
    // One level over the limit is refused and exactly the limit is accepted, which pins down the
    // boundary from both sides.
    EXPECT_EQ(FukProvider::mountChecked(archiveOf(chain(FukProvider::kMaxDepth + 1)).get(), deep.get(),
                                        directory("deep"), 0),
              MountResult::TooDeep);
    auto fits = Core::makeRef<FukProvider>();
    EXPECT_EQ(FukProvider::mountChecked(archiveOf(chain(FukProvider::kMaxDepth)).get(), fits.get(),
                                        directory("fits"), 0),
              MountResult::Mounted);
    FsNode::removeProviderNodes(top(), fits.get());
}

TEST_F(FukProviderTest, APathWhoseHashAnotherPathHoldsIsDeclined)
{
    // "Az" and "B\t" have one hash: 'A' * 113 + 'z' == 'B' * 113 + '\t'.
    auto existing = VfsTest::memoryFile(memory.get(), "Az", "x");
    FsNode::insertInto(existing.get(), 0, top());
    // Builds a root with the given number of files side by side. Each name must have two
    // characters, as its offset is i * 3 with the zero included. For two files the root is node 2
    // and its name starts at 6.
    const auto single = [](const std::string& names, std::uint32_t files) {
        RawArchive raw;
        raw.names = names;
        for (std::uint32_t i = 0; i < files; ++i) {
            raw.nodes.push_back({i + 1 < files ? static_cast<std::int32_t>(i + 1) : -1, -1,
                                 static_cast<std::int32_t>(files), i * 3});
        }
        raw.nodes.push_back({-1, 0, -1, files * 3});
        raw.entries.assign(files + 1, {});
        raw.header.nodeCount = files + 1;
        raw.header.nameBlockSize = static_cast<std::uint32_t>(names.size());
        return raw.bytes();
    };
    const std::string collides = single(std::string("B\t\0r\0", 5), 1);
    auto intoRoot = Core::makeRef<FukProvider>();
    // The lookup goes by hash, so merging this file would make two paths indistinguishable. The
    // mount is refused as a whole, and the file that was there first keeps answering.
    EXPECT_EQ(FukProvider::mountChecked(archiveOf(collides).get(), intoRoot.get(), nullptr, 0),
              MountResult::PathHashTaken);
    EXPECT_EQ(contentOf(root().findNode("/Az")), "x");
    // Below another directory the path is free.
    auto elsewhere = Core::makeRef<FukProvider>();
    EXPECT_EQ(FukProvider::mountChecked(archiveOf(collides).get(), elsewhere.get(), directory("other"), 0),
              MountResult::Mounted);

    // Two paths of one archive that share a hash.
    const std::string both = single(std::string("Az\0B\t\0r\0", 8), 2);
    auto twice = Core::makeRef<FukProvider>();
    EXPECT_EQ(FukProvider::mountChecked(archiveOf(both).get(), twice.get(), directory("third"), 0),
              MountResult::PathHashTaken);
    // A directory outside the tree has no paths to collide.
    auto outside = Core::makeRef<FukProvider>();
    const auto loose = makeNode(nullptr, "loose", true);
    // The same archive that collided with itself above is accepted here, so the check concerns
    // paths reachable from the root and not the archive's content.
    EXPECT_EQ(FukProvider::mountChecked(archiveOf(both).get(), outside.get(), loose.get(), 0), MountResult::Mounted);
}

using FukProviderDeathTest = FukProviderTest;

TEST_F(FukProviderDeathTest, TheGamesOwnArchivesKeepTheFatalReportForDamage)
{
    RawArchive raw = RawArchive::sample();
    // Makes a.txt and sub point at each other as siblings. mountChecked would return BrokenLinks
    // for this, whereas mount ends the process with a message.
    raw.nodes[2].nextSibling = 0;
    const auto damaged = archiveOf(raw.bytes());
    auto provider = Core::makeRef<FukProvider>();
    // The statement runs in a child process, so its exit does not end the test run, and the
    // provider in this process is still unused for the calls below.
    EXPECT_EXIT(FukProvider::mount(damaged.get(), provider.get(), nullptr, 0),
                ::testing::ExitedWithCode(os::kFatalExitCode), "damaged archive pack.fuk: the nodes do not form");

    // A bad header is no fault of the structure: the mount just fails.
    RawArchive wrong = RawArchive::sample();
    wrong.header.magic = 0;
    EXPECT_FALSE(FukProvider::mount(archiveOf(wrong.bytes()).get(), provider.get(), nullptr, 0));
    EXPECT_FALSE(FukProvider::mount(nullptr, provider.get(), nullptr, 0));
}

} // namespace
