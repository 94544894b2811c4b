/*
 * Hooks two generated files into the virtual file system: each gets a handle factory, a node made
 * through the root's provider and a place in the ini folder. That place, relative to a stored file
 * of the same name, decides which one is used.
 */
#include "shared/Data/Files/BinaryFileNodes.h"

#include "core/Report.h"
#include "core/Vfs/FsCustomHandleFactory.h"
#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/DataMgrHandle.h"
#include "shared/Map/NavMapHandle.h"

namespace Shared {

void createBinaryFileNodes()
{
    Core::FsRoot* root = Core::FsRoot::instance();
    Core::FsNode* folder = root != nullptr ? root->findNode("/ini") : nullptr;
    if (folder == nullptr || !folder->isDirectory()) {
        CORE_ERROR(DataMgr::kRuleTableErrorCode, "Shared::createBinaryFileNodes", "folder /ini not found");
    }
    const int mode = DataMgrHandle::allSourcesPresent() ? Core::FsNode::kInsertInFront : Core::FsNode::kInsertBehind;
    auto factory = Core::RefPtr<Core::FsCustomHandleFactoryBase>::adopt(new Core::FsCustomHandleFactory<DataMgrHandle>());
    // The factory is adopted straight from new and then moved on, so it must not be used after
    // this call.
    const Core::FsNode::Link node =
        Core::FsCustomHandleProvider::addFactory(root->customHandleProvider(), "constdata.dat", std::move(factory));
    Core::FsNode::insertInto(node.get(), mode, folder);

    auto navFactory = Core::RefPtr<Core::FsCustomHandleFactoryBase>::adopt(new Core::FsCustomHandleFactory<NavMapHandle>());
    const Core::FsNode::Link navNode =
        Core::FsCustomHandleProvider::addFactory(root->customHandleProvider(), "navmapdata.dat", std::move(navFactory));
    // The mode chosen above applies to the rule tables only; this node goes behind in either case.
    Core::FsNode::insertInto(navNode.get(), Core::FsNode::kInsertBehind, folder);
}

} // namespace Shared
