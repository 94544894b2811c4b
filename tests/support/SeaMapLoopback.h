#pragma once
// The action loopback with a sea map on each side: the server's world is copied to the client as
// after joining, and each side indexes its own copy in its own sea map. Both databases are compared by their save form, both indexes node by node.
//
//     TestSupport::SeaMapLoopback loop(world);            // world: a TestSupport::SeaMapWorld
//     loop.addClient<Shared::DbActionConvoyMove>();        // created with the client's sea map
//     loop.push(new TestSupport::ServerDbUpdate<Shared::DbActionConvoyMove>(..., &loop.server));
//     loop.run();
//     EXPECT_TRUE(loop.sameSaveForms());
//     EXPECT_TRUE(loop.sameIndexes());
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/DatabaseTypes.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Storm.h"
#include "services/serialization/TypeInfo.h"
#include "shared/Map/SeaMapIndex.h"
#include "shared/SharedTypes.h"
#include "support/ActionLoopback.h"
#include "support/SeaMapDoubles.h"
#include "support/SeaMapWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <type_traits>

namespace TestSupport {

// The nodes of a sea map's index from its head: cells, node indexes and records' ids; then its
// convoys and treks.
inline std::string describeIndex(const Shared::SeaMap& seaMap)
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

// The same nodes in the same order on both sides.
inline ::testing::AssertionResult sameIndexes(const Shared::SeaMap& server, const Shared::SeaMap& client)
{
    const std::string serverNodes = describeIndex(server);
    const std::string clientNodes = describeIndex(client);
    if (serverNodes == clientNodes) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "server: " << serverNodes << "\nclient: " << clientNodes;
}

class SeaMapLoopback {
public:
    explicit SeaMapLoopback(SeaMapWorld& world)
        : server(world.tables(), &world.navMap()),
          client(world.tables(), &world.navMap()),
          m_world(world)
    {
        Serialization::TypeLibrary& library = *Serialization::TypeLibrary::instance();
        Database::registerDatabaseTypes(library);
        Shared::registerSharedTypes(library);
        server.attachWorld(world.world.get());
        copyToClient();
    }
    // A client joins the running game: its copy is taken anew from the server's world as it is
    // now and indexed on its own; the server's index goes on as it was.
    void join()
    {
        client.attachWorld(nullptr);
        m_loop.reset();
        copyToClient();
    }
    ~SeaMapLoopback()
    {
        server.attachWorld(nullptr);
        client.attachWorld(nullptr);
        m_loop.reset();
    }
    SeaMapLoopback(const SeaMapLoopback&) = delete;
    SeaMapLoopback& operator=(const SeaMapLoopback&) = delete;

    ActionLoopback& loop() { return *m_loop; }
    Database::World& clientWorld() { return m_loop->clientRootAs<Database::World>(); }
    // The client's copy of a server record, by its id.
    template <class R>
    R* clientCopy(const Database::Data& record)
    {
        return dynamic_cast<R*>(m_loop->clientTranslation().find(record.id()));
    }

    // The client's class of the action (its context carries the client's sea map).
    template <class X>
    void addClient()
    {
        if constexpr (std::is_constructible_v<ClientDbUpdate<X>, Shared::SeaMap*>) {
            m_loop->receiveQueue().setCreator(X::kType, [this] { return new ClientDbUpdate<X>(&client); });
        } else {
            m_loop->receiveQueue().add<ClientDbUpdate<X>>();
        }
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

    ::testing::AssertionResult sameIndexes() const { return TestSupport::sameIndexes(server, client); }

    ServerSeaMapDouble server;
    ClientSeaMapDouble client;

private:
    void copyToClient()
    {
        m_loop = std::make_unique<ActionLoopback>(*m_world.world);
        client.attachWorld(&clientWorld(), Shared::SeaMapPlacement::AsCopied);
        m_loop->serverContext().setSeaMap(&server);
        m_loop->clientContext().setSeaMap(&client);
        m_loop->serverContext().setRules(&m_world.tables());
        m_loop->clientContext().setRules(&m_world.tables());
        m_loop->serverContext().setNavMap(&m_world.navMap());
        m_loop->clientContext().setNavMap(&m_world.navMap());
    }

    SeaMapWorld& m_world;
    std::unique_ptr<ActionLoopback> m_loop;
};

} // namespace TestSupport
