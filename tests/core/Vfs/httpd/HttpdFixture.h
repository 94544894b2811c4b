#pragma once
#include "../VfsFixture.h"

#include "core/Hash.h"
#include "core/Registry.h"
#include "core/TaskScheduler.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsCustomHandleFactory.h"
#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsGeneratedHandle.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/httpd/Httpd.h"
#include "platform/kit/SingletonList.h"
#include "platform/os/Socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace HttpdTest {

// One answer as a client reads it.
struct Response {
    std::string statusLine;
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;                           // decoded when chunked
    std::string rawBody;                        // as it came over the connection
    bool has(const std::string& name) const { return headers.count(name) != 0; }
    std::string header(const std::string& name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// A loopback address of its own for a client (127.0.0.n), as a client elsewhere has one.
inline constexpr std::uint32_t loopbackHost(std::uint32_t n) { return 0x7F000000u | n; }

// A blocking loopback client for the test's own threads, from 127.0.0.1 unless given another
// loopback address.
class Client {
public:
    explicit Client(os::SocketAddress server, std::uint32_t timeoutMs = 20000, std::uint32_t fromIpv4 = 0)
    {
        m_socket = os::TcpSocket::connectFrom({fromIpv4, 0}, server);
        if (m_socket) {
            m_socket->setReceiveTimeoutMs(timeoutMs);
        }
    }

    bool connected() const { return m_socket.has_value(); }
    os::TcpSocket& socket() { return *m_socket; }

    bool send(std::string_view bytes)
    {
        return m_socket && m_socket->sendAll({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }

    // Reads one answer: up to its length, through its last chunk, or to the end of the stream.
    std::optional<Response> read()
    {
        Response response;
        std::size_t headEnd = std::string::npos;
        while ((headEnd = m_pending.find("\r\n\r\n")) == std::string::npos) {
            if (!fill()) {
                return std::nullopt;
            }
        }
        const std::string head = m_pending.substr(0, headEnd);
        m_pending.erase(0, headEnd + 4);
        std::size_t lineEnd = head.find("\r\n");
        response.statusLine = head.substr(0, lineEnd);
        if (response.statusLine.size() > 12) {
            response.status = std::stoi(response.statusLine.substr(9, 3));
        }
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos
                                                                                      : lineEnd - start);
            const std::size_t colon = line.find(": ");
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                response.headers[name] = line.substr(colon + 2);
            }
        }
        if (response.has("content-length")) {
            const std::size_t length = std::stoul(response.header("content-length"));
            while (m_pending.size() < length) {
                if (!fill()) {
                    return std::nullopt;
                }
            }
            response.body = response.rawBody = m_pending.substr(0, length);
            m_pending.erase(0, length);
        } else if (response.header("transfer-encoding") == "chunked") {
            std::size_t at = 0;
            for (;;) {
                std::size_t sizeEnd;
                while ((sizeEnd = m_pending.find("\r\n", at)) == std::string::npos) {
                    if (!fill()) {
                        return std::nullopt;
                    }
                }
                const std::size_t size = std::stoul(m_pending.substr(at, sizeEnd - at), nullptr, 16);
                while (m_pending.size() < sizeEnd + 2 + size + 2) {
                    if (!fill()) {
                        return std::nullopt;
                    }
                }
                response.body += m_pending.substr(sizeEnd + 2, size);
                at = sizeEnd + 2 + size + 2;
                if (size == 0) {
                    break;
                }
            }
            response.rawBody = m_pending.substr(0, at);
            m_pending.erase(0, at);
        } else {
            while (fill()) {
            }
            response.body = response.rawBody = std::exchange(m_pending, {});
        }
        return response;
    }

    // Waits for a whole head without taking it.
    bool readHead()
    {
        while (m_pending.find("\r\n\r\n") == std::string::npos) {
            if (!fill()) {
                return false;
            }
        }
        return true;
    }

    // True when the server ends the connection (and sends nothing more) before the time-out.
    bool closedByServer()
    {
        while (m_pending.empty()) {
            std::uint8_t byte = 0;
            const auto received = m_socket->receive({&byte, 1});
            if (received.status == os::TcpSocket::Received::Status::Closed) {
                return true;
            }
            if (received.status == os::TcpSocket::Received::Status::TimedOut) {
                return false;
            }
            m_pending.push_back(static_cast<char>(byte));
        }
        return false;
    }

    // Whatever arrived beyond the answers read.
    const std::string& pending() const { return m_pending; }

private:
    bool fill()
    {
        std::uint8_t buffer[65536];
        const auto received = m_socket->receive(buffer);
        if (received.status != os::TcpSocket::Received::Status::Data) {
            return false;
        }
        m_pending.append(reinterpret_cast<const char*>(buffer), received.size);
        return true;
    }

    std::optional<os::TcpSocket> m_socket;
    std::string m_pending;
};

// A page of the test's own, generated when read; the text comes from the factory.
struct PageText {
    std::string text;
};
class TextPage : public Core::FsGeneratedHandle {
public:
    explicit TextPage(PageText page) : m_text(std::move(page.text)) {}
    Core::RefPtr<Core::Buffer> generate() override
    {
        return Core::RefPtr<Core::Buffer>::adopt(
            new Core::ArrayBuffer<char>(std::vector<char>(m_text.begin(), m_text.end())));
    }

private:
    std::string m_text;
};

// The test's clock: the server reads it once per update.
inline std::atomic<std::int32_t> g_now{1000};
inline std::int32_t testClock() { return g_now.load(); }

// The file tree of the tests with a worker thread, the registry page "Application" and a
// server listening on a loopback port the system chose; the temporary folder is the working
// folder, the one the server serves files from.
class HttpdFixture : public VfsTest::VfsFixture {
protected:
    void SetUp() override
    {
        VfsTest::VfsFixture::SetUp();
        m_workingFolder.emplace(folder.path());
        m_scheduler = Core::makeRef<Core::TaskScheduler>(core());
        Core::TaskScheduler::replaceInstance(m_scheduler.get());
        m_registry = Core::makeRef<Core::Registry>();
        m_replacedRegistry.emplace(m_registry.get());
        m_registry->createApplicationPage();
        m_custom = Core::makeRef<Core::FsCustomHandleProvider>();
        m_memory = Core::makeRef<Core::FsMemoryProvider>();
        m_server = Core::makeRef<Core::Httpd>();
    }

