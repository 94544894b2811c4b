/*
 * Passes opens and attribute queries of a link node on to the file whose path hash the node
 * carries as its provider data.
 */
#include "core/Vfs/FsSoftLinkProvider.h"

#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsRoot.h"

namespace Core {

namespace {

// The hash is looked up on every call and no reference is added; null when there is no root or
// nobody holds the hash.
FsNode* targetOf(FsNode::ProviderData data)
{
    FsRoot* root = FsRoot::instance();
    return root != nullptr ? root->findNodeByHash(static_cast<std::uint32_t>(data)) : nullptr;
}

} // namespace

FsNode::Link FsSoftLinkProvider::createNode(std::uint32_t targetHash, FsSoftLinkProvider* provider, const char* name)
{
    return FsNode::Link::adopt(new FsNode(provider, targetHash, false, name));
}

RefPtr<FsHandle> FsSoftLinkProvider::open(const FsNode& node, FsNode::ProviderData data)
{
    const FsNode* target = targetOf(data);
    if (target == nullptr) {
        return {};
    }
    // Recorded before the open, so the link hears of the target's changes even when this open
    // yields no handle.
    FsRoot::instance()->addDependency(node.pathHash(), target->pathHash());
    return target->open();
}

std::optional<std::uint64_t> FsSoftLinkProvider::getAttribute(const FsNode&, FsNode::ProviderData data,
                                                              std::string_view attribute)
{
    const FsNode* target = targetOf(data);
    return target != nullptr ? target->getAttribute(attribute) : std::nullopt;
}

} // namespace Core
