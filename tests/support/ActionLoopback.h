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
// The record classes of the world must be registered with the type library.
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
    explicit ActionLoopback(Database::Data& serverRoot)
        : m_serverRoot(&serverRoot), m_serverContext(nullptr, &m_serverTranslation),
          m_clientContext(nullptr, &m_clientTranslation), m_sendQueue(m_serverTranslation, m_serverContext)
    {
        mapGraph(m_serverTranslation, serverRoot, true);
        std::vector<std::uint8_t> bytes;
        Serialization::saveObjectToBytes(bytes, &serverRoot);
        Serialization::loadObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), m_clientRoot);
        if (Database::World* world = firstWorld(*m_clientRoot)) {
            EXPECT_EQ(m_clientTranslation.registerWorld(world, false), Shared::Translation::AddResult::Ok);
        }
        mapGraph(m_clientTranslation, *m_clientRoot, false);
    }

    ~ActionLoopback()
    {
        m_receiveQueue.clear();
        m_sendQueue.clear();
        m_serverTranslation.clear();
        m_clientTranslation.clear();
        Database::takeApart(m_clientRoot.get());
    }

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


    static void dumpStream(const std::vector<std::uint8_t>& stream)
    {
        if (const char* path = std::getenv("MERCHANT_STREAM_DUMP")) {
            std::FILE* file = std::fopen(path, "a");
            const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::fprintf(file, "%s.%s:", info->test_suite_name(), info->name());
            for (std::uint8_t byte : stream) {
                std::fprintf(file, " %02x", byte);
            }
            std::fprintf(file, "\n");
            std::fclose(file);
        }
    }
    // The server pushes an action (taking over the reference).
    void push(Shared::Sv2ClAction* action) { m_sendQueue.push(action); }

    // Flushes the server's queue and hands the stream to the client, which reads it as an own
    // stream (single player) and executes it. The stream is returned.
    std::vector<std::uint8_t> run()
    {
        std::vector<std::uint8_t> stream;
        m_sendQueue.flush(stream);
        dumpStream(stream);
        m_receiveQueue.deserialize(stream, m_clientTranslation);
        m_receiveQueue.executeAll(m_clientContext);
        return stream;
    }
    // The same through a peer (a joined client): read checked; a refused stream is not executed.
    Shared::ActionStreamResult runFromPeer(std::vector<std::uint8_t>* sent = nullptr)
    {
        std::vector<std::uint8_t> stream;
        m_sendQueue.flush(stream);
        dumpStream(stream);
        const Shared::ActionStreamResult result = m_receiveQueue.deserializePeer(stream, m_clientTranslation);
        m_receiveQueue.executeAll(m_clientContext);
        if (sent != nullptr) {
            *sent = std::move(stream);
        }
        return result;
    }

    // Both databases alike: their save forms, and then the members the save form leaves out
    // (unsavedMembers).
    ::testing::AssertionResult sameSaveForms() const
    {
        std::vector<std::uint8_t> server;
        std::vector<std::uint8_t> client;
        Serialization::saveObjectToBytes(server, m_serverRoot);
        Serialization::saveObjectToBytes(client, m_clientRoot.get());
        if (server != client) {
            std::size_t at = 0;
            while (at < server.size() && at < client.size() && server[at] == client[at]) {
                ++at;
            }
            return ::testing::AssertionFailure() << "save forms differ at byte " << at << " (server "
                                                 << server.size() << " bytes, client " << client.size() << ")";
        }
        return sameUnsavedMembers(*m_serverRoot, *m_clientRoot);
    }

    // The members that no save form carries but both sides keep, by record id: each building's
    // row links and its neighbours in its town's building chain, each town map's chain head, and
    // the change word of each mission's objects. Records without an id are left out (the other
    // side cannot name them).
    static std::map<std::uint32_t, std::string> unsavedMembers(Database::Data& root)
    {
        const auto idOf = [](const Database::Data* record) { return record != nullptr ? record->id() : 0u; };
        std::map<std::uint32_t, std::string> members;
        walk(root, [&](Database::Data& record) {
            if (record.id() == 0) {
                return;
            }
            std::ostringstream text;
            if (const auto* building = dynamic_cast<const Database::Building*>(&record)) {
                text << "building links";
                for (const auto& link : building->links) {
                    text << " " << idOf(link.get());
                }
                text << ", chain " << idOf(building->chainPrev.get()) << " < > " << idOf(building->chainNext.get());
            } else if (const auto* town = dynamic_cast<const Database::Town*>(&record)) {
                text << "town chain head " << idOf(town->map.specialBuilding());
            } else if (const auto* mission = dynamic_cast<const Database::Mission*>(&record)) {
                text << "mission objects changed 0x" << std::hex << mission->objects().changeWord;
            } else {
                return;
            }
            members.emplace(record.id(), text.str());
        });
        return members;
    }

    static ::testing::AssertionResult sameUnsavedMembers(Database::Data& serverRoot, Database::Data& clientRoot)
    {
        const std::map<std::uint32_t, std::string> server = unsavedMembers(serverRoot);
        const std::map<std::uint32_t, std::string> client = unsavedMembers(clientRoot);
        auto s = server.begin();
        auto c = client.begin();
        for (; s != server.end() && c != client.end(); ++s, ++c) {
            if (*s != *c) {
                return ::testing::AssertionFailure() << "members not saved differ: server record " << s->first << " "
                                                     << s->second << "; client record " << c->first << " "
                                                     << c->second;
            }
        }
        if (s != server.end() || c != client.end()) {
            const auto& [id, text] = s != server.end() ? *s : *c;
            return ::testing::AssertionFailure() << "members not saved: record " << id << " (" << text
                                                 << ") only on the " << (s != server.end() ? "server" : "client");
        }
        return ::testing::AssertionSuccess();
    }

    // Both Translations hold the same ids for the records at the same places.
    ::testing::AssertionResult sameIds() const
    {
        if (m_serverTranslation.size() != m_clientTranslation.size() ||
            m_serverTranslation.nextId() != m_clientTranslation.nextId()) {
            return ::testing::AssertionFailure() << "server maps " << m_serverTranslation.size() << " (next "
                                                 << m_serverTranslation.nextId() << "), client "
                                                 << m_clientTranslation.size() << " (next "
                                                 << m_clientTranslation.nextId() << ")";
        }
        return ::testing::AssertionSuccess();
    }

    // Maps every record reachable from the root: numbered breadth first, or under its id.
    static void mapGraph(Shared::Translation& translation, Database::Data& root, bool assign)
    {
        walk(root, [&](Database::Data& record) {
            if (assign) {
                translation.getId(record);
            } else if (record.id() > 0) {
                translation.add(record.id(), record);
            }
        });
    }

    static Database::World* firstWorld(Database::Data& root)
    {
        Database::World* found = nullptr;
        walk(root, [&found](Database::Data& record) {
            if (found == nullptr) {
                found = dynamic_cast<Database::World*>(&record);
            }
        });
        return found;
    }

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
