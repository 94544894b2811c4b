#include "RenderTypesFixture.h"

#include "render/BaseParameter.h"
#include "render/IndexBuffer.h"
#include "render/Mesh.h"
#include "render/VertexBuffer.h"
#include "render/VertexDescriptor.h"
#include "services/serialization/TypeInfo.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using Core::RefPtr;
using Render::BaseParameter;
using Render::Mesh;
using Serialization::LoadError;
using Serialization::TypeLibrary;
using TestSupport::Bytes;
using TestSupport::hex;

// The import number under which a mesh's owning device appears in the stored bytes.
constexpr std::uint32_t kDeviceImport = 0x63000001;

// A vertex buffer whose channels the test sets per path hash.
class FakeVertexBuffer : public Render::VertexBuffer {
public:
    // Static because the factory makes the buffers from a path hash alone, so a test can set the
    // channels before any buffer exists.
    static inline std::map<std::uint32_t, std::vector<std::uint16_t>> channelsOf;

    using VertexBuffer::VertexBuffer;
    void* lock(std::uint32_t, std::uint32_t, std::uint32_t) override { return nullptr; }
    void unlock() override {}
    std::uint32_t size() const override { return 0; }
    std::uint32_t stride() const override { return 0; }
    void channels(std::vector<std::uint16_t>& out) const override
    {
        // A hash without an entry gets an empty list here, so such a buffer reports no channels.
        // The result is appended, and what the caller already has in the vector stays.
        const std::vector<std::uint16_t>& mine = channelsOf[id()];
        out.insert(out.end(), mine.begin(), mine.end());
    }
    void setBounds(const std::array<float, 8>&) override {}
    std::array<float, 8> bounds() const override { return {}; }
    void saveToBuffer(std::vector<char>&) override {}
    void save(kit::StreamWriter&) override {}
};

class FakeIndexBuffer : public Render::IndexBuffer {
public:
    using IndexBuffer::IndexBuffer;
    void* lock(std::uint32_t, std::uint32_t, std::uint32_t) override { return nullptr; }
    void unlock() override {}
    std::uint32_t size() const override { return 0; }
    void saveToBuffer(std::vector<char>&) override {}
    void save(kit::StreamWriter&) override {}
};

// Records the layouts it is made from.
class FakeDescriptor : public Render::VertexDescriptor {
public:
    static inline int made = 0;
    static inline std::vector<Streams> layouts;
    static inline Render::Device* lastDevice = nullptr;

    static Core::ReferencedObject* make(Render::Device*, std::uint32_t)
    {
        ++made;
        return new FakeDescriptor();
    }
    // Keeps a copy of the streams and reports success, so whether a declaration gets built depends
    // only on the mesh's own checks.
    bool create(Render::Device* device, const Streams& streams) override
    {
        lastDevice = device;
        layouts.push_back(streams);
        return true;
    }
};

// A mesh whose device form counts its refreshes.
class TestMesh : public Mesh {
public:
    using FieldOwner = TestMesh;

    TestMesh() = default;
    explicit TestMesh(Render::Device* device) : Mesh(device) {}
    void updateDevice() override { ++updates; }

    // Counts the calls of updateDevice. The tests compare running totals, so a missing call and a
    // surplus one both show.
    int updates = 0;
};

// The device's factory makes stand-in buffers and descriptors over memory files.
class Meshes : public RenderTest::RenderTypesFixture {
protected:
    void SetUp() override
    {
        RenderTypesFixture::SetUp();
        vertexBuffers = Core::makeRef<RenderTest::StandInManager<FakeVertexBuffer>>();
        // The creator registered below is a static function that is passed no manager, so the
        // manager is made reachable through a static pointer first.
        RenderTest::StandInManager<FakeVertexBuffer>::current = vertexBuffers.get();
        device->registerCreator(Render::VertexBuffer::kTypeName, &RenderTest::StandInManager<FakeVertexBuffer>::create);
        indexBuffers = Core::makeRef<RenderTest::StandInManager<FakeIndexBuffer>>();
        RenderTest::StandInManager<FakeIndexBuffer>::current = indexBuffers.get();
        device->registerCreator(Render::IndexBuffer::kTypeName, &RenderTest::StandInManager<FakeIndexBuffer>::create);
        device->registerCreator(Render::VertexDescriptor::kTypeName, &FakeDescriptor::make);
        // These statics outlive a test; without the reset, the counts of the previous one would
        // carry over.
        FakeDescriptor::made = 0;
        FakeDescriptor::layouts.clear();
        FakeDescriptor::lastDevice = nullptr;

        positions = addFile("positions.vbuf");
        normals = addFile("normals.vbuf");
        colours = addFile("colours.vbuf");
        indices = addFile("triangles.ibuf");
        // Filled after the files are added, since the keys are the path hashes addFile returns.
        // The low byte is the Direct3D type and the high byte the usage: 0x0302 is a FLOAT3
        // normal, 0x0501 a FLOAT2 texture coordinate and 0x0A04 a colour.
        FakeVertexBuffer::channelsOf = {
            {positions, {0x0002}}, {normals, {0x0302, 0x0501}}, {colours, {0x0A04}}};
    }

