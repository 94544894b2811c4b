/*
 * Loads, caches, reloads and evicts resources keyed by the path hash of their file. load and
 * reload mark the record and start an asynchronous read; its completion goes through ReadTarget,
 * which has the bytes queued as a result message or parks a read that gave none. update then
 * dispatches the results, where finishLoad and finishReload change the record, and restarts the
 * parked reads. Records, usage and the list of loaded records (newest at the head) rely on m_lock,
 * which nested calls take again on the same thread. A serial ties each read to the record that
 * asked for it.
 */
#include "core/Vfs/ResourceManagerBase.h"

#include "core/MarkupEscape.h"
#include "core/Messaging/MessageCentral.h"
#include "core/Messaging/Method.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Nettrack/Nettrack.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsCustomHandleFactory.h"
#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsProvider.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/ResourceBase.h"
#include "core/Vfs/StatsPage.h"

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Core {

namespace {

// The constructor takes the next value; atomic, so managers built on different threads get
// different ids.
std::atomic<std::uint32_t> g_nextManagerId{ResourceManagerBase::kFirstManagerId};

// The words the status page shows for a record's state.
const char* stateName(std::uint32_t state)
{
    switch (state) {
    case ResourceManagerBase::ResourceData::Off: return "off";
    case ResourceManagerBase::ResourceData::Streaming: return "streaming";
    case ResourceManagerBase::ResourceData::Loaded: return "loaded";
    case ResourceManagerBase::ResourceData::Reloading: return "reloading";
    default: return "unknown";
    }
}

void append(std::vector<char>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// An attribute: a blank, the name, "=" and the value in double quotes.
void appendAttribute(std::vector<char>& out, std::string_view name, std::string_view value)
{
    out.push_back(' ');
    append(out, name);
    append(out, "=\"");
    // The value goes in as it is: text that may hold quotes or markup has to be escaped by the
    // caller, as statusXml does with paths.
    append(out, value);
    out.push_back('"');
}

} // namespace

// The completion of the reads: binds the handles' asynchronous reads to the manager for as long
// as the manager lives, so that a read finishing after the manager went touches nothing.
class ResourceManagerBase::ReadTarget : public ReferencedObject {
public:
    explicit ReadTarget(ResourceManagerBase* manager) : m_manager(manager) {}

    // Reads the file outside the lock, so that a manager going away never waits for a disk.
    void onReadComplete(const Message& message)
    {
        const auto& request = static_cast<const MsgLoadResource&>(message);
        // A read id reused while an older subscription lingers reaches every subscriber.
        if (request.m_target.get() != this) {
            return;
        }
        // A request without a handle gives no buffer, which the manager treats like a read that
        // failed.
        RefPtr<Buffer> buffer = request.m_handle ? request.m_handle->readAll() : RefPtr<Buffer>();
        // Held during the whole call into the manager, so that detach waits for a completion in
        // progress and none can start after it.
        std::lock_guard lock(m_lock);
        if (m_manager != nullptr) {
            m_manager->onReadComplete(request, std::move(buffer));
        }
    }

    void detach()
    {
        std::lock_guard lock(m_lock);
        m_manager = nullptr;
    }

private:
    std::mutex m_lock;
    // Not counted, since the manager holds this target and a count back would keep both alive;
    // null once detached.
    ResourceManagerBase* m_manager;
};

// --- ResourceData ---

ResourceManagerBase::ResourceData::ResourceData(std::uint32_t id, FsNode* node) : m_node(node), m_id(id) {}

ResourceManagerBase::ResourceData::~ResourceData() = default;

void ResourceManagerBase::ResourceData::setSize(std::uint32_t bytes)
{
    // A size too large for its bits is stored as the largest one instead of spilling into the
    // neighbouring flags.
    const std::uint32_t size = bytes < kSizeMask ? bytes : kSizeMask;
    // Reading and storing are two steps, so two setters running at once could lose a change; the
    // manager calls them with its lock held.
    m_flags.store((flags() & ~kSizeMask) | size, std::memory_order_release);
}

void ResourceManagerBase::ResourceData::setState(std::uint32_t state)
{
    m_flags.store((flags() & ~kStateMask) | ((state << kStateShift) & kStateMask), std::memory_order_release);
}

void ResourceManagerBase::ResourceData::setFailed(bool failed)
{
    m_flags.store(failed ? flags() | kFlagFailed : flags() & ~kFlagFailed, std::memory_order_release);
}

// --- Messages ---

ResourceManagerBase::MsgLoadResource::MsgLoadResource(std::uint32_t id, ResourceData* record, ReadTarget* target,
                                                      std::uint32_t number)
    : Message(id), m_record(record), m_target(target), m_number(number)
{
}

// Defined here because ReadTarget, which the message refers to, is complete only in this file.
ResourceManagerBase::MsgLoadResource::~MsgLoadResource() = default;

void ResourceManagerBase::MsgLoadResource::storeConnection(MessageQueue::ConnectionRef connection) const
{
    // Declared before the lock, so the replaced connection is dropped after the lock is released.
    MessageQueue::ConnectionRef old;
    std::lock_guard lock(m_connectionLock);
    old = std::exchange(m_connection, std::move(connection));
}

MessageQueue::ConnectionRef ResourceManagerBase::MsgLoadResource::takeConnection() const
{
    std::lock_guard lock(m_connectionLock);
    // Leaves the message without a connection, so the subscription ends when the caller drops the
    // returned one.
    return std::exchange(m_connection, {});
}

MessageQueue::ConnectionRef ResourceManagerBase::MsgLoadResource::connection() const
{
    std::lock_guard lock(m_connectionLock);
    return m_connection;
}

ResourceManagerBase::LoadDoneMessage::LoadDoneMessage(ResourceManagerBase* manager, std::uint32_t resourceId,
                                                      bool loaded)
    : Message(kLoadDoneId), m_manager(manager), m_resourceId(resourceId), m_loaded(loaded)
{
}

ResourceManagerBase::LoadDoneMessage::~LoadDoneMessage() = default;

// --- Construction ---

ResourceManagerBase::ResourceManagerBase()
    : m_queue(makeRef<MessageQueue>()), m_managerId(g_nextManagerId.fetch_add(1)),
      m_readTarget(makeRef<ReadTarget>(this))
{
    if (MessageCentral* central = MessageCentral::instance()) {
        m_dynamicId = central->allocDynamicId(kDynamicIdKey);
    }
    // Results carry the manager's own dynamic id as the last part, which is what tells them from
    // the results of other managers.
    const MessageId resultId(kReadResultId.type(), kReadResultId.subType(), static_cast<std::uint16_t>(m_dynamicId));
    m_loadResultConnection = m_queue->connect(resultId, this, &ResourceManagerBase::onLoadResult);
    if (MessageQueue* system = ThreadSystemQueue::get()) {
        // Change messages arrive on the system queue of the constructing thread; without such a
        // queue the manager does not hear of changed files.
        m_reloadConnection =
            system->connect(FsRoot::MsgNodeChangeMessage::kId, this, &ResourceManagerBase::onNodeChanged);
    }
    if (CoreInternals* internals = CoreInternals::instance()) {
        m_frameConnection = internals->updateDelegate().connect(this, &ResourceManagerBase::update);
    }
}

ResourceManagerBase::~ResourceManagerBase()
{
    // From here on a read that finishes on the worker leaves the manager alone.
    m_readTarget->detach();
    // The page's factory holds a plain pointer to this manager, so the page leaves the tree before
    // anything else is taken apart.
    if (m_statusPage) {
        if (FsNode* directory = m_statusPage->parent()) {
            FsNode::removeChild(directory, m_statusPage.get());
        }
        m_statusPage.reset();
    }
    m_frameConnection.reset();
    m_reloadConnection.reset();
    m_loadResultConnection.reset();
    // Reads that never finish give their numbers back.
    abandonReads();
    if (m_dynamicId != 0) {
        if (MessageCentral* central = MessageCentral::instance()) {
            central->releaseDynamicId(kDynamicIdKey, m_dynamicId);
        }
    }
    // The list links point into the records, which are freed next.
    m_head = nullptr;
    m_tail = nullptr;
    m_records.clear();
    m_queue.reset();
}

void ResourceManagerBase::abandonReads()
{
    // Detaching comes first: afterwards no finishing read can park or queue anything behind the
    // two drains below. Doing it a second time changes nothing.
    m_readTarget->detach();
    std::deque<RefPtr<const MsgLoadResource>> parked;
    {
        std::lock_guard lock(m_parkedLock);
        parked.swap(m_parked);
    }
    for (const auto& message : parked) {
        // A parked read still owns its number, because only a result that is taken or a read that
        // is given up returns it.
        releaseNumber(message->number());
    }
    parked.clear();
    std::vector<RefPtr<const Message>> results;
    {
        std::lock_guard lock(m_lock);
        while (RefPtr<const Message> message = m_queue->pop()) {
            releaseNumber(static_cast<const MsgLoadResource&>(*message).number());
            results.push_back(std::move(message));
        }
    }
    // The messages go outside the lock: the last reference of a resource they hold reaches
    // back into this manager.
    results.clear();
}

void ResourceManagerBase::releaseNumber(std::uint32_t number)
{
    // 0 means that no number was allocated for the read.
    if (number == 0) {
        return;
    }
    if (MessageCentral* central = MessageCentral::instance()) {
        central->releaseDynamicId(kDynamicIdKey, number);
    }
}

// --- Virtual defaults ---

RefPtr<ResourceBase> ResourceManagerBase::createResource(ResourceData& data)
{
    return makeRef<ResourceBase>(data, *this);
}

FsNode* ResourceManagerBase::fileNode(std::uint32_t id)
{
    FsRoot* root = FsRoot::instance();
    FsNode* node = root != nullptr ? root->findNodeByHash(id) : nullptr;
    // A directory has a path hash too, but no bytes to load.
    return node != nullptr && !node->isDirectory() ? node : nullptr;
}

std::unique_ptr<ResourceManagerBase::ResourceData> ResourceManagerBase::createData(std::uint32_t id)
{
    return createDataOf<ResourceData>(id);
}

bool ResourceManagerBase::reloadData(ResourceData& data, Buffer& buffer)
{
    // When the old data cannot be unloaded it stays in place, and finishReload goes on counting
    // it.
    if (!unloadData(data)) {
        return false;
    }
    if (loadData(data, buffer)) {
        return true;
    }
    // Whatever size the failed load set counts for nothing.
    data.setSize(0);
    // The old data is gone and the new is unusable, so the record is turned off. Without a live
    // resource evict also frees it, and data must not be used afterwards.
    evict(data);
    return false;
}

// The default ends forEachLoaded at the first record.
bool ResourceManagerBase::visitData(ResourceData&, void*) { return false; }

// --- Records and resources ---

ResourceManagerBase::ResourceData* ResourceManagerBase::findOrCreate(std::uint32_t id)
{
    // The caller holds m_lock, here as in the other helpers that take a record by reference.
    if (const auto it = m_records.find(id); it != m_records.end()) {
        return it->second.get();
    }
    std::unique_ptr<ResourceData> data = createData(id);
    if (!data) {
        // Nothing is entered for a refused id, so the next call asks createData again.
        return nullptr;
    }
    ResourceData* record = data.get();
    m_records.emplace(id, std::move(data));
    return record;
}

ResourceManagerBase::ResourceData* ResourceManagerBase::findData(std::uint32_t id)
{
    std::lock_guard lock(m_lock);
    const auto it = m_records.find(id);
    // The pointer outlives the lock only while something keeps the record, such as a live
    // resource; otherwise an eviction may free it.
    return it != m_records.end() ? it->second.get() : nullptr;
}

std::size_t ResourceManagerBase::recordCount()
{
    std::lock_guard lock(m_lock);
    return m_records.size();
}

RefPtr<ResourceBase> ResourceManagerBase::getResource(std::uint32_t id)
{
    std::lock_guard lock(m_lock);
    ResourceData* data = findOrCreate(id);
    if (data == nullptr) {
        return {};
    }
    // A resource object whose last reference is being dropped on another thread is not
    // handed out again: a new one takes its place.
    if (data->m_liveResource != nullptr && data->m_liveResource->tryAddReference()) {
        // tryAddReference has counted this reference already, so it is adopted and not added
        // again.
        return RefPtr<ResourceBase>::adopt(data->m_liveResource);
    }
    RefPtr<ResourceBase> resource = createResource(*data);
    // A plain pointer: the record knows its resource without keeping it alive, and release clears
    // it.
    data->m_liveResource = resource.get();
    return resource;
}

void ResourceManagerBase::acquire(RefPtr<ResourceBase>& resource, std::uint32_t id) { resource = getResource(id); }

void ResourceManagerBase::touch(std::uint32_t id)
{
    std::lock_guard lock(m_lock);
    ResourceData* data = findOrCreate(id);
    if (data != nullptr && data->state() == ResourceData::Loaded) {
        // Moves the record to the newest end, the last place trimToBudget reaches. Records in
        // other states keep their place.
        unlink(*data);
        linkAtHead(*data);
    }
}

void ResourceManagerBase::release(std::uint32_t id, const ResourceBase* resource)
{
    // A read given up goes after the lock: its handle may hold the last reference of what owns
    // this manager, or of a resource of it.
    std::vector<RefPtr<const MsgLoadResource>> given;
    std::lock_guard lock(m_lock);
    const auto it = m_records.find(id);
    // The resource may have been replaced while it died: if getResource found its count at 0 and
    // made a second one, the record names the second, and the release of the first must change
    // nothing.
    if (it == m_records.end() || it->second->m_liveResource != resource) {
        return;
    }
    ResourceData& data = *it->second;
    // Cleared before the trim below, so that this record can be among those evicted.
    data.m_liveResource = nullptr;
    switch (data.state()) {
    case ResourceData::Loaded:
        // Data within the budget stays cached for the next user. With a usage of 120 and a budget
        // of 100 the trim asks for 20; it may free this very record, so data is not used after it.
        if (m_usage > m_budget) {
            trimToBudget(m_usage - m_budget);
        }
        break;
    // Nothing is loaded and nobody holds it, so the record has no use; its failed flag goes with
    // it.
    case ResourceData::Off: m_records.erase(it); break;
    case ResourceData::Streaming:
        // Nobody waits for the load any more: it is given up, and the record goes.
        giveUpRead(data, given);
        data.setState(ResourceData::Off);
        m_records.erase(it);
        break;
    case ResourceData::Reloading:
        // The data read again would be nobody's: the read is given up and the old data goes
        // with the record, so that a later use reads the changed file afresh.
        giveUpRead(data, given);
        data.m_readAgain = false;
        data.setState(ResourceData::Loaded);
        evict(data);
        break;
    default: break;
    }
}

void ResourceManagerBase::giveUpRead(ResourceData& data, std::vector<RefPtr<const MsgLoadResource>>& given)
{
    // With the serial at 0, currentRecord rejects whatever this read still delivers.
    const std::uint64_t serial = std::exchange(data.m_readSerial, 0);
    if (serial == 0) {
        return;
    }
    std::lock_guard lock(m_parkedLock);
    // Only a parked read is ended here. One still running on the worker returns its number when
    // its result reaches onLoadResult, or in restartParkedReads if it parks later.
    for (auto at = m_parked.begin(); at != m_parked.end();) {
        if ((*at)->m_serial == serial) {
            releaseNumber((*at)->number());
            given.push_back(std::move(*at));
            at = m_parked.erase(at);
        } else {
            ++at;
        }
    }
}

ResourceManagerBase::ResourceData* ResourceManagerBase::currentRecord(const MsgLoadResource& read)
{
    std::lock_guard lock(m_lock);
    // Looked up by id and compared by address, never through the message's own pointer, which may
    // name a freed record. The serial catches a new record at the same address and a newer read of
    // the same record.
    const auto it = m_records.find(read.m_recordId);
    if (read.m_serial == 0 || it == m_records.end() || it->second.get() != read.m_record ||
        it->second->m_readSerial != read.m_serial) {
        return nullptr;
    }
    return it->second.get();
}

// --- Loading ---

bool ResourceManagerBase::load(std::uint32_t id)
{
    std::lock_guard lock(m_lock);
    ResourceData* data = findOrCreate(id);
    // One load at a time: a second call while the first is streaming returns false and starts no
    // second read, and loaded data goes through reload instead.
    if (data == nullptr || data->state() != ResourceData::Off) {
        return false;
    }
    data->setState(ResourceData::Streaming);
    data->setFailed(false);
    if (!requestRead(*data)) {
        data->setState(ResourceData::Off);
        // The record stays, turned off and marked failed, and load may be tried again.
        data->setFailed(true);
        return false;
    }
    return true;
}

bool ResourceManagerBase::reload(std::uint32_t id)
{
    std::lock_guard lock(m_lock);
    const auto it = m_records.find(id);
    // An id without a record is no error: change messages arrive for files this manager never
    // loaded.
    if (it == m_records.end()) {
        return false;
    }
    ResourceData& data = *it->second;
    if (data.state() == ResourceData::Reloading) {
        // The read under way took the file as it was when it started; a file that changed
        // since is read once more when it ends.
        FsRoot* root = FsRoot::instance();
        const FsNode* node = root != nullptr ? root->findNodeByHash(id) : nullptr;
        // Compared with what requestRead noted. If the read began at a size of 100 and the file
        // now has 120, another read follows; a second message about the same change finds nothing
        // new and adds no read.
        if (node != data.m_node.get() || node == nullptr ||
            node->getAttribute(FsProvider::kAttributeSize) != data.m_readSize ||
            node->getAttribute(FsProvider::kAttributeTime) != data.m_readTime) {
            data.m_readAgain = true;
        }
        return true;
    }
    if (data.state() != ResourceData::Loaded) {
        return false;
    }
    return startReload(data);
}

bool ResourceManagerBase::startReload(ResourceData& data)
{
    // Cleared here because the read starting now sees the file as it is; only a later change may
    // set it again.
    data.m_readAgain = false;
    data.setState(ResourceData::Reloading);
    if (!requestRead(data)) {
        // The old data was not touched and stays in use.
        data.setState(ResourceData::Loaded);
        return false;
    }
    return true;
}

void ResourceManagerBase::readAgainIfChanged(ResourceData& data)
{
    // The flag is cleared in any case, but a new read starts only for loaded data.
    if (std::exchange(data.m_readAgain, false) && data.state() == ResourceData::Loaded) {
        startReload(data);
    }
}

bool ResourceManagerBase::requestRead(ResourceData& data)
{
    MessageCentral* central = MessageCentral::instance();
    // Without a message central the read goes without a number and uses 0.
    const std::uint32_t number = central != nullptr ? central->allocDynamicId(kDynamicIdKey) : 0;
    const MessageId requestId(kReadRequestId.type(), kReadRequestId.subType(), static_cast<std::uint16_t>(number));
    const auto request = makeRef<MsgLoadResource>(requestId, &data, m_readTarget.get(), number);
    request->m_recordId = data.m_id;
    // Serials start above 0, as 0 in a record means that no read is under way.
    request->m_serial = ++m_lastReadSerial;

    FsRoot* root = FsRoot::instance();
    FsNode* node = root != nullptr ? root->findNodeByHash(data.m_id) : nullptr;
    data.m_node = node;
    // Noted before the file is opened, so a change that falls between this and the read shows as a
    // difference in reload and is not missed.
    data.m_readSize = node != nullptr ? node->getAttribute(FsProvider::kAttributeSize) : std::nullopt;
    data.m_readTime = node != nullptr ? node->getAttribute(FsProvider::kAttributeTime) : std::nullopt;
    request->m_node = node;
    RefPtr<FsHandle> handle = node != nullptr ? node->open() : RefPtr<FsHandle>();
    if (!handle) {
        // No read will come to return the number, so it goes back at once.
        releaseNumber(number);
        return false;
    }
    // Set before the read starts, because the worker reads through the handle in the message.
    request->m_handle = handle;
    data.m_readSerial = request->m_serial;
    request->storeConnection(
        handle->readAsync(makeMethod(m_readTarget.get(), &ReadTarget::onReadComplete), *request));
    return true;
}

void ResourceManagerBase::onReadComplete(const MsgLoadResource& request, RefPtr<Buffer> buffer)
{
    if (!buffer) {
        {
            std::lock_guard lock(m_parkedLock);
            // Parked for update to restart. An empty buffer is not parked: it travels on as a
            // result, and onLoadResult ends the load as failed.
            m_parked.emplace_back(&request);
        }
        countEndedRead();
        return;
    }
    const MessageId resultId(kReadResultId.type(), kReadResultId.subType(), static_cast<std::uint16_t>(m_dynamicId));
    // Runs on the reading thread, so the record's address is only copied and not followed: the
    // record may be gone by now. The number moves on with the result and stays taken until
    // onLoadResult returns it.
    const auto result = makeRef<MsgLoadResource>(resultId, request.m_record, request.m_target.get(), request.m_number);
    result->m_recordId = request.m_recordId;
    result->m_serial = request.m_serial;
    result->m_node = request.m_node;
    result->m_handle = request.m_handle;
    result->m_buffer = std::move(buffer);
    result->storeConnection(request.connection());
    m_queue->postLocal(*result);
    // Counted after the post, so that a waiter it wakes finds the result in the queue.
    countEndedRead();
}

// Counting under the lock keeps a waiter from missing the change between its check and its sleep;
// the wake-up itself needs no lock.
void ResourceManagerBase::countEndedRead()
{
    {
        std::lock_guard lock(m_endedLock);
        ++m_endedReads;
    }
    m_readEnded.notify_all();
}

std::uint64_t ResourceManagerBase::endedReads() const
{
    std::lock_guard lock(m_endedLock);
    return m_endedReads;
}

void ResourceManagerBase::waitForEndedReads(std::uint64_t seen, std::uint32_t milliseconds) const
{
    std::unique_lock lock(m_endedLock);
    // Take seen from endedReads before looking at the queue: if it was 5 and a read has ended
    // since, the count is 6 and the wait returns at once. A timeout returns in the same way, so
    // the caller has to check again.
    m_readEnded.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_endedReads > seen; });
}

