/*
 * Exercises stream handles at three levels: plain memory and windowed handles, the whole-stream
 * read on a test stream that may lack seeking, and content generated on first need. The later
 * tests open handles through tree nodes, so buffers, handle factories and built-in resources are
 * checked by the path a caller would use. Many expectations count references, because they show
 * who keeps a buffer or factory alive. In the asynchronous test a worker thread reads the handle
 * and posts a message, and the test thread has to dispatch its reply queue before the result
 * becomes visible.
 */
#include "VfsFixture.h"

#include "core/MallocBuffer.h"
#include "core/Messaging/Method.h"
#include "core/TaskScheduler.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"
#include "core/Vfs/FsMemoryHandle.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsRangeHandle.h"
#include "core/Vfs/FsResourceProvider.h"
#include "platform/os/Thread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Core::FsHandle;
using Core::RefPtr;

// Byte i holds the value i, so a byte read back tells which offset it came from. The returned
// pointer takes its own reference before the local one is dropped, which leaves the caller as the
// single owner.
RefPtr<Core::Buffer> bytesBuffer(std::uint32_t size)
{
    auto buffer = Core::makeRef<Core::MallocBuffer>(size);
    for (std::uint32_t i = 0; i < size; ++i) {
        buffer->bytes()[i] = static_cast<char>(i);
    }
    return RefPtr<Core::Buffer>(buffer.get());
}

RefPtr<FsHandle> memoryHandle(std::uint32_t size)
{
    // The temporary buffer lives only to the end of this statement, so the handle has to hold a
    // reference of its own.
    return RefPtr<FsHandle>::adopt(new Core::FsMemoryHandle(bytesBuffer(size).get()));
}

TEST(FsMemoryHandle, ReadsSeeksAndCheckpointsWithinItsBuffer)
{
    auto handle = memoryHandle(10);
    char out[100];
    EXPECT_EQ(handle->seek(4, FsHandle::SeekStart), FsHandle::Success);
    // From position 4 of 10 only 6 bytes remain, so a request for 100 is cut to 6 and the first
    // byte delivered is 4.
    EXPECT_EQ(handle->read(out, 100), 6);
    EXPECT_EQ(out[0], 4);
    EXPECT_FALSE(handle->isOk());
    EXPECT_EQ(handle->read(out, 100), 0);

    struct Case {
        std::int32_t offset;
        int whence;
        FsHandle::Result result;
        std::int32_t position;
    };
    // Starting at 10 each time: out-of-range targets fail and leave the position alone;
    // from the end the offset is ignored.
    const Case cases[] = {
        {11, FsHandle::SeekStart, FsHandle::Failure, 10},  {-1, FsHandle::SeekStart, FsHandle::Failure, 10},
        {-3, FsHandle::SeekEnd, FsHandle::Success, 10},    {-3, FsHandle::SeekCurrent, FsHandle::Success, 7},
        {1, FsHandle::SeekCurrent, FsHandle::Failure, 10}, {0, 7, FsHandle::Failure, 10},
        {0, FsHandle::SeekStart, FsHandle::Success, 0},
    };
    for (const Case& c : cases) {
        // Position 10 is just past the last byte and still a valid target. Every case is set back
        // to it, so one case's result can't shift the next.
        ASSERT_EQ(handle->seek(10, FsHandle::SeekStart), FsHandle::Success);
        EXPECT_EQ(handle->seek(c.offset, c.whence), c.result) << c.offset << "," << c.whence;
        EXPECT_EQ(handle->tell(), c.position) << c.offset << "," << c.whence;
    }

    EXPECT_EQ(handle->rewindToCheckpoint(), FsHandle::Failure); // no checkpoint yet
    handle->seek(3, FsHandle::SeekStart);
    EXPECT_EQ(handle->setCheckpoint(0), FsHandle::Success);
    // A skip is clipped like a read: from the checkpoint at 3 there are 10 - 3 = 7 bytes left.
    EXPECT_EQ(handle->skip(100), 7);
    EXPECT_EQ(handle->rewindToCheckpoint(), FsHandle::Success);
    EXPECT_EQ(handle->tell(), 3);
    // A negative count reads nothing and is not passed on as a huge size.
    EXPECT_EQ(handle->read(out, -5), 0);
    EXPECT_FALSE(handle->isDiskFile());
}