    // Clears the static pointers before the managers are released, so that they never point at a
    // destroyed manager. The base fixture goes down last, after both managers have been let go.
    void TearDown() override
    {
        RenderTest::StandInManager<FakeVertexBuffer>::current = nullptr;
        RenderTest::StandInManager<FakeIndexBuffer>::current = nullptr;
        vertexBuffers->setBudget(0);
        indexBuffers->setBudget(0);
        vertexBuffers.reset();
        indexBuffers.reset();
        RenderTypesFixture::TearDown();
    }

    RefPtr<Render::VertexBuffer> vertexBuffer(std::uint32_t pathHash)
    {
        return device->create<Render::VertexBuffer>(pathHash);
    }
    RefPtr<Render::IndexBuffer> indexBuffer(std::uint32_t pathHash)
    {
        return device->create<Render::IndexBuffer>(pathHash);
    }

    // Asks for the load and runs frames until it is done.
    template <class R>
    RefPtr<R> loaded(RefPtr<R> resource)
    {
        resource->requestLoad();
        EXPECT_TRUE(tickUntil([&] { return resource->isLoaded(); }));
        // Delivers what the load still has queued. Otherwise a mesh that gets this buffer
        // afterwards could receive the message late and count one more update.
        systemQueue().dispatchAll();
        return resource;
    }

    RefPtr<RenderTest::StandInManager<FakeVertexBuffer>> vertexBuffers;
    RefPtr<RenderTest::StandInManager<FakeIndexBuffer>> indexBuffers;
    std::uint32_t positions = 0;
    std::uint32_t normals = 0;
    std::uint32_t colours = 0;
    std::uint32_t indices = 0;
};

// --- Readiness and the declaration ---

TEST_F(Meshes, AMeshBecomesReadyWithOneDeclarationWhenItsLastStreamLoads)
{
    const auto first = loaded(vertexBuffer(positions));
    const auto second = vertexBuffer(normals);
    auto mesh = Core::makeRef<TestMesh>(device.get());
    mesh->setStreamCount(2);
    mesh->setStream(0, first.get());
    mesh->setStream(1, second.get());
    // The first stream is loaded and the second is not; one waiting stream is enough to hold the
    // mesh back.
    EXPECT_FALSE(mesh->isReady());
    EXPECT_EQ(mesh->vertexDeclaration(), nullptr);
    EXPECT_EQ(mesh->updates, 0) << "still not ready: nothing changed for the device";
    EXPECT_EQ(second->record().state(), Core::ResourceManagerBase::ResourceData::Streaming) << "its load was asked for";

    // The load message of the second stream makes it ready.
    ASSERT_TRUE(tickUntil([&] { return mesh->isReady(); }));
    ASSERT_NE(mesh->vertexDeclaration(), nullptr);
    EXPECT_EQ(FakeDescriptor::made, 1);
    ASSERT_EQ(FakeDescriptor::layouts.size(), 1u);
    EXPECT_EQ(FakeDescriptor::layouts[0], (Render::VertexDescriptor::Streams{{0x0002}, {0x0302, 0x0501}}));
    EXPECT_EQ(FakeDescriptor::lastDevice, device.get());
    EXPECT_EQ(mesh->updates, 2) << "once for the loaded buffer, once for becoming ready";

    // A slot past the stream count changes nothing.
    const auto other = loaded(vertexBuffer(colours));
    const auto othersCount = other->referenceCount();
    mesh->setStream(5, other.get());
    EXPECT_EQ(mesh->streamCount(), 2u);
    EXPECT_EQ(mesh->stream(5), nullptr);
    EXPECT_EQ(mesh->stream(1), second.get());
    // The unchanged count shows that the refused slot took no reference to the buffer.
    EXPECT_EQ(other->referenceCount(), othersCount);
    EXPECT_EQ(mesh->updates, 2);
    EXPECT_TRUE(mesh->isReady());

    // An empty slot makes it not ready; the declaration stays and is not built again.
    mesh->setStream(1, nullptr);
    EXPECT_FALSE(mesh->isReady());
    EXPECT_EQ(mesh->updates, 3);
    mesh->setStream(1, other.get());
    // The new stream was loaded before it was attached, so the mesh is ready within setStream and
    // needs no frame.
    EXPECT_TRUE(mesh->isReady());
    EXPECT_EQ(mesh->updates, 4);
    EXPECT_EQ(FakeDescriptor::made, 1);
}