void ResourceManagerBase::update(std::uint32_t)
{
    if (m_suspendCount.load() != 0) {
        return;
    }
    // A read given up may hold the last reference of what owns this manager: it stays for the
    // update.
    const RefPtr<ResourceManagerBase> self(this);
    {
        std::lock_guard lock(m_lock);
        // The trim below runs only when this dispatch added data. With a budget of 100, going from
        // 90 to 130 asks for 30 back, while a usage held at 130 by live resources is not searched
        // again on each update.
        const std::uint32_t usageBefore = m_usage;
        if (m_dispatchSeconds == 0) {
            m_queue->dispatchAll();
        } else {
            m_queue->dispatchFor(m_dispatchSeconds);
        }
        if (m_usage > usageBefore && m_usage > m_budget) {
            trimToBudget(m_usage - m_budget);
        }
    }
    // After the lock is dropped, since the messages let go in there may hold last references that
    // reach back into this manager.
    restartParkedReads();
}

void ResourceManagerBase::restartParkedReads()
{
    std::deque<RefPtr<const MsgLoadResource>> parked;
    {
        std::lock_guard lock(m_parkedLock);
        // Taken out in one go: a read that fails again while this loop runs parks in the emptied
        // queue and waits for the next update, so each read is tried at most once per update.
        parked.swap(m_parked);
    }
    std::vector<RefPtr<const MsgLoadResource>> given;
    for (RefPtr<const MsgLoadResource>& request : parked) {
        if (currentRecord(*request) == nullptr) {
            // Its record was let go while the read waited: the read ends here.
            releaseNumber(request->number());
            given.push_back(std::move(request));
            continue;
        }
        // Were the limit 3, the first read and three restarts would run, and the fourth visit here
        // would end the load.
        if (++request->m_retries > kMaxReadRetries) {
            // A read that never produces data ends the load as failed instead of being
            // retried for ever: its waiters see the outcome.
            const MessageId resultId(kReadResultId.type(), kReadResultId.subType(),
                                     static_cast<std::uint16_t>(m_dynamicId));
            const auto result =
                makeRef<MsgLoadResource>(resultId, request->m_record, request->m_target.get(), request->m_number);
            result->m_recordId = request->m_recordId;
            result->m_serial = request->m_serial;
            result->storeConnection(request->takeConnection());
            std::lock_guard lock(m_lock);
            // A result without a buffer takes the usual way: a first load ends off and failed, a
            // reload keeps its old data. The number is returned there too.
            onLoadResult(*result);
            continue;
        }
        // The same message is sent again with its number, serial and retry count.
        request->storeConnection(
            request->m_handle->readAsync(makeMethod(m_readTarget.get(), &ReadTarget::onReadComplete), *request));
    }
    parked.clear();
    given.clear();
}