TEST(FsMemoryHandle, ReadAllHandsOutItsOwnBuffer)
{
    const RefPtr<Core::Buffer> buffer = bytesBuffer(5);
    auto handle = RefPtr<FsHandle>::adopt(new Core::FsMemoryHandle(buffer.get()));
    const RefPtr<Core::Buffer> all = handle->readAll();
    EXPECT_EQ(all.get(), buffer.get());
    // The three references are the local `buffer`, the handle's and the returned `all`. A copy
    // made by readAll would leave only two here.
    EXPECT_EQ(buffer->referenceCount(), 3);
}

TEST(FsRangeHandle, AWindowOfAnInnerStream)
{
    auto inner = memoryHandle(64);
    // The window starts at inner offset 32 and is 16 bytes long. Making it already moves the inner
    // stream to 32, while the window counts its own positions from 0.
    auto range = RefPtr<FsHandle>::adopt(new Core::FsRangeHandle(inner.get(), 32, 16));
    EXPECT_EQ(range->tell(), 0);
    EXPECT_EQ(inner->tell(), 32);
    char out[100];
    EXPECT_EQ(range->read(out, 100), 16);
    EXPECT_EQ(out[0], 32);
    EXPECT_EQ(out[15], 47);
    EXPECT_FALSE(range->isOk());

    range->seek(5, FsHandle::SeekStart);
    // Both targets miss the window 0..16: 17 is past its end and 5 - 6 gives -1. The failures must
    // move neither handle, so the window stays at 5 and the inner stream at 32 + 5 = 37.
    EXPECT_EQ(range->seek(17, FsHandle::SeekStart), FsHandle::Failure);
    EXPECT_EQ(range->seek(-6, FsHandle::SeekCurrent), FsHandle::Failure);
    EXPECT_EQ(range->tell(), 5);
    EXPECT_EQ(inner->tell(), 37);
    EXPECT_EQ(range->seek(-1, FsHandle::SeekCurrent), FsHandle::Success);
    EXPECT_EQ(range->tell(), 4);
    // From the end the offset is ignored here too, so 99 lands on 16 and does not fail.
    EXPECT_EQ(range->seek(99, FsHandle::SeekEnd), FsHandle::Success);
    EXPECT_EQ(range->tell(), 16);

    // The window stands at its end, yet the whole 16 bytes come back, starting with inner byte 32
    // and not with byte 0 of the inner stream.
    const RefPtr<Core::Buffer> all = range->readAll();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 16u);
    EXPECT_EQ(all->data()[0], 32);
    EXPECT_EQ(range->tell(), 16); // put back where it was
}

// A stream that cannot seek: `size` bytes of 'x', handed out in small pieces. With
// `stall`, its reads give nothing although it still reports data.
class StreamHandle : public FsHandle {
public:
    StreamHandle(std::int32_t size, bool stall, bool seekable = false)
        : m_size(size), m_stall(stall), m_seekable(seekable)
    {
    }
    // Depends on the position alone, so a stalled stream, whose position never advances, goes on
    // reporting data.
    bool isOk() const override { return m_position < m_size; }
    std::int32_t read(void* buffer, std::int32_t count) override
    {
        if (m_stall) {
            return 0;
        }
        // The limit of 700 forces a caller to loop: 5000 bytes take seven full pieces and a last
        // one of 100. At the end the remainder is 0 and so is the result.
        const std::int32_t n = std::min({count, m_size - m_position, 700});
        std::memset(buffer, 'x', static_cast<std::size_t>(n));
        m_position += n;
        return n;
    }
    bool seekTellSupported() const override { return m_seekable; }
    // SeekEnd goes to the size whatever the offset; any other whence takes the offset as the
    // absolute position. It works even when seekTellSupported() says no, so that answer is what
    // tells callers not to use it.
    Result seek(std::int32_t offset, int whence) override
    {
        m_position = whence == SeekEnd ? m_size : offset;
        return Success;
    }
    std::int32_t tell() const override { return m_position; }

private:
    std::int32_t m_size;
    std::int32_t m_position = 0;
    bool m_stall;
    bool m_seekable;
};

