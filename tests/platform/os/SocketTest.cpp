/*
 * Checks address parsing, UDP datagrams and TCP connections over the loopback interface, without
 * any outside network. Each socket test binds to a port the system picks, asks for the local
 * address and connects or sends to it. The blocking tests rely on receive time-outs to end, and
 * use a second thread where one side has to send while the other reads. The non-blocking ones call
 * again in bounded loops, telling data, no room and a closed peer apart by the status returned.
 */
#include "platform/os/Socket.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

// Port 0 asks the system for a free port, so tests have to read the real one from localAddress()
// before connecting.
const os::SocketAddress kLoopbackAnyPort{os::kLoopbackIpv4, 0};

TEST(ParseIpv4, AcceptsDottedQuadsOnly)
{
    struct Case {
        const char* text;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"127.0.0.1", 0x7F000001u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"0.0.0.0", 0u},
        {"10.1.2.3", 0x0A010203u},
        {"256.0.0.1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {"1..3.4", std::nullopt},
        {"0001.2.3.4", std::nullopt},
        {"localhost", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::parseIpv4(c.text), c.expected) << c.text;
    }
}

TEST(UdpSocket, DatagramReachesALoopbackSocketAndTheAnswerComesBack)
{
    std::optional<os::UdpSocket> server = os::UdpSocket::open();
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->bind(kLoopbackAnyPort));
    ASSERT_TRUE(server->setReceiveTimeoutMs(2000));
    const std::optional<os::SocketAddress> serverAddress = server->localAddress();
    ASSERT_TRUE(serverAddress);
    EXPECT_EQ(serverAddress->ipv4, os::kLoopbackIpv4);
    EXPECT_NE(serverAddress->port, 0);

    std::optional<os::UdpSocket> client = os::UdpSocket::open();
    ASSERT_TRUE(client);
    // Permission to broadcast does not get in the way of sending to a single address.
    ASSERT_TRUE(client->allowBroadcast());
    ASSERT_TRUE(client->setReceiveTimeoutMs(2000));
    const std::array<std::uint8_t, 4> request{0x00, 0x00, 0x0D, 0xF0};
    // The client was never bound; the system gives it a port on this first send. The server learns
    // that port from the datagram's sender and answers to it.
    ASSERT_TRUE(client->sendTo(request, *serverAddress));

    std::array<std::uint8_t, 16> buffer{};
    const std::optional<os::UdpSocket::Datagram> received = server->receiveFrom(buffer);
    ASSERT_TRUE(received);
    // The buffer has 16 bytes, but the size reported is that of the datagram.
    ASSERT_EQ(received->size, 4u);
    EXPECT_TRUE(std::equal(request.begin(), request.end(), buffer.begin()));
    EXPECT_EQ(received->from.ipv4, os::kLoopbackIpv4);

    const std::array<std::uint8_t, 2> answer{0xAB, 0xCD};
    ASSERT_TRUE(server->sendTo(answer, received->from));
    const std::optional<os::UdpSocket::Datagram> back = client->receiveFrom(buffer);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size, 2u);
    EXPECT_EQ(back->from, *serverAddress);
}

TEST(UdpSocket, ReceiveGivesUpAfterItsTimeOut)
{
    std::optional<os::UdpSocket> socket = os::UdpSocket::open();
    ASSERT_TRUE(socket);
    ASSERT_TRUE(socket->bind(kLoopbackAnyPort));
    ASSERT_TRUE(socket->setReceiveTimeoutMs(10));
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_FALSE(socket->receiveFrom(buffer));
}

