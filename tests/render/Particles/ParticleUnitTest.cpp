// Particle units on the recording device: the shared index file, the quads written per
// particle, the capacity and the batches a unit is submitted to.
#include "render/ResourceFixture.h"

#include "core/Hash.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "render/Batch.h"
#include "render/Mesh.h"
#include "render/Particles/IndexGenerator.h"
#include "render/Particles/ParticleSystemMgr.h"
#include "render/Unit.h"
#include "render/VertexBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace Render;

// Reads a T from any byte offset. Copying with memcpy keeps unaligned reads valid, such as the
// 32-bit words at offset 5 of the index file. There is no range check, so the caller keeps offset
// + sizeof(T) within the bytes.
template <class T>
T at(const char* bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

TEST(ParticleQuads, FourVerticesShareThePositionAndSpanTheAtlasCell)
{
    Particle p;
    p.position = {1.0f, 2.0f, 3.0f};
    p.size = 1.0f;
    p.colour = 0x80FF0010u;
    p.rotation = 0.5f;
    char quad[ParticleUnit::kQuadBytes];
    // The 4 and 2 divide the texture, so the cell is 1/4 = 0.25 wide and 1/2 = 0.5 high, and the
    // leading pair 1, 1 places it at the texture's origin.
    ParticleUnit::writeQuad(quad, p, {1.0f, 1.0f, 4.0f, 2.0f});
    const float u[4] = {0.0f, 0.25f, 0.0f, 0.25f};
    const float v[4] = {0.0f, 0.0f, 0.5f, 0.5f};
    // The vertices run top left, top right, bottom left, bottom right. The index pattern 0, 1, 2,
    // 2, 1, 3 depends on this order. Corner y is positive at the top, while v grows downwards.
    const std::uint16_t cornerX[4] = {0xBC00, 0x3C00, 0xBC00, 0x3C00}; // -1 and 1 as half floats
    const std::uint16_t cornerY[4] = {0x3C00, 0x3C00, 0xBC00, 0xBC00};
    for (std::size_t k = 0; k < 4; ++k) {
        // A vertex takes 32 bytes: position at 0, colour at 12, u and v at 16 and 20, the two
        // half-float corners at 24 and 26, rotation at 28. The quad is thus 4 * 32 = 128 bytes.
        const char* vertex = quad + 32 * k;
        SCOPED_TRACE(k);
        EXPECT_EQ(at<float>(vertex, 0), 1.0f);
        EXPECT_EQ(at<float>(vertex, 8), 3.0f);
        EXPECT_EQ(at<std::uint32_t>(vertex, 12), 0x80FF0010u);
        EXPECT_EQ(at<float>(vertex, 16), u[k]);
        EXPECT_EQ(at<float>(vertex, 20), v[k]);
        EXPECT_EQ(at<std::uint16_t>(vertex, 24), cornerX[k]);
        EXPECT_EQ(at<std::uint16_t>(vertex, 26), cornerY[k]);
        EXPECT_EQ(at<float>(vertex, 28), 0.5f);
    }
    ParticleUnit::writeQuad(quad, p, {1.0f, 1.0f, 0.0f, 2.0f});
    // Byte 96 is the start of the fourth vertex (3 * 32), whose u is now 1 instead of 0.25: a zero
    // division count must not end up as a divisor.
    EXPECT_EQ(at<float>(quad + 96, 16), 1.0f) << "without a whole atlas the full texture";

    kit::Matrix4 moved = kit::identity4();
    // Element 12 holds the x translation, so the particle's x of 1 is written as 1 + 10 = 11.
    moved[12] = 10.0f;
    ParticleUnit::writeQuad(quad, p, {}, &moved);
    EXPECT_EQ(at<float>(quad, 0), 11.0f);
}

// Sets up a manager and the data of a one-emitter system. Emitters are given the address of a
// record inside data.emitters, so that vector must not be resized once a system has been built
// from it.
class ParticleUnitTest : public RenderTest::ResourceFixture {
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        manager = Core::makeRef<ParticleSystemMgr>();
        manager->setTickTime(0.1f);
        data.system.particleMax = 20;
        data.emitters.resize(1);
        // A rate of 1000 over a 0.1 step asks for far more than the 20 particles allowed, so a
        // single update reaches the maximum. The life of 5 keeps them alive through the test.
        data.emitters[0].rateMin = 1000.0f;
        data.emitters[0].lifeMin = 5.0f;
        data.emitters[0].lifeMax = 5.0f;
    }
    void TearDown() override
    {
        // The manager goes before the base fixture is taken down, the reverse of the order in
        // SetUp.
        manager.reset();
        ResourceFixture::TearDown();
    }

    // The capacity given here limits what the unit can draw. It is separate from
    // data.system.particleMax, which limits what the system simulates, so a test can make the two
    // disagree.
    Core::RefPtr<ParticleSystem> systemOf(std::uint32_t capacity)
    {
        auto system = manager->create<ParticleSystem>();
        system->bind(nullptr, &data);
        system->unit()->setupUnit(device.get(), capacity);
        auto emitter = manager->create<ParticleEmitter>(0);
        emitter->setRecord(&data.emitters[0]);
        system->addEmitter(emitter.get());
        return system;
    }

    Core::RefPtr<ParticleSystemMgr> manager;
    ParticleData data;
};

