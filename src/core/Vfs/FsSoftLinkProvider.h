#pragma once
#include "core/Vfs/FsProvider.h"

#include <cstdint>

namespace Core {

// Files that stand for another file, found by its path hash when opened. A link that is
// opened makes a change of its target announce the link too.
class FsSoftLinkProvider : public FsProvider {
public:
    // A new file node (count 1) for the target; the caller inserts it into the tree.
    static FsNode::Link createNode(std::uint32_t targetHash, FsSoftLinkProvider* provider, const char* name);

    // The target's handle; none while the target is missing.
    RefPtr<FsHandle> open(const FsNode& node, FsNode::ProviderData data) override;
    std::optional<std::uint64_t> getAttribute(const FsNode& node, FsNode::ProviderData data,
                                              std::string_view attribute) override;
    const char* name() const override { return "FsSoftLinkProvider"; }
};

} // namespace Core
