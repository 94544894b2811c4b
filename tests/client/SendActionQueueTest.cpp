// The client's send queue: a frame's requests leave in push order as one stream, chains pushed
// with a request stay whole, the queue lets go of what it sent, and a frame without requests
// sends nothing.
#include "client/SendRequestTables.h"
#include "server/Engine/ReceiveActionQueue.h"
#include "server/Game/ServerRequests.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace SendTest;

// Pushes requests into the client's queue, sends them and reads the bytes back with the server's
// own receive queue, so their order is judged by what the server makes of the stream. RequestWorld
// collects the sent messages; typesRead() walks the decoded actions, notes their type numbers and
// clears the server's queue before returning.
std::vector<std::uint32_t> typesRead(const std::vector<std::uint8_t>& stream, Shared::Translation& translation)
{
    Server::ReceiveActionQueue server{Server::kServerRequestTable};
    EXPECT_TRUE(server.receiveFromPeer(stream, translation, 0x42).ok());
    std::vector<std::uint32_t> types;
    for (const Shared::Cl2SvAction* action = server.head(); action != nullptr; action = action->next()) {
        types.push_back(static_cast<std::uint32_t>(action->type()));
    }
    server.clear();
    return types;
}

TEST(SendActionQueue, FramesRequestsReachTheServerInPushOrderInOneMessage)
{
    RequestWorld world;
    world.queue.push(new Client::ActionGameChat(0, wide("x")));
    // A null request is skipped: four pushes give three types.
    world.queue.push(nullptr);
    world.queue.push(new Client::ActionPlayerUpdate(world.player.get()));
    world.queue.push(new Client::ActionGamePause(1, 4, 0));
    world.queue.send();

    ASSERT_EQ(world.sent.size(), 1u);
    EXPECT_EQ(typesRead(world.sent[0], world.translation), (std::vector<std::uint32_t>{9, 14, 7}));
    EXPECT_TRUE(world.queue.empty());
}

TEST(SendActionQueue, RequestPushedWithAChainIsFollowedAfterTheChain)
{
    RequestWorld world;
    auto* first = new Client::ActionGameActivity(1);
    auto* second = new Client::ActionGameSpeed(0, 1);
    second->append(new Client::ActionGameSave(0, false)); // the chain comes with it
    world.queue.push(first);
    world.queue.push(second);
    world.queue.push(new Client::ActionGameKick(1, 2));
    // One, two with the chain, and one more make 4. The kick (10) must hang on the end of the
    // chain, behind the save (6), and not directly on the speed request (5).
    EXPECT_EQ(world.queue.size(), 4u);
    world.queue.send();

    ASSERT_EQ(world.sent.size(), 1u);
    EXPECT_EQ(typesRead(world.sent[0], world.translation), (std::vector<std::uint32_t>{8, 5, 6, 10}));
}

TEST(SendActionQueue, ReleasesWhatItSent)
{
    RequestWorld world;
    const auto request = Core::makeRef<Client::ActionPlayerConnect>(world.player.get(), 0);
    request->addReference(); // the queue takes over this one
    world.queue.push(request.get());
    // Counted while the request already holds the player; the request is still alive after send(),
    // so the count must not change.
    const std::uint32_t playerReferences = world.player->referenceCount();
    world.queue.send();
    // The test holds one reference and the queue held the added one, so there were two before
    // send() and one is left.
    EXPECT_EQ(request->referenceCount(), 1u);
    EXPECT_EQ(world.player->referenceCount(), playerReferences) << "the request keeps the player until it goes";
    world.queue.send();
    EXPECT_EQ(world.sent.size(), 1u) << "a frame without requests sends nothing";
}

TEST(SendActionQueue, WithoutOwnerTheMessageGoesEmpty)
{
    RequestWorld world;
    world.queue.setOwner(nullptr);
    world.queue.push(new Client::ActionGameActivity(1));
    world.queue.send();
    ASSERT_EQ(world.sent.size(), 1u);
    // The message still reaches the sink, with no bytes in it, and the request is not kept for
    // later.
    EXPECT_TRUE(world.sent[0].empty());
    EXPECT_TRUE(world.queue.empty());
}

TEST(SendActionQueue, CreatesNothingFromAStream)
{
    Client::SendActionQueue queue;
    // Covers each number that fits in one byte.
    for (std::uint32_t type = 0; type < 256; ++type) {
        EXPECT_EQ(queue.create(type), nullptr) << type;
    }
}

} // namespace