TEST(TcpSocket, ConnectSendAndReceiveOverLoopback)
{
    std::optional<os::TcpListener> listener = os::TcpListener::listen(kLoopbackAnyPort);
    ASSERT_TRUE(listener);
    const std::optional<os::SocketAddress> address = listener->localAddress();
    ASSERT_TRUE(address);
    EXPECT_FALSE(listener->accept(10)) << "nobody connected yet";

    std::optional<os::TcpSocket> client = os::TcpSocket::connect(*address);
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->setSendBufferSize(65536));
    std::optional<os::TcpSocket> server = listener->accept(2000);
    ASSERT_TRUE(server);
    // A short time-out for the receive that is meant to run out; it is raised to 2000 ms before
    // the real transfer.
    ASSERT_TRUE(server->setReceiveTimeoutMs(20));

    std::array<std::uint8_t, 64> buffer{};
    EXPECT_EQ(server->receive(buffer).status, os::TcpSocket::Received::Status::TimedOut);

    // Larger than the socket buffers, so sendAll has to loop while the reader drains.
    std::vector<std::uint8_t> payload(1 << 20);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        // The low byte of i * 7 repeats only every 256 bytes, so lost or swapped stretches show in
        // the comparison. At i = 37 the product is 259 and the byte is 3.
        payload[i] = static_cast<std::uint8_t>(i * 7u);
    }
    // The megabyte is sent on its own thread, as this one has to read meanwhile. The close after
    // it is what ends the receive loop below with Closed.
    std::thread sender([&] {
        EXPECT_TRUE(client->sendAll(payload));
        client->close();
    });
    ASSERT_TRUE(server->setReceiveTimeoutMs(2000));
    std::vector<std::uint8_t> got;
    for (;;) {
        const os::TcpSocket::Received received = server->receive(buffer);
        if (received.status != os::TcpSocket::Received::Status::Data) {
            EXPECT_EQ(received.status, os::TcpSocket::Received::Status::Closed);
            break;
        }
        // One receive may fill only part of the buffer, so just the bytes counted in size are
        // kept.
        got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(received.size));
    }
    sender.join();
    EXPECT_EQ(got, payload);
}

TEST(TcpSocket, ConnectToAPortNobodyListensOnFails)
{
    std::optional<os::SocketAddress> address;
    {
        // The listener lives only in this block. Its end closes the port, which leaves an address
        // that was valid a moment ago and has no listener now.
        std::optional<os::TcpListener> listener = os::TcpListener::listen(kLoopbackAnyPort);
        ASSERT_TRUE(listener);
        address = listener->localAddress();
    }
    ASSERT_TRUE(address);
    EXPECT_FALSE(os::TcpSocket::connect(*address));
}

// A listener whose queue of waiting connections is full drops further connection requests: a
// connect with a time-out gives up, where a plain one would retry for minutes.
TEST(TcpSocket, AConnectWithATimeOutGivesUpOnAPeerThatDropsPackets)
{
    os::TcpListener::Listening listening = os::TcpListener::listenNonBlocking(kLoopbackAnyPort, 0);
    ASSERT_TRUE(listening.listener) << listening.error;
    const os::SocketAddress address = *listening.listener->localAddress();
    // The connections made are held here and the listener never accepts them, so its queue stays
    // full.
    std::vector<os::TcpSocket> waiting;
    bool gaveUp = false;
    // Even with a queue length of 0 the system lets a connection in first, so several tries are
    // made. With 100 ms each, 16 tries take about 1.6 seconds at most.
    for (int i = 0; i < 16 && !gaveUp; ++i) {
        std::optional<os::TcpSocket> client = os::TcpSocket::connect(address, 100);
        if (client) {
            waiting.push_back(std::move(*client));
        } else {
            gaveUp = true;
        }
    }
    EXPECT_TRUE(gaveUp);
    EXPECT_FALSE(waiting.empty()) << "the queue takes a connection first";

    // Connected within the time, the socket blocks as usual: it waits for the answer.
    std::optional<os::TcpListener> listener = os::TcpListener::listen(kLoopbackAnyPort);
    ASSERT_TRUE(listener);
    std::optional<os::TcpSocket> client = os::TcpSocket::connect(*listener->localAddress(), 2000);
    ASSERT_TRUE(client);
    std::optional<os::TcpSocket> server = listener->accept(2000);
    ASSERT_TRUE(server);
    const std::vector<std::uint8_t> hello{1, 2, 3};
    std::thread answer([&] { EXPECT_TRUE(server->sendAll(hello)); });
    std::array<std::uint8_t, 8> buffer{};
    const os::TcpSocket::Received got = client->receive(buffer);
    answer.join();
    EXPECT_EQ(got.status, os::TcpSocket::Received::Status::Data);
    // TCP keeps no message borders, so a first receive may bring fewer than the three bytes sent.
    EXPECT_GT(got.size, 0u);

    // Nobody listening: refused at once.
    const os::SocketAddress closed = *listener->localAddress();
    listener.reset();
    EXPECT_FALSE(os::TcpSocket::connect(closed, 2000));
}