    void TearDown() override
    {
        Core::Httpd::replaceClock(nullptr);
        m_server.reset();
        if (m_startedTree) {
            Core::FsRoot::replaceInstance(nullptr);
            m_startedTree.reset();
        }
        m_disk.reset();
        Core::TaskScheduler::replaceInstance(nullptr);
        m_scheduler.reset();
        m_replacedRegistry.reset();
        m_registry.reset();
        m_custom.reset();
        m_memory.reset();
        m_workingFolder.reset();
        VfsTest::VfsFixture::TearDown();
    }

    // Starts the server on loopback with a port the system chooses.
    os::SocketAddress startServer()
    {
        EXPECT_TRUE(m_server->start({os::kLoopbackIpv4, 0})) << m_server->startError();
        const auto address = m_server->localAddress();
        EXPECT_TRUE(address);
        return address.value_or(os::SocketAddress{});
    }

    // Replaces the tree by one started over the temporary folder, with the built-in providers
    // that resource managers publish their status pages with.
    void startTree()
    {
        m_startedTree = Core::makeRef<Core::FsRoot>();
        Core::FsRoot::replaceInstance(m_startedTree.get());
        m_startedTree->initialize(core());
    }

    // Mounts the temporary folder at the root of the tree.
    void mountFolder()
    {
        m_disk = Core::makeRef<Core::FsProviderWin32>(core());
        ASSERT_TRUE(m_disk->mount(folder.string().c_str(), top()));
    }