TEST_F(ParticleUnitTest, TheIndexFileHoldsTwoTrianglesPerQuad)
{
    IndexGenerator::registerFile();
    const Core::FsNode* node = tree->findNode(IndexGenerator::kPath);
    ASSERT_NE(node, nullptr);
    const Core::RefPtr<Core::FsHandle> handle = node->open();
    // A null handle yields a null buffer, so a failed open ends in the assertion below and not in
    // a crash.
    const Core::RefPtr<Core::Buffer> bytes = handle ? handle->readAll() : Core::RefPtr<Core::Buffer>();
    ASSERT_TRUE(bytes);
    // The header is 4 + 1 + 20 + 4 = 29 bytes. The single byte after the first word is why the
    // following words sit at 5, 9, 13 and so on.
    constexpr std::size_t kHeader = 4 + 1 + 5 * 4 + 4;
    // 196608 bytes are 98304 16-bit indices, which at six per quad make 16384 quads. Those use
    // 65536 vertices, the most that 16-bit indices can reach, hence the last index of 65535 below.
    ASSERT_EQ(bytes->size(), kHeader + 196608u);
    const char* b = bytes->data();
    EXPECT_EQ(at<std::uint32_t>(b, 0), 0xC89B1619u);
    EXPECT_EQ(at<std::uint32_t>(b, 5), 101u);
    EXPECT_EQ(at<std::uint32_t>(b, 9), 7u);
    EXPECT_EQ(at<std::uint32_t>(b, 13), 8u);
    EXPECT_EQ(at<std::uint32_t>(b, 17), 1u);
    EXPECT_EQ(at<std::uint32_t>(b, 21), 196608u);
    EXPECT_EQ(at<std::uint32_t>(b, 25), 1u);
    const std::uint16_t first[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(at<std::uint16_t>(b, kHeader + 2 * i), first[i]) << i;
    }
    EXPECT_EQ(at<std::uint16_t>(b, kHeader + 196606), 65535) << "the last quad's last index";
    IndexGenerator::registerFile();
    EXPECT_EQ(tree->findNode(IndexGenerator::kPath), node) << "registered once";
}

TEST_F(ParticleUnitTest, AUnitDrawsNoMoreParticlesThanItsCapacity)
{
    const auto system = systemOf(16);
    system->update(0.1f);
    ASSERT_EQ(system->particleCount(), 20u);
    ParticleUnit& unit = *system->unit();
    ASSERT_NE(unit.vertexBuffer(), nullptr);
    // The vertex buffer becomes loaded only while the fixture ticks, so its size and channels are
    // read after this wait.
    ASSERT_TRUE(tickUntil([&] { return unit.vertexBuffer()->isLoaded(); }));
    EXPECT_EQ(unit.vertexBuffer()->size(), 64u * 32u);
    std::vector<std::uint16_t> channels;
    unit.vertexBuffer()->channels(channels);
    // Position, colour, texture coordinate, corner (two half floats), rotation.
    EXPECT_EQ(channels, (std::vector<std::uint16_t>{0x0002, 0x0A04, 0x0501, 0x050F, 0x0500}));
    unit.fillUnit(*system);
    EXPECT_TRUE(unit.isFilled());
    ASSERT_EQ(unit.mesh()->partCount(), 1u);
    const Mesh::Part& part = unit.mesh()->parts()[0];
    // Of the 20 live particles 16 fit: 16 * 4 = 64 vertices and 16 * 2 = 32 triangles.
    EXPECT_EQ(part.vertexCount, 64u);
    EXPECT_EQ(part.primitiveCount, 32u);

    const auto empty = systemOf(16);
    // This system was never updated and has no particles, so the fill leaves the unit unfilled
    // with nothing to draw.
    empty->unit()->fillUnit(*empty);
    EXPECT_FALSE(empty->unit()->isFilled());
    EXPECT_EQ(empty->unit()->mesh()->parts()[0].primitiveCount, 0u);
}

