/*
 * Checks the resource managers, which turn files of the tree into reference-counted resources
 * under a memory budget. A resource's id is the hash of its file's path. A request or a change of
 * the file starts a read, on the spot or on a worker. Its result waits for the main thread's
 * update, driven here by frame(), which turns the bytes into data, counts them in the usage and
 * sends a load-done message that the fixture records. Loaded records that nobody holds are evicted
 * when the usage exceeds the budget. Scripted files let the tests stop or starve a read at a
 * chosen point.
 */
#include "VfsFixture.h"

#include "core/Hash.h"
#include "core/TaskScheduler.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/GenericResource.h"
#include "core/Vfs/HavokFileManager.h"
#include "core/Vfs/HavokFileResource.h"
#include "core/Vfs/ResourceBase.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "core/Vfs/StatsPage.h"
#include "platform/kit/SingletonList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Core::FsNode;
using Core::GenericManager;
using Core::RefPtr;
using Core::ResourceBase;
using Data = Core::ResourceManagerBase::ResourceData;

std::uint32_t idOf(const char* path) { return Core::hashString(0, path); }

std::string textOf(const RefPtr<Core::Buffer>& buffer)
{
    // A missing buffer and an empty one have to give different texts, since an empty string can be
    // a file's content.
    return buffer ? std::string(buffer->data(), buffer->size()) : "<none>";
}

std::string textOf(const RefPtr<ResourceBase>& resource)
{
    // The cast holds for resources made by GenericManager and its subclasses. HavokFileManager
    // makes another type, which is read in its own test.
    return resource ? textOf(static_cast<Core::GenericResource&>(*resource).buffer()) : "<no resource>";
}

std::string readNode(const FsNode* node)
{
    if (node == nullptr) {
        return "<no node>";
    }
    auto handle = node->open();
    return handle ? textOf(handle->readAll()) : "<no handle>";
}

// A state that one thread sets once and others wait for.
class Flag {
public:
    void set()
    {
        {
            // Set under the lock, so a waiter sees the flag either in its first check or through
            // the notification, even when set() ran before wait() began.
            const std::lock_guard lock(m_lock);
            m_set = true;
        }
        m_changed.notify_all();
    }
    // False when the flag is still not set after ten seconds: the test fails instead of hanging.
    bool wait()
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_set; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_set = false;
};

// How the handles of one scripted file behave; shared by the test and the worker.
struct Script {
    std::string text;
    // With 3, reads 1 to 3 come back without a buffer and read 4 gives the text.
    int emptyReads = 0;   // the first reads give no buffer
    bool never = false;   // no read ever gives a buffer
    bool onWorker = false;
    bool gated = false;   // reads wait for gateOpened
    Flag gateOpened;
    // Atomic because a read on the worker raises it while the main thread compares it.
    std::atomic<int> reads{0};
    // Set at the start of a read, before the gate, so a test can wait until the worker is inside
    // it.
    Flag reading;
    Flag handleGone; // the last handle was destroyed, so no read is under way any more
    // This can close a circle: the manager holds a pending read, the read its handle, the handle
    // this resource, and the resource the manager.
    RefPtr<ResourceBase> source; // each handle holds it, as a generated file holds its source
};

class ScriptedHandle : public Core::FsHandle {
public:
    // The handle copies the source reference when it is opened, so a test can clear the script's
    // own reference afterwards and leave the handle as the holder. The script itself is used by
    // reference and has to outlive the handle.
    explicit ScriptedHandle(Script& script) : m_script(script), m_source(script.source) {}
    // The body runs before the members are destroyed, so the flag goes up shortly before m_source
    // is released.
    ~ScriptedHandle() override { m_script.handleGone.set(); }
    bool isOk() const override { return false; }
    std::int32_t read(void*, std::int32_t) override { return 0; }
    ConnectionRef readAsync(const ReadMethod& method, const Core::Message& request) override
    {
        // Both ways end in readAll, where the script decides the outcome; onWorker has that call
        // made on the worker instead of within the request.
        return m_script.onWorker ? readAsyncOnWorker(method, request) : FsHandle::readAsync(method, request);
    }
    RefPtr<Core::Buffer> readAll() override
    {
        m_script.reading.set();
        if (m_script.gated) {
            EXPECT_TRUE(m_script.gateOpened.wait());
        }
        const int n = ++m_script.reads;
        RefPtr<Core::Buffer> result;
        if (!m_script.never && n > m_script.emptyReads) {
            result = RefPtr<Core::Buffer>::adopt(
                new Core::ArrayBuffer<char>(std::vector<char>(m_script.text.begin(), m_script.text.end())));
        }
        return result;
    }

private:
    Script& m_script;
    RefPtr<ResourceBase> m_source;
};

class ScriptedProvider : public Core::FsProvider {
public:
    RefPtr<Core::FsHandle> open(const FsNode&, FsNode::ProviderData data) override
    {
        // The node's provider data is the address of its Script, put there by addScripted. A node
        // made in another way must not use this provider.
        return RefPtr<Core::FsHandle>::adopt(new ScriptedHandle(*reinterpret_cast<Script*>(data)));
    }
    const char* name() const override { return "ScriptedProvider"; }
};

// Says that its last reference is gone before it tells its manager. The flag is relaxed on
// purpose: only the reference count may order the holder's work before what the manager does.
class AnnouncingResource : public Core::GenericResource {
public:
    AnnouncingResource(Data& record, Core::ResourceManagerBase& manager, std::atomic<bool>& dying)
        : GenericResource(record, manager), m_dying(dying)
    {
    }
    // A derived destructor's body runs before those of its bases, so the flag is up by the time
    // the base part turns to the manager.
    ~AnnouncingResource() override { m_dying.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool>& m_dying;
};

// A generic manager without a page that can refuse to load or unload and records its visits.
class TestManager : public GenericManager {
public:
    // `destroyed` may be null. Otherwise the destructor reports through it, so the variable has to
    // outlive the manager.
    explicit TestManager(bool* destroyed = nullptr) : GenericManager(nullptr, 0x1234), m_destroyed(destroyed) {}
    ~TestManager() override
    {
        if (m_destroyed != nullptr) {
            *m_destroyed = true;
        }
    }
    bool loadData(Data& data, Core::Buffer& buffer) override
    {
        // Counted before a refusal, so `loads` includes refused attempts; the refusal itself keeps
        // the bytes from the base class. A plain int will do, as loads happen in the main thread's
        // update.
        ++loads;
        return !refuseLoads && GenericManager::loadData(data, buffer);
    }
    bool unloadData(Data& data) override
    {
        ++unloads;
        return !refuseUnloads && GenericManager::unloadData(data);
    }
    RefPtr<ResourceBase> createResource(Data& data) override
    {
        if (announceDying == nullptr) {
            return GenericManager::createResource(data);
        }
        // The temporary from makeRef lives until the end of the statement, so the returned
        // reference is taken before the temporary lets go.
        return RefPtr<ResourceBase>(Core::makeRef<AnnouncingResource>(data, *this, *announceDying).get());
    }
    bool visitData(Data& data, void* argument) override
    {
        visited.push_back(data.id());
        // `argument` points to the number of records to visit, and false ends the walk. With 1,
        // the first visit brings the size to 1 and 1 < 1 stops it. The list keeps growing from
        // walk to walk unless the test clears it.
        return visited.size() < *static_cast<std::size_t*>(argument);
    }
    std::uint32_t stateOf(std::uint32_t id)
    {
        const Data* data = findData(id);
        // 99 stands for no record at all, to be told from a record that exists but is off.
        return data != nullptr ? data->state() : 99;
    }