    // Mounts a folder of its own (outside the working folder) at a new directory of the root;
    // the caller keeps the provider.
    Core::RefPtr<Core::FsProviderWin32> mountOutside(const VfsTest::TempFolder& outside, const char* name)
    {
        auto directory = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, name));
        EXPECT_TRUE(Core::FsNode::insertInto(directory.get(), Core::FsNode::kInsertInFront, top()));
        auto provider = Core::makeRef<Core::FsProviderWin32>(core());
        EXPECT_TRUE(provider->mount(outside.string().c_str(), directory.get()));
        return provider;
    }

    // A generated page node in the directory (made when missing below the root).
    Core::FsNode* addPage(const char* directory, const char* name, std::string text)
    {
        return addFactory(directory, name,
                          Core::RefPtr<Core::FsCustomHandleFactoryBase>::adopt(
                              new Core::FsCustomHandleFactory<TextPage, PageText>({std::move(text)})));
    }
    Core::FsNode* addFactory(const char* directory, const char* name,
                             Core::RefPtr<Core::FsCustomHandleFactoryBase> factory)
    {
        auto node = Core::FsCustomHandleProvider::addFactory(m_custom.get(), name, std::move(factory));
        Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertInFront, ensureDirectory(directory));
        return node.get();
    }
    Core::FsNode* addMemoryFile(const char* directory, const char* name, std::string content)
    {
        auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(content.begin(), content.end()));
        auto node = Core::FsMemoryProvider::createNode(buffer.get(), m_memory.get(), name);
        Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertInFront, ensureDirectory(directory));
        return node.get();
    }
    Core::FsNode* ensureDirectory(const char* name)
    {
        if (name == nullptr || *name == '\0') {
            return top();
        }
        if (Core::FsNode* existing = top()->findChild(name)) {
            return existing;
        }
        auto made = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, name));
        Core::FsNode::insertInto(made.get(), Core::FsNode::kInsertInFront, top());
        return made.get();
    }

    // Runs the clients on threads of their own while this thread runs frames.
    template <class F>
    auto whileServing(F work, std::uint32_t limitMs = 60000) -> decltype(work())
    {
        auto future = std::async(std::launch::async, std::move(work));
        const std::uint32_t end = os::processClockMs() + limitMs;
        // A frame, then up to a millisecond's wait for the clients to be done.
        for (frame(); future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready; frame()) {
            if (os::processClockMs() > end) {
                ADD_FAILURE() << "the clients did not finish in time";
                break;
            }
        }
        return future.get();
    }

    // One request on a fresh connection, served by frames of this thread.
    std::optional<Response> fetch(os::SocketAddress address, std::string head)
    {
        return whileServing([address, head] {
            Client client(address);
            if (!client.send(head)) {
                return std::optional<Response>();
            }
            return client.read();
        });
    }
    std::optional<Response> get(os::SocketAddress address, const std::string& path)
    {
        return fetch(address, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }

    const char* key(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    Core::Httpd& server() { return *m_server; }
    Core::RegistryPage& applicationPage() { return *m_registry->findPage(Core::Registry::kApplicationPage); }

    VfsTest::TempFolder folder;
    Core::RefPtr<Core::Httpd> m_server;

private:
    std::optional<VfsTest::WorkingFolder> m_workingFolder;
    Core::RefPtr<Core::TaskScheduler> m_scheduler;
    Core::RefPtr<Core::Registry> m_registry;
    std::optional<TestSupport::ReplacedInstance<Core::Registry>> m_replacedRegistry;
    Core::RefPtr<Core::FsCustomHandleProvider> m_custom;
    Core::RefPtr<Core::FsMemoryProvider> m_memory;
    Core::RefPtr<Core::FsProviderWin32> m_disk;
    Core::RefPtr<Core::FsRoot> m_startedTree;
};

} // namespace HttpdTest
