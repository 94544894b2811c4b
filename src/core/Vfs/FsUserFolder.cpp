/*
 * Picks the disk folder for the user's files and mounts it into the file tree, making the tree
 * directory first when it is missing.
 */
#include "core/Vfs/FsUserFolder.h"

#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsRoot.h"
#include "platform/os/FileSystem.h"

namespace Core {

std::string FsUserFolder::folderPath()
{
    const std::string local = os::currentDirectory() + "/" + kLocalFolderName;
    // A plain file of that name does not count; the choice then falls to the user's data folder.
    if (const auto entry = os::pathEntry(local); entry && entry->isFolder) {
        return local;
    }
    const std::string data = os::userDataFolder();
    if (data.empty()) {
        return {};
    }
    const std::string folder = data + "/" + kProgramFolderName;
    return os::createFolders(folder) ? folder : std::string();
}

RefPtr<FsProviderWin32> FsUserFolder::mount(Core& core)
{
    FsRoot* root = FsRoot::instance();
    if (root == nullptr || root->root() == nullptr) {
        return {};
    }
    const std::string folder = folderPath();
    if (folder.empty()) {
        return {};
    }
    FsNode* directory = root->root()->findChild(kMountName);
    if (directory == nullptr) {
        const auto made = FsNode::Link::adopt(new FsNode(nullptr, 0, true, kMountName));
        if (!FsNode::insertInto(made.get(), FsNode::kInsertInFront, root->root())) {
            return {};
        }
        // The tree must hold the directory from here on, because the local reference ends with
        // this block.
        directory = made.get();
    } else if (!directory->isDirectory()) {
        // A file already holds the mount name, so nothing can be mounted below it.
        return {};
    }
    auto provider = makeRef<FsProviderWin32>(core);
    if (!provider->mount(folder.c_str(), directory)) {
        return {};
    }
    return provider;
}

} // namespace Core
