/*
 * Checks how a vertex buffer gets from a ".vbuf" form or an in-memory request into a Direct3D 9
 * buffer on a recording device, and what becomes of its bytes afterwards. Tests build a form, load
 * it through the device and then compare the handle, the manager's record behind it and the log of
 * Direct3D calls. Loading is deferred: a handle exists first, and its Direct3D buffer only once
 * the load has ended, so tests wait for that before reading contents. Later tests take the buffer
 * away by eviction or device loss and check which source refills it: the file, a read-back copy or
 * zeros.
 */
#include "ResourceFixture.h"

#include "platform/kit/ArrayStreamWriter.h"
#include "render/Resources/BufferForms.h"
#include "render/Resources/VertexBufferManager_Dx9.h"
#include "render/VertexBuffer_Dx9.h"
#include "support/RecordedReports.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using RenderTest::nameOf;
using Render::VertexBuffer;
using Render::VertexBuffer_Dx9;
using VertexBufferData = Render::VertexBufferManager_Dx9::VertexBufferData;

// Four floats of the minimum corner, then four of the maximum; the load compares x, y and z and
// leaves the fourth float of each alone.
constexpr std::array<float, 8> kUnitBox = {-1, -1, -1, 0, 1, 1, 1, 0};
// What the load puts in place of stored bounds that enclose nothing.
constexpr std::array<float, 8> kRepairedBox = {-5, -5, -5, 0, 5, 5, 5, 0};

class VertexBufferManager : public RenderTest::ResourceFixture {
protected:
    // A ".vbuf" of FLOAT3 positions (12 bytes a vertex) with the bytes as contents, or without
    // contents of that size when `withContents` is false.
    static std::vector<char> positionsFile(const std::vector<char>& vertices, D3DPOOL pool,
                                           const std::array<float, 8>& bounds = kUnitBox, bool withContents = true)
    {
        Render::VertexBufferForm form;
        // The size in the description is the byte count of the vertices, so callers should pass a
        // multiple of the 12-byte stride: 36 bytes make three vertices.
        form.description = {0, D3DRTYPE_VERTEXBUFFER, D3DUSAGE_WRITEONLY, pool,
                            static_cast<UINT>(vertices.size()), 0};
        form.bounds = bounds;
        form.channels = {0x0002};
        form.stride = 12;
        std::vector<char> bytes;
        form.write(bytes, withContents ? vertices.data() : nullptr);
        return bytes;
    }

    // Consecutive byte values starting at `first`, so bytes that are shifted, missing or left over
    // from another buffer show up in a comparison.
    static std::vector<char> pattern(std::size_t size, char first)
    {
        std::vector<char> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(first + static_cast<char>(i));
        }
        return bytes;
    }

    // Waits for the load to end, which a failed load does too; callers therefore check isLoaded or
    // hasFailed themselves. The result is null when the device has no buffer for the file.
    Core::RefPtr<VertexBuffer_Dx9> loadFile(const std::string& name, const std::vector<char>& bytes)
    {
        auto buffer = handleOf(device->create<VertexBuffer>(addFile(name, bytes)));
        if (buffer) {
            buffer->requestLoad();
            EXPECT_TRUE(loadEnded(*buffer));
        }
        return buffer;
    }

    static Core::RefPtr<VertexBuffer_Dx9> handleOf(Core::RefPtr<VertexBuffer> buffer)
    {
        // The reference moves from one pointer type to the other: release gives it up and adopt
        // takes it over, so the count stays balanced. The cast is unchecked and relies on the
        // device making Direct3D 9 buffers.
        return Core::RefPtr<VertexBuffer_Dx9>::adopt(static_cast<VertexBuffer_Dx9*>(buffer.release()));
    }

    // Gives tests the manager's side of a buffer, such as the staging copy, which the handle's own
    // interface does not show.
    static VertexBufferData& recordOf(VertexBuffer_Dx9& buffer) { return static_cast<VertexBufferData&>(buffer.record()); }

    // The bytes of the loaded Direct3D buffer.
    static std::vector<char> contentsOf(VertexBuffer_Dx9& buffer)
    {
        // Locks the Direct3D object directly, past the handle's lock, so the result is what the
        // device holds and not a staging copy. An absent buffer or a refused lock gives an empty
        // vector, which fails any comparison with expected bytes.
        IDirect3DVertexBuffer9* d3d = buffer.d3dBuffer();
        void* bytes = nullptr;
        if (d3d == nullptr || FAILED(d3d->Lock(0, 0, &bytes, D3DLOCK_READONLY))) {
            return {};
        }
        // The copy has to be made before Unlock, since the locked pointer is not valid after it.
        std::vector<char> copy(static_cast<const char*>(bytes), static_cast<const char*>(bytes) + buffer.size());
        d3d->Unlock();
        return copy;
    }

    Render::VertexBufferManager_Dx9& manager() { return *device->vertexBufferManager(); }
};

