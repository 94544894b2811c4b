// The web server on loopback against a plain static file server. Clients ask for a 1 KB file (on
// one kept-open connection, and on 256 connections at once), a folder listing and a 50 MB file
// from the server, which runs on a thread of its own the way the serve mode runs it (a frame,
// then a wait for its sockets), and, interleaved, from the reference (see ReferenceHost): a
// single-threaded poll loop that serves the same files the way a conventional static file
// server with one worker and sendfile does by default, opening, measuring and closing the file
// for every request, and the listing from memory with the very bytes the server gave. Counters:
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
#include "platform/os/Poller.h"
#include "platform/os/Socket.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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
constexpr int kManyClients = 256;
// The serve mode's bound of its wait between frames (the benchmark stops within it).
constexpr std::int32_t kServeWaitMs = 50;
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
    std::string fetch(const std::string& path) { return ask(path) ? read() : std::string(); }

    bool ask(const std::string& path) { return m_socket->sendAll(bytesOf(requestFor(path))); }

    // The size of the next answer, whose body is received into a scratch buffer and dropped
    // (so that the client's own copying does not weigh on large answers); 0 when the
    // connection failed.
    std::size_t readSize()
    {
        const std::optional<std::size_t> total = answerSize();
        if (!total) {
            return 0;
        }
        if (m_pending.size() >= *total) {
            m_pending.erase(0, *total);
            return *total;
        }
        std::size_t have = m_pending.size();
        m_pending.clear();
        while (have < *total) {
            const std::size_t wanted = std::min(m_buffer.size(), *total - have);
            const auto received = m_socket->receive(std::span(m_buffer).first(wanted));
            if (received.status != os::TcpSocket::Received::Status::Data) {
                return 0;
            }
            have += received.size;
        }
        return *total;
    }

    // The next answer, head and body; empty when the connection failed.
    std::string read()
    {
        const std::optional<std::size_t> size = answerSize();
        if (!size) {
            return {};
        }
        const std::size_t total = *size;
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
    // The whole size of the next answer, once its head is in.
    std::optional<std::size_t> answerSize()
    {
        std::size_t headEnd;
        while ((headEnd = m_pending.find("\r\n\r\n")) == std::string::npos) {
            if (!fill()) {
                return std::nullopt;
            }
        }
        const std::size_t at = m_pending.find("Content-Length: ");
        if (at == std::string::npos || at > headEnd) {
            return std::nullopt;
        }
        return headEnd + 4 + std::stoull(m_pending.substr(at + 16, 20));
    }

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
    std::filesystem::path pathOf(const char* served) const { return m_folder / (served + 1); }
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
            os::Poller poller;
            while (!m_stop.load()) {
                internals->tick();
                systemQueue->dispatchAll();
                m_frames.fetch_add(1, std::memory_order_relaxed);
                internals->waitForWork(poller, kServeWaitMs);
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

// The reference: a conventional static file server with one worker, single-threaded over
// non-blocking sockets and poll. For each request head of a file it opens the file, takes its
// size with fstat, formats the head around that size, sends the head (held back with MSG_MORE)
// and then the body straight from the file with sendfile, and closes the file: no open file is
// kept from one request to the next. A folder listing, which is no file, goes from memory with
// one send.
class ReferenceHost {
public:
    struct Answer {
        std::string head; // the whole answer when there is no file; else the head up to its length
        std::string headTail; // after the length
        std::string file; // the body's file, sent with sendfile
    };

    explicit ReferenceHost(std::map<std::string, Answer> answers) : m_answers(std::move(answers))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(os::kLoopbackIpv4);
        socklen_t length = sizeof(address);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listener, 1024) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::fprintf(stderr, "httpd_bench: cannot listen\n");
            std::abort();
        }
        m_address = {os::kLoopbackIpv4, ntohs(address.sin_port)};
        m_thread = std::thread([this] { run(); });
    }
    ~ReferenceHost()
    {
        m_stop = true;
        m_thread.join();
        for (auto& connection : m_connections) {
            closeFile(connection);
            ::close(connection.fd);
        }
        ::close(m_listener);
    }

    os::SocketAddress address() const { return m_address; }

