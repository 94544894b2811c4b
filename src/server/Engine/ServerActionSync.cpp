#include "server/Engine/ServerActionSync.h"

#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Engine/SyncSet.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Sync/SyncSections.h"

namespace Server {

namespace {

// What the server does once a record's body is written, besides clearing its bits.
template <class R>
void afterBody(ServerData&, R&, std::uint32_t)
{
}

// A player's money that went to the clients is told to the server's listeners.
void afterBody(ServerData& server, Database::Trader& trader, std::uint32_t bits)
{
    if ((bits & Database::Trader::kMoneyChanged) != 0 && trader.kind == Database::Trader::kHumanPlayer) {
        post(server, new ObjectMessage<Database::Trader>(MessageCode::TraderMoneyChanged, &trader, 0));
    }
}

// The server's side of the frame: the set's records, each by the id the Translation knows.
class SyncWriting {
public:
    SyncWriting(ServerData& server, SyncSet& set, Shared::Translation& translation, Shared::ActionWriter& out)
        : m_server(server), m_set(set), m_translation(translation), m_out(out), m_writer(translation, out)
    {
    }

    std::uint32_t mask()
    {
        m_out.u32(m_set.mask());
        return m_set.mask();
    }
    template <class Section>
    std::int32_t count()
    {
        const auto size = static_cast<std::int32_t>(m_set.template records<typename Section::Record>().size());
        m_out.s32(size);
        return size;
    }
    // A record the Translation does not map goes as FF FF FF FF without a body and keeps its bits.
    template <class Section>
    typename Section::Record* entry(std::int32_t i)
    {
        typename Section::Record* record = m_set.template records<typename Section::Record>()[static_cast<std::size_t>(i)].get();
        const std::uint32_t id = m_translation.idOf(*record);
        if (id == 0 || static_cast<std::int32_t>(id) < 0) {
            m_out.u32(0xFFFFFFFF);
            return nullptr;
        }
        m_out.u32(id);
        return record;
    }
    template <class Section, std::size_t>
    void body(typename Section::Record& record)
    {
        const std::uint32_t bits = record.changeBits();
        Section::body(record, m_writer);
        afterBody(m_server, record, bits);
    }
    Database::World* world() const { return m_server.simulation().world(); }
    void noWorld() { m_out.s32(0); }
    void end()
    {
        m_set.clear();
        m_out.u32(ServerActionSync::kEndMarker);
    }
    static bool failed() { return false; }

private:
    ServerData& m_server;
    SyncSet& m_set;
    Shared::Translation& m_translation;
    Shared::ActionWriter& m_out;
    Shared::SyncWriter m_writer;
};

} // namespace

void ServerActionSync::write(Shared::Translation& translation, Shared::ActionWriter& out) const
{
    SyncWriting frame(*m_server, *m_set, translation, out);
    Shared::walkSyncFrame(frame);
}

} // namespace Server
