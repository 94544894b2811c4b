// The web server on loopback against a plain socket writer of the same bytes. One client on a
// kept-open connection asks for a 1 KB file, a folder listing and a 50 MB file from the server
// (which runs its frames on a thread of its own, as fast as it can) and, interleaved, from a
// minimal loop that answers every request with the very bytes the server gave. Counters:
// the rate of each, "ratio" (server rate / reference rate) and, for the small answers, the
// server frames a request takes from its send to the end of its answer.
#include "core/Core.h"
#include "core/CoreInternals.h"
#include "core/Messaging/MessageCentral.h"
#include "core/Messaging/MessageChannel.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "core/TaskScheduler.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/httpd/Httpd.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/SingletonList.h"
#include "platform/os/Socket.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kSmallSize = 1000;
constexpr std::size_t kLargeSize = 50u << 20;
constexpr int kListingFiles = 100;
const char* const kSmallPath = "/bench/small.bin";
const char* const kListingPath = "/bench/listing/";
const char* const kLargePath = "/bench/large.bin";

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string requestFor(const std::string& path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// A blocking client on one kept-open connection; reads each answer to its end by its length.
class Client {
public:
    explicit Client(os::SocketAddress server) : m_socket(os::TcpSocket::connect(server))
    {
        if (!m_socket) {
            std::fprintf(stderr, "httpd_bench: cannot connect\n");
            std::abort();
        }
        m_socket->setNoDelay();
        m_socket->setReceiveTimeoutMs(30000);
    }

    // The whole answer, head and body; empty when the connection failed.
    std::string fetch(const std::string& path)
    {
        if (!m_socket->sendAll(bytesOf(requestFor(path)))) {
            return {};
        }
        std::size_t headEnd;
        while ((headEnd = m_pending.find("\r\n\r\n")) == std::string::npos) {
            if (!fill()) {
                return {};
            }
        }
        const std::size_t at = m_pending.find("Content-Length: ");
        if (at == std::string::npos || at > headEnd) {
            return {};
        }
        const std::size_t total = headEnd + 4 + std::stoull(m_pending.substr(at + 16, 20));
        while (m_pending.size() < total) {
            if (!fill()) {
                return {};
            }
        }
        std::string answer = m_pending.substr(0, total);
        m_pending.erase(0, total);
        return answer;
    }

private:
    bool fill()
    {
        const auto received = m_socket->receive(m_buffer);
        if (received.status != os::TcpSocket::Received::Status::Data) {
            return false;
        }
        m_pending.append(reinterpret_cast<const char*>(m_buffer.data()), received.size);
        return true;
    }

    std::optional<os::TcpSocket> m_socket;
    std::vector<std::uint8_t> m_buffer = std::vector<std::uint8_t>(1 << 18);
    std::string m_pending;
};

// The web server over a folder of its own, run by a thread of its own frame after frame.
class ServerHost {
public:
    ServerHost()
    {
        m_folder = std::filesystem::temp_directory_path() /
                   ("merchant-httpd-bench-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(m_folder / "bench/listing");
        write("bench/small.bin", std::string(kSmallSize, 's'));
        std::string large(kLargeSize, '\0');
        std::mt19937 random(11);
        for (char& c : large) {
            c = static_cast<char>(random());
        }
        write("bench/large.bin", large);
        for (int i = 0; i < kListingFiles; ++i) {
            write("bench/listing/entry number " + std::to_string(i) + ".txt", std::to_string(i));
        }
        std::promise<os::SocketAddress> started;
        auto address = started.get_future();
        m_thread = std::thread([this, &started] { run(started); });
        m_address = address.get();
    }

    ~ServerHost()
    {
        m_stop = true;
        m_thread.join();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    os::SocketAddress address() const { return m_address; }
    std::uint64_t frames() const { return m_frames.load(std::memory_order_relaxed); }

private:
    void write(const std::string& relative, const std::string& content)
    {
        std::ofstream(m_folder / relative, std::ios::binary) << content;
    }

    void run(std::promise<os::SocketAddress>& started)
    {
        Core::Core core;
        Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
        Core::MessageCentral::replaceInstance(Core::makeRef<Core::MessageCentral>().get());
        kit::MemoryRouter::setCurrent(&core.initMemorySystem(Core::Core::kMemoryModeFreeList));
        {
            auto internals = Core::makeRef<Core::CoreInternals>();
            Core::CoreInternals::replaceInstance(internals.get());
            auto systemQueue = Core::makeRef<Core::MessageQueue>(Core::MessageChannel::kSystem);
            Core::ThreadSystemQueue::set(systemQueue.get());
            auto root = Core::makeRef<Core::FsRoot>();
            Core::FsRoot::replaceInstance(root.get());
            root->createTree();
            auto scheduler = Core::makeRef<Core::TaskScheduler>(core);
            Core::TaskScheduler::replaceInstance(scheduler.get());
            auto disk = Core::makeRef<Core::FsProviderWin32>(core);
            const std::filesystem::path previous = std::filesystem::current_path();
            std::filesystem::current_path(m_folder);
            auto server = Core::makeRef<Core::Httpd>();
            if (!disk->mount(m_folder.string().c_str(), root->root()) ||
                !server->start({os::kLoopbackIpv4, 0})) {
                std::fprintf(stderr, "httpd_bench: cannot start the server\n");
                std::abort();
            }
            started.set_value(*server->localAddress());
            while (!m_stop.load()) {
                internals->tick();
                systemQueue->dispatchAll();
                m_frames.fetch_add(1, std::memory_order_relaxed);
            }
            server.reset();
            std::filesystem::current_path(previous);
            disk.reset();
            Core::TaskScheduler::replaceInstance(nullptr);
            scheduler.reset();
            Core::FsRoot::replaceInstance(nullptr);
            root.reset();
            Core::ThreadSystemQueue::release();
            systemQueue.reset();
            Core::CoreInternals::replaceInstance(nullptr);
        }
        core.quitMemorySystem();
        Core::MessageCentral::replaceInstance(nullptr);
        Core::StringDatabase::replaceInstance(nullptr);
    }

    std::filesystem::path m_folder;
    std::thread m_thread;
    os::SocketAddress m_address;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_frames{0};
};

// The reference: a minimal loop that reads each request head and writes the answer's bytes
// with one blocking send.
class ReferenceHost {
public:
    explicit ReferenceHost(std::map<std::string, std::string> answers) : m_answers(std::move(answers))
    {
        m_listener = os::TcpListener::listen({os::kLoopbackIpv4, 0});
        if (!m_listener) {
            std::fprintf(stderr, "httpd_bench: cannot listen\n");
            std::abort();
        }
        m_thread = std::thread([this] { run(); });
    }
    ~ReferenceHost()
    {
        m_stop = true;
        m_thread.join();
    }

    os::SocketAddress address() const { return *m_listener->localAddress(); }

private:
    void run()
    {
        while (!m_stop.load()) {
            std::optional<os::TcpSocket> connection = m_listener->accept(50);
            if (!connection) {
                continue;
            }
            connection->setNoDelay();
            connection->setReceiveTimeoutMs(100);
            serve(*connection);
        }
    }

    void serve(os::TcpSocket& connection)
    {
        std::string pending;
        std::vector<std::uint8_t> buffer(4096);
        while (!m_stop.load()) {
            const std::size_t end = pending.find("\r\n\r\n");
            if (end == std::string::npos) {
                const auto received = connection.receive(buffer);
                if (received.status == os::TcpSocket::Received::Status::Closed) {
                    return;
                }
                pending.append(reinterpret_cast<const char*>(buffer.data()), received.size);
                continue;
            }
            const std::string path = pending.substr(4, pending.find(' ', 4) - 4);
            pending.erase(0, end + 4);
            const auto answer = m_answers.find(path);
            if (answer == m_answers.end() || !connection.sendAll(bytesOf(answer->second))) {
                return;
            }
        }
    }

    std::map<std::string, std::string> m_answers;
    std::optional<os::TcpListener> m_listener;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

struct Hosts {
    ServerHost server;
    std::unique_ptr<ReferenceHost> reference;

    Hosts()
    {
        Client client(server.address());
        std::map<std::string, std::string> answers;
        for (const char* path : {kSmallPath, kListingPath, kLargePath}) {
            answers[path] = client.fetch(path);
            if (answers[path].empty()) {
                std::fprintf(stderr, "httpd_bench: no answer for %s\n", path);
                std::abort();
            }
        }
        reference = std::make_unique<ReferenceHost>(std::move(answers));
    }

    static Hosts& get()
    {
        static Hosts hosts;
        return hosts;
    }
};

// Each iteration fetches the path once from each side; the reported time is the server's.
void fetchBoth(benchmark::State& state, const char* path, bool countFrames)
{
    using Clock = std::chrono::steady_clock;
    Hosts& hosts = Hosts::get();
    Client server(hosts.server.address());
    Client reference(hosts.reference->address());
    double serverSeconds = 0;
    double referenceSeconds = 0;
    std::uint64_t frames = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::uint64_t frameBefore = hosts.server.frames();
        const auto start = Clock::now();
        const std::string answer = server.fetch(path);
        const auto served = Clock::now();
        const std::uint64_t frameAfter = hosts.server.frames();
        const std::string expected = reference.fetch(path);
        const auto end = Clock::now();
        if (answer.empty() || answer.size() != expected.size()) {
            state.SkipWithError("the answers differ");
            return;
        }
        const double seconds = std::chrono::duration<double>(served - start).count();
        state.SetIterationTime(seconds);
        serverSeconds += seconds;
        referenceSeconds += std::chrono::duration<double>(end - served).count();
        frames += frameAfter - frameBefore;
        bytes = answer.size();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    state.counters["per_s"] = iterations / serverSeconds;
    state.counters["reference_per_s"] = iterations / referenceSeconds;
    state.counters["ratio"] = referenceSeconds / serverSeconds;
    if (countFrames) {
        state.counters["frames_per_answer"] = static_cast<double>(frames) / iterations;
    }
}

void BM_HttpdSmallFile(benchmark::State& state) { fetchBoth(state, kSmallPath, true); }
void BM_HttpdListing(benchmark::State& state) { fetchBoth(state, kListingPath, true); }
void BM_HttpdLargeFile(benchmark::State& state) { fetchBoth(state, kLargePath, false); }

BENCHMARK(BM_HttpdSmallFile)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HttpdListing)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HttpdLargeFile)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