TEST_F(VertexBufferManager, AFileWithContentsBecomesABufferHoldingThemAndCountsItsSize)
{
    const std::vector<char> vertices = pattern(36, 1);
    const auto mark = logMark();
    const auto buffer = loadFile("three.vbuf", positionsFile(vertices, D3DPOOL_MANAGED));
    ASSERT_TRUE(buffer && buffer->isLoaded());

    // The logged arguments are 36 bytes, the write-only usage 0x8, no vertex format code and pool
    // 1, the managed pool. Being the first entry since the mark, the creation comes before any
    // lock that fills the buffer.
    EXPECT_EQ(logSince(mark).front(), "CreateVertexBuffer(36, 0x8, 0x0, 1) -> " + nameOf(buffer->d3dBuffer()));
    EXPECT_EQ(contentsOf(*buffer), vertices);
    EXPECT_EQ(buffer->size(), 36u);
    EXPECT_EQ(buffer->stride(), 12u);
    EXPECT_EQ(buffer->bounds(), kUnitBox);
    // Starts with one entry already present, so that replacing the list and appending to it give
    // different results.
    std::vector<std::uint16_t> channels = {0x0A04};
    buffer->channels(channels);
    EXPECT_EQ(channels, (std::vector<std::uint16_t>{0x0A04, 0x0002})) << "channels are appended";
    EXPECT_EQ(buffer->record().size(), 36u);
    EXPECT_EQ(manager().usage(), 36u);
    D3DVERTEXBUFFER_DESC description;
    buffer->description(description);
    EXPECT_EQ(description.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(description.Type, D3DRTYPE_VERTEXBUFFER);
}

TEST_F(VertexBufferManager, BoundsWhoseMinimumIsNotBelowTheMaximumBecomeTheBoxOfHalfSizeFive)
{
    struct Case {
        const char* name;
        std::array<float, 8> stored;
        std::array<float, 8> loaded;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One bad axis is enough to replace the whole box: the flat one has proper x and y but runs
    // from 2 to 2 in z. Not-a-number fails too, because any ordered comparison with it is false.
    // The proper box comes through unchanged, including its fourth floats 7 and 9.
    const Case cases[] = {
        {"all zero", {}, kRepairedBox},
        {"a flat box in z", {-1, -1, 2, 0, 1, 1, 2, 0}, kRepairedBox},
        {"an empty box", {3.4e38f, 3.4e38f, 3.4e38f, 3.4e38f, -3.4e38f, -3.4e38f, -3.4e38f, -3.4e38f}, kRepairedBox},
        {"not a number", {nan, -1, -1, 0, 1, 1, 1, 0}, kRepairedBox},
        {"a proper box keeps its w", {-1, -2, -3, 7, 1, 2, 3, 9}, {-1, -2, -3, 7, 1, 2, 3, 9}},
    };
    int index = 0;
    for (const Case& c : cases) {
        const auto buffer =
            loadFile("box" + std::to_string(index++) + ".vbuf", positionsFile(pattern(12, 0), D3DPOOL_MANAGED, c.stored));
        ASSERT_TRUE(buffer && buffer->isLoaded()) << c.name;
        EXPECT_EQ(buffer->bounds(), c.loaded) << c.name;
    }
}

TEST_F(VertexBufferManager, LockingBeforeTheLoadWritesAZeroFilledStagingCopyThatTheLoadPutsIntoTheBuffer)
{
    // Made in memory: its load is asked for but runs only in the next update.
    const auto buffer = handleOf(device->createVertexBuffer("staged", {0x0002}, 10, 2));
    ASSERT_TRUE(buffer);
    ASSERT_FALSE(buffer->isLoaded());

    // A lock at a non-zero offset shows that the returned pointer is offset into the staging copy.
    auto* at = static_cast<char*>(buffer->lock(64, 16, 0));
    ASSERT_NE(at, nullptr);
    const std::vector<char>& staging = recordOf(*buffer).memoryCopy;
    // The copy reaches only to the end of the locked range, 64 + 16 = 80 bytes, although the
    // buffer itself has 10 vertices of 12 bytes, 120 in all.
    ASSERT_EQ(staging.size(), 80u);
    EXPECT_EQ(at, staging.data() + 64);
    EXPECT_EQ(std::vector<char>(staging.begin(), staging.end()), std::vector<char>(80, 0));
    std::memcpy(at, "sixteen bytes!!!", 16);
    buffer->unlock();
    EXPECT_EQ(d3d::callLog().matching("VertexBuffer.Unlock").size(), 0u) << "no Direct3D buffer to unlock yet";

    ASSERT_TRUE(loadEnded(*buffer));
    ASSERT_TRUE(buffer->isLoaded());
    const std::vector<char> contents = contentsOf(*buffer);
    ASSERT_EQ(contents.size(), 120u);
    // The load keeps the offset: the text lands at byte 64 again, and the untouched bytes before
    // it arrive as zeros.
    EXPECT_EQ(std::string(contents.data() + 64, 16), "sixteen bytes!!!");
    EXPECT_EQ(std::vector<char>(contents.begin(), contents.begin() + 64), std::vector<char>(64, 0));
    EXPECT_TRUE(recordOf(*buffer).memoryCopy.empty()) << "the staging copy is freed by the load";
}

TEST_F(VertexBufferManager, TheRenderersLockFlagsBecomeDirect3DFlagsAndDiscardNeedsADynamicBuffer)
{
    // The last argument chooses the kind of buffer: 1 gives a dynamic one and 0 a static one. Both
    // hold 4 vertices of 12 bytes, 48 bytes.
    const auto dynamicBuffer = handleOf(device->createVertexBuffer("dynamic", {0x0002}, 4, 1));
    const auto staticBuffer = handleOf(device->createVertexBuffer("static", {0x0002}, 4, 0));
    ASSERT_TRUE(loadEnded(*dynamicBuffer) && loadEnded(*staticBuffer));
    struct Case {
        std::uint32_t flags;
        DWORD onDynamic;
        DWORD onStatic;
    };
    // Discard is dropped for the static buffer while the other flags pass through, so discard
    // combined with no-overwrite leaves just no-overwrite there.
    const Case cases[] = {
        {0, 0, 0},
        {VertexBuffer::kLockReadOnly, D3DLOCK_READONLY, D3DLOCK_READONLY},
        {VertexBuffer::kLockDiscard, D3DLOCK_DISCARD, 0},
        {VertexBuffer::kLockNoOverwrite, D3DLOCK_NOOVERWRITE, D3DLOCK_NOOVERWRITE},
        {VertexBuffer::kLockDiscard | VertexBuffer::kLockNoOverwrite, D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE,
         D3DLOCK_NOOVERWRITE},
        {3, 0, 0}, // no mode of its own
    };
    char line[96];
    for (const Case& c : cases) {
        // Cleared for each case, since several cases expect the same line and an earlier one would
        // otherwise satisfy a later check.
        d3d::callLog().clear();
        ASSERT_NE(dynamicBuffer->lock(0, 12, c.flags), nullptr);
        dynamicBuffer->unlock();
        ASSERT_NE(staticBuffer->lock(12, 12, c.flags), nullptr);
        staticBuffer->unlock();
        std::snprintf(line, sizeof line, "VertexBuffer.Lock(%s, 0, 12, 0x%X)", nameOf(dynamicBuffer->d3dBuffer()).c_str(),
                      c.onDynamic);
        EXPECT_TRUE(d3d::callLog().contains(line)) << c.flags;
        std::snprintf(line, sizeof line, "VertexBuffer.Lock(%s, 12, 12, 0x%X)", nameOf(staticBuffer->d3dBuffer()).c_str(),
                      c.onStatic);
        EXPECT_TRUE(d3d::callLog().contains(line)) << c.flags;
    }
    // A lock the buffer refuses gives nothing.
    EXPECT_EQ(staticBuffer->lock(40, 12, 0), nullptr);
}

TEST_F(VertexBufferManager, ASavedBufferLoadsAgainWithItsChannelsStrideBoundsAndBytes)
{
    const auto original = handleOf(device->createVertexBuffer("saved", {0x0002, 0x0A04, 0x0501}, 3, 2));
    ASSERT_TRUE(loadEnded(*original));
    const std::vector<char> vertices = pattern(72, 5);
    // Offset and size of zero lock the whole buffer, here 3 vertices of 24 bytes.
    std::memcpy(original->lock(0, 0, 0), vertices.data(), vertices.size());
    original->unlock();
    // The minimum must lie below the maximum on each axis, or loading the copy would replace the
    // box and the comparison below would fail.
    const std::array<float, 8> box = {-2, -3, -4, 1, 2, 3, 4, 1};
    original->setBounds(box);

    std::vector<char> form;
    original->saveToBuffer(form);
    ASSERT_FALSE(form.empty());
    const auto copy = loadFile("copy.vbuf", form);
    ASSERT_TRUE(copy && copy->isLoaded());
    std::vector<std::uint16_t> channels;
    copy->channels(channels);
    EXPECT_EQ(channels, (std::vector<std::uint16_t>{0x0002, 0x0A04, 0x0501}));
    EXPECT_EQ(copy->stride(), 24u);
    EXPECT_EQ(copy->bounds(), box);
    EXPECT_EQ(contentsOf(*copy), vertices);
    EXPECT_EQ(recordOf(*copy).hasData, 1u);

    // The stream form is the same bytes.
    std::vector<std::uint8_t> streamed;
    kit::ArrayStreamWriter stream(streamed);
    original->save(stream);
    EXPECT_EQ(std::vector<char>(streamed.begin(), streamed.end()), form);
}

TEST_F(VertexBufferManager, ABufferThatCannotLoadSavesNothing)
{
    const auto broken = handleOf(device->create<VertexBuffer>(addFile("broken.vbuf", {'n', 'o'})));
    ASSERT_TRUE(broken);
    TestSupport::RecordedReports reports;
    std::vector<char> form;
    // The test never requests a load itself, yet the buffer counts as failed once the save
    // returns, and the output stays empty instead of holding a partial form.
    broken->saveToBuffer(form);
    EXPECT_TRUE(form.empty());
    EXPECT_TRUE(broken->hasFailed());
}

TEST_F(VertexBufferManager, AReadableManagedBufferMadeInMemoryGetsItsContentsAndBoundsBackAfterAnUnload)
{
    // Usage 2 makes the buffer readable and managed. With no file behind it, the contents have to
    // be read back at eviction, or they would be lost.
    const auto buffer = handleOf(device->createVertexBuffer("kept", {0x0002}, 2, 2));
    ASSERT_TRUE(loadEnded(*buffer));
    const std::vector<char> vertices = pattern(24, 40);
    std::memcpy(buffer->lock(0, 0, 0), vertices.data(), vertices.size());
    buffer->unlock();
    buffer->setBounds(kUnitBox);

    // What trimming to the budget does with the record.
    ASSERT_TRUE(manager().evict(buffer->record()));
    EXPECT_EQ(buffer->d3dBuffer(), nullptr);
    EXPECT_EQ(recordOf(*buffer).memoryCopy, vertices) << "the contents were read back first";
    EXPECT_EQ(manager().usage(), 0u);

    ASSERT_TRUE(buffer->requestLoad());
    ASSERT_TRUE(loadEnded(*buffer));
    EXPECT_EQ(contentsOf(*buffer), vertices);
    EXPECT_EQ(buffer->bounds(), kUnitBox);
}

TEST_F(VertexBufferManager, AnUnloadedBufferWithStoredContentsGetsTheStoredContentsAgain)
{
    const std::vector<char> stored = pattern(24, 1);
    Render::VertexBufferForm form;
    // Usage 0 instead of the write-only usage of positionsFile: this buffer could be read back, so
    // the test shows that the stored contents win even then.
    form.description = {0, D3DRTYPE_VERTEXBUFFER, 0, D3DPOOL_MANAGED, 24, 0};
    form.bounds = kUnitBox;
    form.channels = {0x0002};
    form.stride = 12;
    std::vector<char> bytes;
    form.write(bytes, stored.data());
    const auto buffer = loadFile("readable.vbuf", bytes);
    ASSERT_TRUE(buffer && buffer->isLoaded());
    // Bytes of 0x7F differ from the stored 1 to 24, so a read-back of this write would be noticed
    // after the reload.
    std::memset(buffer->lock(0, 0, 0), 0x7F, 24);
    buffer->unlock();

    ASSERT_TRUE(manager().evict(buffer->record()));
    ASSERT_TRUE(buffer->requestLoad());
    ASSERT_TRUE(loadEnded(*buffer));
    EXPECT_EQ(contentsOf(*buffer), stored);
}

TEST_F(VertexBufferManager, AfterALossAndResetADefaultPoolBufferHoldsItsFilesDataAgain)
{
    const std::vector<char> vertices = pattern(24, 9);
    const auto pooled = loadFile("pooled.vbuf", positionsFile(vertices, D3DPOOL_DEFAULT));
    const auto managed = loadFile("managed.vbuf", positionsFile(vertices, D3DPOOL_MANAGED));
    ASSERT_TRUE(pooled->isLoaded() && managed->isLoaded());
    // Kept only to compare identity: a managed buffer must remain the same object, not be
    // recreated with equal contents.
    IDirect3DVertexBuffer9* managedBefore = managed->d3dBuffer();

    device->onDeviceLost();
    EXPECT_FALSE(pooled->isLoaded());
    EXPECT_EQ(pooled->d3dBuffer(), nullptr);
    EXPECT_EQ(recording().liveDefaultPoolObjects(), 0u) << "no default-pool buffer survives the loss";
    EXPECT_EQ(managed->d3dBuffer(), managedBefore) << "managed buffers stay";
    // While the device is lost the manager waits with the new read.
    for (int i = 0; i < 3; ++i) {
        // Several updates give the manager the chance to reload too early; the buffer must still
        // be unloaded afterwards.
        frame();
    }
    EXPECT_FALSE(pooled->isLoaded());

    device->onDeviceReset();
    // No load is requested here: the loss and reset handling brings the buffer back by itself.
    ASSERT_TRUE(loadEnded(*pooled));
    ASSERT_TRUE(pooled->isLoaded());
    EXPECT_EQ(contentsOf(*pooled), vertices);
    D3DVERTEXBUFFER_DESC description;
    pooled->description(description);
    EXPECT_EQ(description.Pool, D3DPOOL_DEFAULT);
}

TEST_F(VertexBufferManager, ADynamicBufferMadeInMemoryComesBackZeroFilledAfterALoss)
{
    const auto buffer = handleOf(device->createVertexBuffer("dynamic", {0x0002}, 2, 1));
    ASSERT_TRUE(loadEnded(*buffer));
    // A non-zero fill makes surviving contents distinguishable from the zeros expected later.
    // Unlike the evicted readable buffer, this one gets no copy of its contents back.
    std::memset(buffer->lock(0, 0, VertexBuffer::kLockDiscard), 0x55, 24);
    buffer->unlock();
    device->onDeviceLost();
    device->onDeviceReset();
    ASSERT_TRUE(loadEnded(*buffer));
    EXPECT_EQ(contentsOf(*buffer), std::vector<char>(24, 0));
}

TEST_F(VertexBufferManager, AFileThatIsNoWholeVertexBufferFailsItsLoadWithAReport)
{
    std::vector<char> whole = positionsFile(pattern(24, 0), D3DPOOL_MANAGED);
    struct Case {
        const char* name;
        std::vector<char> bytes;
        const char* reason;
    };
    // The cuts stop the parser at different points: without the last byte the vertices are
    // incomplete, at 70 bytes the channels do not fit, and at 74 bytes they do but the stride does
    // not.
    const Case cases[] = {
        {"an index buffer", {'\x19', '\x16', '\x9B', '\xC8', 0, 0, 0, 0}, "not a vertex buffer"},
        {"short of its vertices", std::vector<char>(whole.begin(), whole.end() - 1), "the vertex bytes exceed the bytes"},
        {"cut in its channels", std::vector<char>(whole.begin(), whole.begin() + 70),
         "the channel count exceeds the bytes"},
        {"cut in its stride", std::vector<char>(whole.begin(), whole.begin() + 74), "the bytes end early"},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Made anew for each case, so the count of one report below belongs to this file alone.
        TestSupport::RecordedReports reports;
        const auto mark = logMark();
        const auto buffer = loadFile("bad" + std::to_string(index++) + ".vbuf", c.bytes);
        ASSERT_TRUE(buffer) << c.name;
        EXPECT_TRUE(buffer->hasFailed()) << c.name;
        EXPECT_FALSE(buffer->isLoaded()) << c.name;
        for (const std::string& line : logSince(mark)) {
            // A match at position 0 would mean a creation call; a bad form must be rejected before
            // the device is asked for a buffer.
            EXPECT_EQ(line.rfind("CreateVertexBuffer", 0), std::string::npos) << c.name;
        }
        ASSERT_EQ(reports.lines().size(), 1u) << c.name;
        EXPECT_NE(reports.lines()[0].find(c.reason), std::string::npos) << reports.lines()[0];
    }
}

TEST_F(VertexBufferManager, AReadBackLockThatFailsAtAnUnloadIsFatal)
{
    const auto buffer = handleOf(device->createVertexBuffer("held", {0x0002}, 2, 2));
    ASSERT_TRUE(loadEnded(*buffer));
    ASSERT_NE(buffer->lock(0, 0, 0), nullptr); // still locked: the read-back lock is refused
    // The death check runs the eviction in a child process, so here the buffer stays alive and
    // locked, and the unlock below still has its lock to match. The pattern leaves the source line
    // number open and ends with the failed lock's result in hexadecimal.
    EXPECT_DEATH(manager().evict(buffer->record()),
                 "VertexBufferManager_Dx9\\([0-9]+\\) : Error in 'Render::VertexBufferManager_Dx9::onUnload' "
                 ":\nVertexbuffer lock failed: 8876086c");
    buffer->unlock();
}

TEST_F(VertexBufferManager, NamesWithoutAFileOrOfADirectoryHaveNoBuffer)
{
    EXPECT_FALSE(device->create<VertexBuffer>(0x12345678u));
    // The root's hash does name an entry in the tree, but a directory has no contents to load, so
    // it gives null just like the unknown id.
    EXPECT_FALSE(device->create<VertexBuffer>(tree->root()->pathHash()));
}

} // namespace
