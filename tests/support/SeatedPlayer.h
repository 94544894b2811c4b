#pragma once
// A client joins the rule world's game and plays its player: the player is seated, so the battles
// of his convoys wait for his decisions. Nobody plays him otherwise.
//
//     TestSupport::RuleWorld world;
//     TestSupport::seatPlayer(world);
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace TestSupport {

// The transport GUID of the seated player's client.
inline constexpr std::uint64_t kSeatedPlayerGuid = 0x5EA7'0000'0000'0001ull;

inline void seatPlayer(RuleWorld& world)
{
    world.run([](Server::ServerData& server, Database::World& w) {
        Shared::ClientInfo info;
        info.peerId = kSeatedPlayerGuid;
        const std::uint8_t slot = server.clients().add(info);
        ASSERT_NE(slot, Server::ClientList::kNoSlot);
        ASSERT_TRUE(server.clients().linkTrader(slot, &RuleWorld::trader(w, RuleWorld::Role::Player)));
    });
}

} // namespace TestSupport