private:
    struct Connection {
        int fd = -1;
        std::string pending;
        bool answering = false;
        std::string head;
        std::size_t headSent = 0;
        int file = -1;
        std::size_t fileSize = 0;
        off_t fileSent = 0;
    };

    static void closeFile(Connection& connection)
    {
        if (connection.file >= 0) {
            ::close(connection.file);
            connection.file = -1;
        }
    }

    void run()
    {
        std::vector<pollfd> waits;
        while (!m_stop.load(std::memory_order_relaxed)) {
            waits.clear();
            waits.push_back({m_listener, POLLIN, 0});
            for (const Connection& connection : m_connections) {
                waits.push_back({connection.fd, static_cast<short>(connection.answering ? POLLOUT : POLLIN), 0});
            }
            if (::poll(waits.data(), waits.size(), 20) <= 0) {
                continue;
            }
            if (waits[0].revents != 0) {
                int fd;
                while ((fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) {
                    const int on = 1;
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
                    Connection connection;
                    connection.fd = fd;
                    m_connections.push_back(std::move(connection));
                }
            }
            std::size_t kept = 0;
            const std::size_t polled = waits.size() - 1;
            for (std::size_t i = 0; i < m_connections.size(); ++i) {
                const bool ready = i >= polled || waits[i + 1].revents != 0;
                if (!ready || serve(m_connections[i])) {
                    m_connections[kept++] = std::move(m_connections[i]);
                } else {
                    closeFile(m_connections[i]);
                    ::close(m_connections[i].fd);
                }
            }
            m_connections.resize(kept);
        }
    }

    // Opens the answer's file and formats its head; false when the answer cannot be given.
    static bool startAnswer(Connection& connection, const Answer& answer)
    {
        connection.answering = true;
        connection.headSent = 0;
        connection.fileSent = 0;
        if (answer.file.empty()) {
            connection.head = answer.head;
            return true;
        }
        connection.file = ::open(answer.file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status{};
        if (connection.file < 0 || ::fstat(connection.file, &status) != 0) {
            return false;
        }
        connection.fileSize = static_cast<std::size_t>(status.st_size);
        connection.head = answer.head;
        connection.head += std::to_string(status.st_size);
        connection.head += answer.headTail;
        return true;
    }

    // False when the connection ends.
    bool serve(Connection& connection)
    {
        for (;;) {
            if (!connection.answering) {
                const std::size_t end = connection.pending.find("\r\n\r\n");
                if (end == std::string::npos) {
                    char buffer[4096];
                    const ssize_t received = ::recv(connection.fd, buffer, sizeof(buffer), 0);
                    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                        return true;
                    }
                    if (received <= 0) {
                        return false;
                    }
                    connection.pending.append(buffer, static_cast<std::size_t>(received));
                    continue;
                }
                const std::string path = connection.pending.substr(4, connection.pending.find(' ', 4) - 4);
                connection.pending.erase(0, end + 4);
                const auto answer = m_answers.find(path);
                if (answer == m_answers.end() || !startAnswer(connection, answer->second)) {
                    return false;
                }
            }
            while (connection.headSent < connection.head.size()) {
                const ssize_t sent = ::send(connection.fd, connection.head.data() + connection.headSent,
                                            connection.head.size() - connection.headSent,
                                            MSG_NOSIGNAL | (connection.file >= 0 ? MSG_MORE : 0));
                if (sent < 0) {
                    return errno == EAGAIN || errno == EWOULDBLOCK;
                }
                connection.headSent += static_cast<std::size_t>(sent);
            }
            while (connection.file >= 0 && static_cast<std::size_t>(connection.fileSent) < connection.fileSize) {
                const ssize_t sent = ::sendfile(connection.fd, connection.file, &connection.fileSent,
                                                connection.fileSize - static_cast<std::size_t>(connection.fileSent));
                if (sent < 0) {
                    return errno == EAGAIN || errno == EWOULDBLOCK;
                }
                if (sent == 0) {
                    return false;
                }
            }
            closeFile(connection);
            connection.answering = false;
        }
    }

    std::map<std::string, Answer> m_answers;
    int m_listener = -1;
    os::SocketAddress m_address;
    std::vector<Connection> m_connections;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

struct Hosts {
    ServerHost server;
    std::unique_ptr<ReferenceHost> reference;

    Hosts()
    {
        Client client(server.address());
        std::map<std::string, ReferenceHost::Answer> answers;
        for (const char* path : {kSmallPath, kListingPath, kLargePath}) {
            std::string answer = client.fetch(path);
            if (answer.empty()) {
                std::fprintf(stderr, "httpd_bench: no answer for %s\n", path);
                std::abort();
            }
            if (path == kListingPath) {
                answers[path] = {std::move(answer), {}, {}};
                continue;
            }
            // The reference formats the length from the file and sends the body from it.
            const std::size_t headEnd = answer.find("\r\n\r\n") + 4;
            const std::size_t lengthAt = answer.find("Content-Length: ") + 16;
            const std::size_t lengthEnd = answer.find("\r\n", lengthAt);
            if (lengthAt < 16 || lengthEnd >= headEnd) {
                std::fprintf(stderr, "httpd_bench: no length in the answer for %s\n", path);
                std::abort();
            }
            answers[path] = {answer.substr(0, lengthAt), answer.substr(lengthEnd, headEnd - lengthEnd),
                             server.pathOf(path).string()};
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
        const std::size_t answer = server.ask(path) ? server.readSize() : 0;
        const auto served = Clock::now();
        const std::uint64_t frameAfter = hosts.server.frames();
        const std::size_t expected = reference.ask(path) ? reference.readSize() : 0;
        const auto end = Clock::now();
        if (answer == 0 || answer != expected) {
            state.SkipWithError("the answers differ");
            return;
        }
        const double seconds = std::chrono::duration<double>(served - start).count();
        state.SetIterationTime(seconds);
        serverSeconds += seconds;
        referenceSeconds += std::chrono::duration<double>(end - served).count();
        frames += frameAfter - frameBefore;
        bytes = answer;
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

// Each iteration sends a request on every one of many kept-open connections, then reads every
// answer; once to the server, once to the reference.
void fetchManyBoth(benchmark::State& state, const char* path)
{
    using Clock = std::chrono::steady_clock;
    Hosts& hosts = Hosts::get();
    std::vector<std::unique_ptr<Client>> servers;
    std::vector<std::unique_ptr<Client>> references;
    for (int i = 0; i < kManyClients; ++i) {
        servers.push_back(std::make_unique<Client>(hosts.server.address()));
        references.push_back(std::make_unique<Client>(hosts.reference->address()));
    }
    const auto round = [path](std::vector<std::unique_ptr<Client>>& clients) {
        std::size_t bytes = 0;
        for (auto& client : clients) {
            if (!client->ask(path)) {
                return std::size_t{0};
            }
        }
        for (auto& client : clients) {
            const std::size_t size = client->readSize();
            if (size == 0) {
                return std::size_t{0};
            }
            bytes += size;
        }
        return bytes;
    };
    double serverSeconds = 0;
    double referenceSeconds = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        bytes = round(servers);
        const auto served = Clock::now();
        const std::size_t expected = round(references);
        const auto end = Clock::now();
        if (bytes == 0 || bytes != expected) {
            state.SkipWithError("the answers differ");
            return;
        }
        const double seconds = std::chrono::duration<double>(served - start).count();
        state.SetIterationTime(seconds);
        serverSeconds += seconds;
        referenceSeconds += std::chrono::duration<double>(end - served).count();
    }
    const auto answers = static_cast<double>(state.iterations()) * kManyClients;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    state.counters["per_s"] = answers / serverSeconds;
    state.counters["reference_per_s"] = answers / referenceSeconds;
    state.counters["ratio"] = referenceSeconds / serverSeconds;
}

void BM_HttpdSmallFile(benchmark::State& state) { fetchBoth(state, kSmallPath, true); }
void BM_HttpdSmallFileManyClients(benchmark::State& state) { fetchManyBoth(state, kSmallPath); }
void BM_HttpdListing(benchmark::State& state) { fetchBoth(state, kListingPath, true); }
void BM_HttpdLargeFile(benchmark::State& state) { fetchBoth(state, kLargePath, false); }

// With repetitions, the least of each counter is shown beside the mean and the median.
double least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

BENCHMARK(BM_HttpdSmallFile)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", least);
BENCHMARK(BM_HttpdSmallFileManyClients)->UseManualTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", least);
BENCHMARK(BM_HttpdListing)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", least);
BENCHMARK(BM_HttpdLargeFile)->UseManualTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", least);

} // namespace