void ResourceManagerBase::onLoadResult(const Message& message)
{
    // Taken again when update dispatches, and needed on its own so that the record found below
    // cannot go before it is finished.
    std::lock_guard lock(m_lock);
    const auto& result = static_cast<const MsgLoadResource&>(message);
    // The subscription ends before the number goes back, so a later read that gets the same number
    // does not reach it.
    result.takeConnection().reset();
    releaseNumber(result.m_number);
    ResourceData* current = currentRecord(result);
    if (current == nullptr) {
        return; // the read was given up
    }
    ResourceData& data = *current;
    // Cleared before finishing, because finishing may start the next read, which sets a serial of
    // its own.
    data.m_readSerial = 0;
    // An empty file counts as no data.
    Buffer* buffer = result.m_buffer && result.m_buffer->size() > 0 ? result.m_buffer.get() : nullptr;
    switch (data.state()) {
    case ResourceData::Reloading: finishReload(data, buffer); break;
    case ResourceData::Streaming: finishLoad(data, buffer); break;
    default: break;
    }
}

void ResourceManagerBase::finishLoad(ResourceData& data, Buffer* buffer)
{
    if (buffer == nullptr || !loadData(data, *buffer)) {
        data.setState(ResourceData::Off);
        // The failed flag tells this end apart from a record that was never loaded; both are off.
        data.setFailed(true);
        postLoadDone(data.m_id, false);
        return;
    }
    data.setState(ResourceData::Loaded);
    data.setFailed(false);
    linkAtHead(data);
    // loadData may set a size of its own; a record still at 0 takes the buffer's.
    if (data.size() == 0) {
        data.setSize(buffer->size());
    }
    // Adds the stored size and not the buffer's: evict later subtracts the stored one, and the two
    // must match.
    m_usage += data.size();

    Nettrack::setContext(m_managerId);
    // Declared outside the block so that the text lives until setInfo(nullptr) below.
    std::string path;
    if (data.m_node) {
        path = data.m_node->path();
        Nettrack::setInfo(path.c_str());
    }
    Nettrack::allocation(&data, data.size());
    Nettrack::setInfo(nullptr);
    Nettrack::setContext(0);

    postLoadDone(data.m_id, true);
    // The flag can be set even here: reload sets it while reloading, and unloadReloading then
    // turns that reload into a load.
    readAgainIfChanged(data);
}