TEST(FsHandleReadAll, ReadsAStreamThatCannotSeekToItsEnd)
{
    // With no seeking the size can't be asked for beforehand, so the result has to grow piece by
    // piece until isOk() turns false.
    auto handle = RefPtr<FsHandle>::adopt(new StreamHandle(5000, false));
    const RefPtr<Core::Buffer> all = handle->readAll();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 5000u);
    EXPECT_EQ(std::string(all->data(), all->size()), std::string(5000, 'x'));

    auto seekable = RefPtr<FsHandle>::adopt(new StreamHandle(3000, false, true));
    // Starting at 100 shows two things: readAll still returns all 3000 bytes rather than the
    // remaining 2900, and it puts the position back to 100.
    seekable->seek(100, FsHandle::SeekStart);
    const RefPtr<Core::Buffer> whole = seekable->readAll();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 3000u);
    EXPECT_EQ(seekable->tell(), 100);
}

TEST(FsHandleReadAll, AReadThatGivesNothingEndsItWithoutAResult)
{
    // Both kinds used to loop for ever on such a handle.
    auto stream = RefPtr<FsHandle>::adopt(new StreamHandle(5000, true));
    EXPECT_FALSE(stream->readAll());
    auto seekable = RefPtr<FsHandle>::adopt(new StreamHandle(5000, true, true));
    EXPECT_FALSE(seekable->readAll());
}

TEST(FsHandle, DefaultsAskNothingOfTheStream)
{
    auto handle = RefPtr<FsHandle>::adopt(new StreamHandle(1000, false));
    // StreamHandle overrides neither skip nor the checkpoint calls, so the base class answers
    // here. After 900 of 1000 bytes the 64-bit variant can only move the remaining 100.
    EXPECT_EQ(handle->skip(900), 900);
    EXPECT_EQ(handle->skip64(900), 100);
    EXPECT_FALSE(handle->checkpointSupported());
    EXPECT_EQ(handle->setCheckpoint(0), FsHandle::Failure);
    EXPECT_EQ(handle->rewindToCheckpoint(), FsHandle::Failure);
}

// A generated text, counting how often it was generated; "" generates nothing.
class TextHandle : public Core::FsGeneratedHandleAsync {
public:
    explicit TextHandle(std::string text) : m_text(std::move(text)) {}
    RefPtr<Core::Buffer> generate() override
    {
        // Counted before the check for empty text, so attempts that produce nothing are included.
        ++generated;
        generatedOn = os::currentThreadName();
        if (m_text.empty()) {
            return {};
        }
        // The text is copied and m_text stays intact, so a later call could generate the same
        // content again.
        std::vector<char> bytes(m_text.begin(), m_text.end());
        return RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::move(bytes)));
    }
    int generated = 0;
    // Name of the thread that ran the latest generate(), which lets a test tell worker from
    // caller.
    std::string generatedOn;

private:
    std::string m_text;
};

TEST(FsGeneratedHandle, GeneratesOnFirstNeedAndThenReadsLikeMemory)
{
    auto handle = Core::makeRef<TextHandle>("abcd");
    // Neither isOk() nor tell() may trigger the generation; the count is still 0 after both.
    EXPECT_TRUE(handle->isOk());
    EXPECT_EQ(handle->tell(), 0);
    EXPECT_EQ(handle->generated, 0);
    char out[10];
    EXPECT_EQ(handle->read(out, 10), 4);
    EXPECT_EQ(handle->tell(), 4);
    EXPECT_FALSE(handle->isOk());
    EXPECT_EQ(handle->seek(1, FsHandle::SeekStart), FsHandle::Success);
    // The position is 1, but readAll gives all four bytes, and from the buffer made by the first
    // read, as the count of 1 confirms.
    EXPECT_EQ(handle->readAll()->size(), 4u);
    EXPECT_EQ(handle->generated, 1);
}

