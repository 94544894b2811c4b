#pragma once
#include "core/Core.h"
#include "core/CoreInternals.h"
#include "core/Messaging/MessageCentral.h"
#include "core/Messaging/MessageChannel.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsProvider.h"
#include "core/Vfs/FsRoot.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/SingletonList.h"
#include "platform/os/Clock.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace VfsTest {

// A folder of its own below the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_path =
            std::filesystem::temp_directory_path() / ("merchant-vfs-" + std::to_string(std::random_device()()) + "-" +
                                                      std::to_string(stamp) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string string() const { return m_path.string(); }

    // Writes the file (making its folders) with the content.
    void write(const std::string& relative, const std::string& content) const
    {
        const auto file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};

// Makes a folder the working folder for the scope.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& path) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// A provider of plain in-memory files for tree tests: opens nothing.
class TestProvider : public Core::FsProvider {
public:
    Core::RefPtr<Core::FsHandle> open(const Core::FsNode&, Core::FsNode::ProviderData) override { return {}; }
    const char* name() const override { return "TestProvider"; }
};

// Brings up what the file tree needs: the string database, the message central, the core's
// memory system, the per-frame tick, the main thread's "!System!" queue (whose change
// messages are recorded) and an empty tree.
class VfsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strings.emplace(Core::makeRef<Core::StringDatabase>().get());
        m_central.emplace(Core::makeRef<Core::MessageCentral>().get());
        kit::MemoryRouter::setCurrent(&m_core.initMemorySystem(Core::Core::kMemoryModeFreeList));

        m_internals = Core::makeRef<Core::CoreInternals>();
        Core::CoreInternals::replaceInstance(m_internals.get());
        m_systemQueue = Core::makeRef<Core::MessageQueue>(Core::MessageChannel::kSystem);
        Core::ThreadSystemQueue::set(m_systemQueue.get());
        m_changeConnection =
            m_systemQueue->connect(Core::FsRoot::MsgNodeChangeMessage::kId, this, &VfsFixture::onChange);

        m_root = Core::makeRef<Core::FsRoot>();
        Core::FsRoot::replaceInstance(m_root.get());
        m_root->createTree();
    }

    void TearDown() override
    {
        m_changeConnection.reset();
        Core::FsRoot::replaceInstance(nullptr);
        m_root.reset();
        Core::ThreadSystemQueue::release();
        m_systemQueue.reset();
        Core::CoreInternals::replaceInstance(nullptr);
        m_internals.reset();
        m_core.quitMemorySystem();
        m_central.reset();
        m_strings.reset();
    }

    // The path hashes of the change messages dispatched so far, then forgotten.
    std::vector<std::uint32_t> takeChanges()
    {
        m_systemQueue->dispatchAll();
        return std::exchange(m_changes, {});
    }

    // One frame: the per-frame tick, then the main thread's messages.
    void frame()
    {
        m_internals->tick();
        m_systemQueue->dispatchAll();
    }

    // Runs frames until the condition holds or ten seconds passed.
    template <class F>
    bool tickUntil(F condition)
    {
        const std::uint32_t end = os::processClockMs() + 10000;
        while (os::processClockMs() < end) {
            frame();
            if (condition()) {
                return true;
            }
            os::sleepMs(1);
        }
        return condition();
    }

    Core::FsRoot& root() { return *m_root; }
    Core::FsNode* top() { return m_root->root(); }
    Core::Core& core() { return m_core; }
    Core::MessageQueue& systemQueue() { return *m_systemQueue; }

    // A new node (count 1) owned by the returned link.
    static Core::FsNode::Link makeNode(Core::FsProvider* provider, const char* name, bool directory = false)
    {
        return Core::FsNode::Link::adopt(new Core::FsNode(provider, 0, directory, name));
    }

    std::vector<std::uint32_t> m_changes;

private:
    void onChange(const Core::Message& message)
    {
        m_changes.push_back(static_cast<const Core::FsRoot::MsgNodeChangeMessage&>(message).pathHash());
    }

    Core::Core m_core;
    std::optional<TestSupport::ReplacedInstance<Core::StringDatabase>> m_strings;
    std::optional<TestSupport::ReplacedInstance<Core::MessageCentral>> m_central;
    Core::RefPtr<Core::CoreInternals> m_internals;
    Core::RefPtr<Core::MessageQueue> m_systemQueue;
    Core::MessageQueue::ConnectionRef m_changeConnection;
    Core::RefPtr<Core::FsRoot> m_root;
};

} // namespace VfsTest