void ResourceManagerBase::finishReload(ResourceData& data, Buffer* buffer)
{
    // Copied first, because reloadData may evict the record and free it.
    const std::uint32_t id = data.m_id;
    const std::uint32_t oldSize = data.size();
    // While its data is replaced the record counts nothing against the usage.
    data.setSize(0);
    // evict accepts only loaded records, so a failing reloadData could not remove this one while
    // it is still marked as reloading.
    data.setState(ResourceData::Loaded);
    // With a usage of 300 and an old size of 100, 200 remain during the replacement. An eviction
    // inside reloadData then subtracts 0 and not the 100 again; if the old data stays, the usage
    // returns to 300.
    m_usage -= oldSize;
    if (buffer == nullptr || !reloadData(data, *buffer)) {
        const auto it = m_records.find(id);
        // The address is compared without following it, since the record behind data may be freed.
        if (it == m_records.end() || it->second.get() != &data) {
            return; // evicted and gone
        }
        if (data.state() == ResourceData::Loaded) {
            // The old data stays loaded and keeps counting.
            data.setSize(oldSize);
            m_usage += oldSize;
            readAgainIfChanged(data);
        } else {
            // Evicted, but kept for a live resource, which now sees the failure and may load
            // again.
            data.setFailed(true);
            data.m_readAgain = false;
        }
        return;
    }
    if (data.size() == 0 || data.size() != oldSize) {
        data.setSize(buffer->size());
    }
    m_usage += data.size();
    postLoadDone(id, true);
    readAgainIfChanged(data);
}

