#pragma once
// The action loopback with a sea map on each side: the server's world (with the traders and the
// locations' data parts that the world does not save yet, held by a root record of the test's
// own) is copied to the client as after joining, and each side indexes its own copy in its own
// sea map. Both databases are compared by their save form, both indexes node by node.
//
//     TestSupport::SeaMapLoopback loop(world);            // world: a TestSupport::SeaMapWorld
//     loop.addClient<Shared::DbActionConvoyMove>();        // created with the client's sea map
//     loop.push(new TestSupport::ServerDbUpdate<Shared::DbActionConvoyMove>(..., &loop.server));
//     loop.run();
//     EXPECT_TRUE(loop.sameSaveForms());
//     EXPECT_TRUE(loop.sameIndexes());
#include "database/DatabaseTypes.h"
#include "database/Flotsam.h"
#include "database/SeaBattle.h"
#include "database/Storm.h"
#include "database/TrekBattle.h"
#include "database/Record.h"
#include "services/serialization/TypeInfo.h"
#include "shared/Map/SeaMapIndex.h"
#include "shared/SharedTypes.h"
#include "support/ActionLoopback.h"
#include "support/SeaMapDoubles.h"
#include "support/SeaMapWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace TestSupport {

// A world with its traders and its locations' data parts, saved as one body.
class LoopbackRoot : public Database::Record<LoopbackRoot> {
public:
    static constexpr const char* kTypeName = "TestLoopbackRoot";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.world, self.traders, self.dataParts);
    }

    Core::RefPtr<Database::World> world;
    Database::RecordArray<Database::Trader> traders;
    Database::RecordArray<Database::HideoutData> dataParts;
};

class SeaMapLoopback {
public:
    explicit SeaMapLoopback(SeaMapWorld& world)
    {
        Serialization::TypeLibrary& library = *Serialization::TypeLibrary::instance();
        Database::registerDatabaseTypes(library);
        Shared::registerSharedTypes(library);
        library.registerType<LoopbackRoot>();
        m_root->world = world.world;
        for (const auto& trader : world.traders()) {
            m_root->traders.push_back(trader);
        }
        for (const auto& town : world.towns()) {
            m_root->dataParts.push_back(town->dataPart);
        }
        index(server, *m_root);
        m_loop = std::make_unique<ActionLoopback>(*m_root);
        index(client, m_loop->clientRootAs<LoopbackRoot>());
    }
    ~SeaMapLoopback()
    {
        server.attachWorld(nullptr);
        client.attachWorld(nullptr);
        m_loop.reset();
        Database::takeApart(m_root.get());
    }
    SeaMapLoopback(const SeaMapLoopback&) = delete;
    SeaMapLoopback& operator=(const SeaMapLoopback&) = delete;

    ActionLoopback& loop() { return *m_loop; }
    LoopbackRoot& clientRoot() { return m_loop->clientRootAs<LoopbackRoot>(); }
    // The client's copy of a server record, by its id.
    template <class R>
    R* clientCopy(const Database::Data& record)
    {
        return dynamic_cast<R*>(m_loop->clientTranslation().find(record.id()));
    }

    // The client's class of the action: the shared one with the client's sea map.
    template <class X>
    void addClient()
    {
        m_loop->receiveQueue().setCreator(X::kType, [this] { return new ClientDbUpdate<X>(&client); });
    }
    // The same for an action that carries no sea map.
    template <class X>
    void addPlainClient()
    {
        m_loop->receiveQueue().add<ClientDbUpdate<X>>();
    }

    void push(Shared::Sv2ClAction* action) { m_loop->push(action); }
    std::vector<std::uint8_t> run() { return m_loop->run(); }
    ::testing::AssertionResult sameSaveForms() const { return m_loop->sameSaveForms(); }

    // The same nodes in the same order: cells, node indexes and records.
    ::testing::AssertionResult sameIndexes() const
    {
        const std::string serverNodes = describe(server);
        const std::string clientNodes = describe(client);
        if (serverNodes == clientNodes) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "server: " << serverNodes << "\nclient: " << clientNodes;
    }

    ServerSeaMapDouble server;
    ClientSeaMapDouble client;

private:
    static void index(Shared::SeaMap& seaMap, LoopbackRoot& root)
    {
        seaMap.attachWorld(root.world.get());
        for (const auto& trader : root.traders) {
            seaMap.index()->indexTrader(*trader, true);
        }
    }

    static std::string describe(const Shared::SeaMap& seaMap)
    {
        std::ostringstream text;
        const Shared::SeaMapIndex& index = *seaMap.index();
        for (const Database::SeaMapNode* node = index.head(); node != nullptr; node = node->next()) {
            const Database::Data* owner = node->owner();
            text << "(" << node->cell().x << "," << node->cell().y << " #" << node->listId() << " "
                 << (owner != nullptr ? owner->id() : 0) << ")";
        }
        text << " convoys";
        for (const auto& convoy : index.convoys()) {
            text << " " << convoy->id();
        }
        text << " objects";
        for (const auto& trek : index.objects()) {
            text << " " << trek->id();
        }
        return text.str();
    }

    Core::RefPtr<LoopbackRoot> m_root = Core::makeRef<LoopbackRoot>();
    std::unique_ptr<ActionLoopback> m_loop;
};

} // namespace TestSupport
