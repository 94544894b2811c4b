#pragma once
#include "core/Vfs/FsProvider.h"

namespace Core {

class Buffer;

// Files whose content is a counted buffer in memory (render buffers, data built at run time).
// A node's provider data is its buffer, counted for the node.
class FsMemoryProvider : public FsProvider {
public:
    // A new file node (count 1) over the buffer; the caller inserts it into the tree.
    static FsNode::Link createNode(Buffer* buffer, FsMemoryProvider* provider, const char* name);

    void releaseNodeData(FsNode& node, FsNode::ProviderData data) override;
    RefPtr<FsHandle> open(const FsNode& node, FsNode::ProviderData data) override;
    std::optional<std::uint64_t> getAttribute(const FsNode& node, FsNode::ProviderData data,
                                              std::string_view attribute) override;
    const char* name() const override { return "FsMemoryProvider"; }

protected:
    static Buffer* bufferOf(FsNode::ProviderData data) { return reinterpret_cast<Buffer*>(data); }
};

} // namespace Core