    std::atomic<bool>* announceDying = nullptr;
    bool refuseLoads = false;
    bool refuseUnloads = false;
    int loads = 0;
    int unloads = 0;
    std::vector<std::uint32_t> visited;

private:
    bool* m_destroyed;
};

// A started file tree over an empty folder; files are added in memory.
class Resources : public VfsTest::VfsFixture {
protected:
    void SetUp() override
    {
        VfsFixture::SetUp();
        tree = Core::makeRef<Core::FsRoot>();
        Core::FsRoot::replaceInstance(tree.get());
        {
            // The block ends `inside` as soon as the tree has been initialized.
            const VfsTest::WorkingFolder inside(folder.path());
            tree->initialize(core());
        }
        scripted = Core::makeRef<ScriptedProvider>();
        doneConnection = systemQueue().connect(Core::ResourceManagerBase::kLoadDoneId, this, &Resources::onLoadDone);
    }
    void TearDown() override
    {
        // Messages still queued are delivered while the listener, the worker and the tree exist.
        // Then these go in that order, followed by the buffers behind the tree's files, with the
        // base fixture last.
        systemQueue().dispatchAll();
        doneConnection.reset();
        if (scheduler) {
            Core::TaskScheduler::replaceInstance(nullptr);
            scheduler.reset();
        }
        Core::FsRoot::replaceInstance(nullptr);
        tree.reset();
        buffers.clear();
        scripted.reset();
        VfsFixture::TearDown();
    }

    // A file with the text in the root, in front of any file of its name; its announcement is
    // handled at once.
    std::uint32_t addFile(const char* name, const std::string& text)
    {
        // The fixture holds the buffer until after the tree is gone, so the bytes outlast the node
        // made over them.
        buffers.push_back(
            RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::vector<char>(text.begin(), text.end()))));
        const auto node = Core::FsMemoryProvider::createNode(buffers.back().get(), tree->memoryProvider(), name);
        EXPECT_TRUE(FsNode::insertInto(node.get(), FsNode::kInsertInFront, tree->root()));
        systemQueue().dispatchAll();
        // Read after the insertion, since a node's path hash depends on its place in the tree.
        return node->pathHash();
    }
    std::uint32_t addScripted(const char* name, Script& script)
    {
        // The node stores the bare address of the script, so the script has to stay alive while
        // the file can be opened or a handle of it exists.
        const auto node = FsNode::Link::adopt(
            new FsNode(scripted.get(), reinterpret_cast<FsNode::ProviderData>(&script), false, name));
        EXPECT_TRUE(FsNode::insertInto(node.get(), FsNode::kInsertInFront, tree->root()));
        systemQueue().dispatchAll();
        return node->pathHash();
    }
    // Two scripted files whose handles hold one source resource of the manager, and so the
    // manager: one whose read never gives a buffer, one whose read finishes.
    struct HeldReads {
        Script waiting;
        Script finished;
        std::uint32_t waitingId = 0;
        std::uint32_t finishedId = 0;
    };
    void addHeldReads(HeldReads& reads, TestManager& manager)
    {
        const std::uint32_t sourceId = addFile("source.txt", "s");
        reads.waiting.never = true;
        // The source has to be in place before the files are loaded, because a handle copies it on
        // opening. getResource makes a record without reading the file.
        reads.waiting.source = manager.getResource(sourceId);
        reads.finished.text = "done";
        reads.finished.source = reads.waiting.source;
        reads.waitingId = addScripted("waiting.bin", reads.waiting);
        reads.finishedId = addScripted("finished.bin", reads.finished);
    }
    void startWorker()
    {
        scheduler = Core::makeRef<Core::TaskScheduler>(core());
        Core::TaskScheduler::replaceInstance(scheduler.get());
    }

    void onLoadDone(const Core::Message& message)
    {
        const auto& done = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message);
        loadDone.emplace_back(done.resourceId(), done.loaded());
    }

    VfsTest::TempFolder folder;
    RefPtr<Core::FsRoot> tree;
    RefPtr<ScriptedProvider> scripted;
    RefPtr<Core::TaskScheduler> scheduler;
    std::vector<RefPtr<Core::Buffer>> buffers;
    Core::MessageQueue::ConnectionRef doneConnection;
    std::vector<std::pair<std::uint32_t, bool>> loadDone;
};

constexpr const char* kEmptyPage =
    R"(<?xml version="1.0" encoding="ISO-8859-1"?><manager budget="0" usage="0"><resources /></manager>)";

TEST_F(Resources, TheEmptyGenericManagersPageUnderResourcemanager)
{
    auto manager = Core::makeRef<GenericManager>();
    EXPECT_EQ(manager->managerId(), 0xFF800001u);
    FsNode* page = tree->findNode("/resourcemanager/genericmanager.xml");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page, manager->statusPage());
    // The page has no stored content: its provider opens a handle that writes down the manager's
    // state when it is first read.
    EXPECT_EQ(page->provider(), tree->customHandleProvider());
    EXPECT_EQ(readNode(page), kEmptyPage);
    EXPECT_EQ(textOf(RefPtr<Core::Buffer>(manager->statusXml().get())), kEmptyPage);

    // Registering again changes nothing; a second manager shares the directory.
    manager->registerStatsPage("other.xml");
    EXPECT_EQ(tree->findNode("/resourcemanager/other.xml"), nullptr);
    auto kit = Core::makeRef<Core::HavokFileManager>();
    EXPECT_EQ(kit->managerId(), 0xFF80000Bu);
    EXPECT_EQ(readNode(tree->findNode("/resourcemanager/havokfilemanager.xml")), kEmptyPage);
    EXPECT_EQ(tree->findNode("/resourcemanager/genericmanager.xml"), page);
}