TEST_F(ParticleUnitTest, UnitsGoToTheBatchesTheirMaskNames)
{
    std::vector<Core::RefPtr<Batch>> owned;
    std::vector<Batch*> batches;
    for (int i = 0; i < 3; ++i) {
        owned.push_back(device->create<Batch>());
        ASSERT_TRUE(owned.back());
        batches.push_back(owned.back().get());
    }
    const auto system = systemOf(4);
    manager->addSystem(system.get());
    // 0x5 has bits 0 and 2 set, which select the first and third batch and pass over the second.
    system->unit()->setBatchMask(0x5);
    manager->submit(batches, false);
    EXPECT_TRUE(batches[0]->isEmpty()) << "not filled this frame";
    // A unit is submitted only after update and fillUnits have run in this order; the submit
    // above, made before them, added nothing.
    manager->update(0.1f);
    manager->fillUnits();
    manager->submit(batches, false);
    EXPECT_EQ(batches[0]->units().size(), 1u);
    EXPECT_TRUE(batches[1]->isEmpty());
    EXPECT_EQ(batches[2]->units().size(), 1u);

    for (Batch* batch : batches) {
        batch->clear();
    }
    system->unit()->setBatchMask(0);
    manager->submit(batches, true);
    for (Batch* batch : batches) {
        EXPECT_EQ(batch->units().size(), 1u);
    }
    for (Batch* batch : batches) {
        // Local references go in reverse order, the system's before those of the batches, so the
        // batches are emptied while the unit is still there.
        batch->clear();
    }
}

// A shared pool's system draws its particles once at every enabled emitter of its owners, moved
// by that emitter's place; an owner's disabled emitter draws nothing.
TEST_F(ParticleUnitTest, ASharedSystemIsDrawnAtItsOwnersEnabledEmitters)
{
    // The name is the key under which the pool is looked up below.
    data.system.name = "smoke";
    data.emitters[0].limit = 4;
    const auto owner = manager->create<ParticleSystem>();
    owner->bind(nullptr, &data);
    for (int i = 0; i < 2; ++i) {
        auto emitter = manager->create<ParticleEmitter>(0);
        emitter->setRecord(&data.emitters[0]);
        owner->addEmitter(emitter.get());
    }
    kit::Matrix4 place = kit::identity4();
    place[12] = 100.0f;
    owner->emitters()[0]->setFrameTransform(place);
    owner->emitters()[1]->setEnabled(false);
    // The flag is set before the owner is added and shared. It keeps the owner's own unit from
    // being filled.
    owner->setFlags(ParticleSystem::kShared);
    manager->addSystem(owner.get());
    manager->shareSystem(owner.get(), device.get(), nullptr, &data, nullptr);
    const ParticleSystemMgr::Pool* pool = manager->pool("smoke");
    ASSERT_NE(pool, nullptr);
    // The pool's systems line up with the owner's emitters: the first goes with the enabled one,
    // the second with the disabled one.
    SharedSystem& drawn = *pool->systems[0];
    SharedSystem& hidden = *pool->systems[1];
    for (SharedSystem* system : {&drawn, &hidden}) {
        ASSERT_TRUE(tickUntil([&] { return system->unit()->vertexBuffer()->isLoaded(); }));
    }
    manager->update(0.1f);
    manager->fillUnits();
    ASSERT_EQ(drawn.particleCount(), 4u);
    EXPECT_FALSE(owner->unit()->isFilled()) << "the owner is not drawn on its own";
    EXPECT_TRUE(drawn.unit()->isFilled());
    // Four particles, limited by the emitter's record, at one enabled emitter give 4 * 2 = 8
    // triangles.
    EXPECT_EQ(drawn.unit()->mesh()->parts()[0].primitiveCount, 8u);
    EXPECT_FALSE(hidden.unit()->isFilled());
    EXPECT_EQ(hidden.unit()->mesh()->parts()[0].primitiveCount, 0u);

    const auto* vertices = static_cast<const char*>(drawn.unit()->vertexBuffer()->lock(0, 128, VertexBuffer::kLockReadOnly));
    ASSERT_NE(vertices, nullptr);
    // Only the written vertices are moved. The particle keeps its own position, so the emitter's
    // 100 is added to it for the comparison.
    EXPECT_EQ(at<float>(vertices, 0), drawn.particles()[0].position[0] + 100.0f);
    drawn.unit()->vertexBuffer()->unlock();
}

} // namespace
