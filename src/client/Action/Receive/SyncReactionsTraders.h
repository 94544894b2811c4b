/*
 * Declares, for each kind of synchronised object, how the client turns a received change into
 * reactions. Each specialisation pairs a Before snapshot with two static functions: capture reads
 * the object while it still holds the old values, and react gets the object again with that
 * snapshot and the received bits. The order matters, because once the change is written into the
 * object the old values exist only in Before. The specialisations share no state; everything
 * passes through the arguments.
 */
#pragma once
// The client's reactions to the change synchronisation of traders, offices, office balances, guilds, player data, missions, sea battles, their ships, value tables and the world's research (SyncReaction.h).
#include "client/Action/Receive/SyncReaction.h"
#include "database/Traders/OfficeSettings.h"
#include "database/Traders/PlayerStatus.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Database {
// Forward declarations are enough for these classes, since they appear below only as references,
// pointers and template arguments. OfficeSettings and PlayerStatus are held by value in a Before,
// so their full headers are included.
class AutoTradeLogic;
class Guild;
class Mission;
class Office;
class OfficeBalance;
class PlayerData;
class SeaBattle;
class SeaBattleShip;
class Town;
class Trader;
} // namespace Database

namespace Client {

// The trader's react also takes the raw bytes of the change as a span. A span owns nothing, so the
// bytes must outlive the call.
template <>
struct SyncReaction<Database::Trader> {
    struct Before {
        std::uint32_t bits = 0;
        std::int32_t money = 0;
        std::uint8_t rank = 0;
        // Each share is kept with its town, so an old value can be matched by town and not by its
        // position in the list.
        std::uint8_t byteI = 0;
        // Each town's share before the list arrived.
        std::vector<std::pair<const Database::Town*, float>> shares;
    };
    // Takes the trader as const and returns the snapshot by value, so capturing changes nothing
    // and later writes to the trader leave the copied numbers alone.
    static Before capture(const Database::Trader& trader);
    static void react(ClientData& client, Database::Trader& trader, const Before& before, std::uint32_t received,
                      std::span<const std::uint8_t> body);
};

template <>
struct SyncReaction<Database::Office> {
    // Holds a full copy of the settings; a reference would show the new settings by the time react
    // runs.
    struct Before {
        Database::OfficeSettings settings;
    };
    static Before capture(const Database::Office& office);
    static void react(ClientData& client, Database::Office& office, const Before& before, std::uint32_t received,
                      std::span<const std::uint8_t> body);
};

// Like the other specialisations without a body parameter, react works from the object, the
// snapshot and the received bits alone.
template <>
struct SyncReaction<Database::OfficeBalance> {
    struct Before {
        std::uint32_t bits = 0;
        std::uint32_t valueA = 0;
    };
    static Before capture(const Database::OfficeBalance& balance);
    static void react(ClientData& client, Database::OfficeBalance& balance, const Before& before,
                      std::uint32_t received);
};

template <>
struct SyncReaction<Database::Guild> {
    // Nothing of a guild's old state is kept. The empty type and the inline capture keep the same
    // capture and react shape as the other specialisations.
    struct Before {};
    static Before capture(const Database::Guild&) { return {}; }
    static void react(ClientData& client, Database::Guild& guild, const Before& before, std::uint32_t received,
                      std::span<const std::uint8_t> body);
};

// The widest snapshot here: the lists are copied as vectors, so they stay as they were when the
// player's own lists are replaced.
template <>
struct SyncReaction<Database::PlayerData> {
    struct Before {
        std::uint32_t bits = 0;
        Database::PlayerStatus status;
        std::uint64_t valueA = 0;
        bool elderManCandidate = false;
        // The vector copies pointers, not towns, so it records which towns were listed and nothing
        // of their state.
        std::vector<const Database::Town*> candidacies;
        std::uint8_t byteC = 0;
        std::uint8_t byteD = 0;
        std::vector<std::uint32_t> townFlags;
        std::uint8_t byteE = 0;
        std::uint32_t valueC = 0;
        // Fixed at eight entries, all zero until capture fills them.
        std::array<std::uint8_t, 8> regionShares = {};
        std::vector<std::uint16_t> carts;
    };
    static Before capture(const Database::PlayerData& player);
    static void react(ClientData& client, Database::PlayerData& player, const Before& before, std::uint32_t received);
};

// Keeps only the bits and the state from before the change; whatever else react needs of the
// mission it must read from the updated object.
template <>
struct SyncReaction<Database::Mission> {
    struct Before {
        std::uint32_t bits = 0;
        std::uint32_t state = 0;
    };
    static Before capture(const Database::Mission& mission);
    static void react(ClientData& client, Database::Mission& mission, const Before& before, std::uint32_t received);
};

template <>
struct SyncReaction<Database::SeaBattle> {
    struct Before {
        std::uint32_t bits = 0;
        std::uint8_t resultSide = 0;
    };
    static Before capture(const Database::SeaBattle& battle);
    static void react(ClientData& client, Database::SeaBattle& battle, const Before& before, std::uint32_t received);
};

template <>
struct SyncReaction<Database::SeaBattleShip> {
    struct Before {
        std::uint32_t bits = 0;
        std::uint32_t state = 0;
        std::uint8_t ammunition = 0;
        std::uint8_t sailLevel = 0;
        std::uint32_t tactic = 0;
        bool autoSteering = false;
        // Target and leader are remembered as plain pointers: they tell which ship was set, own
        // nothing, and are null when none was recorded.
        const Database::SeaBattleShip* target = nullptr;
        const Database::SeaBattleShip* leader = nullptr;
        std::uint8_t byteA = 0;
        std::uint8_t byteB = 0;
    };
    static Before capture(const Database::SeaBattleShip& ship);
    static void react(ClientData& client, Database::SeaBattleShip& ship, const Before& before, std::uint32_t received,
                      std::span<const std::uint8_t> body);
};

template <>
struct SyncReaction<Database::AutoTradeLogic> {
    struct Before {
        std::uint32_t bits = 0;
    };
    static Before capture(const Database::AutoTradeLogic& table);
    static void react(ClientData& client, Database::AutoTradeLogic& table, const Before& before,
                      std::uint32_t received);
};

// The world's research block (section bit 0x800000).
template <>
struct SyncWorldReaction<0x800000> {
    // This specialisation is chosen by the section bit and not by an object type, so capture and
    // react take the whole world.
    struct Before {
        // The research bits and the world's bits are stored apart, so a change in one set can be
        // told from a change in the other.
        std::uint32_t researchBits = 0;
        std::uint32_t worldBits = 0;
        std::uint8_t currentIndex = 0;
        std::uint8_t secondIndex = 0;
        std::int32_t currentValue = 0;
        std::uint8_t level = 0;
        std::uint16_t valueA = 0;
        std::uint8_t byteA = 0;
        std::uint8_t byteB = 0;
        std::uint16_t valueB = 0;
    };
    static Before capture(const Database::World& world);
    static void react(ClientData& client, Database::World& world, const Before& before, std::uint32_t received);
};

} // namespace Client
