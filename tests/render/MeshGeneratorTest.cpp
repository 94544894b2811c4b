/*
 * Checks the rectangle mesh that MeshGenerator puts into the file tree as a vertex buffer file and
 * an index buffer file. One test compares both files byte for byte, one loads them through the
 * device into a mesh and follows the indices back to triangles, and one registers the files in a
 * tree that already holds nodes of the same names. Device setup or a direct registerFiles call
 * must come before a lookup, since the files are in the tree only afterwards.
 */
#include "RenderTypesFixture.h"

#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/Window.h"
#include "core/Hash.h"
#include "render/Mesh.h"
#include "render/Resources/MeshGenerator.h"
#include "render/VertexDescriptor_Dx9.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Render::MeshGenerator;
using TestSupport::Bytes;
using TestSupport::hex;

// A missing node, a failed open and a failed read give an empty vector, so a comparison reports a
// difference instead of crashing on null.
std::vector<std::uint8_t> contentOf(const Core::FsNode* node)
{
    if (node == nullptr) {
        return {};
    }
    const Core::RefPtr<Core::FsHandle> handle = node->open();
    const Core::RefPtr<Core::Buffer> bytes = handle ? handle->readAll() : Core::RefPtr<Core::Buffer>();
    if (!bytes) {
        return {};
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    return std::vector<std::uint8_t>(data, data + bytes->size());
}

// Writes the bit pattern of each float, so the extreme values of the box compare exactly. Returns
// the buffer so that calls can be chained.
Bytes& floats(Bytes& b, std::initializer_list<float> values)
{
    for (const float value : values) {
        b.u32(std::bit_cast<std::uint32_t>(value));
    }
    return b;
}

// The device form of a mesh, for the tests: does nothing.
class PlainMesh : public Render::Mesh {
public:
    explicit PlainMesh(Render::Device* device) : Mesh(device) {}
    void updateDevice() override {}
};

// A device set up (over the recording device and a recording desktop) on a started file tree.
class GeneratedMeshes : public RenderTest::RenderTypesFixture {
protected:
    void SetUp() override
    {
        RenderTypesFixture::SetUp();
        d3d::resetScript();
        m_previousDesktop = window::setDesktopWindow(&desktop);
    }
    // The base fixture goes down while the recording desktop is still installed; the previous
    // desktop comes back only after that.
    void TearDown() override
    {
        RenderTypesFixture::TearDown();
        window::setDesktopWindow(m_previousDesktop);
        d3d::resetScript();
    }

    Core::FsNode* node(const char* path) const { return tree->findNode(path); }

    window::RecordingWindow desktop{WS_POPUP, RECT{0, 0, 1920, 1080}};

private:
    window::Window* m_previousDesktop = nullptr;
};

TEST_F(GeneratedMeshes, TheRectangleFilesHoldItsFourVerticesAndTwoTriangles)
{
    // The test adds no files itself, so the folders found below come from this call.
    device->setup(nullptr);
    ASSERT_NE(node("/vertexbuffers"), nullptr);
    ASSERT_TRUE(node("/vertexbuffers")->isDirectory());
    ASSERT_NE(node("/indexbuffers"), nullptr);

    Bytes vertices;
    vertices.u32(0x165BA071).u8(0);
    vertices.u32(0).u32(6).u32(8).u32(1).u32(80).u32(0); // format, type, write-only, managed, size, FVF
    vertices.u8(0).u8(0);
    // The minimum holds the largest float and the maximum, on the next line, the lowest, so the
    // box contains no point. Loading turns it into -5 to 5, as the next test expects.
    floats(vertices, {3.40282347e38f, 3.40282347e38f, 3.40282347e38f, 3.40282347e38f}).u8(0);
    floats(vertices, {-3.40282347e38f, -3.40282347e38f, -3.40282347e38f, -3.40282347e38f}).u8(0);
    // Each channel is a zero byte, a Direct3D declaration type and a usage. The bytes 0, 1, 5 come
    // back from channels() as 0x0501, with the type in the low byte and the usage in the high
    // byte.
    vertices.u32(2).u8(0).u8(2).u8(0).u8(0).u8(1).u8(5); // FLOAT3 position, FLOAT2 texture coordinate
    // The stride is 12 bytes of position plus 8 of texture coordinate; four vertices of 20 bytes
    // make the 80 in the header.
    vertices.u32(20).u32(1);
    // One vertex is x, y, z, u, v. The coordinates run from 0 to 1 as the position runs from -1 to
    // 1, so corner (1, -1) has (1, 0).
    floats(vertices, {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1});
    EXPECT_EQ(hex(contentOf(node("/vertexbuffers/rect.vbuf"))), hex(vertices));

    Bytes indices;
    indices.u32(0xC89B1619).u8(0);
    indices.u32(101).u32(7).u32(8).u32(1).u32(12); // 16-bit indices, index buffer, write-only, managed
    // Both triangles share the diagonal from vertex 0 to vertex 2. Six indices of two bytes give
    // the size of 12.
    indices.u32(1).u16(0).u16(1).u16(2).u16(0).u16(2).u16(3);
    EXPECT_EQ(hex(contentOf(node("/indexbuffers/rect.ibuf"))), hex(indices));
}

// Loaded by the device's buffer managers, the rectangle makes a ready mesh whose index buffer
// draws its vertex buffer as two triangles.
TEST_F(GeneratedMeshes, ALoadedRectangleDrawsTwoTrianglesOverItsFourVertices)
{
    device->setup(nullptr);
    const auto vertices = device->create<Render::VertexBuffer>(Core::hashString(0, "/vertexbuffers/rect.vbuf"));
    const auto indices = device->create<Render::IndexBuffer>(Core::hashString(0, "/indexbuffers/rect.ibuf"));
    ASSERT_TRUE(vertices && indices);
    auto mesh = Core::makeRef<PlainMesh>(device.get());
    mesh->setStreamCount(1);
    mesh->setStream(0, vertices.get());
    mesh->setIndexBuffer(indices.get());
    mesh->setPartCount(1);
    mesh->setPart(0, 0, 4, 0, 2);
    ASSERT_TRUE(tickUntil([&] { return mesh->isReady(); }));

    EXPECT_EQ(vertices->size(), 80u);
    EXPECT_EQ(vertices->stride(), 20u);
    std::vector<std::uint16_t> channels;
    vertices->channels(channels);
    EXPECT_EQ(channels, (std::vector<std::uint16_t>{0x0002, 0x0501}));
    EXPECT_EQ(vertices->bounds(), (std::array<float, 8>{-5, -5, -5, 0, 5, 5, 5, 0})) << "the empty box is repaired";
    EXPECT_EQ(indices->size(), 12u);

    const auto* declaration = dynamic_cast<const Render::VertexDescriptor_Dx9*>(mesh->vertexDeclaration());
    ASSERT_NE(declaration, nullptr);
    ASSERT_NE(declaration->declaration(), nullptr);
    D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH];
    UINT count = MAXD3DDECLLENGTH;
    ASSERT_EQ(declaration->declaration()->GetDeclaration(elements, &count), S_OK);
    // Direct3D counts the closing end element too: two channels and the terminator.
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(elements[0].Offset, 0);
    EXPECT_EQ(elements[0].Type, D3DDECLTYPE_FLOAT3);
    EXPECT_EQ(elements[1].Offset, 12);
    EXPECT_EQ(elements[1].Type, D3DDECLTYPE_FLOAT2);
    EXPECT_EQ(elements[1].Usage, 5);

    std::array<std::array<float, 5>, 4> corner{};
    const void* vertexBytes = vertices->lock(0, 0, Render::VertexBuffer::kLockReadOnly);
    ASSERT_NE(vertexBytes, nullptr);
    // The bytes are copied out because the locked pointer must not be used after unlock.
    std::memcpy(corner.data(), vertexBytes, 80);
    vertices->unlock();
    std::array<std::uint16_t, 6> index{};
    const void* indexBytes = indices->lock(0, 0, Render::VertexBuffer::kLockReadOnly);
    ASSERT_NE(indexBytes, nullptr);
    std::memcpy(index.data(), indexBytes, 12);
    indices->unlock();

    using Triangle = std::array<std::array<float, 2>, 3>;
    std::vector<Triangle> triangles;
    for (std::size_t t = 0; t < 2; ++t) {
        Triangle triangle{};
        for (std::size_t k = 0; k < 3; ++k) {
            // Keeps x and y of the vertex an index names. For t = 1 and k = 2, index[5] is 3,
            // which is corner (-1, 1).
            triangle[k] = {corner[index[3 * t + k]][0], corner[index[3 * t + k]][1]};
        }
        triangles.push_back(triangle);
    }
    // The corner order counts as well: both triangles wind counter-clockwise with y pointing up,
    // and a swapped pair of indices would fail here.
    EXPECT_EQ(triangles, (std::vector<Triangle>{{{{-1, -1}, {1, -1}, {1, 1}}}, {{{-1, -1}, {1, 1}, {-1, 1}}}}));
}

TEST_F(GeneratedMeshes, AFolderIsMadeOnlyWhenAbsentAndASkippedDescriptionGivesAnEmptyFile)
{
    // A folder of the name exists already: the file joins it.
    const auto folder = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, "vertexbuffers"));
    ASSERT_TRUE(Core::FsNode::insertInto(folder.get(), Core::FsNode::kInsertInFront, tree->root()));
    addFile("indexbuffers"); // a file holds the other folder's name: no index file
    MeshGenerator::registerFiles();
    // Comparing pointers proves that the existing folder was used and no second one of that name
    // hides it.
    EXPECT_EQ(node("/vertexbuffers"), folder.get());
    EXPECT_NE(node("/vertexbuffers/rect.vbuf"), nullptr);
    EXPECT_EQ(node("/indexbuffers/rect.ibuf"), nullptr);

    const MeshGenerator::MeshDesc skipped{"rect.vbuf", 1, MeshGenerator::Kind::VertexBuffer};
    auto generator = Core::makeRef<MeshGenerator>(&skipped);
    const Core::RefPtr<Core::Buffer> bytes = generator->generate();
    // A skipped description still gives a buffer, one of zero bytes, and not a null pointer.
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 0u);
}

} // namespace
