#pragma once
// A server over a world of realistic size for the change synchronisation's benchmarks: four
// clients, each playing a trader, with its home town open, the next town and two of its convoys
// observed; the world's records in id order, every tenth of which a frame marks as changed.
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/WorldGenerator.h"

#include "RecordTypes.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

struct SyncBenchServer {
    SyncBenchServer() : rules(Core::makeRef<Shared::DataMgr>()), server(*rules)
    {
        server.sendQueue().setOwner(&server);
        server.clients().createSyncSet();
        Core::RefPtr<Database::World> generated = WorldGenerator::generate();
        server.simulation().setWorldCreator(
            [&generated](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) {
                return Database::WorldOwner(std::move(generated));
            });
        server.simulation().createWorld(0, {});
        Database::World& world = *server.simulation().world();
        if (server.translation().size() == 0) {
            (void)server.translation().registerWorld(&world, true);
        }

        std::vector<std::pair<std::uint32_t, Database::Data*>> byId;
        server.translation().forEachRecord(
            [&](std::uint32_t id, Database::Data& record) { byId.emplace_back(id, &record); });
        std::sort(byId.begin(), byId.end());
        for (const auto& [id, record] : byId) {
            records.push_back(record);
        }

        std::uint8_t slot = 0;
        for (const auto& trader : world.traders()) {
            if (slot == 4 || !trader || trader->kind != Database::Trader::kHumanPlayer) {
                continue;
            }
            firstPlayer = firstPlayer != nullptr ? firstPlayer : trader.get();
            Shared::ClientInfo info;
            info.peerId = 100 + slot;
            server.clients().add(info);
            server.clients().linkTrader(slot, trader.get());
            Server::ClientRecord& client = *server.clients().at(slot);
            client.towns[0] = trader->homeTown;
            client.towns[1] = world.towns()[(trader->homeTown->index + 1u) % world.towns().size()];
            for (std::size_t c = 0; c < 2 && c < trader->convoys.size(); ++c) {
                client.convoys[c] = trader->convoys[c];
            }
            ++slot;
        }
    }

    Database::World& world() { return *server.simulation().world(); }

    // Every tenth record in id order, with every change bit set.
    void markTenth()
    {
        for (std::size_t i = 0; i < records.size(); i += 10) {
            records[i]->markChanged(0xFFFFFFFF);
        }
    }

    const RecordTypes types;
    const Core::RefPtr<Shared::DataMgr> rules;
    Server::ServerData server;
    std::vector<Database::Data*> records;
    Database::Trader* firstPlayer = nullptr;
};
