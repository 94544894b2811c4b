/*
 * Compiles the loose asset files into the byte layout that AssetDatabase reads. Each file directly
 * in the folder is read whole and parsed, and the resulting assets are written into one buffer in
 * folder order.
 */
#include "components/Asset/AssetDbHandle.h"

#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"

#include <cstdint>
#include <vector>

namespace Components {

Core::RefPtr<Core::Buffer> AssetDbHandle::build()
{
    Core::FsRoot* root = Core::FsRoot::instance();
    const Core::FsNode* folder = root != nullptr ? root->findNode(AssetDatabase::kSourceFolder) : nullptr;
    if (folder == nullptr) {
        return {};
    }
    // Only the files directly in the folder: subfolders are not entered.
    std::vector<Core::RefPtr<Asset>> assets;
    for (const Core::FsNode* child = folder->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (child->isDirectory()) {
            continue;
        }
        const Core::RefPtr<Core::FsHandle> handle = child->open();
        const Core::RefPtr<Core::Buffer> text = handle ? handle->readAll() : Core::RefPtr<Core::Buffer>();
        // A file that cannot be opened or read is passed over, as is one that gives no asset
        // below, so the others still reach the database.
        if (!text) {
            continue;
        }
        if (Core::RefPtr<Asset> asset = AssetDatabase::loadResource(*text)) {
            assets.push_back(std::move(asset));
        }
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(AssetDatabase::kBuildCapacity);
    // Runs for an empty list too: a folder without usable files gives a database with count 0, not
    // a missing one.
    AssetDatabase::writeAssets(bytes, assets);
    return Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<std::uint8_t>(std::move(bytes)));
}

} // namespace Components