TEST_F(Resources, ThePageListsEveryRecordWithItsStateAndEscapedPath)
{
    const std::uint32_t a = addFile("a.txt", "12345");
    // The name has the four characters that the page writes as entities in the path attribute.
    const std::uint32_t odd = addFile("a&b\"<c>.txt", "xy");
    auto manager = Core::makeRef<GenericManager>();
    manager->setBudget(100);
    auto page = tree->findNode("/resourcemanager/genericmanager.xml")->open();
    char first[8] = {};
    // Reading a few bytes fixes this handle's content. No resource is known yet, so it goes on
    // saying usage 0 after the load below.
    ASSERT_EQ(page->read(first, 5), 5); // generated now: the state of this moment

    auto resource = manager->getResource(a);
    resource->requestLoad();
    frame();
    // No frame follows before the page is read, so the page catches this record in the middle of
    // its load, with size 0.
    manager->load(odd);
    const std::string expected =
        R"(<?xml version="1.0" encoding="ISO-8859-1"?><manager budget="100" usage="5"><resources>)";
    const std::string text = readNode(manager->statusPage());
    // rfind from position 0 tests for a prefix. The records are then searched for one by one,
    // which leaves their order on the page open.
    EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
    EXPECT_NE(text.find("<resource id=\"" + std::to_string(a) + R"(" size="5" state="loaded" path="/a.txt" />)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<resource id=\"" + std::to_string(odd) +
                        R"(" size="0" state="streaming" path="/a&amp;b&quot;&lt;c&gt;.txt" />)"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.substr(text.size() - 22), "</resources></manager>");

    // The handle opened before keeps what it generated.
    page->seek(0, Core::FsHandle::SeekStart);
    EXPECT_EQ(textOf(page->readAll()),
              R"(<?xml version="1.0" encoding="ISO-8859-1"?><manager budget="100" usage="0"><resources /></manager>)");

    // A record whose file left the tree is listed without a path.
    FsNode::removeChild(tree->root(), tree->findNodeByHash(a));
    // The path comes from the node that the id leads to. Without that node there is no path to
    // write, while the loaded data and its size stay with the record.
    const std::string after = readNode(manager->statusPage());
    EXPECT_NE(after.find("<resource id=\"" + std::to_string(a) + R"(" size="5" state="loaded" />)"), std::string::npos)
        << after;
    frame();
}

TEST_F(Resources, AStatusPageHoldsItsManagerAndThePageGoesWithTheManager)
{
    bool destroyed = false;
    auto manager = RefPtr<TestManager>::adopt(new TestManager(&destroyed));
    manager->registerStatsPage("test.xml");
    auto page = tree->findNode("/resourcemanager/test.xml")->open();
    ASSERT_TRUE(page);
    EXPECT_EQ(static_cast<Core::StatsPage&>(*page).manager(), manager.get());
    // The open handle is now the manager's last holder, so the page can still be generated from a
    // living manager.
    manager.reset();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(textOf(page->readAll()).rfind("<?xml", 0), 0u);
    page.reset();
    EXPECT_TRUE(destroyed);
    // The node in the tree goes with the manager and does not keep it alive; a reference from
    // there would have left `destroyed` false.
    EXPECT_EQ(tree->findNode("/resourcemanager/test.xml"), nullptr);
}

TEST_F(Resources, ALoadReadsTheFileAndFinishesInTheUpdate)
{
    const std::uint32_t id = addFile("data.bin", "payload");
    auto manager = Core::makeRef<TestManager>();
    RefPtr<ResourceBase> resource = manager->getResource(id);
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->id(), id);
    EXPECT_EQ(resource->manager(), manager.get());
    EXPECT_EQ(manager->getResource(id).get(), resource.get()); // one object per record
    EXPECT_FALSE(resource->isLoaded());

    EXPECT_TRUE(resource->requestLoad());
    EXPECT_FALSE(manager->load(id)); // the second load of one id
    EXPECT_EQ(manager->stateOf(id), Data::Streaming);
    EXPECT_EQ(manager->loads, 0); // bytes become resources on the main thread's update only
    frame();
    EXPECT_TRUE(resource->isLoaded());
    // One word holds state and size: 0x08000000 combined with 7 is 0x08000007 for the seven bytes
    // of "payload".
    EXPECT_EQ(resource->record().flags(), 0x08000000u | 7u); // loaded, 7 bytes
    EXPECT_EQ(textOf(resource), "payload");
    EXPECT_EQ(manager->usage(), 7u);
    EXPECT_FALSE(manager->load(id));
    EXPECT_EQ(loadDone, (std::vector<std::pair<std::uint32_t, bool>>{{id, true}}));

    RefPtr<ResourceBase> acquired;
    manager->acquire(acquired, id);
    EXPECT_EQ(acquired.get(), resource.get());
}

TEST_F(Resources, IdsWithoutAFileMakeNoRecord)
{
    auto manager = Core::makeRef<TestManager>();
    const auto directory = makeNode(nullptr, "folder", true);
    FsNode::insertInto(directory.get(), FsNode::kInsertInFront, tree->root());
    // A directory has a path hash as well, but nothing to read, so it is treated like an id that
    // leads nowhere. None of the calls may leave an empty record behind.
    for (const std::uint32_t id : {idOf("/missing.txt"), idOf("/folder")}) {
        EXPECT_FALSE(manager->getResource(id));
        EXPECT_FALSE(manager->load(id));
        EXPECT_FALSE(manager->reload(id));
        manager->touch(id);
    }
    EXPECT_EQ(manager->recordCount(), 0u);
}

TEST_F(Resources, ABudgetOfZeroUnloadsWhatNobodyHoldsInTheSameUpdate)
{
    const std::uint32_t loose = addFile("loose.txt", "abc");
    const std::uint32_t held = addFile("held.txt", "defg");
    auto manager = Core::makeRef<TestManager>();
    EXPECT_EQ(manager->budget(), 0u);
    // Nobody holds this one: the frame loads it and evicts it again, as its 3 bytes exceed a
    // budget of 0.
    EXPECT_TRUE(manager->load(loose));
    RefPtr<ResourceBase> resource = manager->getResource(held);
    resource->requestLoad();
    frame();
    EXPECT_EQ(manager->findData(loose), nullptr); // unloaded and gone
    EXPECT_EQ(manager->unloads, 1);
    EXPECT_TRUE(resource->isLoaded());
    EXPECT_EQ(manager->usage(), 4u);

    // No frame is needed here, because dropping the last reference compares the usage with the
    // budget at once.
    resource.reset();
    EXPECT_EQ(manager->recordCount(), 0u);
    EXPECT_EQ(manager->usage(), 0u);
}

