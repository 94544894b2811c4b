/*
 * Supplies the defaults for a provider that keeps no node data and cannot write, delete or answer
 * attributes, and counts its nodes: the first one attached takes a reference on the provider, the
 * last one detached returns it.
 */
#include "core/Vfs/FsProvider.h"

#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsWriterHandle.h"

namespace Core {

void FsProvider::releaseNodeData(FsNode&, FsNode::ProviderData) {}

std::optional<std::uint64_t> FsProvider::getAttribute(const FsNode&, FsNode::ProviderData, std::string_view)
{
    return std::nullopt;
}

RefPtr<FsWriterHandle> FsProvider::createWriter(std::string_view) { return {}; }

bool FsProvider::deleteFile(FsNode&) { return false; }

void FsProvider::attachNode() const
{
    if (m_nodeCount.fetch_add(1, std::memory_order_acq_rel) == 0) {
        addReference();
    }
}

void FsProvider::detachNode() const
{
    if (m_nodeCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        removeReference();
    }
}

} // namespace Core