void ResourceManagerBase::postLoadDone(std::uint32_t id, bool loaded)
{
    // On a thread without a system queue the outcome is not announced.
    if (MessageQueue* system = ThreadSystemQueue::get()) {
        const auto message = makeRef<LoadDoneMessage>(this, id, loaded);
        system->post(*message);
    }
}

void ResourceManagerBase::onNodeChanged(const Message& message)
{
    // Resource ids are path hashes, so the changed file names its resource directly.
    reload(static_cast<const FsRoot::MsgNodeChangeMessage&>(message).pathHash());
}

// --- Budget ---

void ResourceManagerBase::setBudget(std::uint32_t bytes)
{
    std::lock_guard lock(m_lock);
    // Only a lowered budget trims: with a usage of 120 and a new budget of 80, 40 are asked for.
    if (m_budget > bytes && m_usage > bytes) {
        trimToBudget(m_usage - bytes);
    }
    m_budget = bytes;
}

void ResourceManagerBase::trimToBudget(std::uint32_t bytes)
{
    std::lock_guard lock(m_lock);
    std::vector<ResourceData*> victims;
    victims.reserve(kTrimScratchCount);
    // 64 bits wide, so that adding up 32-bit sizes does not wrap.
    std::uint64_t taken = 0;
    // bytes is the amount to free, not the size to reach. From the tail, with a live record of 30
    // and then idle ones of 50 and 40, a request for 60 skips the first and takes the other two.
    // When live resources hold the rest, less is freed.
    for (ResourceData* data = m_tail; data != nullptr; data = data->m_previous) {
        if (data->m_liveResource != nullptr) {
            continue;
        }
        victims.push_back(data);
        taken += data->size();
        if (taken >= bytes) {
            break;
        }
    }
    // Evicted in a second pass, because evict unlinks and frees records that the walk above would
    // still step through.
    for (ResourceData* data : victims) {
        evict(*data);
    }
}

