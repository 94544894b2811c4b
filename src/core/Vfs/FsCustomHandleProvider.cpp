/*
 * Serves files whose content comes from a factory. addFactory stores the factory's pointer as the
 * node's provider data, open turns it back and asks for a fresh handle, and releaseNodeData gives
 * the reference back when the node goes.
 */
#include "core/Vfs/FsCustomHandleProvider.h"

#include "core/Vfs/FsHandle.h"

namespace Core {

namespace {

FsCustomHandleFactoryBase* factoryOf(FsNode::ProviderData data)
{
    return reinterpret_cast<FsCustomHandleFactoryBase*>(data);
}

} // namespace

FsNode::Link FsCustomHandleProvider::addFactory(FsCustomHandleProvider* provider, const char* name,
                                                RefPtr<FsCustomHandleFactoryBase> factory)
{
    // The reference moves into the plain integer here, so releaseNodeData must drop it exactly
    // once.
    auto data = reinterpret_cast<FsNode::ProviderData>(factory.release());
    return FsNode::Link::adopt(new FsNode(provider, data, false, name));
}

void FsCustomHandleProvider::releaseNodeData(FsNode&, FsNode::ProviderData data)
{
    if (FsCustomHandleFactoryBase* factory = factoryOf(data)) {
        factory->removeReference();
    }
}

RefPtr<FsHandle> FsCustomHandleProvider::open(const FsNode&, FsNode::ProviderData data)
{
    FsCustomHandleFactoryBase* factory = factoryOf(data);
    // A node without a factory opens to no handle.
    return factory != nullptr ? factory->create() : RefPtr<FsHandle>();
}

} // namespace Core
