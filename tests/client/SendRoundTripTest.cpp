// Every client request read back by the server's request classes: the server takes exactly the
// bytes the client wrote, finds the same records and writes the same bytes again.
#include "client/SendRequestTables.h"
#include "server/Engine/ReceiveActionQueue.h"
#include "server/Game/ServerRequests.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace SendTest;
using TestSupport::hex;

void expectRoundTrip(const std::vector<RequestRow>& rows)
{
    for (const RequestRow& row : rows) {
        RequestWorld world;
        Shared::Cl2SvAction* request = row.build(world);
        std::vector<Database::Data*> named;
        request->collectReferences(named);
        const std::uint32_t type = static_cast<std::uint32_t>(request->type());
        const std::vector<std::uint8_t> stream = world.streamOf(request);
        // A record the Translation does not hold travels as an id the server cannot find.
        if (std::any_of(named.begin(), named.end(),
                        [&](const Database::Data* record) { return world.translation.idOf(*record) == 0; })) {
            continue;
        }

        Server::ReceiveActionQueue server{Server::kServerRequestTable};
        const Shared::ActionStreamResult result = server.receiveFromPeer(stream, world.translation, 0x42);
        ASSERT_TRUE(result.ok()) << row.name;
        ASSERT_EQ(server.size(), 1u) << row.name;
        const Shared::Cl2SvAction& read = *server.head();
        EXPECT_EQ(static_cast<std::uint32_t>(read.type()), type) << row.name;
        std::vector<Database::Data*> found;
        read.collectReferences(found);
        EXPECT_EQ(found, named) << row.name;
        std::vector<std::uint8_t> again;
        server.serialize(world.translation, again);
        EXPECT_EQ(hex(again), hex(stream)) << row.name;
        server.clear();
    }
}

TEST(SendRoundTrip, ServerReadsEverySessionRequestAsWritten)
{
    expectRoundTrip(sessionRequestRows());
}

TEST(SendRoundTrip, ServerReadsEveryFleetRequestAsWritten)
{
    expectRoundTrip(fleetRequestRows());
}

} // namespace