TEST_F(Resources, UnreferencedResourcesGoLeastRecentlyUsedFirst)
{
    const std::uint32_t a = addFile("a", "aaaa");
    const std::uint32_t b = addFile("b", "bbbb");
    const std::uint32_t c = addFile("c", "cccc");
    auto manager = Core::makeRef<TestManager>();
    manager->setBudget(8);
    RefPtr<ResourceBase> ra = manager->getResource(a);
    RefPtr<ResourceBase> rb = manager->getResource(b);
    RefPtr<ResourceBase> rc = manager->getResource(c);
    for (const auto* r : {&ra, &rb, &rc}) {
        (*r)->requestLoad();
        frame();
    }
    EXPECT_EQ(manager->usage(), 12u); // over budget, but everything is held
    manager->touch(a);                // least recently used now: b, then c, then a

    std::size_t all = 10;
    // The limit of 10 exceeds the three records, so the walk covers them in order of use, oldest
    // first. The limit of 1 further down stops it after b.
    manager->forEachLoaded(&all);
    EXPECT_EQ(manager->visited, (std::vector<std::uint32_t>{b, c, a}));
    std::size_t one = 1;
    manager->visited.clear();
    manager->forEachLoaded(&one);
    EXPECT_EQ(manager->visited, std::vector<std::uint32_t>{b});

    rc.reset(); // 4 over: the least recently used unreferenced record, c, goes
    EXPECT_EQ(manager->findData(c), nullptr);
    EXPECT_EQ(manager->usage(), 8u);
    rb.reset(); // within the budget now: b stays
    EXPECT_EQ(manager->stateOf(b), Data::Loaded);

    manager->setBudget(100); // raising the budget evicts nothing
    EXPECT_EQ(manager->stateOf(b), Data::Loaded);
    // Both a and b are too much for a budget of 0, but a is still held, so b goes and 4 bytes stay
    // in use.
    manager->setBudget(0);
    EXPECT_EQ(manager->findData(b), nullptr);
    EXPECT_TRUE(ra->isLoaded());
    EXPECT_EQ(manager->usage(), 4u);
}

TEST_F(Resources, TrimmingTakesAtLeastOneRecordAndSparesHeldOnes)
{
    const std::uint32_t a = addFile("a", "1");
    const std::uint32_t b = addFile("b", "22");
    const std::uint32_t c = addFile("c", "333");
    auto manager = Core::makeRef<TestManager>();
    manager->setBudget(100);
    RefPtr<ResourceBase> rc = manager->getResource(c);
    // Loaded in the order c, a, b, so c is the oldest. Being held it is passed over, and a is the
    // first to go.
    for (const std::uint32_t id : {c, a, b}) {
        manager->load(id);
        frame();
    }
    // The usage of 6 is far below the budget of 100, yet one record goes. The argument is not the
    // size to get down to: with 0, b stays and 5 bytes are left.
    manager->trimToBudget(0);
    EXPECT_EQ(manager->findData(a), nullptr);
    EXPECT_EQ(manager->stateOf(b), Data::Loaded);
    // This call takes b and has to stop at c, the one record left, because c is held.
    manager->trimToBudget(1000);
    EXPECT_EQ(manager->findData(b), nullptr);
    EXPECT_EQ(manager->stateOf(c), Data::Loaded);
    EXPECT_EQ(manager->usage(), 3u);

    // A record whose data cannot be unloaded stays loaded and counted.
    manager->refuseUnloads = true;
    // Without a holder and over the budget c would be evicted, but unloadData refuses. Its bytes
    // are still there, so they have to stay in the usage, and a later trim can try again.
    rc.reset();
    manager->setBudget(0);
    EXPECT_EQ(manager->stateOf(c), Data::Loaded);
    EXPECT_EQ(manager->usage(), 3u);
    manager->refuseUnloads = false;
    manager->trimToBudget(0);
    EXPECT_EQ(manager->recordCount(), 0u);
}

TEST_F(Resources, AChangedFileIsReadAgainAndTheUsageFollows)
{
    const std::uint32_t id = addFile("page.txt", "12345");
    const std::uint32_t idle = addFile("idle.txt", "zz");
    auto manager = Core::makeRef<TestManager>();
    RefPtr<ResourceBase> resource = manager->getResource(id);
    RefPtr<ResourceBase> off = manager->getResource(idle);
    resource->requestLoad();
    frame();
    ASSERT_EQ(manager->usage(), 5u);
    loadDone.clear();

    // A newer file of the name takes the old one's place and is announced.
    addFile("page.txt", "1234567");
    addFile("idle.txt", "zzz");
    // The id is the hash of the path, so record and resource survive the exchange of the file and
    // get new data: 5 bytes leave the usage and 7 enter it.
    ASSERT_TRUE(tickUntil([&] { return resource->record().size() == 7; }));
    EXPECT_EQ(manager->stateOf(id), Data::Loaded);
    EXPECT_EQ(textOf(resource), "1234567");
    EXPECT_EQ(manager->usage(), 7u);
    EXPECT_EQ(loadDone, (std::vector<std::pair<std::uint32_t, bool>>{{id, true}}));
    // One load at first and one for the change; the idle file adds none.
    EXPECT_EQ(manager->loads, 2);
    // The resource that was off is not loaded by its change.
    EXPECT_EQ(manager->stateOf(idle), Data::Off);
    EXPECT_FALSE(manager->reload(idle));
}

TEST_F(Resources, AFailedReloadLeavesADefiniteStateAndACorrectUsage)
{
    const std::uint32_t kept = addFile("kept.txt", "12345");
    const std::uint32_t lost = addFile("lost.txt", "123");
    auto manager = Core::makeRef<TestManager>();
    manager->setBudget(100);
    RefPtr<ResourceBase> keptResource = manager->getResource(kept);
    RefPtr<ResourceBase> lostResource = manager->getResource(lost);
    keptResource->requestLoad();
    lostResource->requestLoad();
    frame();
    ASSERT_EQ(manager->usage(), 8u);

    // The old data cannot be unloaded: it stays loaded and keeps counting.
    manager->refuseUnloads = true;
    // The request is accepted, since the refusal shows itself when the update tries to replace the
    // data.
    ASSERT_TRUE(manager->reload(kept));
    // While the new bytes are being read the old ones stay in use, so a holder is not left without
    // data.
    EXPECT_EQ(manager->stateOf(kept), Data::Reloading);
    EXPECT_TRUE(keptResource->isLoaded());
    frame();
    EXPECT_EQ(manager->stateOf(kept), Data::Loaded);
    EXPECT_EQ(keptResource->record().size(), 5u);
    EXPECT_EQ(manager->usage(), 8u);
    EXPECT_EQ(textOf(keptResource), "12345");

    // The new data cannot be loaded: the resource is unloaded and its bytes leave the usage.
    manager->refuseUnloads = false;
    manager->refuseLoads = true;
    // The old data is given up before the new data is accepted, so a refusal at that point leaves
    // nothing to fall back on. Of the 8 bytes in use, the 3 of this file go and 5 remain.
    ASSERT_TRUE(manager->reload(lost));
    frame();
    EXPECT_EQ(manager->stateOf(lost), Data::Off);
    EXPECT_TRUE(lostResource->hasFailed());
    EXPECT_EQ(manager->usage(), 5u);
}

