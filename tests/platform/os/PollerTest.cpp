/*
 * Checks waiting on handles with real loopback connections, wake signals, folder watches and files
 * in the temporary folder. A Poller gathers handles and a wait bound, then blocks until a handle
 * is ready or the bound passes; both stay in place between waits until clear() drops them. An
 * EventSet stands behind one handle of its own, which a Poller can watch, and hands out the keys
 * of the sockets that have news. The last tests stream file ranges over a connection with
 * sendFile.
 */
#include "platform/os/DirectoryWatch.h"
#include "platform/os/File.h"
#include "platform/os/Poller.h"
#include "platform/os/Socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Long enough never to pass while a test works: a wait that reaches it has missed its wake-up.
constexpr std::int32_t kGuardMs = 60000;

// A random number and the clock's tick count go into the name, so test runs side by side do not
// write into each other's folder. The folder is only named here; the caller creates and removes
// it.
fs::path uniqueFolder(const char* kind)
{
    return fs::temp_directory_path() /
           (std::string("merchant-") + kind + "-" + std::to_string(std::random_device()()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
}

// A loopback connection: the listener's side and the client's.
struct Connection {
    // The members are built in the order they are declared, and each needs the one before: port 0
    // lets the system pick a free port, the client connects to the port picked, and accept then
    // takes that connection. One thread is enough, because the system completes a loopback connect
    // before accept is called.
    std::optional<os::TcpListener> listener = os::TcpListener::listen({os::kLoopbackIpv4, 0});
    std::optional<os::TcpSocket> client = os::TcpSocket::connect(*listener->localAddress());
    std::optional<os::TcpSocket> server = listener->accept(kGuardMs);
};

TEST(WakeSignal, ARaiseIsReadableUntilClearedAndClearingWithoutOneCostsNothing)
{
    os::WakeSignal signal;
    ASSERT_GE(signal.handle(), 0);
    // clear() tells whether a raise was pending, so it answers false on a fresh signal and returns
    // without waiting for one.
    EXPECT_FALSE(signal.clear());
    os::Poller poller;
    poller.watchRead(signal.handle());
    // A bound of 0 turns wait() into a mere look at the handles. It stays set for the later waits
    // in this test.
    poller.limitWaitMs(0);
    EXPECT_EQ(poller.wait(), 0);

    signal.raise();
    signal.raise(); // raises before a clear count as one
    EXPECT_EQ(poller.wait(), 1);
    EXPECT_TRUE(poller.isReady(signal.handle()));
    EXPECT_TRUE(signal.clear());
    EXPECT_FALSE(signal.clear());
    // The same poller sees the handle idle again, because clear() took the pending raise away.
    EXPECT_EQ(poller.wait(), 0);
    EXPECT_FALSE(poller.isReady(signal.handle()));
}

// Each case makes one of two watched handles ready (from another thread where that is how it
// happens) and expects the unbounded wait to end with just that one ready.
TEST(Poller, AWaitEndsWhenOneOfItsHandlesTurnsReady)
{
    const fs::path folder = uniqueFolder("poller");
    fs::create_directories(folder);
    struct Case {
        const char* name;
        // Gives the handle to wait for and the idle one; then makes the first ready.
        std::function<void(os::Poller&, Connection&, os::WakeSignal&, os::DirectoryWatch&)> arm;
        std::function<int(Connection&, os::WakeSignal&, os::DirectoryWatch&)> ready;
        // Returns the thread it started, if any, to be joined after the wait.
        std::function<std::thread(Connection&, os::WakeSignal&, os::DirectoryWatch&)> act;
    };
    const std::vector<Case> cases = {
        {"bytes on a socket",
         [](os::Poller& p, Connection& c, os::WakeSignal& s, os::DirectoryWatch&) {
             p.watchRead(c.server->waitHandle());
             p.watchRead(s.handle());
         },
         [](Connection& c, os::WakeSignal&, os::DirectoryWatch&) { return c.server->waitHandle(); },
         [](Connection& c, os::WakeSignal&, os::DirectoryWatch&) {
             // The thread gets its own copy of the array, which is gone from this function by the
             // time the thread may run.
             const std::array<std::uint8_t, 3> bytes{1, 2, 3};
             return std::thread([&c, bytes] { c.client->sendAll(bytes); });
         }},
        {"the peer's close",
         [](os::Poller& p, Connection& c, os::WakeSignal& s, os::DirectoryWatch&) {
             // The idle handle is watched first here and the ready one second, so readiness shows
             // at position 1 and not at 0 as in the case before.
             p.watchRead(s.handle());
             p.watchRead(c.server->waitHandle());
         },
         [](Connection& c, os::WakeSignal&, os::DirectoryWatch&) { return c.server->waitHandle(); },
         [](Connection& c, os::WakeSignal&, os::DirectoryWatch&) {
             // The close happens before the wait begins. A connection's end counts as readable, so
             // the wait still ends, and the empty thread returned tells the caller there is
             // nothing to join.
             c.client->close();
             return std::thread();
         }},
        {"a raise on another thread",
         [](os::Poller& p, Connection& c, os::WakeSignal& s, os::DirectoryWatch&) {
             p.watchRead(c.server->waitHandle());
             p.watchRead(s.handle());
         },
         [](Connection&, os::WakeSignal& s, os::DirectoryWatch&) { return s.handle(); },
         [](Connection&, os::WakeSignal& s, os::DirectoryWatch&) { return std::thread([&s] { s.raise(); }); }},
        {"a file written in a watched folder",
         [](os::Poller& p, Connection& c, os::WakeSignal&, os::DirectoryWatch& w) {
             p.watchRead(c.server->waitHandle());
             p.watchRead(w.waitHandle());
         },
         [](Connection&, os::WakeSignal&, os::DirectoryWatch& w) { return w.waitHandle(); },
         [&folder](Connection&, os::WakeSignal&, os::DirectoryWatch&) {
             // The temporary stream is closed at the end of the statement, so the file is created
             // and written before the wait starts.
             std::ofstream(folder / "new.txt") << "new";
             return std::thread();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The connection, the signal and the watch are new for each case, so nothing made ready by
        // one case is left over for the next.
        Connection connection;
        ASSERT_TRUE(connection.server);
        os::WakeSignal signal;
        // The watch has to run before the case writes its file, as it reports changes made from
        // then on.
        std::unique_ptr<os::DirectoryWatch> watch = os::DirectoryWatch::start(folder.string());
        ASSERT_TRUE(watch);
        os::Poller poller;
        c.arm(poller, connection, signal, *watch);
        EXPECT_EQ(poller.handleCount(), 2u);
        poller.limitWaitMs(0);
        EXPECT_EQ(poller.wait(), 0) << "nothing is ready yet";

        // clear() removes the handles as well as the bound of 0, which is why the case is armed a
        // second time below. Without it the smaller bound would win and the real wait would return
        // at once.
        poller.clear();
        EXPECT_EQ(poller.waitLimitMs(), os::Poller::kNoLimit);
        c.arm(poller, connection, signal, *watch);
        poller.limitWaitMs(kGuardMs);
        std::thread acting = c.act(connection, signal, *watch);
        const int readyCount = poller.wait();
        // The join comes before the assertion: a failing ASSERT leaves the function, and
        // destroying a std::thread that is still joinable ends the program.
        if (acting.joinable()) {
            acting.join();
        }
        ASSERT_EQ(readyCount, 1);
        const int ready = c.ready(connection, signal, *watch);
        EXPECT_TRUE(poller.isReady(ready));
        // Positions follow the order of the watch calls. If position 0 is not ready, position 1 is
        // taken as the ready one, and the other must be idle.
        const std::size_t readyAt = poller.isReadyAt(0) ? 0 : 1;
        EXPECT_FALSE(poller.isReadyAt(1 - readyAt));
        // Only the last case creates this file; for the others remove() finds nothing and returns
        // false.
        fs::remove(folder / "new.txt");
    }
    fs::remove_all(folder);
}

TEST(Poller, TheSmallestBoundWinsAndAWritableSocketEndsAWaitForRoom)
{
    os::Poller poller;
    poller.limitWaitMs(kGuardMs);
    poller.limitWaitMs(-5); // taken as no wait at all
    poller.limitWaitMs(100);
    // Of 60000, -5 and 100 the smallest counts, with -5 taken as 0. The later 100 does not raise
    // the bound again.
    EXPECT_EQ(poller.waitLimitMs(), 0);

    Connection connection;
    ASSERT_TRUE(connection.server);
    poller.clear();
    poller.watchRead(-1); // no handle: nothing to watch
    // Nothing has been sent on this new connection, so its send buffer has room and the wait ends
    // at once.
    poller.watchWrite(connection.server->waitHandle());
    poller.limitWaitMs(kGuardMs);
    EXPECT_EQ(poller.handleCount(), 1u);
    EXPECT_EQ(poller.wait(), 1);
    EXPECT_TRUE(poller.isReady(connection.server->waitHandle()));
}

// News is reported once per arrival, under the handle's key, whether or not the bytes were
// read; its own handle is readable while news waits; a removed handle reports nothing.
TEST(EventSet, ReportsEachArrivalOnceUnderItsKey)
{
    Connection first;
    Connection second;
    ASSERT_TRUE(first.server && second.server);
    os::EventSet events;
    ASSERT_GE(events.handle(), 0);
    ASSERT_TRUE(events.add(first.server->waitHandle(), 1));
    ASSERT_TRUE(events.add(second.server->waitHandle(), 2));
    // Takes the waiting news and sorts the keys, so comparisons do not depend on the order in
    // which the sockets are reported.
    const auto take = [&events] {
        std::vector<std::uint64_t> keys;
        events.takeReady(keys);
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    // Looks at the set's own handle with a separate poller and a bound of 0, leaving the waiting
    // poller and its long bound below untouched.
    const auto readable = [&events] {
        os::Poller poller;
        poller.watchRead(events.handle());
        poller.limitWaitMs(0);
        return poller.wait() == 1;
    };
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(readable());

    const std::array<std::uint8_t, 2> bytes{1, 2};
    ASSERT_TRUE(second.client->sendAll(bytes));
    os::Poller poller;
    poller.watchRead(events.handle());
    poller.limitWaitMs(kGuardMs);
    ASSERT_EQ(poller.wait(), 1);
    EXPECT_EQ(take(), std::vector<std::uint64_t>{2});
    EXPECT_TRUE(take().empty()) << "the bytes are still unread, but their news was taken";
    EXPECT_FALSE(readable());

    ASSERT_TRUE(second.client->sendAll(bytes));
    ASSERT_TRUE(first.client->sendAll(bytes));
    ASSERT_EQ(poller.wait(), 1);
    // Both arrivals may take a moment to show; the first news is there already.
    std::vector<std::uint64_t> keys = take();
    // If only key 2 has shown up so far, take() returned one key and the next wait blocks until
    // key 1's news arrives. A repeated report of key 2 would end the loop with the wrong pair and
    // fail the comparison.
    while (keys.size() < 2) {
        ASSERT_EQ(poller.wait(), 1);
        const std::vector<std::uint64_t> more = take();
        keys.insert(keys.end(), more.begin(), more.end());
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::uint64_t>{1, 2}));

    // The first socket is removed before it gets bytes and an end of its own, so the second
    // socket's close is the one piece of news left.
    events.remove(first.server->waitHandle());
    ASSERT_TRUE(first.client->sendAll(bytes));
    first.client->close();
    second.client->close(); // the peer's end is news too
    ASSERT_EQ(poller.wait(), 1);
    EXPECT_EQ(take(), std::vector<std::uint64_t>{2});
}

// The file's bytes from an offset go to the connection as they are, the offset moving on; a
// range past the file's end ends with a send of nothing.
TEST(TcpSocket, FileRangesGoStraightFromTheFile)
{
    const fs::path folder = uniqueFolder("sendfile");
    fs::create_directories(folder);
    // Three MiB, 3145728 bytes, of random content from a fixed seed: misplaced ranges show up as
    // differences, and each run uses the same bytes.
    std::string content(3 << 20, '\0');
    std::mt19937 random(5);
    for (char& c : content) {
        c = static_cast<char>(random());
    }
    std::ofstream(folder / "data.bin", std::ios::binary) << content;
    const os::File file = os::File::openRead((folder / "data.bin").string());
    ASSERT_TRUE(file.isOpen());

    struct Case {
        std::uint64_t offset;
        std::size_t count;
    };
    // The third range is 3144728 bytes long and ends exactly at the file's last byte; the fourth
    // takes just the last three, from offset 3145725.
    for (const Case c : {Case{0, 10}, Case{17, 1000}, Case{1000, content.size() - 1000}, Case{content.size() - 3, 3}}) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.count));
        Connection connection;
        ASSERT_TRUE(connection.server);
        ASSERT_TRUE(connection.client->setReceiveTimeoutMs(kGuardMs));
        std::string received;
        // The client reads on another thread while the file is sent. With nobody reading, the
        // large range could fill the socket buffers and leave the sender stuck.
        std::thread reader([&] {
            std::vector<std::uint8_t> buffer(1 << 16);
            while (received.size() < c.count) {
                const auto got = connection.client->receive(buffer);
                if (got.status != os::TcpSocket::Received::Status::Data) {
                    break;
                }
                received.append(reinterpret_cast<const char*>(buffer.data()), got.size);
            }
        });
        std::uint64_t offset = c.offset;
        std::size_t sent = 0;
        while (sent < c.count) {
            const os::TcpSocket::Sent result = connection.server->sendFile(file, offset, c.count - sent);
            ASSERT_EQ(result.status, os::TcpSocket::Sent::Status::Data);
            ASSERT_GT(result.size, 0u);
            sent += result.size;
            // sendFile moves the offset on by what it sent, so the next call goes on from there.
            // For the range at 17, sending all 1000 bytes leaves the offset at 1017.
            EXPECT_EQ(offset, c.offset + sent);
        }
        reader.join();
        // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of binary data.
        EXPECT_TRUE(received == content.substr(c.offset, c.count)) << "the bytes differ from the file";
    }

    Connection connection;
    ASSERT_TRUE(connection.server);
    std::uint64_t atEnd = content.size();
    const os::TcpSocket::Sent past = connection.server->sendFile(file, atEnd, 10);
    EXPECT_EQ(past.status, os::TcpSocket::Sent::Status::Data);
    EXPECT_EQ(past.size, 0u);
    EXPECT_EQ(atEnd, content.size());
    fs::remove_all(folder);
}

TEST(TcpSocket, SendingAFileToAClosedPeerFailsWithoutEndingTheProcess)
{
    const fs::path folder = uniqueFolder("sendfile-closed");
    fs::create_directories(folder);
    std::ofstream(folder / "data.bin", std::ios::binary) << std::string(1 << 20, 'd');
    const os::File file = os::File::openRead((folder / "data.bin").string());
    Connection connection;
    ASSERT_TRUE(connection.server);
    connection.client->close();
    os::TcpSocket::Sent sent{os::TcpSocket::Sent::Status::Data, 0};
    // The first sends may still succeed, as the system takes bytes before it learns that the peer
    // is gone. The loop goes on until Closed is reported, starting from offset 0 each time so that
    // there is always data to send. A SIGPIPE from such a send would end the whole test program.
    for (int i = 0; i < 1000 && sent.status != os::TcpSocket::Sent::Status::Closed; ++i) {
        std::uint64_t offset = 0;
        sent = connection.server->sendFile(file, offset, 1 << 20);
    }
    EXPECT_EQ(sent.status, os::TcpSocket::Sent::Status::Closed);
    fs::remove_all(folder);
}

} // namespace