TEST(TcpSocket, SendingToAClosedPeerFailsWithoutEndingTheProcess)
{
    std::optional<os::TcpListener> listener = os::TcpListener::listen(kLoopbackAnyPort);
    ASSERT_TRUE(listener);
    std::optional<os::TcpSocket> client = os::TcpSocket::connect(*listener->localAddress());
    ASSERT_TRUE(client);
    // The accepted connection is dropped at once, which closes the peer's side while the client is
    // still open.
    listener->accept(2000).reset();
    const std::vector<std::uint8_t> chunk(4096, 1);
    bool failed = false;
    // Early sends can succeed, since the system takes the bytes before the peer's refusal comes
    // back. The test passes once one of them fails and the process is still running.
    for (int i = 0; i < 1000 && !failed; ++i) {
        failed = !client->sendAll(chunk);
    }
    EXPECT_TRUE(failed);
}

TEST(TcpListener, ANonBlockingListenerNeverWaitsAndItsConnectionsNeither)
{
    os::TcpListener::Listening listening = os::TcpListener::listenNonBlocking(kLoopbackAnyPort, 4);
    ASSERT_TRUE(listening.listener) << listening.error;
    EXPECT_TRUE(listening.error.empty());
    os::TcpListener& listener = *listening.listener;
    EXPECT_FALSE(listener.acceptPending()) << "nobody connected yet";

    std::optional<os::TcpSocket> client = os::TcpSocket::connect(*listener.localAddress());
    ASSERT_TRUE(client);
    std::optional<os::TcpListener::Accepted> accepted;
    // acceptPending() returns at once when nothing is waiting, so the call is repeated for a
    // limited number of times instead of blocking.
    for (int i = 0; i < 2000 && !accepted; ++i) {
        accepted = listener.acceptPending();
    }
    ASSERT_TRUE(accepted);
    // The peer address reported with the connection is the client's own local address and port.
    EXPECT_EQ(accepted->peer, *client->localAddress());
    os::TcpSocket& server = accepted->socket;

    std::array<std::uint8_t, 16> buffer{};
    EXPECT_EQ(server.receive(buffer).status, os::TcpSocket::Received::Status::TimedOut); // at once

    // A peer that does not read fills the buffers: sends take part of the bytes, then none.
    const std::vector<std::uint8_t> chunk(1 << 16, 7);
    os::TcpSocket::Sent sent;
    std::size_t total = 0;
    // The limit only keeps a failure from looping forever; normally the loop ends at the first
    // send that finds no room. The total counts the bytes really taken, which may be fewer than a
    // whole chunk.
    for (int i = 0; i < 100000; ++i) {
        sent = server.sendSome(chunk);
        if (sent.status != os::TcpSocket::Sent::Status::Data) {
            break;
        }
        total += sent.size;
    }
    EXPECT_EQ(sent.status, os::TcpSocket::Sent::Status::WouldBlock);
    EXPECT_GT(total, 0u);

    // The end of the sending direction reaches the peer behind the bytes sent.
    server.shutdownSend();
    ASSERT_TRUE(client->setReceiveTimeoutMs(2000));
    std::vector<std::uint8_t> drain(1 << 16);
    std::size_t read = 0;
    for (;;) {
        const os::TcpSocket::Received received = client->receive(drain);
        if (received.status != os::TcpSocket::Received::Status::Data) {
            EXPECT_EQ(received.status, os::TcpSocket::Received::Status::Closed);
            break;
        }
        read += received.size;
    }
    // The client gets exactly the bytes counted while sending, and then the end of the stream.
    EXPECT_EQ(read, total);

    client->close();
    // The status still holds WouldBlock from the filling loop, so at least one more send is tried
    // here.
    for (int i = 0; i < 2000 && sent.status != os::TcpSocket::Sent::Status::Closed; ++i) {
        sent = server.sendSome(chunk);
    }
    EXPECT_EQ(sent.status, os::TcpSocket::Sent::Status::Closed);
}

