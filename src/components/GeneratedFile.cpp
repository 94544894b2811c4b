/*
 * Adds a generated file to the virtual file tree: finds or makes the folder under the root, wraps
 * the factory in a node and inserts that node into the folder.
 */
#include "components/GeneratedFile.h"

#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"

#include <utility>

namespace Components {

bool insertGeneratedFile(const char* folder, const char* name, Core::RefPtr<Core::FsCustomHandleFactoryBase> factory)
{
    Core::FsRoot* root = Core::FsRoot::instance();
    if (root == nullptr || root->root() == nullptr) {
        return false;
    }
    Core::FsNode* directory = root->root()->findChild(folder);
    if (directory == nullptr) {
        const auto made = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, folder));
        if (!Core::FsNode::insertInto(made.get(), Core::FsNode::kInsertInFront, root->root())) {
            return false;
        }
        // Taken only after the insertion succeeded: `made` lets go at the end of this block, so
        // the pointer relies on the tree holding the node.
        directory = made.get();
    }
    if (!directory->isDirectory()) {
        return false;
    }
    const Core::FsNode::Link node =
        Core::FsCustomHandleProvider::addFactory(root->customHandleProvider(), name, std::move(factory));
    return Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertInFront, directory);
}

} // namespace Components