TEST_F(Resources, ARecordUnloadedWhileReadAgainIsLoadedByTheReadUnderWay)
{
    const std::uint32_t id = addFile("target.txt", "1234");
    auto manager = Core::makeRef<TestManager>();
    RefPtr<ResourceBase> resource = manager->getResource(id);
    resource->requestLoad();
    frame();
    ASSERT_EQ(manager->usage(), 4u);

    // Only a record being read again: a loaded one is refused.
    EXPECT_FALSE(manager->unloadReloading(*manager->findData(id)));
    // Holds back the results, so that the reload stays unfinished until the states in between have
    // been checked.
    manager->suspendUpdates();
    ASSERT_TRUE(manager->reload(id));
    ASSERT_TRUE(manager->unloadReloading(*manager->findData(id)));
    EXPECT_FALSE(resource->isLoaded()) << "its data went at once";
    // Without its old data a record being reloaded is like one loading for the first time, so it
    // turns from Reloading to Streaming and the read already started serves it.
    EXPECT_EQ(manager->stateOf(id), Data::Streaming);
    EXPECT_EQ(manager->usage(), 0u);
    frame();
    EXPECT_FALSE(resource->isLoaded()) << "the result waits while the manager is suspended";

    // The read that was under way loads it once; nothing else reads it.
    manager->resumeUpdates();
    frame();
    EXPECT_TRUE(resource->isLoaded());
    EXPECT_EQ(manager->stateOf(id), Data::Loaded);
    EXPECT_EQ(manager->usage(), 4u);
    EXPECT_EQ(textOf(resource), "1234");
    EXPECT_EQ(manager->loads, 2);
}

TEST_F(Resources, AFileChangedWhileItIsReadAgainIsReadOnceMore)
{
    const std::uint32_t id = addFile("page.txt", "12345");
    auto manager = Core::makeRef<TestManager>();
    RefPtr<ResourceBase> resource = manager->getResource(id);
    resource->requestLoad();
    frame();
    ASSERT_EQ(textOf(resource), "12345");
    loadDone.clear();

    // The first change's read has taken the file before the second change: the second is not
    // lost behind it.
    manager->suspendUpdates();
    // addFile delivers its announcement before it returns, so the reload has begun when the next
    // line looks.
    addFile("page.txt", "1234567");
    ASSERT_EQ(manager->stateOf(id), Data::Reloading);
    addFile("page.txt", "12");
    // The second change finds a read under way that took the earlier file. It has to be remembered
    // until that read ends, or the resource would be left with the 7 bytes.
    EXPECT_EQ(manager->stateOf(id), Data::Reloading);
    manager->resumeUpdates();
    ASSERT_TRUE(tickUntil([&] { return textOf(resource) == "12"; }));
    EXPECT_EQ(manager->stateOf(id), Data::Loaded);
    EXPECT_EQ(manager->usage(), 2u);
    EXPECT_EQ(manager->loads, 3) << "one read for each change";
    ASSERT_TRUE(tickUntil([&] { return loadDone.size() == 2; }));
    EXPECT_EQ(loadDone, (std::vector<std::pair<std::uint32_t, bool>>{{id, true}, {id, true}}));

    // A second word of the change the read under way already sees costs no further read.
    manager->suspendUpdates();
    tree->notifyChange(tree->findNodeByHash(id));
    tree->notifyChange(tree->findNodeByHash(id));
    // Both messages are handled in this call: the first starts a read of the current file, and the
    // second finds that read under way.
    systemQueue().dispatchAll();
    manager->resumeUpdates();
    ASSERT_TRUE(tickUntil([&] { return manager->stateOf(id) == Data::Loaded && manager->loads == 4; }));
    frame();
    EXPECT_EQ(manager->loads, 4);
    EXPECT_EQ(textOf(resource), "12");
}

TEST_F(Resources, AFailedLoadEndsOffAndFailedAndTellsItsWaiters)
{
    const std::uint32_t empty = addFile("empty.txt", "");
    const std::uint32_t refused = addFile("refused.txt", "abc");
    // A file node without a provider has nobody to open it, so the request itself fails and no
    // frame is needed to see it.
    const auto unreadable = makeNode(nullptr, "unreadable.txt");
    FsNode::insertInto(unreadable.get(), FsNode::kInsertInFront, tree->root());
    auto manager = Core::makeRef<TestManager>();
    RefPtr<ResourceBase> emptyResource = manager->getResource(empty);
    RefPtr<ResourceBase> refusedResource = manager->getResource(refused);
    RefPtr<ResourceBase> unreadableResource = manager->getResource(unreadable->pathHash());

    EXPECT_TRUE(emptyResource->requestLoad());
    // The refusal takes effect in the next frame, where loadData is called, so the request below
    // still succeeds.
    manager->refuseLoads = true;
    EXPECT_TRUE(refusedResource->requestLoad());
    // A file whose provider opens nothing cannot start its read.
    EXPECT_FALSE(unreadableResource->requestLoad());
    EXPECT_EQ(manager->stateOf(unreadable->pathHash()), Data::Off);
    EXPECT_TRUE(unreadableResource->hasFailed());
    frame();
    for (const auto* r : {&emptyResource, &refusedResource}) {
        EXPECT_EQ(manager->stateOf((*r)->id()), Data::Off);
        EXPECT_TRUE((*r)->hasFailed());
        EXPECT_FALSE((*r)->isLoaded());
    }
    // Two messages for three failures: the read that could not start is reported by requestLoad's
    // result and sends none.
    EXPECT_EQ(loadDone, (std::vector<std::pair<std::uint32_t, bool>>{{empty, false}, {refused, false}}));
    EXPECT_EQ(manager->usage(), 0u);

    // A failed resource may be loaded again.
    manager->refuseLoads = false;
    EXPECT_TRUE(refusedResource->requestLoad());
    EXPECT_FALSE(refusedResource->hasFailed());
    frame();
    EXPECT_EQ(textOf(refusedResource), "abc");
}

