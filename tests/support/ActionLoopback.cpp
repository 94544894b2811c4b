/*
 * Runs a server side and a client side in one process and compares where they end up. The
 * constructor numbers the server's records, saves their graph to bytes and loads those bytes as
 * the client's own copy. run and runFromPeer then flush the send queue into a stream, which the
 * client reads and executes on that copy, and the comparisons are meant to follow. The server root
 * is borrowed, so the caller must keep it alive as long as this object.
 */
#include "support/ActionLoopback.h"

namespace TestSupport {

ActionLoopback::ActionLoopback(Database::Data& serverRoot)
    : m_serverRoot(&serverRoot), m_serverContext(nullptr, &m_serverTranslation),
      m_clientContext(nullptr, &m_clientTranslation), m_sendQueue(m_serverTranslation, m_serverContext)
{
    for (Shared::ActionContext* context : {&m_serverContext, &m_clientContext}) {
        context->setNavMap(m_blank.navMap.get());
        context->setNames(m_blank.names.get());
    }
    // Numbering has to come before saving: the client enters its records under the ids found in
    // the loaded copy, and the second mapGraph call passes over a record whose id is 0.
    mapGraph(m_serverTranslation, serverRoot, true);
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, &serverRoot);
    Serialization::loadObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), m_clientRoot);
    if (Database::World* world = firstWorld(*m_clientRoot)) {
        // EXPECT_EQ records a failure without leaving the constructor, so the mapping below still
        // runs.
        EXPECT_EQ(m_clientTranslation.registerWorld(world, false), Shared::Translation::AddResult::Ok);
    }
    mapGraph(m_clientTranslation, *m_clientRoot, false);
}

// The queues are emptied first, while the records and Translations their actions were applied to
// still exist. Only the client's graph is taken apart, because the server's belongs to the caller.
ActionLoopback::~ActionLoopback()
{
    m_receiveQueue.clear();
    m_sendQueue.clear();
    m_serverTranslation.clear();
    m_clientTranslation.clear();
    Database::takeApart(m_clientRoot.get());
}

// Does nothing unless the environment variable is set. Each call appends one line, so bytes 10 and
// 255 give "Suite.Name: 0a ff". The name comes from the running test, so with the variable set
// this must be called inside one.
void ActionLoopback::dumpStream(const std::vector<std::uint8_t>& stream)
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

std::vector<std::uint8_t> ActionLoopback::run()
{
    std::vector<std::uint8_t> stream;
    // The flush also executes the pending server actions, so the server's database has changed
    // before the client reads anything.
    m_sendQueue.flush(stream);
    dumpStream(stream);
    m_receiveQueue.deserialize(stream, m_clientTranslation);
    m_receiveQueue.executeAll(m_clientContext);
    return stream;
}

Shared::ActionStreamResult ActionLoopback::runFromPeer(std::vector<std::uint8_t>* sent)
{
    std::vector<std::uint8_t> stream;
    m_sendQueue.flush(stream);
    dumpStream(stream);
    const Shared::ActionStreamResult result = m_receiveQueue.deserializePeer(stream, m_clientTranslation);
    m_receiveQueue.executeAll(m_clientContext);
    // The bytes are moved out only after the client has read them, and whatever the result was, so
    // a test can also inspect a refused stream.
    if (sent != nullptr) {
        *sent = std::move(stream);
    }
    return result;
}

::testing::AssertionResult ActionLoopback::sameSaveForms() const
{
    std::vector<std::uint8_t> server;
    std::vector<std::uint8_t> client;
    Serialization::saveObjectToBytes(server, m_serverRoot);
    Serialization::saveObjectToBytes(client, m_clientRoot.get());
    if (server != client) {
        // Finds the first differing byte. If one form is the beginning of the other, the scan
        // stops at the shorter length: 10 and 8 bytes with the first 8 equal report byte 8.
        std::size_t at = 0;
        while (at < server.size() && at < client.size() && server[at] == client[at]) {
            ++at;
        }
        return ::testing::AssertionFailure() << "save forms differ at byte " << at << " (server "
                                             << server.size() << " bytes, client " << client.size() << ")";
    }
    return sameUnsavedMembers(*m_serverRoot, *m_clientRoot);
}

std::map<std::uint32_t, std::string> ActionLoopback::unsavedMembers(Database::Data& root)
{
    // A missing reference is written as 0, which cannot be mistaken for a listed record because
    // records with id 0 are skipped.
    const auto idOf = [](const Database::Data* record) { return record != nullptr ? record->id() : 0u; };
    std::map<std::uint32_t, std::string> members;
    walk(root, [&](Database::Data& record) {
        if (record.id() == 0) {
            return;
        }
        // The stream is local to one visit, so the std::hex set for a mission does not carry over
        // to the next record. A building with links 5 and none, predecessor 3 and no successor
        // reads "building links 5 0, chain 3 < > 0".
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

::testing::AssertionResult ActionLoopback::sameUnsavedMembers(Database::Data& serverRoot, Database::Data& clientRoot)
{
    const std::map<std::uint32_t, std::string> server = unsavedMembers(serverRoot);
    const std::map<std::uint32_t, std::string> client = unsavedMembers(clientRoot);
    auto s = server.begin();
    auto c = client.begin();
    // Both maps are sorted by id, so a record absent from one side shows up as a pair with
    // different ids: server 3, 7, 9 against client 3, 9 stops at 7 and 9.
    for (; s != server.end() && c != client.end(); ++s, ++c) {
        if (*s != *c) {
            return ::testing::AssertionFailure() << "members not saved differ: server record " << s->first << " "
                                                 << s->second << "; client record " << c->first << " "
                                                 << c->second;
        }
    }
    if (s != server.end() || c != client.end()) {
        // Reached only when one map ran out first, so exactly one iterator still points at an
        // entry, and that is the one to report.
        const auto& [id, text] = s != server.end() ? *s : *c;
        return ::testing::AssertionFailure() << "members not saved: record " << id << " (" << text
                                             << ") only on the " << (s != server.end() ? "server" : "client");
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ActionLoopback::sameIds() const
{
    // Compares two totals, the entries held and the next id: 12 entries on both sides with next
    // ids 13 and 14 still fail.
    if (m_serverTranslation.size() != m_clientTranslation.size() ||
        m_serverTranslation.nextId() != m_clientTranslation.nextId()) {
        return ::testing::AssertionFailure() << "server maps " << m_serverTranslation.size() << " (next "
                                             << m_serverTranslation.nextId() << "), client "
                                             << m_clientTranslation.size() << " (next "
                                             << m_clientTranslation.nextId() << ")";
    }
    return ::testing::AssertionSuccess();
}

void ActionLoopback::mapGraph(Shared::Translation& translation, Database::Data& root, bool assign)
{
    walk(root, [&](Database::Data& record) {
        if (assign) {
            // The returned id is not needed; the call is made so that the record gets its number
            // in visiting order.
            translation.getId(record);
        } else if (record.id() > 0) {
            translation.add(record.id(), record);
        }
    });
}

Database::World* ActionLoopback::firstWorld(Database::Data& root)
{
    // The walk cannot be cut short, so the null check keeps the world nearest the root from being
    // replaced by later ones. Null is returned if there is none.
    Database::World* found = nullptr;
    walk(root, [&found](Database::Data& record) {
        if (found == nullptr) {
            found = dynamic_cast<Database::World*>(&record);
        }
    });
    return found;
}

} // namespace TestSupport
