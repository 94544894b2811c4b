/*
 * Publishes the sound page in the virtual file tree. registerPages checks what the page depends
 * on, reuses a page already in place, and otherwise makes the missing folders and inserts a node
 * whose factory builds an HttpSoundHandle around the given sound system.
 */
#include "sound/HttpSoundHandle.h"

#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsCustomHandleFactory.h"
#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/httpd/HttpCgi.h"

#include <string>
#include <vector>

namespace Sound {

namespace {

// The folder of the name under the directory, made when missing; none when a file has the name.
Core::FsNode* folderIn(Core::FsNode* directory, const char* name)
{
    // A plain file with this name blocks the folder; it is neither replaced nor doubled.
    if (Core::FsNode* found = directory->findChild(name)) {
        return found->isDirectory() ? found : nullptr;
    }
    const auto made = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, name));
    if (!Core::FsNode::insertInto(made.get(), Core::FsNode::kInsertInFront, directory)) {
        return nullptr;
    }
    // The local link ends here, so the raw result relies on the tree holding its own reference
    // after the insertion.
    return made.get();
}

} // namespace

Core::FsNode::Link HttpSoundHandle::registerPages(SoundSystem* service)
{
    Core::FsRoot* root = Core::FsRoot::instance();
    if (root == nullptr || root->root() == nullptr || root->customHandleProvider() == nullptr ||
        root->findNode(kStyleSheet) == nullptr) {
        return {};
    }
    // A second call finds the first page and returns it, so its own service argument is not used.
    if (Core::FsNode* folder = root->findNode(kFolder)) {
        if (Core::FsNode* page = folder->findChild(kPageName)) {
            return Core::FsNode::Link(page);
        }
    }
    Core::FsNode* sound = folderIn(root->root(), "sound");
    Core::FsNode* debugger = sound != nullptr ? folderIn(sound, "debugger") : nullptr;
    if (debugger == nullptr) {
        return {};
    }
    // The factory carries the raw service pointer, so the service must outlive the published page.
    auto factory = Core::RefPtr<Core::FsCustomHandleFactoryBase>::adopt(
        new Core::FsCustomHandleFactory<HttpSoundHandle, SoundSystem*>(service));
    Core::FsNode::Link page = Core::FsCustomHandleProvider::addFactory(root->customHandleProvider(), kPageName,
                                                                        std::move(factory));
    if (!Core::FsNode::insertInto(page.get(), Core::FsNode::kInsertInFront, debugger)) {
        return {};
    }
    return page;
}

Core::RefPtr<Core::Buffer> HttpSoundHandle::generate()
{
    // The request's parameters are taken; the page has no content of its own yet.
    (void)Core::HttpCgi::forCurrentRequest();
    (void)m_service;
    return Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::vector<char>{}));
}

} // namespace Sound