TEST_F(Resources, AReadWithoutDataIsRestartedByLaterUpdatesButNotForEver)
{
    Script late;
    late.text = "late";
    late.emptyReads = 3;
    Script never;
    never.never = true;
    const std::uint32_t lateId = addScripted("late.bin", late);
    const std::uint32_t neverId = addScripted("never.bin", never);
    auto manager = Core::makeRef<TestManager>();
    RefPtr<ResourceBase> lateResource = manager->getResource(lateId);
    RefPtr<ResourceBase> neverResource = manager->getResource(neverId);
    lateResource->requestLoad();
    neverResource->requestLoad();
    // The request makes the first read. The first three frames make reads 2 to 4, and the fourth
    // loads what read 4 brought, so the resource is still missing before each of the four frames.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(lateResource->isLoaded());
        frame();
    }
    EXPECT_TRUE(lateResource->isLoaded());
    EXPECT_EQ(late.reads, 4);
    EXPECT_EQ(textOf(lateResource), "late");

    // Four frames have passed, and this loop brings their number to kMaxReadRetries. By then the
    // last permitted retry has been made, but the load has not been given up yet.
    for (std::uint32_t i = 4; i < Core::ResourceManagerBase::kMaxReadRetries; ++i) {
        frame();
    }
    EXPECT_EQ(manager->stateOf(neverId), Data::Streaming);
    frame();
    EXPECT_EQ(manager->stateOf(neverId), Data::Off);
    EXPECT_TRUE(neverResource->hasFailed());
    // The first read and kMaxReadRetries retries; the frame that gave up made no further one.
    EXPECT_EQ(never.reads, static_cast<int>(Core::ResourceManagerBase::kMaxReadRetries) + 1);
    EXPECT_EQ(loadDone.back(), std::make_pair(neverId, false));
}

TEST_F(Resources, AbandonedReadsLetAManagerGoWhoseWaitingHandleHoldsItsOwnResource)
{
    bool destroyed = false;
    RefPtr<TestManager> manager = Core::makeRef<TestManager>(&destroyed);
    HeldReads reads;
    addHeldReads(reads, *manager);
    // The bindings are names for the members of `reads`, not copies, so resetting a source below
    // changes the script itself.
    auto& [waiting, finished, waitingId, finishedId] = reads;
    // Loads asked of the manager itself, without a resource whose drop would give them up.
    ASSERT_TRUE(manager->load(waitingId));
    ASSERT_TRUE(manager->load(finishedId));
    // The handles opened by the two loads have references of their own. With the script's dropped,
    // the circle of manager, pending read, handle and source is closed, and resetting `manager`
    // alone could not free it.
    waiting.source.reset();
    finished.source.reset();

    // The one read is parked for a retry, the other's result waits for the update; both hold
    // the source and so the manager.
    EXPECT_EQ(manager->stateOf(waitingId), Data::Streaming);
    EXPECT_EQ(manager->stateOf(finishedId), Data::Streaming);
    // Giving up the pending reads destroys their handles, and with them the references that close
    // the circle.
    manager->abandonReads();
    EXPECT_TRUE(waiting.handleGone.wait());
    EXPECT_TRUE(finished.handleGone.wait());
    manager.reset();
    EXPECT_TRUE(destroyed) << "nothing holds the manager any more";
}

TEST_F(Resources, AResourceDroppedWhileBeingReadGivesUpItsReadAndNothingKeepsTheManager)
{
    bool destroyed = false;
    RefPtr<TestManager> manager = Core::makeRef<TestManager>(&destroyed);
    HeldReads reads;
    addHeldReads(reads, *manager);
    auto& [waiting, finished, waitingId, finishedId] = reads;
    // Here the loads are wanted by resources, so dropping the resource is enough to give up its
    // read and abandonReads is not called.
    RefPtr<ResourceBase> waitingResource = manager->getResource(waitingId);
    RefPtr<ResourceBase> finishedResource = manager->getResource(finishedId);
    ASSERT_TRUE(waitingResource->requestLoad());
    ASSERT_TRUE(finishedResource->requestLoad());
    waiting.source.reset();
    finished.source.reset();

    // The parked read goes with the last reference, its handle (and so the source) with it.
    waitingResource.reset();
    EXPECT_TRUE(waiting.handleGone.wait());
    EXPECT_EQ(manager->stateOf(waitingId), 99u) << "its record went";
    // This read has already finished and its result is waiting. The record goes now, the result
    // with its handle at the next update.
    finishedResource.reset();
    EXPECT_EQ(manager->stateOf(finishedId), 99u);

    // The result that was waiting is nobody's: the update drops it unloaded.
    frame();
    EXPECT_TRUE(finished.handleGone.wait());
    EXPECT_EQ(manager->loads, 0);
    EXPECT_TRUE(loadDone.empty());
    // This includes the record of source.txt, whose resource was held by nothing but the two
    // handles.
    EXPECT_EQ(manager->recordCount(), 0u);
    EXPECT_EQ(manager->usage(), 0u);
    // A read still parked would be tried again in these updates and raise its count above 1.
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_EQ(waiting.reads, 1) << "a given-up read is not restarted";
    manager.reset();
    EXPECT_TRUE(destroyed) << "without abandoning its reads";

    // The same file asked for again loads anew.
    auto again = Core::makeRef<TestManager>();
    const std::uint32_t lateId = addFile("late.txt", "late");
    RefPtr<ResourceBase> late = again->getResource(lateId);
    ASSERT_TRUE(late->requestLoad());
    late.reset();
    late = again->getResource(lateId);
    // This is a new record under the same id, while the result of the first read may still be
    // waiting. That result must not be taken for the new record's own, so the state is off and the
    // load has to be asked for again.
    EXPECT_EQ(again->stateOf(lateId), Data::Off);
    ASSERT_TRUE(late->requestLoad());
    frame();
    EXPECT_EQ(textOf(late), "late");
    EXPECT_EQ(again->loads, 1) << "only the read still wanted was loaded";
}

TEST_F(Resources, AResourceDroppedWhileReadAgainGoesWithItsOldData)
{
    const std::uint32_t id = addFile("changing.txt", "1234");
    auto manager = Core::makeRef<TestManager>();
    manager->setBudget(100);
    RefPtr<ResourceBase> resource = manager->getResource(id);
    resource->requestLoad();
    frame();
    ASSERT_EQ(manager->usage(), 4u);
    loadDone.clear();

    manager->suspendUpdates();
    ASSERT_TRUE(manager->reload(id));
    // A loaded record within the budget of 100 would stay without a holder. This one is in the
    // middle of a reload, so it is removed at once together with its 4 old bytes, and its read is
    // given up.
    resource.reset();
    EXPECT_EQ(manager->recordCount(), 0u);
    EXPECT_EQ(manager->usage(), 0u);
    EXPECT_EQ(manager->unloads, 1);
    manager->resumeUpdates();
    frame();
    EXPECT_EQ(manager->loads, 1) << "the read given up loads nothing";
    EXPECT_TRUE(loadDone.empty());
    EXPECT_EQ(manager->recordCount(), 0u);
}

