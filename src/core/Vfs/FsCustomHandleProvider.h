#pragma once
#include "core/Vfs/FsCustomHandleFactory.h"
#include "core/Vfs/FsProvider.h"

namespace Core {

// Files whose handles a factory makes on each open (status pages, generated data files,
// shaders, web pages). A node's provider data is its factory, counted for the node.
class FsCustomHandleProvider : public FsProvider {
public:
    // A new file node (count 1) of the factory; the node takes over the given reference of
    // the factory. The caller inserts the node into the tree.
    static FsNode::Link addFactory(FsCustomHandleProvider* provider, const char* name,
                                   RefPtr<FsCustomHandleFactoryBase> factory);

    void releaseNodeData(FsNode& node, FsNode::ProviderData data) override;
    RefPtr<FsHandle> open(const FsNode& node, FsNode::ProviderData data) override;
    const char* name() const override { return "FsCustomHandleProvider"; }
};

} // namespace Core
