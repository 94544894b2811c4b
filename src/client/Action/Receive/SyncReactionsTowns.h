#pragma once
// The client's reactions to the change synchronisation of towns, buildings, production records, shipyards, town battles, per-town shares, town balances and the world's town sites (SyncReaction.h).
#include "client/Action/Receive/SyncReaction.h"
#include "shared/Sync/SyncSections.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Database {
class Building;
class BuildingConstruction;
class MayorBalance;
class ShipYard;
class Sovereign;
class Town;
class TownBattle;
class Trader;
} // namespace Database

namespace Client {

// A town's values arrive as signals and messages only: its change word and the nested words of
// its upgrade list, status and cart order are cleared once the reaction has read them. The
// capture empties the nested words, so that they hold just what the entry carries.
template <>
struct SyncReaction<Database::Town> {
    struct Before {
        Database::Trader* resident = nullptr;
    };
    static Before capture(Database::Town& town);
    static void react(ClientData& client, Database::Town& town, const Before& before, std::uint32_t received);
};

template <>
struct SyncReaction<Database::Building> {
    struct Before {
        std::uint8_t damage = 0;
    };
    static Before capture(const Database::Building& building);
    static void react(ClientData& client, Database::Building& building, const Before& before, std::uint32_t received);
};

// The production of a building (its construction site's slots).
template <>
struct SyncReaction<Database::BuildingConstruction> {
    struct Before {
        std::uint32_t changeBits = 0;
        std::array<std::uint8_t, 4> goods = {};
        std::array<std::uint16_t, 4> amounts = {};
    };
    static Before capture(const Database::BuildingConstruction& site);
    static void react(ClientData& client, Database::BuildingConstruction& site, const Before& before,
                      std::uint32_t received);
};

template <>
struct SyncReaction<Database::ShipYard> {
    struct Before {};
    static Before capture(const Database::ShipYard&) { return {}; }
    static void react(ClientData& client, Database::ShipYard& yard, const Before& before, std::uint32_t received);
};

// The capture empties the towers' and soldiers' flag bytes, as for the town's nested words.
template <>
struct SyncReaction<Database::TownBattle> {
    struct Soldier {
        float hitPoints = 0.0f;
        std::uint8_t state = 0;
    };
    struct Before {
        std::uint32_t state = 0;
        std::vector<Soldier> soldiers;
    };
    static Before capture(Database::TownBattle& battle);
    static void react(ClientData& client, Database::TownBattle& battle, const Before& before, std::uint32_t received);
};

template <>
struct SyncReaction<Database::Sovereign> {
    struct Before {};
    static Before capture(const Database::Sovereign&) { return {}; }
    static void react(ClientData& client, Database::Sovereign& sovereign, const Before& before,
                      std::uint32_t received);
};

template <>
struct SyncReaction<Database::MayorBalance> {
    struct Before {
        std::uint32_t changeBits = 0;
    };
    static Before capture(const Database::MayorBalance& balance);
    static void react(ClientData& client, Database::MayorBalance& balance, const Before& before,
                      std::uint32_t received);
};

// The world's town sites: the towns' marker words before, for the state bits that turn on.
template <>
struct SyncWorldReaction<Shared::SyncBit::kWorldSites> {
    struct Before {
        std::vector<std::uint16_t> markers;
    };
    static Before capture(const Database::World& world);
    static void react(ClientData& client, Database::World& world, const Before& before, std::uint32_t received);
};

} // namespace Client
