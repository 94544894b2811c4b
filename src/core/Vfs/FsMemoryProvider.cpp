/*
 * Presents buffers in memory as file nodes. createNode counts the buffer for the node and stores
 * its pointer as provider data, and releaseNodeData drops that count. Each open makes a handle
 * with its own position and its own count, so a handle can outlive the node.
 */
#include "core/Vfs/FsMemoryProvider.h"

#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsMemoryHandle.h"

namespace Core {

FsNode::Link FsMemoryProvider::createNode(Buffer* buffer, FsMemoryProvider* provider, const char* name)
{
    // A null buffer is accepted: the node then opens to a handle without data.
    if (buffer != nullptr) {
        buffer->addReference();
    }
    return FsNode::Link::adopt(new FsNode(provider, reinterpret_cast<FsNode::ProviderData>(buffer), false, name));
}

void FsMemoryProvider::releaseNodeData(FsNode&, FsNode::ProviderData data)
{
    if (Buffer* buffer = bufferOf(data)) {
        buffer->removeReference();
    }
}

RefPtr<FsHandle> FsMemoryProvider::open(const FsNode&, FsNode::ProviderData data)
{
    return RefPtr<FsHandle>::adopt(new FsMemoryHandle(bufferOf(data)));
}

std::optional<std::uint64_t> FsMemoryProvider::getAttribute(const FsNode&, FsNode::ProviderData data,
                                                            std::string_view attribute)
{
    const Buffer* buffer = bufferOf(data);
    // Without a buffer the size is reported as missing, not as 0.
    if (attribute == kAttributeSize && buffer != nullptr) {
        return buffer->size();
    }
    return std::nullopt;
}

} // namespace Core
