/*
 * Writes the pending record changes as one stream: the section mask, then the body of each section
 * whose bit is set, then an end marker. Listed sections carry a count and an id before each body,
 * while the others write from the world itself. The set is emptied at the end.
 */
#include "server/ServerActionSync.h"

#include "server/ServerData.h"
#include "server/ServerMessages.h"
#include "server/SyncSet.h"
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

} // namespace

void ServerActionSync::write(Shared::Translation& translation, Shared::ActionWriter& out) const
{
    SyncSet& set = *m_set;
    const std::uint32_t mask = set.mask();
    out.u32(mask);
    Shared::SyncWriter writer(translation, out);
    Shared::forEachSyncSection([&]<class Section, std::size_t>() {
        if ((mask & Section::kBit) == 0) {
            return;
        }
        if constexpr (Section::kListed) {
            using Record = typename Section::Record;
            const auto& records = set.template records<Record>();
            out.s32(static_cast<std::int32_t>(records.size()));
            for (const auto& record : records) {
                const std::uint32_t id = translation.idOf(*record);
                // The count is already written, so a record whose id is 0 or has the top bit set,
                // such as 0x80000001, still fills its place with 0xFFFFFFFF; no body follows.
                if (id == 0 || static_cast<std::int32_t>(id) < 0) {
                    out.u32(0xFFFFFFFF);
                    continue;
                }
                out.u32(id);
                // Taken before the body is written, so afterBody judges the bits the record came
                // with.
                const std::uint32_t bits = record->changeBits();
                Section::body(*record, writer);
                afterBody(*m_server, *record, bits);
            }
        } else {
            Database::World* world = m_server->simulation().world();
            // The section's mask bit is already out, so a zero takes its place.
            if (world == nullptr) {
                out.s32(0);
            } else {
                Section::body(*world, writer);
            }
        }
    });
    set.clear();
    out.u32(kEndMarker);
}

} // namespace Server