TEST_F(Resources, AReadOnTheWorkerWhoseResourceWasDroppedEndsOnTheMainThreadUnused)
{
    startWorker();
    Script slow;
    slow.text = "unwanted";
    slow.onWorker = true;
    slow.gated = true;
    const std::uint32_t id = addScripted("slow.bin", slow);
    bool destroyed = false;
    auto manager = RefPtr<TestManager>::adopt(new TestManager(&destroyed));
    RefPtr<ResourceBase> resource = manager->getResource(id);
    ASSERT_TRUE(resource->requestLoad());
    // From here the worker is inside the read and stays there until the gate opens, so the drop
    // below happens during the read.
    ASSERT_TRUE(slow.reading.wait());
    resource.reset();
    EXPECT_EQ(manager->recordCount(), 0u);
    slow.gateOpened.set();
    // The wait is for the end of the read, not for a load: no record is left whose state could be
    // watched.
    ASSERT_TRUE(tickUntil([&] { return manager->endedReads() > 0; }));
    frame();
    EXPECT_TRUE(slow.handleGone.wait());
    EXPECT_EQ(manager->loads, 0);
    EXPECT_TRUE(loadDone.empty());
    manager.reset();
    EXPECT_TRUE(destroyed);
    // Done here because `slow` is a local variable and TearDown runs after it is gone, while
    // handles used on the worker refer to it.
    Core::TaskScheduler::replaceInstance(nullptr);
    scheduler.reset();
}

TEST_F(Resources, ASuspendedManagerWaitsWithItsResults)
{
    const std::uint32_t id = addFile("wait.txt", "w");
    auto manager = Core::makeRef<TestManager>();
    RefPtr<ResourceBase> resource = manager->getResource(id);
    // Suspensions are counted. After two of them one resume is not enough, so the result waits
    // through the first two frames and is loaded in the third.
    manager->suspendUpdates();
    manager->suspendUpdates();
    resource->requestLoad();
    frame();
    manager->resumeUpdates();
    frame();
    EXPECT_FALSE(resource->isLoaded());
    manager->resumeUpdates();
    frame();
    EXPECT_TRUE(resource->isLoaded());
}

TEST_F(Resources, AResourceThatNeverLoadedGoesWithItsRecord)
{
    const std::uint32_t id = addFile("unused.txt", "u");
    auto manager = Core::makeRef<TestManager>();
    RefPtr<ResourceBase> resource = manager->getResource(id);
    EXPECT_EQ(manager->recordCount(), 1u);
    // `manager` and the resource hold one reference each; the record adds none.
    EXPECT_EQ(manager->referenceCount(), 2);
    resource.reset();
    EXPECT_EQ(manager->recordCount(), 0u);
    EXPECT_EQ(manager->referenceCount(), 1);
}

TEST_F(Resources, DiskFilesAreReadOnTheWorkerOnceForTwoLoads)
{
    startWorker();
    Script slow;
    slow.text = "from the worker";
    slow.onWorker = true;
    slow.gated = true;
    const std::uint32_t id = addScripted("slow.bin", slow);
    auto manager = Core::makeRef<TestManager>();
    RefPtr<ResourceBase> resource = manager->getResource(id);
    EXPECT_TRUE(manager->load(id));
    // The gate is still closed, so the first read cannot have finished and this request meets a
    // record that is streaming.
    EXPECT_FALSE(manager->load(id));
    slow.gateOpened.set();
    ASSERT_TRUE(tickUntil([&] { return resource->isLoaded(); }));
    EXPECT_EQ(slow.reads, 1);
    EXPECT_EQ(textOf(resource), "from the worker");
}

TEST_F(Resources, AWaitForEndedReadsReturnsOnceAWorkerReadEnds)
{
    startWorker();
    Script slow;
    slow.text = "ended";
    slow.onWorker = true;
    slow.gated = true;
    Script empty;
    empty.emptyReads = 1;
    empty.text = "second read";
    empty.onWorker = true;
    const std::uint32_t slowId = addScripted("slow.bin", slow);
    const std::uint32_t emptyId = addScripted("empty.bin", empty);
    auto manager = Core::makeRef<TestManager>();
    RefPtr<ResourceBase> resource = manager->getResource(slowId);
    // The starting point for the wait below, which ends once the count has gone past it. Passing
    // the count in covers a read that ends before the wait has begun.
    const std::uint64_t before = manager->endedReads();
    EXPECT_TRUE(manager->load(slowId));
    ASSERT_TRUE(slow.reading.wait());
    EXPECT_EQ(manager->endedReads(), before) << "a read under way has not ended";
    // The wait cannot end by its bound first: the read only ends when the gate opens.
    std::thread opener([&] { slow.gateOpened.set(); });
    manager->waitForEndedReads(before, 600000);
    opener.join();
    // A read counts as ended before its data is loaded, so the load still has to be waited for.
    EXPECT_EQ(manager->endedReads(), before + 1);
    ASSERT_TRUE(tickUntil([&] { return resource->isLoaded(); }));

    // A read that gives no data ends too (parked for the next update).
    RefPtr<ResourceBase> emptyResource = manager->getResource(emptyId);
    EXPECT_TRUE(manager->load(emptyId));
    // The starting point moves on by one, or the read of slow.bin would satisfy this wait at once.
    manager->waitForEndedReads(before + 1, 600000);
    EXPECT_EQ(manager->endedReads(), before + 2);
    EXPECT_FALSE(emptyResource->isLoaded());
    ASSERT_TRUE(tickUntil([&] { return emptyResource->isLoaded(); }));
    EXPECT_EQ(manager->endedReads(), before + 3);
}

TEST_F(Resources, AManagerThatGoesWhileAReadRunsIsLeftAlone)
{
    startWorker();
    Script slow;
    slow.text = "too late";
    slow.onWorker = true;
    slow.gated = true;
    const std::uint32_t id = addScripted("slow.bin", slow);
    bool destroyed = false;
    auto manager = RefPtr<TestManager>::adopt(new TestManager(&destroyed));
    // No resource is asked for, so `manager` is the one holder and the reset below destroys the
    // manager in the middle of the read.
    EXPECT_TRUE(manager->load(id));
    ASSERT_TRUE(slow.reading.wait());
    // A read in progress does not keep its manager alive, so the worker must find out that the
    // manager is gone before it delivers anything.
    manager.reset();
    EXPECT_TRUE(destroyed);
    slow.gateOpened.set();
    // The worker dropped the finished read and its handle without reaching the manager.
    ASSERT_TRUE(slow.handleGone.wait());
    Core::TaskScheduler::replaceInstance(nullptr);
    scheduler.reset();
}

