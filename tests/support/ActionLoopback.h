#pragma once
// The road of every world change, end to end in one test: actions are pushed on the server's
// send queue double and applied to the server's database, the flush writes the stream, the
// client reads it into its receive queue with its own Translation and executes it, and both
// databases are compared by their save form and by the members the save form leaves out.
//
//     TestSupport::ActionLoopback loop(*world);           // the client gets a copy of the world
//     loop.receiveQueue().add<TestSupport::ClientDbUpdate<Shared::DbActionX>>();
//     loop.push(new TestSupport::ServerDbUpdate<Shared::DbActionX>(...));
//     loop.run();
//     EXPECT_TRUE(loop.sameSaveForms());
//
// Both sides apply with blank maps (no sea drawn, no names counted) unless the test hands its
// own to their contexts. The record classes of the world must be registered with the type library.
#include "core/RefPtr.h"
#include "database/Data.h"
#include "database/Teardown.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/World/World.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/ActionStreamResult.h"
#include "shared/Sync/Translation.h"
#include "support/ActionQueueDoubles.h"
#include "support/BlankMaps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace TestSupport {

class ActionLoopback {
public:
    // The server's world is numbered in walking order (breadth first through the records'
    // references); the client's copy is the world's save form read back, entered under the ids
    // it carries, as after joining: the game world (the root, or the first world the root
    // reaches) is registered as the Translation registers a joining client's copy (which also
    // links each town's building chain), then whatever else the records reach.
    explicit ActionLoopback(Database::Data& serverRoot);
    ~ActionLoopback();

    ActionLoopback(const ActionLoopback&) = delete;
    ActionLoopback& operator=(const ActionLoopback&) = delete;

    Database::Data& serverRoot() const { return *m_serverRoot; }
    Database::Data& clientRoot() const { return *m_clientRoot; }
    template <class R>
    R& clientRootAs() const
    {
        return dynamic_cast<R&>(*m_clientRoot);
    }
    Shared::Translation& serverTranslation() { return m_serverTranslation; }
    Shared::Translation& clientTranslation() { return m_clientTranslation; }
    ServerSendQueue& sendQueue() { return m_sendQueue; }
    // What each side applies its actions in: its Translation, and what a test adds (a sea map,
    // rule tables).
    Shared::ActionContext& serverContext() { return m_serverContext; }
    Shared::ActionContext& clientContext() { return m_clientContext; }
    ReceiveQueue<Shared::Sv2ClActionType>& receiveQueue() { return m_receiveQueue; }

    static void dumpStream(const std::vector<std::uint8_t>& stream);
    // The server pushes an action (taking over the reference).
    void push(Shared::Sv2ClAction* action) { m_sendQueue.push(action); }

    // Flushes the server's queue and hands the stream to the client, which reads it as an own
    // stream (single player) and executes it. The stream is returned.
    std::vector<std::uint8_t> run();
    // The same through a peer (a joined client): read checked; a refused stream is not executed.
    Shared::ActionStreamResult runFromPeer(std::vector<std::uint8_t>* sent = nullptr);

    // Both databases alike: their save forms, and then the members the save form leaves out
    // (unsavedMembers).
    ::testing::AssertionResult sameSaveForms() const;

    // The members that no save form carries but both sides keep, by record id: each building's
    // row links and its neighbours in its town's building chain, each town map's chain head, and
    // the change word of each mission's objects. Records without an id are left out (the other
    // side cannot name them).
    static std::map<std::uint32_t, std::string> unsavedMembers(Database::Data& root);

    static ::testing::AssertionResult sameUnsavedMembers(Database::Data& serverRoot, Database::Data& clientRoot);

    // Both Translations hold the same ids for the records at the same places.
    ::testing::AssertionResult sameIds() const;

    // Maps every record reachable from the root: numbered breadth first, or under its id.
    static void mapGraph(Shared::Translation& translation, Database::Data& root, bool assign);

    static Database::World* firstWorld(Database::Data& root);

    // Visits every record reachable from the root once, breadth first through the references.
    template <class F>
    static void walk(Database::Data& root, F&& visit)
    {
        std::deque<Database::Data*> open{&root};
        std::unordered_set<const Database::Data*> seen{&root};
        std::vector<Core::ReferencedObject*> held;
        while (!open.empty()) {
            Database::Data* record = open.front();
            open.pop_front();
            visit(*record);
            held.clear();
            record->collectReferences(held);
            for (Core::ReferencedObject* object : held) {
                auto* next = dynamic_cast<Database::Data*>(object);
                if (next != nullptr && seen.insert(next).second) {
                    open.push_back(next);
                }
            }
        }
    }

private:
    BlankMaps m_blank;
    Database::Data* m_serverRoot;
    Core::RefPtr<Database::Data> m_clientRoot;
    Shared::Translation m_serverTranslation;
    Shared::Translation m_clientTranslation;
    Shared::ActionContext m_serverContext;
    Shared::ActionContext m_clientContext;
    ServerSendQueue m_sendQueue;
    ReceiveQueue<Shared::Sv2ClActionType> m_receiveQueue;
};

} // namespace TestSupport