TEST(FsGeneratedHandle, NothingGeneratedKeepsReportingDataAndTriesAgain)
{
    auto handle = Core::makeRef<TextHandle>("");
    EXPECT_TRUE(handle->isOk());
    char out[10];
    EXPECT_EQ(handle->read(out, 10), 0);
    EXPECT_TRUE(handle->isOk());
    EXPECT_EQ(handle->skip(3), 0);
    EXPECT_EQ(handle->setCheckpoint(0), FsHandle::Failure);
    EXPECT_EQ(handle->seek(0, FsHandle::SeekStart), FsHandle::Failure);
    EXPECT_FALSE(handle->readAll());
    // One attempt each for read, skip, setCheckpoint, seek and readAll. The isOk() calls add none,
    // and a failed attempt is not remembered.
    EXPECT_EQ(handle->generated, 5);
}

// Adds nothing to the shared fixture; it gives the node tests below a suite name of their own.
class FsHandleFixture : public VfsTest::VfsFixture {};

// Runs on the completion thread: reads the handle whole and posts the result back to the
// requesting thread's queue.
class Reader {
public:
    static constexpr std::uint32_t kRequestId = 0x00420001;
    static constexpr std::uint32_t kResultId = 0x00420101;

    // Carries the outcome across threads inside the message, so onRead need not write any of the
    // reader's result fields.
    class Result : public Core::Message {
    public:
        // In each initialiser the name inside the parentheses is the parameter, which hides the
        // member of the same name.
        Result(RefPtr<Core::Buffer> buffer, std::string thread)
            : Core::Message(kResultId), buffer(std::move(buffer)), thread(std::move(thread))
        {
        }
        RefPtr<Core::Buffer> buffer;
        std::string thread;
    };

    void onRead(const Core::Message&)
    {
        auto result = Core::makeRef<Result>(handle->readAll(), os::currentThreadName());
        // The local reference ends with this function, so the queue has to keep the message alive
        // until it is dispatched.
        replyTo->postLocal(*result);
    }
    void onResult(const Core::Message& message)
    {
        // The cast is unchecked. It holds because onResult is connected for kResultId only, and
        // onRead posts a Result under that id.
        const auto& result = static_cast<const Result&>(message);
        std::lock_guard lock(mutex);
        thread = result.thread;
        text = result.buffer ? std::string(result.buffer->data(), result.buffer->size()) : "<none>";
        done = true;
    }

    RefPtr<FsHandle> handle;
    // Not owned: the queue must outlive every read that may still reply to it.
    Core::MessageQueue* replyTo = nullptr;
    std::mutex mutex;
    std::string thread;
    std::string text;
    bool done = false;
};

TEST_F(FsHandleFixture, AsynchronousGeneratedReadsRunOnTheWorkerAndAnswerTheRequester)
{
    auto scheduler = Core::makeRef<Core::TaskScheduler>(core());
    // Installed before the asynchronous read is requested. Further down the instance is set back
    // to null before the last local reference is dropped.
    Core::TaskScheduler::replaceInstance(scheduler.get());

    auto replies = Core::makeRef<Core::MessageQueue>();
    Reader reader;
    reader.replyTo = replies.get();
    auto text = Core::makeRef<TextHandle>("made on the worker");
    // Both pointers share one object; `text` keeps the derived type so that generatedOn can be
    // read afterwards.
    reader.handle = text.get();
    auto resultConnection = replies->connect(Reader::kResultId, &reader, &Reader::onResult);
    const auto request = Core::makeRef<Core::Message>(Reader::kRequestId);
    auto readConnection = reader.handle->readAsync(Core::makeMethod(&reader, &Reader::onRead), *request);
    EXPECT_TRUE(readConnection);

    ASSERT_TRUE(tickUntil([&] {
        // Must come before the lock: dispatching calls onResult, which takes the same
        // non-recursive mutex and would deadlock if this thread already held it.
        replies->dispatchAll();
        std::lock_guard lock(reader.mutex);
        return reader.done;
    }));
    EXPECT_EQ(reader.text, "made on the worker");
    EXPECT_EQ(reader.thread, "worker");
    EXPECT_EQ(text->generatedOn, "worker");

    readConnection.reset();
    Core::TaskScheduler::replaceInstance(nullptr);
    scheduler.reset();

    // The memory handle's read completes at once on the calling thread.
    Reader direct;
    direct.replyTo = replies.get();
    direct.handle = memoryHandle(3);
    auto directResult = replies->connect(Reader::kResultId, &direct, &Reader::onResult);
    // Both readers listen for kResultId on one queue. Disconnecting the first leaves the next
    // result to `direct` alone.
    resultConnection.reset();
    // An empty connection means that nothing is pending: onRead has already run inside this call.
    // Its result still waits in the queue until the dispatch below.
    EXPECT_FALSE(direct.handle->readAsync(Core::makeMethod(&direct, &Reader::onRead), *request));
    replies->dispatchAll();
    EXPECT_TRUE(direct.done);
    EXPECT_EQ(direct.thread, os::currentThreadName());
}