TEST_F(Resources, ResourcesComeAndGoOnManyThreadsWhileTheMainThreadUpdates)
{
    const std::uint32_t id = addFile("shared.txt", "shared bytes");
    auto manager = Core::makeRef<TestManager>();
    std::atomic<int> running{4};
    std::atomic<int> missing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // `t` is copied, since the loop variable changes and ends before the threads do. The rest
        // is shared by reference and lives until they have been joined.
        threads.emplace_back([&, t] {
            // A thread registers with the core before it first uses the manager, and leaves the
            // core before it is counted as finished.
            core().initThread(false);
            for (int i = 0; i < 2000; ++i) {
                RefPtr<ResourceBase> resource = manager->getResource(id);
                if (!resource || resource->id() != id) {
                    ++missing;
                    continue;
                }
                // One round in five asks for a load, shifted from thread to thread: thread 0 at i
                // = 0, 5, 10 and thread 1 at i = 4, 9, 14. In the other rounds a resource can come
                // and go without a request from that thread.
                if ((i + t) % 5 == 0) {
                    resource->requestLoad();
                }
                if (resource->isLoaded()) {
                    // The text is thrown away. Touching the bytes is the point, as the data must
                    // not be freed while this thread holds the resource.
                    textOf(static_cast<Core::GenericResource&>(*resource).buffer());
                }
            }
            core().exitThread();
            --running;
        });
    }
    // Results become loaded data in the main thread's updates, so the frames have to go on for the
    // threads to meet loads and evictions at all.
    while (running.load() != 0) {
        frame();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Clears up results that arrived after the last frame of the loop.
    frame();
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(manager->recordCount(), 0u);
    EXPECT_EQ(manager->usage(), 0u);
}

// Decisive under ThreadSanitizer: the holder's last read of the record must come before the
// eviction that frees it, ordered by nothing but the count the manager sees drop to 0.
TEST_F(Resources, TheLastUseOfADyingResourceComesBeforeTheEvictionThatFreesItsRecord)
{
    const std::uint32_t id = addFile("dying.txt", "bytes");
    auto manager = Core::makeRef<TestManager>();
    std::atomic<bool> dying{false};
    manager->announceDying = &dying;
    RefPtr<ResourceBase> resource = manager->getResource(id);
    resource->requestLoad();
    frame();
    ASSERT_TRUE(resource->isLoaded());
    manager->setBudget(0); // held: it stays for now
    // Kept for comparing addresses; it is not dereferenced once the resource may be gone.
    const ResourceBase* dyingResource = resource.get();

    std::uint32_t lastUse = 0;
    std::thread holder;
    {
        // Holding the lock stops the other thread inside its release, after the count has reached
        // 0 and before the manager has taken note. The request for the same id below has to arrive
        // in just that gap.
        const std::lock_guard lock(manager->lock());
        // The reference is moved, so the thread holds the last one; `mutable` lets it reset the
        // captured member.
        holder = std::thread([&, held = std::move(resource)]() mutable {
            core().initThread(false);
            // The use whose order matters: it reads the record that the main thread is about to
            // free.
            lastUse = held->record().id();
            held.reset(); // waits in the manager's release until the main thread lets go
            core().exitThread();
        });
        while (!dying.load(std::memory_order_relaxed)) {
            std::this_thread::yield();
        }
        // The dying resource is not handed out again; dropping its successor evicts the record.
        RefPtr<ResourceBase> successor = manager->getResource(id);
        EXPECT_TRUE(successor);
        EXPECT_NE(successor.get(), dyingResource);
        successor.reset();
        EXPECT_EQ(manager->findData(id), nullptr);
    }
    // The join comes after the block, because the thread needs the manager's lock to finish;
    // joining inside it would wait for ever.
    holder.join();
    EXPECT_EQ(lastUse, id);
    EXPECT_EQ(manager->recordCount(), 0u);
    EXPECT_EQ(manager->usage(), 0u);
}

TEST_F(Resources, ManagerIdsDynamicIdsAndSingletons)
{
    auto first = Core::makeRef<Core::GenericManager>(nullptr, 7u);
    EXPECT_EQ(first->managerId(), 7u);
    // A manager without an id of its own takes the next of the counter.
    class Plain : public Core::ResourceManagerBase {
    public:
        bool loadData(Data&, Core::Buffer&) override { return true; }
        bool unloadData(Data&) override { return true; }
    };
    auto a = Core::makeRef<Plain>();
    auto b = Core::makeRef<Plain>();
    // A lower bound, since managers made earlier in the process may have moved the counter on. The
    // id of `b` is exact because no manager is made in between.
    EXPECT_GE(a->managerId(), Core::ResourceManagerBase::kFirstManagerId);
    EXPECT_EQ(b->managerId(), a->managerId() + 1);
    EXPECT_NE(a->dynamicId(), b->dynamicId());
    EXPECT_NE(a->dynamicId(), 0u);
    const std::uint32_t number = b->dynamicId();
    b.reset();
    // The number freed by `b` is the next one given out for the same key, so destroying a manager
    // returns its dynamic id.
    EXPECT_EQ(Core::MessageCentral::instance()->allocDynamicId(Core::ResourceManagerBase::kDynamicIdKey), number);

    EXPECT_STREQ(GenericManager::singletonRecord().name, "GenericManager");
    EXPECT_EQ(GenericManager::singletonRecord().create, nullptr);
    EXPECT_STREQ(Core::HavokFileManager::singletonRecord().name, "HavokFileManager");
    EXPECT_EQ(Core::HavokFileManager::singletonRecord().create, nullptr);
    GenericManager::replaceInstance(first.get());
    EXPECT_EQ(GenericManager::instance(), first.get());
    // The singleton takes a reference of its own, which makes 2 with `first`, and gives it back
    // when it is replaced.
    EXPECT_EQ(first->referenceCount(), 2);
    GenericManager::replaceInstance(nullptr);
    EXPECT_EQ(first->referenceCount(), 1);
}

TEST_F(Resources, TheKitFileManagerKeepsTheFilesBytes)
{
    const std::uint32_t id = addFile("scene.hkx", "kit bytes");
    auto manager = Core::makeRef<Core::HavokFileManager>(nullptr, Core::HavokFileManager::kManagerId);
    RefPtr<ResourceBase> resource = manager->getResource(id);
    resource->requestLoad();
    frame();
    // This manager makes resources of its own type, so the cast inside textOf for resources would
    // not fit; the buffer is taken out here instead.
    EXPECT_EQ(textOf(static_cast<Core::HavokFileResource&>(*resource).buffer()), "kit bytes");
    manager->setBudget(0);
    resource.reset();
    EXPECT_EQ(manager->recordCount(), 0u);
}

} // namespace
