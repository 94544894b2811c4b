#pragma once
#include "core/WideString.h"

#include <cstdint>
#include <vector>

namespace Database {
class World;
} // namespace Database

namespace Shared {

// What a hosted game's summary takes from one human player's trader.
struct PlayerTraderFigures {
    std::int32_t money = 0;
    std::uint32_t convoys = 0;
    std::uint32_t convoyShips = 0;  // ships in its convoys
    std::uint32_t laidUpShips = 0;  // its ships on the laid-up lists of all towns
    std::uint32_t offices = 0;
    std::uint8_t homeTown = 255;    // 255 without one
    std::uint8_t rank = 0;
};

// What a hosted game's summary takes from its world: the player traders in trader-list order.
struct ServerWorldFigures {
    // The figures of a world: its time, settings flags and mode byte, and every trader of its
    // trader list that has player data.
    static ServerWorldFigures of(const Database::World& world);

    std::uint32_t worldTime = 0;
    std::uint32_t flagWord = 0; // bits 1-2 the difficulty
    std::uint8_t modeByte = 0;
    std::vector<PlayerTraderFigures> playerTraders;
};

// The summary of a hosted game for the game list.
class ServerInfo {
public:
    enum State : std::uint8_t { Cleared = 0, FilledWithoutWorld = 1, FilledFromWorld = 2 };
    static constexpr std::uint8_t kNoTown = 255;
    static constexpr std::uint8_t kNoAvatar = 255;

    // Fills the summary; without a world the rank is the caller's. With several player
    // traders the last one's figures win, while the ships of all of them are added up.
    void fill(const ServerWorldFigures* world, const Core::WideString& gameName, std::uint8_t playerCount,
              std::uint8_t hostAvatar, bool flag, std::uint8_t rankIfNoWorld);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.zeroByte();
        v.field(self.name, self.worldTime, self.money, self.convoys, self.ships, self.offices, self.homeTown,
                self.rank, self.players, self.state, self.hostAvatar, self.worldByte, self.worldBits, self.keptFlag,
                self.flag);
    }

    Core::WideString name;
    std::uint32_t worldTime = 0;
    std::int32_t money = 0;
    std::uint32_t convoys = 0;
    std::uint32_t ships = 0;
    std::uint8_t offices = 0;
    std::uint8_t homeTown = 0;
    std::uint8_t rank = 0;
    std::uint8_t players = 0;
    std::uint8_t state = Cleared;
    std::uint8_t hostAvatar = 0;
    std::uint8_t worldByte = 0;
    std::uint8_t worldBits = 0; // the difficulty bits of the world's flag word, shifted down
    std::uint8_t keptFlag = 0;
    std::uint8_t flag = 0;

    bool operator==(const ServerInfo&) const = default;
};

} // namespace Shared