bool ResourceManagerBase::evict(ResourceData& data)
{
    std::lock_guard lock(m_lock);
    // unloadData may refuse, and then the record stays loaded, linked and counted.
    if (data.state() != ResourceData::Loaded || !unloadData(data)) {
        return false;
    }
    Nettrack::setContext(m_managerId);
    Nettrack::release(&data);
    Nettrack::setContext(0);
    m_usage -= data.size();
    unlink(data);
    data.setState(ResourceData::Off);
    // A live resource still points to its record, so only an unheld one is freed. After a true
    // result the caller must not touch data unless it knows of such a resource.
    if (data.m_liveResource == nullptr) {
        m_records.erase(data.m_id);
    }
    return true;
}

bool ResourceManagerBase::unloadReloading(ResourceData& data)
{
    std::lock_guard lock(m_lock);
    // Drops the old data early while its replacement is being read; evict does not take records in
    // this state.
    if (data.state() != ResourceData::Reloading || !unloadData(data)) {
        return false;
    }
    Nettrack::setContext(m_managerId);
    Nettrack::release(&data);
    Nettrack::setContext(0);
    // The size comes off now, and finishLoad links and counts the record anew. Left as reloading,
    // finishReload would subtract the old size a second time.
    m_usage -= data.size();
    unlink(data);
    // The read under way belongs to the record still: its result is taken as a load.
    data.setState(ResourceData::Streaming);
    return true;
}