TEST(TcpSocket, PiecesSentTogetherArriveInOrderAsOneRun)
{
    os::TcpListener::Listening listening = os::TcpListener::listenNonBlocking(kLoopbackAnyPort, 4);
    ASSERT_TRUE(listening.listener) << listening.error;
    std::optional<os::TcpSocket> client = os::TcpSocket::connect(*listening.listener->localAddress());
    ASSERT_TRUE(client);
    std::optional<os::TcpListener::Accepted> accepted;
    for (int i = 0; i < 2000 && !accepted; ++i) {
        accepted = listening.listener->acceptPending();
    }
    ASSERT_TRUE(accepted);
    os::TcpSocket& server = accepted->socket;
    EXPECT_TRUE(server.setNoDelay());

    const std::string head = "head:";
    const std::string body(100000, 'b');
    const std::string end = "!";
    const auto bytes = [](const std::string& text) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    // The pieces hold 5, 0, 100000 and 1 bytes, 100006 together.
    const std::array<std::span<const std::uint8_t>, 4> pieces{bytes(head), {}, bytes(body), bytes(end)};
    const std::string expected = head + body + end;
    std::size_t total = 0;
    // What one send does not take goes again from where it stopped.
    while (total < expected.size()) {
        std::vector<std::span<const std::uint8_t>> rest;
        // Skips what was already sent. With 50005 bytes gone, the head uses up 5, the empty piece
        // nothing, and the body is sent from its byte 50000, followed by the whole end piece. An
        // empty piece meets the skip condition at any point and is left out.
        std::size_t skip = total;
        for (const auto& piece : pieces) {
            if (skip >= piece.size()) {
                skip -= piece.size();
                continue;
            }
            rest.push_back(piece.subspan(skip));
            skip = 0;
        }
        const os::TcpSocket::Sent sent = server.sendPieces(rest);
        ASSERT_NE(sent.status, os::TcpSocket::Sent::Status::Closed);
        total += sent.size;
        if (sent.status == os::TcpSocket::Sent::Status::WouldBlock) {
            break; // the reader below makes room
        }
    }
    ASSERT_TRUE(client->setReceiveTimeoutMs(2000));
    std::string received;
    std::vector<std::uint8_t> buffer(1 << 16);
    while (received.size() < total) {
        const os::TcpSocket::Received got = client->receive(buffer);
        ASSERT_EQ(got.status, os::TcpSocket::Received::Status::Data);
        received.append(reinterpret_cast<const char*>(buffer.data()), got.size);
    }
    // The sending loop may have stopped early for lack of room, so only the part that was sent is
    // compared.
    EXPECT_EQ(received, expected.substr(0, total));
    EXPECT_EQ(server.sendPieces({}).size, 0u);
}

TEST(TcpListener, APortInUseIsRefusedWithTheSystemsReason)
{
    std::optional<os::TcpListener> first = os::TcpListener::listen(kLoopbackAnyPort);
    ASSERT_TRUE(first);
    // The first listener still holds this address and port, so the second bind fails. The result
    // then carries no listener, and the error names the failing call and the system's text.
    const os::TcpListener::Listening second = os::TcpListener::listenNonBlocking(*first->localAddress(), 4);
    EXPECT_FALSE(second.listener);
    EXPECT_EQ(second.error, "bind: Address already in use");
}

} // namespace
