// The game's payloads 132 to 140 come from peers: to a hosting game from the players that joined
// it or want to, and to a joining game from its host and from the servers it queries. The input
// is a series of records: a kind byte (bits 0-1: 0 a peer's payload to the host, 1 the host's
// payload to the joining game, 2 a queried server's reply; bits 2-3 the peer among four, the
// first of which has joined the host), a length (2 bytes, little-endian) and the payload, its
// identifier first. The host has its own client and no world; the joining game has sent its
// join request. Requests the host reads are dropped unexecuted, and what either game posts is
// taken off its queues. Nothing may end the process or leak; the host's lists stay consistent.
#include "TypeSetup.h"

#include "app/Game.h"
#include "app/NetAccess.h"
#include "core/Core.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Net/ClientInfo.h"
#include "shared/Map/NavMap.h"
#include "shared/Names/NameMgr.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// The fuzzer's view of what the game keeps to itself.
class GameProbe {
public:
    static void prepare(Game& host, Game& joiner, std::uint64_t joined)
    {
        host.m_net.host = true;
        host.m_net.joinState = NetAccess::kHostingGame;
        host.m_net.joinedPeers = {joined};
        host.m_net.pendingPeers.clear();
        joiner.m_net.joinState = NetAccess::kJoinRequestSent;
        joiner.m_join.clear();
    }
    static void toHost(Game& host, std::uint64_t sender, std::span<const std::uint8_t> bytes)
    {
        host.receivePeerPayload(sender, bytes);
    }
    static void toJoiner(Game& joiner, std::span<const std::uint8_t> bytes) { joiner.receiveHostPayload(bytes); }
    static void toInfo(Game& joiner, std::uint64_t sender, std::span<const std::uint8_t> bytes)
    {
        joiner.receiveInfoPayload(sender, bytes);
    }
    static void drain(Game& game)
    {
        while (game.m_clientQueue->pop()) {
        }
        while (game.m_serverQueue->pop()) {
        }
        game.m_server->receiveQueue().clear();
    }
    static const NetAccess& net(const Game& game) { return game.m_net; }
};

namespace {

void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

constexpr std::uint64_t kPeers[] = {0xA1, 0xB2, 0xC3, 0xD4};

struct Games {
    Games()
    {
        installRuleTableTypes();
        rules = Core::makeRef<Shared::DataMgr>();
        host = std::make_unique<Game>(core, *rules, *navMap, *names);
        joiner = std::make_unique<Game>(core, *rules, *navMap, *names);
        Shared::ClientInfo own;
        own.name = Core::WideString(u"Hanna");
        host->getServer()->clients().add(own);
    }

    Core::Core core;
    Core::RefPtr<Shared::DataMgr> rules;
    // Blank maps: no world is ever made.
    Core::RefPtr<Shared::NavMap> navMap = Core::makeRef<Shared::NavMap>();
    Core::RefPtr<Shared::NameMgr> names = Core::makeRef<Shared::NameMgr>();
    std::unique_ptr<Game> host;
    std::unique_ptr<Game> joiner;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Games games;
    GameProbe::prepare(*games.host, *games.joiner, kPeers[0]);
    std::size_t at = 0;
    while (size - at >= 3) {
        const std::uint8_t kind = data[at];
        const std::size_t length = data[at + 1] | static_cast<std::size_t>(data[at + 2]) << 8;
        at += 3;
        const std::span<const std::uint8_t> payload(data + at, std::min(length, size - at));
        at += payload.size();
        const std::uint64_t sender = kPeers[(kind >> 2) & 3];
        switch (kind & 3) {
        case 0: GameProbe::toHost(*games.host, sender, payload); break;
        case 1: GameProbe::toJoiner(*games.joiner, payload); break;
        default: GameProbe::toInfo(*games.joiner, sender, payload); break;
        }
        const NetAccess& host = GameProbe::net(*games.host);
        check(host.joinedPeers.size() == 1 && host.joinedPeers[0] == kPeers[0]);
        check(host.pendingPeers.size() <= 3);
        GameProbe::drain(*games.host);
        GameProbe::drain(*games.joiner);
    }
    return 0;
}
