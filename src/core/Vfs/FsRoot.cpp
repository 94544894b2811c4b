/*
 * Owns the file tree, the providers that fill it and a table from path hash to node, which answers
 * lookups without walking the tree. Nodes enter and leave the table through addHashLink and
 * removeHashLink. When two paths share a hash, one node is left out and removed once the outermost
 * tree change ends. Changes to files are posted as messages carrying path hashes, also for the
 * files recorded as depending on them.
 */
#include "core/Vfs/FsRoot.h"

#include "core/Core.h"
#include "core/Hash.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Report.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsResourceProvider.h"

#include <cstring>
#include <mutex>
#include <string>

namespace Core {

namespace {

// On a thread without a system queue the change is dropped silently.
void postChange(std::uint32_t pathHash)
{
    if (MessageQueue* queue = ThreadSystemQueue::get()) {
        const auto message = makeRef<FsRoot::MsgNodeChangeMessage>(pathHash);
        queue->post(*message);
    }
}

} // namespace

FsRoot::FsRoot() = default;

// The table goes first, so that a removeHashLink call made while the tree is torn down finds no
// table and returns. The tree is let go before the providers.
FsRoot::~FsRoot()
{
    {
        const std::unique_lock lock(m_tableLock);
        m_table.reset();
    }
    m_leftOut.clear();
    m_root.reset();
    m_dependencies.clear();
    {
        std::lock_guard lock(m_releasedIdsLock);
        m_releasedIds.clear();
    }
    m_diskProvider.reset();
    m_customHandleProvider.reset();
    m_memoryProvider.reset();
    m_conversionProvider.reset();
    m_providers.clear();
    m_core.reset();
}

// May be called again: each part is made only when missing. The table has to exist before the
// root, because addHashLink does nothing without one.
void FsRoot::createTree()
{
    {
        const std::unique_lock lock(m_tableLock);
        if (!m_table) {
            m_table = std::make_unique<std::unordered_map<std::uint32_t, FsNode*>>();
        }
    }
    if (!m_root) {
        m_root = FsNode::Link::adopt(new FsNode(nullptr, 0, true, ""));
        m_root->setFlag(FsNode::kFlagLinked, true);
        // The root has hash 0, the same seed findNode starts from.
        addHashLink(m_root.get(), 0);
    }
}

bool FsRoot::initialize(Core& core)
{
    m_core = &core;
    createTree();
    // Keeps the first filling of the tree from posting a message for each file.
    suspendNotifications();

    auto disk = makeRef<FsProviderWin32>(core);
    disk->mount(nullptr, m_root.get());
    m_providers.push_back(disk.get());
    m_diskProvider = disk;

    auto resources = makeRef<FsResourceProvider>();
    // Comes after the disk mount: resources are inserted behind existing files, so a disk file of
    // the same name hides the built-in one.
    resources->insertResources(m_root.get());
    m_providers.push_back(resources.get());

    m_customHandleProvider = makeRef<FsCustomHandleProvider>();
    m_providers.push_back(m_customHandleProvider.get());

    m_memoryProvider = makeRef<FsMemoryProvider>();
    m_providers.push_back(m_memoryProvider.get());

    m_conversionProvider = makeRef<FsConversionProvider>(m_root.get());
    m_providers.push_back(m_conversionProvider.get());
    FsConversionProvider::rescan(m_conversionProvider.get());

    resumeNotifications();
    return true;
}

FsNode* FsRoot::findNode(const char* path) const { return findNodeByHash(hashString(0, path)); }

FsNode* FsRoot::findNodeByHash(std::uint32_t hash) const
{
    const std::shared_lock lock(m_tableLock);
    if (!m_table) {
        return nullptr;
    }
    const auto it = m_table->find(hash);
    return it != m_table->end() ? it->second : nullptr;
}

// Gives the hash to the node, or settles a collision. A newcomer from outside input loses to the
// holder; otherwise the newcomer takes the entry and the holder is left out. Adding a node under a
// hash it holds already changes nothing.
void FsRoot::addHashLink(FsNode* node, std::uint32_t hash)
{
    FsNode* holder = nullptr;
    FsNode* leftOut = nullptr;
    {
        const std::unique_lock lock(m_tableLock);
        if (!m_table) {
            return;
        }
        const auto [it, added] = m_table->emplace(hash, node);
        if (added || it->second == node) {
            return;
        }
        holder = it->second;
        // Outside input never stops the game: it gives way, whichever of the two came first.
        leftOut = node->isOutsideInput() ? node : holder;
        it->second = leftOut == node ? holder : node;
    }
    // Reporting waits until the table lock is released, so that no outside call runs under it.
    if (!node->isOutsideInput() && !holder->isOutsideInput()) {
        CORE_ERROR(kErrorCode, "Core::FsRoot::addHashLink", "hash collision %s == %s", node->path().c_str(),
                   holder->path().c_str());
    }
    FsNode* const kept = leftOut == node ? holder : node;
    const std::string leftOutPath = leftOut->path();
    CORE_REPORT(kErrorCode, "Core::FsRoot::addHashLink", "hash collision %s == %s: %s left out", leftOutPath.c_str(),
                kept->path().c_str(), leftOutPath.c_str());
    m_leftOut.emplace_back(leftOut);
    // With no tree change open, an empty one is opened and closed to remove the loser at once;
    // otherwise the outermost endTreeChange does it.
    if (m_changeDepth == 0) {
        beginTreeChange();
        endTreeChange();
    }
}

void FsRoot::endTreeChange()
{
    if (--m_changeDepth != 0 || m_removingLeftOut) {
        return;
    }
    m_removingLeftOut = true;
    // Holding the depth above zero makes collisions found during the removal join the list instead
    // of starting another pass.
    ++m_changeDepth;
    // Removing a node may uncover a shadowed copy that collides too: it joins the list.
    for (std::size_t i = 0; i < m_leftOut.size(); ++i) {
        // The list can grow and move its storage during removeChild, hence the index and the
        // copied link, which keeps the node alive.
        const FsNode::Link node = m_leftOut[i];
        FsNode* parent = node->parent();
        // A node that has left the tree meanwhile, or has come to hold its hash after all, is
        // passed over.
        if (parent != nullptr && node->isLinked() && findNodeByHash(node->pathHash()) != node.get()) {
            FsNode::removeChild(parent, node.get());
        }
    }
    m_leftOut.clear();
    --m_changeDepth;
    m_removingLeftOut = false;
}

void FsRoot::removeHashLink(const FsNode* node, std::uint32_t hash)
{
    const std::unique_lock lock(m_tableLock);
    if (!m_table) {
        return;
    }
    const auto it = m_table->find(hash);
    // Erases the entry only if this node holds it; removing the loser of a collision must not take
    // the winner out of the table.
    if (it != m_table->end() && it->second == node) {
        m_table->erase(it);
    }
}

// Finds the node that a new child of this name would collide with. The hash continues from the
// directory's own through "/" and the name. A child already there under the same name is no
// collision, since its path is the same.
const FsNode* FsRoot::hashHolder(const FsNode& directory, const char* name) const
{
    if (!directory.isDirectory() || !directory.isLinked()) {
        return nullptr;
    }
    const FsNode* holder = findNodeByHash(hashString(hashString(directory.pathHash(), "/"), name));
    if (holder == nullptr || (holder->parent() == &directory && std::strcmp(holder->name(), name) == 0)) {
        return nullptr;
    }
    return holder;
}

void FsRoot::notifyChange(const FsNode* node)
{
    // Changes made while suspended are not kept for later.
    if (m_suspendCount != 0 || node == nullptr) {
        return;
    }
    // A directory posts nothing for itself; its files are notified one by one.
    if (node->isDirectory()) {
        for (const FsNode* child = node->firstChild(); child != nullptr; child = child->nextSibling()) {
            notifyChange(child);
        }
        return;
    }
    postChange(node->pathHash());
    std::vector<std::uint32_t> dependents;
    {
        const std::lock_guard lock(m_dependenciesLock);
        const auto it = m_dependencies.find(node->pathHash());
        if (it != m_dependencies.end()) {
            // The hashes are copied, newest record first, and posted after the lock is released.
            // Dependents of dependents are not followed.
            for (auto record = it->second.rbegin(); record != it->second.rend(); ++record) {
                dependents.push_back(record->dependentHash);
            }
        }
    }
    for (const std::uint32_t dependent : dependents) {
        postChange(dependent);
    }
}

// Adding the same pair twice leaves one record with a use count of 2, so a change of the source
// still posts one message for that dependent.
void FsRoot::addDependency(std::uint32_t dependentHash, std::uint32_t sourceHash)
{
    const std::lock_guard lock(m_dependenciesLock);
    std::vector<Dependency>& records = m_dependencies[sourceHash];
    for (Dependency& record : records) {
        if (record.dependentHash == dependentHash) {
            ++record.useCount;
            return;
        }
    }
    records.push_back({dependentHash, 1});
}

// Hands out released ids first, the longest released before the others, and then counts upward.
// Returns 0 when no id is left.
std::uint32_t FsRoot::allocNodeId()
{
    {
        std::lock_guard lock(m_releasedIdsLock);
        if (!m_releasedIds.empty()) {
            const std::uint32_t id = m_releasedIds.front();
            m_releasedIds.pop_front();
            return id;
        }
    }
    std::uint32_t next = m_nextAnonymousId.load();
    do {
        if (next == kNoAnonymousIdLeft) {
            return 0;
        }
    } while (!m_nextAnonymousId.compare_exchange_weak(next, next + 1));
    // A failed exchange reloads next, so the limit is checked again before each try and the
    // counter cannot run past it when threads compete.
    return next;
}

void FsRoot::releaseNodeId(std::uint32_t id)
{
    std::lock_guard lock(m_releasedIdsLock);
    // Nothing checks for duplicates: an id released twice would be handed out twice.
    m_releasedIds.push_back(id);
}

} // namespace Core
