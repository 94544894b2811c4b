#pragma once
#include "core/CoreInternals.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/SpinInterLock.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsNode.h"
#include "platform/os/CriticalSection.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Core {

class Buffer;
class FsHandle;
class ResourceBase;

// Turns files of the file tree into counted, loaded resources, addressed by the file's path
// hash (or an anonymous node's id). A file's bytes are read through its handle's asynchronous
// read (on the worker for disk files and archive entries); turning them into the loaded form
// always happens on the main thread in the per-frame update. Unreferenced resources are
// unloaded, least recently used first, when the loaded bytes exceed the byte budget; a changed
// file is read again and its resource reloaded in place. Concrete managers supply the record
// type, the resource type and the loaded form.
class ResourceManagerBase : public ReferencedObject {
public:
    // Managers that set no id of their own count up from here.
    static constexpr std::uint32_t kFirstManagerId = 0xFF000001u;
    // Dynamic message numbers of resource reads are allocated under this key.
    static constexpr std::uint32_t kDynamicIdKey = 1;
    static constexpr MessageId kReadRequestId{1, 0};
    static constexpr MessageId kReadResultId{1, 1};
    static constexpr MessageId kLoadDoneId{1, 2};
    // The directory of the status pages.
    static constexpr const char* kStatsDirectoryName = "resourcemanager";
    static constexpr const char* kStatsDirectoryPath = "/resourcemanager";
    static constexpr std::size_t kStatusXmlCapacity = 2048;
    // Victims of one trim that fit before the list grows.
    static constexpr std::size_t kTrimScratchCount = 40;
    // Updates that restart a read which produced no data before the load fails.
    static constexpr std::uint32_t kMaxReadRetries = 300;

    // One resource: its id, its file node, its state and the size of its loaded data, and its
    // place in the least-recently-used list. Concrete managers derive their record with the
    // loaded payload. The flag word may be read on any thread; it changes under the manager lock.
    class ResourceData {
    public:
        enum State : std::uint32_t { Off = 0, Streaming = 1, Loaded = 2, Reloading = 3 };
        static constexpr std::uint32_t kSizeMask = 0x03FFFFFFu;
        static constexpr std::uint32_t kStateShift = 26;
        static constexpr std::uint32_t kStateMask = 0x1C000000u;
        // Set when the last load ended without data; cleared when a load starts or succeeds.
        static constexpr std::uint32_t kFlagFailed = 0x20000000u;
        // Set in the states loaded and reloading: the loaded data is there.
        static constexpr std::uint32_t kFlagHasData = 0x08000000u;

        ResourceData(std::uint32_t id, FsNode* node);
        virtual ~ResourceData();
        ResourceData(const ResourceData&) = delete;
        ResourceData& operator=(const ResourceData&) = delete;

        std::uint32_t id() const { return m_id; }
        std::uint32_t flags() const { return m_flags.load(std::memory_order_acquire); }
        // Bytes of the loaded data (at most kSizeMask).
        std::uint32_t size() const { return flags() & kSizeMask; }
        // 0 to 7; only the four states ever arise.
        std::uint32_t state() const { return (flags() & kStateMask) >> kStateShift; }
        bool isLoaded() const { return (flags() & kFlagHasData) != 0; }
        bool hasFailed() const { return (flags() & kFlagFailed) != 0; }
        // The node found when the record was made or its last read started; none without.
        FsNode* node() const { return m_node.get(); }
        ResourceBase* liveResource() const { return m_liveResource; }

        // The size, cut to what the flag word holds; changes under the manager lock only.
        void setSize(std::uint32_t bytes);

    private:
        friend class ResourceManagerBase;

        void setState(std::uint32_t state);
        void setFailed(bool failed);

        ResourceData* m_next = nullptr;     // towards the least recently used end
        ResourceData* m_previous = nullptr; // towards the most recently used end
        FsNode::Link m_node;
        std::uint32_t m_id;
        ResourceBase* m_liveResource = nullptr;
        // The serial of the read under way (0 without one); a read of another serial is stale.
        std::uint64_t m_readSerial = 0;
        // The file as the last read found it (its size and time where its provider knows
        // them), and whether it changed since: then it is read again once that read ends.
        std::optional<std::uint64_t> m_readSize;
        std::optional<std::uint64_t> m_readTime;
        bool m_readAgain = false;
        std::atomic<std::uint32_t> m_flags{0};
    };

    class ReadTarget;

    // A read of one record: the request handed to the handle's asynchronous read, and the
    // result with the bytes read, posted to the manager's private queue.
    class MsgLoadResource : public Message {
    public:
        MsgLoadResource(std::uint32_t id, ResourceData* record, ReadTarget* target, std::uint32_t number);
        ~MsgLoadResource() override;