TEST_F(FsHandleFixture, MemoryNodesReadTheirBufferInPlace)
{
    auto memory = Core::makeRef<Core::FsMemoryProvider>();
    const RefPtr<Core::Buffer> buffer = bytesBuffer(12);
    auto node = Core::FsMemoryProvider::createNode(buffer.get(), memory.get(), "mesh.vb");
    Core::FsNode::insertInto(node.get(), 0, top());
    EXPECT_EQ(node->getAttribute("size"), 12u);
    EXPECT_FALSE(node->getAttribute("time"));
    auto handle = node->open();
    ASSERT_TRUE(handle);
    // The same buffer object comes back, so opening a node copies no bytes.
    EXPECT_EQ(handle->readAll().get(), buffer.get());
    EXPECT_STREQ(memory->name(), "FsMemoryProvider");

    // The tree lets go of the node first, so resetting the local link below is what ends it. The
    // open handle keeps its own count on the buffer in both readings.
    Core::FsNode::removeChild(top(), node.get());
    const int before = buffer->referenceCount();
    node.reset();
    EXPECT_EQ(buffer->referenceCount(), before - 1); // the node's count on the buffer goes with it
}

// A page handle made per open, from a parameter; counts the live factories.
struct PageParameter {
    // Only the pointer is stored, so the text must outlive each factory and handle that uses it;
    // the tests pass string literals.
    const char* text;
};
class PageHandle : public Core::FsGeneratedHandleAsync {
public:
    explicit PageHandle(PageParameter parameter) : m_parameter(parameter) {}
    PageHandle() : m_parameter{"no parameter"} {}
    RefPtr<Core::Buffer> generate() override
    {
        // Copies the characters without the terminating zero: "page" becomes a buffer of 4 bytes.
        std::vector<char> bytes(m_parameter.text, m_parameter.text + std::strlen(m_parameter.text));
        return RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::move(bytes)));
    }

private:
    PageParameter m_parameter;
};

std::string readText(Core::FsNode* node)
{
    auto handle = node->open();
    if (!handle) {
        return "<none>";
    }
    const RefPtr<Core::Buffer> all = handle->readAll();
    return all ? std::string(all->data(), all->size()) : "<empty>";
}

