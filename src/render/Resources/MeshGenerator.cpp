/*
 * Supplies a built-in rectangle mesh as two generated files, so that it loads through the same
 * path as buffer files on disk. registerFiles puts one node per description into the file tree,
 * each with a factory that holds a pointer to its description. A handle made by such a factory
 * builds the file's bytes in generate, from the constant tables below. The tables, the stride and
 * the channel codes describe the same vertex layout and have to change together.
 */
#include "render/Resources/MeshGenerator.h"

#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsCustomHandleFactory.h"
#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "platform/render/D3d9.h"
#include "render/Resources/BufferForms.h"

#include <limits>
#include <vector>

namespace Render {

namespace {

constexpr float kHuge = std::numeric_limits<float>::max();

// Channel codes: the declaration type, the usage (Direct3D 9 numbering) in the high byte.
constexpr std::uint16_t kUsagePosition = 0;
constexpr std::uint16_t kUsageTexCoord = 5;
// The type fills the low byte and the usage the high byte: FLOAT3 (2) with usage 0 gives 0x0002,
// and the texture coordinate's FLOAT2 (1) with usage 5 gives 0x0501.
constexpr std::uint16_t kPositionChannel = D3DDECLTYPE_FLOAT3 | (kUsagePosition << 8);
constexpr std::uint16_t kTexCoordChannel = D3DDECLTYPE_FLOAT2 | (kUsageTexCoord << 8);
// Three position floats and two texture coordinate floats: 5 * 4 = 20 bytes.
constexpr std::uint32_t kRectStride = 20;

// The unit rectangle in the z = 0 plane, counter-clockwise from the lower left.
constexpr float kRectVertices[4][5] = {
    {-1.0f, -1.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, -1.0f, 0.0f, 1.0f, 0.0f},
    {1.0f, 1.0f, 0.0f, 1.0f, 1.0f},
    {-1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
};
// Two triangles.
constexpr std::uint16_t kRectIndices[6] = {0, 1, 2, 0, 2, 3};

std::vector<char> rectVertexFile()
{
    VertexBufferForm form;
    form.description.Format = D3DFMT_UNKNOWN;
    form.description.Type = D3DRTYPE_VERTEXBUFFER;
    form.description.Usage = D3DUSAGE_WRITEONLY;
    form.description.Pool = D3DPOOL_MANAGED;
    // 4 vertices of 20 bytes, 80 in all.
    form.description.Size = sizeof(kRectVertices);
    form.description.FVF = 0;
    // The empty box: the loader gives the buffer its default box.
    form.bounds = {kHuge, kHuge, kHuge, kHuge, -kHuge, -kHuge, -kHuge, -kHuge};
    // In the order of the floats in a row of kRectVertices: position first, then the texture
    // coordinate.
    form.channels = {kPositionChannel, kTexCoordChannel};
    form.stride = kRectStride;
    std::vector<char> bytes;
    form.write(bytes, kRectVertices);
    return bytes;
}

std::vector<char> rectIndexFile()
{
    IndexBufferForm form;
    // Has to match the 16-bit element type of kRectIndices; the six indices then take 12 bytes.
    form.description.Format = D3DFMT_INDEX16;
    form.description.Type = D3DRTYPE_INDEXBUFFER;
    form.description.Usage = D3DUSAGE_WRITEONLY;
    form.description.Pool = D3DPOOL_MANAGED;
    form.description.Size = sizeof(kRectIndices);
    std::vector<char> bytes;
    form.write(bytes, kRectIndices);
    return bytes;
}

// The folder of the name under the root, made when absent; none when a file holds the name.
Core::FsNode* folderOf(Core::FsRoot& root, const char* name)
{
    Core::FsNode* folder = root.root()->findChild(name);
    if (folder == nullptr) {
        const auto made = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, name));
        if (!Core::FsNode::insertInto(made.get(), Core::FsNode::kInsertBehind, root.root())) {
            return nullptr;
        }
        // The raw pointer outlives the local link because the node is now part of the tree.
        folder = made.get();
    }
    return folder->isDirectory() ? folder : nullptr;
}

} // namespace

// Catches a column added to the table without a matching stride, which would make the vertices be
// read at wrong offsets.
static_assert(sizeof(kRectVertices) == 4 * kRectStride);

const std::array<MeshGenerator::MeshDesc, 2>& MeshGenerator::descriptions()
{
    // Static because the factories keep the addresses of these entries for as long as their nodes
    // exist.
    static const std::array<MeshDesc, 2> table = {{
        {"rect.vbuf", 0, Kind::VertexBuffer},
        {"rect.ibuf", 0, Kind::IndexBuffer},
    }};
    return table;
}

void MeshGenerator::registerFiles()
{
    Core::FsRoot* root = Core::FsRoot::instance();
    if (root == nullptr || root->root() == nullptr || root->customHandleProvider() == nullptr) {
        return;
    }
    Core::FsNode* vertexFolder = folderOf(*root, kVertexBufferFolder);
    Core::FsNode* indexFolder = folderOf(*root, kIndexBufferFolder);
    for (const MeshDesc& description : descriptions()) {
        Core::FsNode* folder = description.kind == Kind::VertexBuffer ? vertexFolder : indexFolder;
        // A folder that could not be made, or whose name a file holds, drops only the descriptions
        // of its own kind.
        if (folder == nullptr) {
            continue;
        }
        auto factory = Core::RefPtr<Core::FsCustomHandleFactoryBase>::adopt(
            new Core::FsCustomHandleFactory<MeshGenerator, const MeshDesc*>(&description));
        Core::FsCustomHandleProvider* provider = root->customHandleProvider();
        const Core::FsNode::Link node =
            Core::FsCustomHandleProvider::addFactory(provider, description.name, std::move(factory));
        Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, folder);
    }
}

Core::RefPtr<Core::Buffer> MeshGenerator::generate()
{
    if (m_description == nullptr || m_description->skip != 0) {
        return Core::RefPtr<Core::Buffer>::adopt(new Core::Buffer());
    }
    // The bytes are built anew for each call and then moved into the returned buffer, so handles
    // share nothing but the constant tables.
    std::vector<char> bytes = m_description->kind == Kind::VertexBuffer ? rectVertexFile() : rectIndexFile();
    return Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::move(bytes)));
}

} // namespace Render