        ResourceData* record() const { return m_record; }
        FsNode* node() const { return m_node.get(); }
        FsHandle* handle() const { return m_handle.get(); }
        Buffer* buffer() const { return m_buffer.get(); }
        // The dynamic number of this read.
        std::uint32_t number() const { return m_number; }

    private:
        friend class ResourceManagerBase;

        void storeConnection(MessageQueue::ConnectionRef connection) const;
        MessageQueue::ConnectionRef takeConnection() const;
        MessageQueue::ConnectionRef connection() const;

        ResourceData* m_record; // only followed once the read is known to be its record's current one
        std::uint32_t m_recordId = 0;
        std::uint64_t m_serial = 0;
        RefPtr<ReadTarget> m_target;
        FsNode::Link m_node;
        RefPtr<FsHandle> m_handle;
        RefPtr<Buffer> m_buffer;
        std::uint32_t m_number;
        mutable std::uint32_t m_retries = 0;
        mutable SpinInterLock m_connectionLock;
        mutable MessageQueue::ConnectionRef m_connection; // keeps the completion subscribed
    };

    // Posted to the updating thread's system queue (and its channel) when a load or a reload
    // ended. Without `loaded` the load failed: the resource is off and its failed flag is set.
    class LoadDoneMessage : public Message {
    public:
        LoadDoneMessage(ResourceManagerBase* manager, std::uint32_t resourceId, bool loaded);
        ~LoadDoneMessage() override;

        ResourceManagerBase* manager() const { return m_manager.get(); }
        std::uint32_t resourceId() const { return m_resourceId; }
        bool loaded() const { return m_loaded; }

    private:
        RefPtr<ResourceManagerBase> m_manager;
        std::uint32_t m_resourceId;
        bool m_loaded;
    };

    // Count 1. Subscribes its handlers: the read results on its private queue, the change
    // messages on the calling thread's system queue, the update on the per-frame tick.
    ResourceManagerBase();
    ~ResourceManagerBase() override;

    // Starts reading a resource that is off. False when it is not off or has no readable node.
    virtual bool load(std::uint32_t id);
    // Reads a loaded resource again. False when it is not loaded or the read cannot start.
    virtual bool reload(std::uint32_t id);
    // A new resource object (count 1) for the record.
    virtual RefPtr<ResourceBase> createResource(ResourceData& data);
    // A new record when the tree has a file node of the id, none otherwise.
    virtual std::unique_ptr<ResourceData> createData(std::uint32_t id);
    // Turns the bytes into the loaded form; may set the record's size.
    virtual bool loadData(ResourceData& data, Buffer& buffer) = 0;
    virtual bool unloadData(ResourceData& data) = 0;
    // By default unloads and loads anew; a failed load evicts the record.
    virtual bool reloadData(ResourceData& data, Buffer& buffer);
    // Called by forEachLoaded; false ends the walk.
    virtual bool visitData(ResourceData& data, void* argument);

    // The resource of the id (made with its record when missing), or none when the tree has
    // no file of the id. Does not load it.
    RefPtr<ResourceBase> getResource(std::uint32_t id);
    void acquire(RefPtr<ResourceBase>& resource, std::uint32_t id);
    // Marks a loaded resource as just used.
    void touch(std::uint32_t id);
    // From the resource object's destructor: the record loses that live resource; an unloaded
    // record goes, a loaded one may be unloaded when the manager is over its budget. A record
    // still being read has its read given up and goes (with its data when it was read again):
    // the read's handle may hold what owns this manager (a generated file holds the device and
    // its source), which a read nobody waits for must not keep alive.
    void release(std::uint32_t id, const ResourceBase* resource);
    // A lower budget unloads unreferenced resources until the usage fits.
    void setBudget(std::uint32_t bytes);
    // For the end: no read under way finishes any more, and the reads waiting for a retry and
    // the results not taken yet go, giving their numbers back. A waiting read's handle may hold
    // a resource of this very manager or its owner (a generated file waiting for its source),
    // which would keep them alive for ever: the owner calls this before letting go.
    void abandonReads();
    // Unloads unreferenced resources from the least recently used end until at least the
    // amount is freed (at least one when the amount is 0).
    void trimToBudget(std::uint32_t bytes);
    // Unloads a loaded record; the record goes when no resource object refers to it.
    bool evict(ResourceData& data);
    // Unloads a record being read again: its data goes now, and the read under way loads it
    // anew. False when it is not reloading.
    bool unloadReloading(ResourceData& data);
    // Reads a loaded record's file again; its data stays until the new data is in.
    bool startReload(ResourceData& data);
    // Starts the read a change during the last read asked for.
    void readAgainIfChanged(ResourceData& data);
    // Calls visitData for the loaded records from the least recently used on.
    void forEachLoaded(void* argument);

