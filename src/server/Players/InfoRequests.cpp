/*
 * Answers a client's information request by sub-type, in one switch after a shared check of the
 * record and the sub-type. Answers built for one trader pass an ownership test first and go
 * through reply(), which addresses them to the sender's slot. The world's figures and the empty
 * content answer go through queueAction() instead. A request that fails a check ends silently,
 * with no answer to the client.
 */
#include "server/Players/InfoRequests.h"

#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeSettings.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SystemActions.h"
#include "server/World/WorldReport.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyContent.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyState.h"
#include "shared/DbAction/Reply/DbActionReplyWorldinfo.h"

#include <cstdint>

namespace Server {

namespace {

// The worker-maximum bits of the five production slots.
constexpr std::uint16_t kWorkerMaxBits = 0x3E0;
// With five slots and a first bit of 0x20, this is 0x400 - 0x20 = 0x3E0, so a moved bit or a
// changed slot count stops the build.
static_assert(kWorkerMaxBits == ((Database::OfficeSettings::kWorkerMaxChanged << Database::OfficeSettings::kSlotCount) -
                                 Database::OfficeSettings::kWorkerMaxChanged));

} // namespace

// Takes over the caller's reference, so pass a freshly made action and do not use or release it
// afterwards.
void ServerActionRequest::reply(ServerData& server, Shared::Sv2ClAction* action) const
{
    server.replies().push_back({Core::RefPtr<Shared::Sv2ClAction>::adopt(action), senderSlot(server.clients())});
}

void ServerActionRequest::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    using Info = Shared::InfoRequest;
    Database::Data* record = m_payload.record.get();
    // A null record ends every sub-type here, even the world figures, which never read it.
    if (record == nullptr || m_payload.subType > Info::kLastSubType) {
        return;
    }
    Database::World* world = s.simulation().world();
    switch (m_payload.subType) {
    case Info::kConvoyContents: {
        auto* trader = dynamic_cast<Database::Trader*>(record);
        if (trader == nullptr || !sendersOwn(s.clients(), trader)) {
            return;
        }
        auto* answer = new Shared::DbActionReplyConvoyContent(trader);
        answer->addAll();
        reply(s, answer);
        return;
    }
    case Info::kWorldCitizens:
        queueAction(s, new ServerActionSyncWorldCitizen(world));
        return;
    case Info::kWorldProduction:
        if (world == nullptr) {
            return;
        }
        queueAction(s, new ServerActionSyncWorldCitizen(world));
        for (const auto& town : world->towns()) {
            if (!town) {
                continue;
            }
            for (const auto& office : town->offices) {
                // One changed slot is enough: a mask of 0x40 gives 0x40 and queues the office,
                // while 0x1F gives 0 and skips it.
                if (office && (office->settings.changeMask & kWorkerMaxBits) != 0) {
                    queueAction(s, new ServerActionSyncWorldProduction(office.get()));
                }
            }
        }
        return;
    case Info::kNoContents:
        // Without addAll() the answer stays empty; a record that is no trader becomes null in the
        // cast.
        queueAction(s, new Shared::DbActionReplyConvoyContent(dynamic_cast<Database::Trader*>(record)));
        return;
    case Info::kConvoyState: {
        auto* convoy = dynamic_cast<Database::Convoy*>(record);
        if (convoy == nullptr || !sendersOwn(s.clients(), convoy->owner())) {
            return;
        }
        // The answer is built from the convoy's owner, not from the convoy named.
        reply(s, new Shared::DbActionReplyConvoyState(convoy->owner()));
        return;
    }
    case Info::kWorldReport: {
        auto* trader = dynamic_cast<Database::Trader*>(record);
        if (world == nullptr || trader == nullptr || !sendersOwn(s.clients(), trader)) {
            return;
        }
        reply(s, new Shared::DbActionReplyWorldinfo(
                           DbAccess::composeWorldReport(s.rules(), context.names(), *world, *trader)));
        return;
    }
    default:
        return;
    }
}

} // namespace Server
