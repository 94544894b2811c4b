/*
 * Publishes a generated index buffer as a node in the virtual file tree, so its quad indices are
 * computed in memory. registerFile() hangs a node backed by a factory into the tree; the factory
 * is typed to make IndexGenerator objects, whose generate() builds the indices and wraps them with
 * a buffer description. Registration needs the tree root and the custom handle provider to exist
 * already, and returns without effect when either is null.
 */
#include "render/Particles/IndexGenerator.h"

#include "core/Hash.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsCustomHandleFactory.h"
#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "platform/render/D3d9.h"
#include "render/Resources/BufferForms.h"

#include <vector>

namespace Render {

void IndexGenerator::registerFile()
{
    Core::FsRoot* root = Core::FsRoot::instance();
    if (root == nullptr || root->root() == nullptr || root->customHandleProvider() == nullptr) {
        return;
    }
    if (root->findNodeByHash(Core::hashString(0, kPath)) != nullptr) {
        return;
    }
    Core::FsNode* folder = root->root()->findChild(kFolder);
    if (folder == nullptr) {
        const auto made = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, kFolder));
        if (!Core::FsNode::insertInto(made.get(), Core::FsNode::kInsertBehind, root->root())) {
            return;
        }
        // Once this scope closes, the raw pointer depends on the tree to keep the new node alive.
        folder = made.get();
    }
    if (!folder->isDirectory()) {
        return;
    }
    auto factory = Core::RefPtr<Core::FsCustomHandleFactoryBase>::adopt(
        new Core::FsCustomHandleFactory<IndexGenerator, std::uint32_t>(kIndexCount));
    const Core::FsNode::Link node =
        Core::FsCustomHandleProvider::addFactory(root->customHandleProvider(), kName, std::move(factory));
    Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, folder);
}

Core::RefPtr<Core::Buffer> IndexGenerator::generate()
{
    std::vector<std::uint16_t> indices;
    indices.reserve(m_indexCount);
    // Only whole quads are written: a count of 10 gives 6 indices.
    for (std::uint32_t q = 0; indices.size() + 6 <= m_indexCount; ++q) {
        // Quad 1 gives 4, 5, 6, 6, 5, 7. The last of 16384 quads ends at 4 * 16383 + 3 = 65535,
        // the largest 16-bit index, so more quads would wrap around.
        const auto b = static_cast<std::uint16_t>(4 * q);
        for (const int offset : {0, 1, 2, 2, 1, 3}) {
            indices.push_back(static_cast<std::uint16_t>(b + offset));
        }
    }
    IndexBufferForm form;
    form.description.Format = D3DFMT_INDEX16;
    form.description.Type = D3DRTYPE_INDEXBUFFER;
    form.description.Usage = D3DUSAGE_WRITEONLY;
    form.description.Pool = D3DPOOL_MANAGED;
    form.description.Size = static_cast<std::uint32_t>(indices.size() * sizeof(std::uint16_t));
    std::vector<char> bytes;
    form.write(bytes, indices.data());
    return Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::move(bytes)));
}

} // namespace Render