void ResourceManagerBase::forEachLoaded(void* argument)
{
    std::lock_guard lock(m_lock);
    for (ResourceData* data = m_tail; data != nullptr;) {
        // Read before the visit, so that visitData may evict the record it is given. It must not
        // free the next one in line, which this pointer names.
        ResourceData* previous = data->m_previous;
        if (!visitData(*data, argument)) {
            return;
        }
        data = previous;
    }
}

void ResourceManagerBase::linkAtHead(ResourceData& data)
{
    // The record must not be in the list already: touch unlinks it first, and finishLoad takes
    // records that come from outside the list.
    data.m_previous = nullptr;
    data.m_next = m_head;
    if (m_head != nullptr) {
        m_head->m_previous = &data;
    }
    m_head = &data;
    if (m_tail == nullptr) {
        m_tail = &data;
    }
}

void ResourceManagerBase::unlink(ResourceData& data)
{
    // With A, B and C linked, removing B joins A and C. A record that is not linked has no
    // neighbours and is neither head nor tail, so nothing changes for it.
    if (data.m_previous != nullptr) {
        data.m_previous->m_next = data.m_next;
    } else if (m_head == &data) {
        m_head = data.m_next;
    }
    if (data.m_next != nullptr) {
        data.m_next->m_previous = data.m_previous;
    } else if (m_tail == &data) {
        m_tail = data.m_previous;
    }
    data.m_next = nullptr;
    data.m_previous = nullptr;
}

