#pragma once
// The client's reactions to the change synchronisation of convoys, ships, cart trains, captains and the goods, trade and limited containers (SyncReaction.h).
#include "client/Action/Receive/SyncReaction.h"
#include "database/Fleet/Captain.h"
#include "database/Trade/GoodsContainer.h"

#include <array>
#include <cstdint>

namespace Database {
class Convoy;
class LimitedContainer;
class Ship;
class TradeContainer;
class Trek;
} // namespace Database

namespace Client {

// The kind, mode, town index and state word are marked only when they changed; position,
// flag byte and condition always. A change of the flag byte from 0 tells the user messages; the
// selection and the convoy list hear of the convoy.
template <>
struct SyncReaction<Database::Convoy> {
    struct Before {
        std::uint32_t changes = 0;
        std::uint32_t state = 0;
        std::uint32_t mode = 0;
        std::uint16_t flagWord = 0;
        std::uint8_t byteN = 0;
        std::uint8_t townIndex = 0;
    };
    static Before capture(const Database::Convoy& convoy);
    static void react(ClientData& client, Database::Convoy& convoy, const Before& before, std::uint32_t received);
};

// The flag, crew and working step are marked when they changed, the hit points when their
// thousands changed, the speed always; the selected convoy, the shipyard and the observed town
// hear of the ship.
template <>
struct SyncReaction<Database::Ship> {
    struct Before {
        std::uint32_t changes = 0;
        bool flag = false;
        std::uint32_t valueR = 0;
        std::uint32_t hitPoints = 0;
        std::uint32_t valueQ = 0;
    };
    static Before capture(const Database::Ship& ship);
    static void react(ClientData& client, Database::Ship& ship, const Before& before, std::uint32_t received);
};

// The notice flags are stored without their bit, the flags always marked, the three counts when
// they changed; the cart-train list and the selection hear of the train.
template <>
struct SyncReaction<Database::Trek> {
    struct Before {
        std::uint32_t changes = 0;
        std::uint16_t carts = 0;
        std::uint16_t guards = 0;
        std::uint16_t battles = 0;
    };
    static Before capture(const Database::Trek& trek);
    static void react(ClientData& client, Database::Trek& trek, const Before& before, std::uint32_t received);
};

// The skills are marked when one of them changed; the selected convoy hears of its captain.
template <>
struct SyncReaction<Database::Captain> {
    struct Before {
        std::uint32_t changes = 0;
        std::array<float, Database::Captain::kSkillCount> skills = {};
    };
    static Before capture(const Database::Captain& captain);
    static void react(ClientData& client, Database::Captain& captain, const Before& before, std::uint32_t received);
};

// Every good received is marked, the capacity when it changed; whatever came (even nothing),
// the selected convoy, second convoy or cart train whose cargo it is hears of it.
template <>
struct SyncReaction<Database::GoodsContainer> {
    struct Before {
        std::uint32_t changes = 0;
        std::uint32_t capacity = 0;
    };
    static Before capture(const Database::GoodsContainer& container);
    static void react(ClientData& client, Database::GoodsContainer& container, const Before& before,
                      std::uint32_t received);
};

// A market: the observed and the trade town's market tell the trade screens; a worker count
// that changed moves the citizens with it when their figure did not come itself. Its goods
// part follows as a goods container's.
template <>
struct SyncReaction<Database::TradeContainer> {
    struct Before {
        SyncReaction<Database::GoodsContainer>::Before goods;
        std::array<std::uint16_t, Database::kGoodCount> countsA = {};
        std::uint32_t countValue = 0;
    };
    static Before capture(const Database::TradeContainer& market);
    static void react(ClientData& client, Database::TradeContainer& market, const Before& before,
                      std::uint32_t received);
};

// An office's storage: a limit is marked when it changed; the goods part follows as a goods
// container's; the local player's office screens hear of it.
template <>
struct SyncReaction<Database::LimitedContainer> {
    struct Before {
        SyncReaction<Database::GoodsContainer>::Before goods;
        std::array<std::uint32_t, Database::kGoodCount> limits = {};
        std::uint32_t limitChanges = 0;
    };
    static Before capture(const Database::LimitedContainer& storage);
    static void react(ClientData& client, Database::LimitedContainer& storage, const Before& before,
                      std::uint32_t received);
};

} // namespace Client