    // Publishes the status page of the name under "/resourcemanager", once.
    void registerStatsPage(const char* name);
    // The status page: budget, usage and every record.
    RefPtr<ArrayBuffer<char>> statusXml();

    // The per-frame step: finishes the reads that completed, then restarts the reads that
    // produced no data yet.
    void update(std::uint32_t frameArgument);

    // Reads that have ended so far, with data or without (parked to be restarted); a thread
    // waiting for loads compares against it.
    std::uint64_t endedReads() const;
    // Returns once more than `seen` reads have ended, or after the milliseconds.
    void waitForEndedReads(std::uint64_t seen, std::uint32_t milliseconds) const;

    // While suspended (any count above 0) the update does nothing.
    void suspendUpdates() { m_suspendCount.fetch_add(1); }
    void resumeUpdates() { m_suspendCount.fetch_sub(1); }

    std::uint32_t managerId() const { return m_managerId; }
    std::uint32_t budget() const { return m_budget; }
    std::uint32_t usage() const { return m_usage; }
    std::uint32_t dynamicId() const { return m_dynamicId; }
    FsNode* statusPage() const { return m_statusPage.get(); }
    std::size_t recordCount();
    // The record of the id, or none; valid while the caller holds the lock or the resource.
    ResourceData* findData(std::uint32_t id);
    // Re-entrant; guards everything but the parked reads.
    os::CriticalSection& lock() const { return m_lock; }

protected:
    void setManagerId(std::uint32_t id) { m_managerId = id; }
    // 0: every finished read is handled per update; otherwise at most that many seconds.
    void setDispatchSeconds(std::uint32_t seconds) { m_dispatchSeconds = seconds; }

    // The record of type T for the id when the tree has a file node of it.
    template <class T>
    static std::unique_ptr<ResourceData> createDataOf(std::uint32_t id)
    {
        FsNode* node = fileNode(id);
        return node != nullptr ? std::make_unique<T>(id, node) : nullptr;
    }
    static FsNode* fileNode(std::uint32_t id);

private:
    friend class ReadTarget;

    ResourceData* findOrCreate(std::uint32_t id);
    bool requestRead(ResourceData& data);
    // The record a read belongs to while it is that record's read under way, else none.
    ResourceData* currentRecord(const MsgLoadResource& read);
    // Ends the record's read under way: its result is ignored, and a parked retry of it moves
    // into `given` (released by the caller outside the lock), its number given back.
    void giveUpRead(ResourceData& data, std::vector<RefPtr<const MsgLoadResource>>& given);
    // The read's outcome, on the thread where the handle's read ran: the bytes go to the
    // private queue; a read without data is parked and restarted by the next update.
    void onReadComplete(const MsgLoadResource& request, RefPtr<Buffer> buffer);
    void countEndedRead();
    void onLoadResult(const Message& message);
    void onNodeChanged(const Message& message);
    void finishLoad(ResourceData& data, Buffer* buffer);
    void finishReload(ResourceData& data, Buffer* buffer);
    void postLoadDone(std::uint32_t id, bool loaded);
    void restartParkedReads();
    void linkAtHead(ResourceData& data);
    void unlink(ResourceData& data);
    void releaseNumber(std::uint32_t number);

    RefPtr<MessageQueue> m_queue;
    mutable os::CriticalSection m_lock;
    std::uint32_t m_managerId;
    std::unordered_map<std::uint32_t, std::unique_ptr<ResourceData>> m_records;
    ResourceData* m_head = nullptr; // most recently used
    ResourceData* m_tail = nullptr; // least recently used
    SpinInterLock m_parkedLock;
    std::deque<RefPtr<const MsgLoadResource>> m_parked;
    mutable std::mutex m_endedLock;
    mutable std::condition_variable m_readEnded;
    std::uint64_t m_endedReads = 0; // under m_endedLock
    std::atomic<std::int32_t> m_suspendCount{0};
    std::uint32_t m_dispatchSeconds = 0;
    std::uint32_t m_budget = 0;
    std::uint32_t m_usage = 0;
    std::uint32_t m_dynamicId = 0;
    std::uint64_t m_lastReadSerial = 0; // under m_lock
    RefPtr<ReadTarget> m_readTarget;
    MessageQueue::ConnectionRef m_loadResultConnection;
    MessageQueue::ConnectionRef m_reloadConnection;
    CoreInternals::UpdateDelegate::ConnectionRef m_frameConnection;
    FsNode::Link m_statusPage;
};

} // namespace Core