// --- Status page ---

void ResourceManagerBase::registerStatsPage(const char* name)
{
    FsRoot* root = FsRoot::instance();
    // A manager has one page at most: a second call changes nothing, and neither does a call
    // without a name or before the tree and its custom-handle provider exist.
    if (m_statusPage || name == nullptr || root == nullptr || root->root() == nullptr ||
        root->customHandleProvider() == nullptr) {
        return;
    }
    FsNode* directory = root->findNode(kStatsDirectoryPath);
    if (directory == nullptr) {
        const auto made = FsNode::Link::adopt(new FsNode(nullptr, 0, true, kStatsDirectoryName));
        if (!FsNode::insertInto(made.get(), FsNode::kInsertInFront, root->root())) {
            return;
        }
        // The tree must hold the directory from here on, because the local reference ends with
        // this block.
        directory = made.get();
    }
    if (!directory->isDirectory()) {
        return;
    }
    auto factory = RefPtr<FsCustomHandleFactoryBase>::adopt(
        new FsCustomHandleFactory<StatsPage, ResourceManagerBase*>(this));
    m_statusPage = FsCustomHandleProvider::addFactory(root->customHandleProvider(), name, std::move(factory));
    FsNode::insertInto(m_statusPage.get(), FsNode::kInsertInFront, directory);
}

RefPtr<ArrayBuffer<char>> ResourceManagerBase::statusXml()
{
    // Held until the text is complete, so that the totals and the records listed belong to the
    // same moment.
    std::lock_guard lock(m_lock);
    std::vector<char> out;
    out.reserve(kStatusXmlCapacity);
    append(out, "<?xml");
    appendAttribute(out, "version", "1.0");
    appendAttribute(out, "encoding", "ISO-8859-1");
    append(out, "?><manager");
    // Budget and usage are written as signed 32-bit numbers: a budget of 0xFFFFFFFF shows as -1.
    appendAttribute(out, "budget", std::to_string(static_cast<std::int32_t>(m_budget)));
    appendAttribute(out, "usage", std::to_string(static_cast<std::int32_t>(m_usage)));
    append(out, ">");
    if (m_records.empty()) {
        append(out, "<resources />");
    } else {
        append(out, "<resources>");
        FsRoot* root = FsRoot::instance();
        for (const auto& [id, data] : m_records) {
            append(out, "<resource");
            appendAttribute(out, "id", std::to_string(id));
            appendAttribute(out, "size", std::to_string(data->size()));
            appendAttribute(out, "state", stateName(data->state()));
            // A resource whose file has left the tree is listed without a path.
            if (const FsNode* node = root != nullptr ? root->findNodeByHash(id) : nullptr) {
                appendAttribute(out, "path", escapeMarkup(node->path()));
            }
            append(out, " />");
        }
        append(out, "</resources>");
    }
    append(out, "</manager>");
    return makeRef<ArrayBuffer<char>>(std::move(out));
}

} // namespace Core