TEST_F(Meshes, AnIndexBufferMustLoadTooAndOtherLoadsAreNotTheMeshs)
{
    const auto stream = loaded(vertexBuffer(positions));
    const auto triangles = indexBuffer(indices);
    auto mesh = Core::makeRef<TestMesh>(device.get());
    mesh->setStreamCount(1);
    mesh->setStream(0, stream.get());
    EXPECT_TRUE(mesh->isReady());
    // The stream needed no load message, so only becoming ready is counted.
    EXPECT_EQ(mesh->updates, 1);

    mesh->setIndexBuffer(triangles.get());
    EXPECT_FALSE(mesh->isReady());
    // Losing readiness is a change for the device too, even though the stream is still in place.
    EXPECT_EQ(mesh->updates, 2);
    EXPECT_EQ(triangles->record().state(), Core::ResourceManagerBase::ResourceData::Streaming);

    ASSERT_TRUE(tickUntil([&] { return mesh->isReady(); }));
    // Two more than before: one for the load message of the index buffer, one for becoming ready
    // again.
    EXPECT_EQ(mesh->updates, 4);
    EXPECT_EQ(FakeDescriptor::made, 1) << "built on the first way to ready only";

    // Another buffer's load is not the mesh's business.
    const auto unrelated = loaded(vertexBuffer(colours));
    EXPECT_EQ(mesh->updates, 4);
}

TEST_F(Meshes, ADeclarationNeedsEveryStreamLoadedAndADevice)
{
    const auto stream = loaded(vertexBuffer(positions));
    const auto waiting = vertexBuffer(normals);
    auto mesh = Core::makeRef<TestMesh>(device.get());
    mesh->setStreamCount(2);
    mesh->setStream(0, stream.get());
    EXPECT_FALSE(mesh->buildVertexDeclaration()) << "an empty slot";
    mesh->setStream(1, waiting.get());
    // Attaching the stream asked for its load, but no frame has run since, so it cannot have
    // finished.
    EXPECT_FALSE(mesh->buildVertexDeclaration()) << "a stream still loading";
    // The streams are checked before a descriptor is made, so the refused builds leave none
    // behind.
    EXPECT_EQ(FakeDescriptor::made, 0);

    // Cutting the count to one takes the waiting stream out of the check, and the loaded one alone
    // is enough.
    mesh->setStreamCount(1);
    EXPECT_TRUE(mesh->buildVertexDeclaration());
    EXPECT_NE(mesh->vertexDeclaration(), nullptr);
    // Growing again brings back a second slot without a loaded stream, so the next build must
    // fail.
    mesh->setStreamCount(2);
    EXPECT_FALSE(mesh->buildVertexDeclaration());
    EXPECT_EQ(mesh->vertexDeclaration(), nullptr) << "a failed build drops the declaration";

    auto orphan = Core::makeRef<TestMesh>();
    orphan->setStreamCount(1);
    orphan->setStream(0, stream.get());
    // Readiness depends on the buffers alone; a mesh without a device reaches it, just without a
    // declaration.
    EXPECT_TRUE(orphan->isReady());
    EXPECT_EQ(orphan->vertexDeclaration(), nullptr) << "no device makes none";
    EXPECT_FALSE(orphan->buildVertexDeclaration());
}

