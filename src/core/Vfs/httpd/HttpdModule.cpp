#include "core/Vfs/httpd/HttpdModule.h"

#include "core/Hash.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/FsUserFolder.h"
#include "core/Vfs/httpd/HttpdRequest.h"

#include <cstring>

namespace Core {

FsNode* HttpdModule::findNode(const Httpd::Request& request)
{
    const FsRoot* root = FsRoot::instance();
    if (root == nullptr) {
        return nullptr;
    }
    FsNode* node = root->findNodeByHash(hashString(0, request.pathText()));
    return node != nullptr && !isHidden(*node) ? node : nullptr;
}

bool HttpdModule::isHidden(const FsNode& node)
{
    // Judged by the node found, not by the text asked for: another text with the same hash
    // finds the same node.
    for (const FsNode* n = &node; n->parent() != nullptr; n = n->parent()) {
        if (n->parent()->parent() == nullptr && std::strcmp(n->name(), FsUserFolder::kMountName) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace Core
