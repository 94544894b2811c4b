// The payload list and the server's request table agree: every payload, written as the client
// writes it, is read by the server's class of its number and written back byte for byte.
#include "server/Engine/ReceiveActionQueue.h"
#include "server/Game/ServerRequests.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Request/SharedRequests.h"
#include "shared/Sync/Translation.h"
#include "support/Bytes.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Shared::Cl2SvActionType;

// The stream starts with the number byte, followed by the payload's fields. The writer fills the
// local vector, so the result holds just this one request.
template <class P>
std::vector<std::uint8_t> bytesOf(const P& payload, Shared::Translation& translation)
{
    std::vector<std::uint8_t> stream;
    Shared::ActionWriter out(stream);
    Shared::writeRequest(payload, translation, out);
    return stream;
}

TEST(SharedRequests, EveryPayloadIsReadByItsNumbersServerClassAndWrittenBackAsItCame)
{
    TestSupport::FreshSingletons singletons; // the archived structures' writer
    std::size_t checked = 0;
    // A failed ASSERT leaves only this lambda, and the next payload is still tried. The one that
    // failed is not counted, so the total at the end is short as well.
    Shared::SharedRequests::forEach([&]<class P>() {
        const auto number = static_cast<std::uint32_t>(P::kType);
        SCOPED_TRACE(number);
        Shared::Translation translation;
        // A default payload names no records, so the empty translation is enough to write and read
        // it.
        const std::vector<std::uint8_t> stream = bytesOf(P{}, translation);
        ASSERT_FALSE(stream.empty());
        EXPECT_EQ(stream[0], number);

        Server::ReceiveActionQueue server{Server::kServerRequestTable};
        // The developer command is refused from a peer, so it has to come in as the host's own
        // request.
        if (Server::ServerRequests::peerMaySend(number)) {
            ASSERT_TRUE(server.receiveFromPeer(stream, translation, 0x42).ok());
        } else {
            server.receiveFromHost(stream, translation);
        }
        ASSERT_EQ(server.size(), 1u);
        // The cast gives null when the table builds a class for another payload under this number.
        const auto* read = dynamic_cast<const Shared::PayloadAction<P, Server::ServerRequest>*>(server.head());
        ASSERT_NE(read, nullptr) << "the server's class of the number reads another payload";
        std::vector<std::uint8_t> again;
        server.serialize(translation, again);
        EXPECT_EQ(TestSupport::hex(again), TestSupport::hex(stream));
        ++checked;
    });
    // Guards against a forEach that skips payloads, which would otherwise pass unnoticed.
    EXPECT_EQ(checked, Shared::SharedRequests::kPayloads);
}

TEST(SharedRequests, APeerMaySendEveryRequestButTheDeveloperCommand)
{
    Shared::SharedRequests::forEach([]<class P>() {
        EXPECT_EQ(Server::ServerRequests::peerMaySend(static_cast<std::uint32_t>(P::kType)),
                  P::kType != Cl2SvActionType::Cheat)
            << static_cast<std::uint32_t>(P::kType);
    });

    Shared::Translation translation;
    const std::vector<std::uint8_t> stream = bytesOf(Shared::CheatRequest{}, translation);
    Server::ReceiveActionQueue server{Server::kServerRequestTable};
    EXPECT_FALSE(server.receiveFromPeer(stream, translation, 0x42).ok());
    // A refused request must leave nothing behind in the queue.
    EXPECT_EQ(server.size(), 0u);
}

} // namespace
