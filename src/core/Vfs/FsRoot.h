#pragma once
#include "core/CountedSingleton.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/SpinInterLock.h"
#include "core/Vfs/FsNode.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace Core {

class Core;
class FsConversionProvider;
class FsCustomHandleProvider;
class FsMemoryProvider;
class FsProvider;
class FsProviderWin32;

// The virtual file tree: the root directory, the table that finds every linked node by its
// path hash (resource ids are path hashes), the dependencies between files for change
// announcements, the built-in providers and the anonymous node ids. The tree is changed on
// the main thread; the hash table alone has a lock, because readers started on other threads
// (a generated file asking for its sources) look nodes up by hash while the disk folder grows.
class FsRoot : public ReferencedObject, public CountedSingleton<FsRoot> {
public:
    static constexpr const char* kSingletonName = "FsRoot";

    // Ids from here up belong to anonymous nodes; path hashes stay below.
    static constexpr std::uint32_t kFirstAnonymousId = 0xFFFEF945u;
    static constexpr std::uint32_t kNoAnonymousIdLeft = 0xFFFFFFFFu;
    // Site code of the tree's fatal errors and of the disk folder's reports.
    static constexpr std::uint32_t kErrorCode = 66677;

    // Announces a changed file by its path hash (type 1, sub-type 3).
    class MsgNodeChangeMessage : public Message {
    public:
        static constexpr MessageId kId{1, 3};
        explicit MsgNodeChangeMessage(std::uint32_t pathHash) : Message(kId), m_pathHash(pathHash) {}
        std::uint32_t pathHash() const { return m_pathHash; }

    private:
        std::uint32_t m_pathHash;
    };

    FsRoot();
    // Takes the tree down: the table first, so that dying nodes leave it alone, then the
    // root with every node, the providers and the core object.
    ~FsRoot() override;

    // Creates the table and the root and mounts the built-in providers in this order: the
    // working folder at the root, the program's built-in resources behind its files, the
    // custom-handle and the memory provider, and the conversion provider over the root, whose
    // first scan runs at once. Announcements are held back meanwhile. True.
    bool initialize(Core& core);
    // Only the table and the empty root, for a tree that its caller fills.
    void createTree();

    FsNode* root() const { return m_root.get(); }
    // No reference is added.
    FsNode* findNode(const char* path) const;
    FsNode* findNodeByHash(std::uint32_t hash) const;
    // Enters the node. A hash held by another node already is a fatal error between two of
    // the game's own nodes; when either comes from outside (FsNode::isOutsideInput), the one
    // from outside gives way (the newcomer when both do): it is reported and taken out of the
    // tree once the change that linked it is done.
    void addHashLink(FsNode* node, std::uint32_t hash);
    // Removes the entry when it is the node's.
    void removeHashLink(const FsNode* node, std::uint32_t hash);
    // The node of another path that holds the hash a child of the name would get in the
    // directory; none when the hash is free or the directory is outside the tree.
    const FsNode* hashHolder(const FsNode& directory, const char* name) const;

    // Every change of the tree runs between these (nested ones count); at the end of the
    // outermost one the nodes left out by collisions leave the tree.
    void beginTreeChange() { ++m_changeDepth; }
    void endTreeChange();

    // Posts the change message of a file (of every file below a directory) on the calling
    // thread's system queue, and one more for each file that depends on it.
    void notifyChange(const FsNode* node);
    void suspendNotifications() { ++m_suspendCount; }
    void resumeNotifications() { --m_suspendCount; }
    // Makes a change of the source announce the dependent file too. Any thread (generated
    // files record what they read while they are generated on the worker).
    void addDependency(std::uint32_t dependentHash, std::uint32_t sourceHash);

    // The oldest released id, else the next new one; 0 when none is left.
    std::uint32_t allocNodeId();
    void releaseNodeId(std::uint32_t id);

    FsProviderWin32* diskProvider() const { return m_diskProvider.get(); }
    FsCustomHandleProvider* customHandleProvider() const { return m_customHandleProvider.get(); }
    FsMemoryProvider* memoryProvider() const { return m_memoryProvider.get(); }
    FsConversionProvider* conversionProvider() const { return m_conversionProvider.get(); }
    // The providers mounted so far, in mounting order.
    const std::vector<RefPtr<FsProvider>>& providers() const { return m_providers; }
    Core* core() const { return m_core.get(); }

private:
    struct Dependency {
        std::uint32_t dependentHash;
        std::uint32_t useCount;
    };

    RefPtr<Core> m_core;
    FsNode::Link m_root;
    mutable std::shared_mutex m_tableLock;
    std::unique_ptr<std::unordered_map<std::uint32_t, FsNode*>> m_table;
    // Per source hash; the newest record last, announced first.
    std::mutex m_dependenciesLock;
    std::unordered_map<std::uint32_t, std::vector<Dependency>> m_dependencies;
    std::vector<RefPtr<FsProvider>> m_providers;
    RefPtr<FsProviderWin32> m_diskProvider;
    RefPtr<FsCustomHandleProvider> m_customHandleProvider;
    RefPtr<FsMemoryProvider> m_memoryProvider;
    RefPtr<FsConversionProvider> m_conversionProvider;
    std::int32_t m_suspendCount = 0;
    std::int32_t m_changeDepth = 0;
    bool m_removingLeftOut = false;
    // Nodes that lost a path-hash collision, still to be taken out of the tree.
    std::vector<FsNode::Link> m_leftOut;
    std::atomic<std::uint32_t> m_nextAnonymousId{kFirstAnonymousId};
    SpinInterLock m_releasedIdsLock;
    std::deque<std::uint32_t> m_releasedIds;
};

} // namespace Core
