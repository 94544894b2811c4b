/*
 * Checks how index buffers get their contents, lose them and get them back on the device that the
 * shared fixture supplies. A test either registers a serialized buffer form as a file or has the
 * device make an empty buffer in memory, waits for the load to end, and reads the indices back
 * through a Direct3D lock. The log of device calls shows which size, usage and pool the manager
 * asked for.
 */
#include "ResourceFixture.h"

#include "render/IndexBuffer_Dx9.h"
#include "render/Resources/BufferForms.h"
#include "render/Resources/IndexBufferManager_Dx9.h"
#include "support/RecordedReports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using RenderTest::nameOf;
using Render::IndexBuffer;
using Render::IndexBuffer_Dx9;
using IndexBufferData = Render::IndexBufferManager_Dx9::IndexBufferData;

class IndexBufferManager : public RenderTest::ResourceFixture {
protected:
    // Serializes a form of 16-bit indices, two bytes apiece, so six indices give a length of 12.
    // Without contents a null pointer goes in place of the data, while the description stays the
    // same.
    static std::vector<char> indicesFile(const std::vector<std::uint16_t>& indices, D3DPOOL pool, DWORD usage,
                                         bool withContents)
    {
        Render::IndexBufferForm form;
        form.description = {D3DFMT_INDEX16, D3DRTYPE_INDEXBUFFER, usage, pool,
                            static_cast<UINT>(indices.size() * 2)};
        std::vector<char> bytes;
        form.write(bytes, withContents ? indices.data() : nullptr);
        return bytes;
    }

    // Release gives up the reference without dropping it and adopt takes it over, so the count
    // survives the change of type. The cast is unchecked and relies on the device making Dx9
    // buffers.
    static Core::RefPtr<IndexBuffer_Dx9> handleOf(Core::RefPtr<IndexBuffer> buffer)
    {
        return Core::RefPtr<IndexBuffer_Dx9>::adopt(static_cast<IndexBuffer_Dx9*>(buffer.release()));
    }

    Core::RefPtr<IndexBuffer_Dx9> loadFile(const std::string& name, const std::vector<char>& bytes)
    {
        auto buffer = handleOf(device->create<IndexBuffer>(addFile(name, bytes)));
        if (buffer) {
            buffer->requestLoad();
            EXPECT_TRUE(loadEnded(*buffer));
        }
        return buffer;
    }

    static std::vector<std::uint16_t> indicesOf(IndexBuffer_Dx9& buffer)
    {
        IDirect3DIndexBuffer9* d3d = buffer.d3dBuffer();
        void* bytes = nullptr;
        // Offset and size 0 lock the whole buffer. A missing buffer or a failed lock gives an
        // empty list, which then differs from the expected indices.
        if (d3d == nullptr || FAILED(d3d->Lock(0, 0, &bytes, D3DLOCK_READONLY))) {
            return {};
        }
        std::vector<std::uint16_t> copy(buffer.size() / 2);
        std::memcpy(copy.data(), bytes, copy.size() * 2);
        d3d->Unlock();
        return copy;
    }

    Render::IndexBufferManager_Dx9& manager() { return *device->indexBufferManager(); }
};

TEST_F(IndexBufferManager, AFileWithIndicesBecomesABufferHoldingThem)
{
    const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 3};
    const auto mark = logMark();
    const auto buffer = loadFile("quad.ibuf", indicesFile(indices, D3DPOOL_MANAGED, D3DUSAGE_WRITEONLY, true));
    ASSERT_TRUE(buffer && buffer->isLoaded());
    // Six indices of two bytes make 12; 0x8 is D3DUSAGE_WRITEONLY, 101 is D3DFMT_INDEX16 and 1 is
    // D3DPOOL_MANAGED.
    EXPECT_EQ(logSince(mark).front(), "CreateIndexBuffer(12, 0x8, 101, 1) -> " + nameOf(buffer->d3dBuffer()));
    EXPECT_EQ(indicesOf(*buffer), indices);
    EXPECT_EQ(buffer->size(), 12u);
    EXPECT_EQ(buffer->record().size(), 12u);
    D3DINDEXBUFFER_DESC description;
    buffer->description(description);
    EXPECT_EQ(description.Format, D3DFMT_INDEX16);
    EXPECT_EQ(description.Usage, D3DUSAGE_WRITEONLY);

    std::vector<char> saved;
    buffer->saveToBuffer(saved);
    EXPECT_EQ(saved, indicesFile(indices, D3DPOOL_MANAGED, D3DUSAGE_WRITEONLY, true));
}