// --- Parts and the other settings ---

TEST_F(Meshes, APartIsStoredAndTheDeviceToldOnlyWhenAValueChanges)
{
    auto mesh = Core::makeRef<TestMesh>(device.get());
    mesh->setPartCount(2);
    EXPECT_EQ(mesh->parts(), (std::vector<Mesh::Part>{{}, {}})) << "new parts are all zero";
    EXPECT_EQ(mesh->updates, 0);

    // One setPart call, and the total of updates expected after it.
    struct Step {
        const char* what;
        std::uint32_t index, baseVertex, vertexCount, startIndex, primitiveCount;
        int updates;
    };
    // The rows build on each other: each starts from the part the earlier rows left, so their
    // order matters. The third row changes only the base vertex from 4 to 5 and raises the total
    // from 1 to 2.
    const Step steps[] = {
        {"new values", 1, 4, 8, 6, 2, 1},
        {"the same values", 1, 4, 8, 6, 2, 1},
        {"another base vertex", 1, 5, 8, 6, 2, 2},
        {"another vertex count", 1, 5, 9, 6, 2, 3},
        {"another start index", 1, 5, 9, 7, 2, 4},
        {"another primitive count", 1, 5, 9, 7, 3, 5},
        {"past the part count", 2, 1, 1, 1, 1, 5},
        {"all zero on a new part", 0, 0, 0, 0, 0, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        mesh->setPart(s.index, s.baseVertex, s.vertexCount, s.startIndex, s.primitiveCount);
        EXPECT_EQ(mesh->updates, s.updates);
    }
    // A part lists its fields in another order than setPart takes them: start index, primitive
    // count, base vertex, vertex count. The last values set, 5, 9, 7, 3, are therefore stored as
    // 7, 3, 5, 9.
    EXPECT_EQ(mesh->parts(), (std::vector<Mesh::Part>{{0, 0, 0, 0}, {7, 3, 5, 9}}));

    // Growing keeps the parts already set and adds a zero one. As the total below stays at 5,
    // changing the part count does not tell the device.
    mesh->setPartCount(3);
    EXPECT_EQ(mesh->parts(), (std::vector<Mesh::Part>{{0, 0, 0, 0}, {7, 3, 5, 9}, {0, 0, 0, 0}}));
    mesh->setPartCount(1);
    EXPECT_EQ(mesh->partCount(), 1u);
    EXPECT_EQ(mesh->updates, 5);
}

TEST_F(Meshes, ThePrimitiveTypeAndInstancingAlwaysTellTheDevice)
{
    auto mesh = Core::makeRef<TestMesh>(device.get());
    EXPECT_EQ(mesh->primitiveType(), Mesh::kTriangleList);
    EXPECT_EQ(mesh->instanceCount(), 0u);
    // The type is the one the mesh already has, yet the device is told; setPart, by contrast,
    // compares the values first.
    mesh->setPrimitiveType(Mesh::kTriangleList);
    EXPECT_EQ(mesh->updates, 1);
    mesh->setPrimitiveType(5);
    EXPECT_EQ(mesh->primitiveType(), 5u);
    // The first argument is the instance count and the second the stream. This call accounts for
    // the third update, after the two of setPrimitiveType.
    mesh->setInstancing(16, 1);
    EXPECT_EQ(mesh->instanceCount(), 16u);
    EXPECT_EQ(mesh->instanceStream(), 1u);
    EXPECT_EQ(mesh->updates, 3);
}

TEST_F(Meshes, ACopyTakesTheGeometryButNotTheReadiness)
{
    const auto stream = loaded(vertexBuffer(positions));
    const auto triangles = loaded(indexBuffer(indices));
    auto source = Core::makeRef<TestMesh>(device.get());
    source->setPrimitiveType(5);
    source->setStreamCount(1);
    source->setStream(0, stream.get());
    source->setIndexBuffer(triangles.get());
    source->setPartCount(1);
    source->setPart(0, 1, 2, 3, 4);
    source->setInstancing(8, 1);
    ASSERT_TRUE(source->isReady());

    auto copy = Core::makeRef<TestMesh>();
    // Taken after the source has its own reference, so the one added by copyFrom is the copy's.
    const auto streamCount = stream->referenceCount();
    copy->copyFrom(*source);
    EXPECT_EQ(copy->primitiveType(), 5u);
    EXPECT_EQ(copy->stream(0), stream.get());
    EXPECT_EQ(stream->referenceCount(), streamCount + 1) << "the copy holds the stream itself";
    EXPECT_EQ(copy->indexBuffer(), triangles.get());
    // The declaration is shared with the source, not built a second time.
    EXPECT_EQ(copy->vertexDeclaration(), source->vertexDeclaration());
    EXPECT_EQ(copy->parts(), source->parts());
    EXPECT_EQ(copy->instanceCount(), 8u);
    EXPECT_EQ(copy->instanceStream(), 1u);
    // The copy was made without a device and takes over the source's.
    EXPECT_EQ(copy->device(), device.get());
    // Its buffers are all loaded, but copying neither works out the readiness nor tells the
    // device, so the update count stays at zero as well.
    EXPECT_FALSE(copy->isReady());
    EXPECT_EQ(copy->updates, 0);
}

// --- The stored form ---

class StoredMeshes : public Meshes {
protected:
    void SetUp() override
    {
        Meshes::SetUp();
        // Stored meshes carry the type name of Mesh; registering TestMesh under it makes the
        // loader create the counting class.
        library().registerType<TestMesh>(Mesh::kTypeName);
    }

    // Writes how a stored mesh begins: the type key, a byte of 1 and the object's number, with 2
    // written as 0x31000002.
    static Bytes& head(Bytes& b, std::uint32_t number)
    {
        return b.u32(TypeLibrary::keyOf(Mesh::kTypeName)).u8(1).u32(0x31000000 | number);
    }
};

TEST_F(StoredMeshes, AMeshIsWrittenAsItsPartsOwnerAndBufferHashes)
{
    // The buffers need not be loaded to be saved, because only their path hashes are written.
    const auto first = vertexBuffer(positions);
    const auto second = vertexBuffer(normals);
    const auto triangles = indexBuffer(indices);
    auto mesh = Core::makeRef<TestMesh>(device.get());
    mesh->setPrimitiveType(5);
    mesh->setStreamCount(2);
    mesh->setStream(0, first.get());
    mesh->setStream(1, second.get());
    mesh->setIndexBuffer(triangles.get());
    mesh->setPartCount(2);
    mesh->setPart(0, 0, 4, 0, 2);
    mesh->setPart(1, 4, 3, 6, 1);
    auto bare = Core::makeRef<TestMesh>();

    Bytes expected;
    // The primitive type comes first, then a zero byte and the number of parts.
    head(expected, 1).u32(5).u8(0).u32(2);
    expected.u8(0).u32(0).u32(2).u32(0).u32(4);
    // setPart(1, 4, 3, 6, 1) is written as 6, 1, 4, 3, in the order the part stores its fields and
    // with a zero byte in front.
    expected.u8(0).u32(6).u32(1).u32(4).u32(3);
    expected.u8(0).u32(BaseParameter::kOwnerMarker).u8(0).u32(kDeviceImport);
    // The number of streams, one hash for each and, with no byte between, the hash of the index
    // buffer. A missing index buffer is written as hash 0, as for the bare mesh below.
    expected.u8(0).u32(2).u32(positions).u32(normals).u32(indices);
    // Without owner, streams and index buffer.
    head(expected, 2).u32(Mesh::kTriangleList).u8(0).u32(0).u8(0).u32(BaseParameter::kNoOwner).u8(0).u32(0).u32(0);
    // The objects are numbered in the order they are passed to save, so the bare mesh is number 2.
    EXPECT_EQ(hex(save({mesh.get(), bare.get()})), hex(expected));
}

TEST_F(StoredMeshes, AReadMeshTakesItsBuffersFromTheOwnersFactoryAndLoadsThem)
{
    const auto loadedFirst = loaded(vertexBuffer(positions));
    auto mesh = Core::makeRef<TestMesh>(device.get());
    mesh->setStreamCount(2);
    mesh->setStream(0, loadedFirst.get());
    // The returned reference lasts only for this statement; afterwards the mesh is what keeps the
    // buffer.
    mesh->setStream(1, vertexBuffer(normals).get());
    mesh->setIndexBuffer(indexBuffer(indices).get());
    mesh->setPartCount(1);
    mesh->setPart(0, 4, 3, 6, 1);
    const std::vector<std::uint8_t> bytes = save({mesh.get()});
    // The first stream stays alive through loadedFirst, so the read mesh must find that same
    // object by its hash.
    mesh.reset();

    const auto read = loadOne<TestMesh>(bytes);
    ASSERT_TRUE(read) << lastResult.describe();
    EXPECT_EQ(read->device(), device.get());
    EXPECT_EQ(read->parts(), (std::vector<Mesh::Part>{{6, 1, 4, 3}}));
    ASSERT_EQ(read->streamCount(), 2u);
    EXPECT_EQ(read->stream(0), loadedFirst.get()) << "the live resource of the hash";
    ASSERT_NE(read->stream(1), nullptr);
    EXPECT_EQ(read->stream(1)->id(), normals);
    ASSERT_NE(read->indexBuffer(), nullptr);
    EXPECT_EQ(read->indexBuffer()->id(), indices);
    EXPECT_FALSE(read->isReady());
    // Nobody asked for this load after reading, so the reading itself must have done so.
    EXPECT_EQ(read->stream(1)->record().state(), Core::ResourceManagerBase::ResourceData::Streaming);
    ASSERT_TRUE(tickUntil([&] { return read->isReady(); }));
    EXPECT_NE(read->vertexDeclaration(), nullptr);

    // No index buffer reads back as none; a hash without a file leaves its slot empty.
    Bytes plain;
    head(plain, 1).u32(4).u8(0).u32(0).u8(0).u32(BaseParameter::kOwnerMarker).u8(0).u32(kDeviceImport);
    // One stream with a hash that no file has, then 0 for no index buffer. The slot still counts,
    // so the mesh has one stream, finds it empty and cannot become ready.
    plain.u8(0).u32(1).u32(0x12345678).u32(0);
    const auto sparse = loadOne<TestMesh>(plain);
    ASSERT_TRUE(sparse) << lastResult.describe();
    EXPECT_EQ(sparse->indexBuffer(), nullptr);
    EXPECT_EQ(sparse->streamCount(), 1u);
    EXPECT_EQ(sparse->stream(0), nullptr);
    EXPECT_FALSE(sparse->isReady());
}

TEST_F(StoredMeshes, DamagedMeshBodiesAreRefused)
{
    struct Case {
        const char* what;
        Bytes bytes;
        LoadError reason;
    };
    Bytes manyParts;
    // A stored part takes 17 bytes, a zero byte and four numbers, and just that much follows the
    // count of a million. The count must be refused before parts are read or room is made for
    // them.
    head(manyParts, 1).u32(4).u8(0).u32(1000000).u8(0).u32(1).u32(2).u32(3).u32(4);
    Bytes manyStreams;
    // 70000 hashes would need 280000 bytes, and only eight follow.
    head(manyStreams, 1).u32(4).u8(0).u32(0).u8(0).u32(BaseParameter::kNoOwner).u8(0).u32(70000).u32(1).u32(2);
    Bytes cut;
    // The part is complete; the data ends where the owner's import number should start.
    head(cut, 1).u32(4).u8(0).u32(1).u8(0).u32(1).u32(2).u32(3).u32(4).u8(0).u32(BaseParameter::kOwnerMarker).u8(0);
    Bytes unknownOwner;
    // The number is one past kDeviceImport, and the rest of the body is complete, so the unknown
    // import is the only reason to refuse it.
    head(unknownOwner, 1).u32(4).u8(0).u32(0).u8(0).u32(BaseParameter::kOwnerMarker).u8(0).u32(0x63000002);
    unknownOwner.u8(0).u32(0).u32(0);
    const Case cases[] = {
        {"more parts than the bytes left hold", manyParts, LoadError::CountTooLarge},
        {"more streams than the bytes left hold", manyStreams, LoadError::CountTooLarge},
        {"a body cut short", cut, LoadError::ShortRead},
        {"an owner import that was not registered", unknownOwner, LoadError::UnregisteredImport},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused body gives no object at all, not a half-filled mesh, and the reason is found
        // in lastResult.
        EXPECT_TRUE(load<TestMesh>(c.bytes).empty());
        EXPECT_EQ(lastResult.error(), c.reason) << lastResult.describe();
    }
}

} // namespace