TEST_F(FsHandleFixture, CustomHandleNodesMakeANewHandleOnEachOpen)
{
    auto custom = Core::makeRef<Core::FsCustomHandleProvider>();
    RefPtr<Core::FsCustomHandleFactoryBase> factory = RefPtr<Core::FsCustomHandleFactoryBase>::adopt(
        new Core::FsCustomHandleFactory<PageHandle, PageParameter>({"page"}));
    Core::FsCustomHandleFactoryBase* watched = factory.get();
    // An extra reference taken by hand keeps the factory countable after `factory` is moved away
    // and after the node is gone. It is paired with the removeReference() at the end of the test.
    watched->addReference();
    auto node = Core::FsCustomHandleProvider::addFactory(custom.get(), "page.xml", std::move(factory));
    Core::FsNode::insertInto(node.get(), 0, top());
    EXPECT_EQ(watched->referenceCount(), 2); // the node holds the creation reference

    auto first = node->open();
    auto second = node->open();
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(readText(node.get()), "page");
    EXPECT_FALSE(node->getAttribute("size"));

    // Without a parameter the factory uses PageHandle's default constructor. This node is never
    // inserted, which shows that opening doesn't need the tree.
    auto plain = Core::FsCustomHandleProvider::addFactory(
        custom.get(), "plain.xml",
        RefPtr<Core::FsCustomHandleFactoryBase>::adopt(new Core::FsCustomHandleFactory<PageHandle>()));
    EXPECT_EQ(readText(plain.get()), "no parameter");

    Core::FsNode::removeChild(top(), node.get());
    node.reset();
    // Only the reference taken by hand remains, although `first` and `second` are still open:
    // handles do not keep their factory alive.
    EXPECT_EQ(watched->referenceCount(), 1);
    watched->removeReference();
}

TEST_F(FsHandleFixture, PagesBuiltOnAnotherThreadJoinTheTreeThroughADetachedDirectory)
{
    // The server thread builds its pages into a directory of its own, outside the tree: no
    // table entry and no announcement is touched there. The main thread inserts it later.
    auto custom = Core::makeRef<Core::FsCustomHandleProvider>();
    Core::FsNode::Link pages;
    static const char* const kNames[] = {"world.wac",   "towns.wac",    "convoys.wac",   "traders.wac",
                                         "pirates.wac", "missions.wac", "expedition.wac"};
    std::thread server([&] {
        // The thread signs on with the core before it makes any node and signs off with
        // exitThread() as its last step.
        core().initThread(false);
        pages = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, "web"));
        for (const char* name : kNames) {
            auto page = Core::FsCustomHandleProvider::addFactory(
                custom.get(), name,
                RefPtr<Core::FsCustomHandleFactoryBase>::adopt(
                    new Core::FsCustomHandleFactory<PageHandle, PageParameter>({name})));
            Core::FsNode::insertInto(page.get(), 0, pages.get());
        }
        core().exitThread();
    });
    // `pages` is written by the server thread without a lock; the join is what allows the main
    // thread to use it from here on.
    server.join();
    EXPECT_TRUE(takeChanges().empty());

    ASSERT_TRUE(Core::FsNode::insertInto(pages.get(), 1, top()));
    // One change for each of the seven pages; the directory itself is not announced.
    EXPECT_EQ(takeChanges().size(), 7u);
    for (const char* name : kNames) {
        Core::FsNode* node = root().findNode(("/web/" + std::string(name)).c_str());
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(readText(node), name);
    }
}

TEST_F(FsHandleFixture, TheTenBuiltInResourcesAreFilesOfTheRoot)
{
    auto resources = Core::makeRef<Core::FsResourceProvider>();
    resources->insertResources(top());
    const char* const names[] = {
        "backdrop.fx",   "backdrop.matsource",  "default.blendstate",   "default.depthstencilstate",
        "default.psh",   "default.rasterstate", "default.samplerstate", "default.vsh",
        "invalid2d.dds", "streaming2d.dds"};
    for (const char* name : names) {
        Core::FsNode* node = root().findNode(("/" + std::string(name)).c_str());
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->provider(), resources.get());
        const auto size = node->getAttribute("size");
        ASSERT_TRUE(size);
        EXPECT_GT(*size, 0u);
        const RefPtr<Core::Buffer> all = node->open()->readAll();
        // The size attribute is known without reading, and has to agree with what a full read
        // delivers.
        EXPECT_EQ(all->size(), *size);
    }
    // The lookup does not fold case, so the upper-case spelling finds nothing.
    EXPECT_EQ(root().findNode("/DEFAULT.VSH"), nullptr);
    // Compares the first four characters only, the signature that opens a DDS file.
    EXPECT_EQ(std::string(readText(root().findNode("/invalid2d.dds")), 0, 4), "DDS ");
    EXPECT_STREQ(resources->name(), "FsResourceProvider");
}

} // namespace