TEST_F(IndexBufferManager, WithoutFileContentsTheBufferIsReadableAndKeepsWhatWasWrittenAcrossAnUnload)
{
    // Made in memory with the write-only usage: the load lifts it, so the contents can be saved.
    const auto buffer = handleOf(device->createIndexBuffer("strip", 4, false, 0));
    ASSERT_TRUE(buffer);
    // Offset and size are in bytes: 2 and 4 cover the second and third index, so the buffer reads
    // 0, 7, 9, 0 after the load.
    auto* staged = static_cast<std::uint16_t*>(buffer->lock(2, 4, 0));
    ASSERT_NE(staged, nullptr);
    staged[0] = 7;
    staged[1] = 9;
    buffer->unlock();
    const auto mark = logMark();
    ASSERT_TRUE(loadEnded(*buffer));
    EXPECT_EQ(logSince(mark).front(), "CreateIndexBuffer(8, 0x0, 101, 1) -> " + nameOf(buffer->d3dBuffer()));
    EXPECT_EQ(indicesOf(*buffer), (std::vector<std::uint16_t>{0, 7, 9, 0}));

    auto* live = static_cast<std::uint16_t*>(buffer->lock(0, 0, 0));
    live[3] = 11;
    buffer->unlock();
    // The eviction saves the live contents, four indices or 8 bytes, and the next load restores
    // them; otherwise the 11 written above would be lost.
    ASSERT_TRUE(manager().evict(buffer->record()));
    EXPECT_EQ(static_cast<IndexBufferData&>(buffer->record()).memoryCopy.size(), 8u);
    ASSERT_TRUE(buffer->requestLoad());
    ASSERT_TRUE(loadEnded(*buffer));
    EXPECT_EQ(indicesOf(*buffer), (std::vector<std::uint16_t>{0, 7, 9, 11}));
}

TEST_F(IndexBufferManager, AfterALossAndResetADefaultPoolBufferHoldsItsFilesIndicesAgain)
{
    const std::vector<std::uint16_t> indices = {3, 2, 1};
    const auto buffer = loadFile("pooled.ibuf", indicesFile(indices, D3DPOOL_DEFAULT, 0, true));
    ASSERT_TRUE(buffer->isLoaded());
    // Direct3D wants default-pool resources released before a reset, so the loss drops the buffer
    // at once, and the frame in between must not bring it back.
    device->onDeviceLost();
    EXPECT_EQ(buffer->d3dBuffer(), nullptr);
    frame();
    EXPECT_FALSE(buffer->isLoaded()) << "the manager waits for the reset";
    device->onDeviceReset();
    ASSERT_TRUE(loadEnded(*buffer));
    EXPECT_EQ(indicesOf(*buffer), indices);
}

TEST_F(IndexBufferManager, AFileThatIsNoWholeIndexBufferFailsItsLoadWithAReport)
{
    const std::vector<char> whole = indicesFile({1, 2, 3}, D3DPOOL_MANAGED, 0, true);
    // In turn: the last byte missing, cut to ten bytes, and a description of zero indices without
    // contents.
    const std::vector<std::vector<char>> broken = {
        std::vector<char>(whole.begin(), whole.end() - 1),
        std::vector<char>(whole.begin(), whole.begin() + 10),
        indicesFile({}, D3DPOOL_MANAGED, 0, false),
    };
    int index = 0;
    for (const std::vector<char>& bytes : broken) {
        TestSupport::RecordedReports reports;
        const auto buffer = loadFile("bad" + std::to_string(index++) + ".ibuf", bytes);
        ASSERT_TRUE(buffer);
        EXPECT_TRUE(buffer->hasFailed()) << index;
        EXPECT_EQ(reports.lines().size(), 1u) << index;
    }
}

TEST_F(IndexBufferManager, AReadBackLockThatFailsAtAnUnloadIsFatal)
{
    const auto buffer = handleOf(device->createIndexBuffer("held", 3, true, 2));
    ASSERT_TRUE(loadEnded(*buffer));
    ASSERT_NE(buffer->lock(0, 0, 0), nullptr);
    // The lock still held above makes the manager's own lock fail with D3DERR_INVALIDCALL. The
    // death test evicts in a child process, so this process keeps its lock and gives it back
    // afterwards.
    EXPECT_DEATH(manager().evict(buffer->record()),
                 "IndexBufferManager_Dx9\\(86\\) : Error in 'Render::IndexBufferManager_Dx9::onUnload' "
                 ":\nVertexbuffer lock failed: 8876086c");
    buffer->unlock();
}

} // namespace
