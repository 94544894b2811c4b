#include "server/Engine/ServerRequest.h"

#include "server/Engine/ClientList.h"
#include "server/Engine/RuleContext.h"
#include "server/Engine/ServerData.h"

namespace Server {

std::uint8_t ServerRequest::senderSlot(const RuleContext& context) const
{
    if (m_sender.isHost()) {
        return kHostSlot;
    }
    return context.server().clients().slotOf(*m_sender.peer);
}

Database::Trader* ServerRequest::senderTrader(const RuleContext& context) const
{
    const ClientRecord* client = context.server().clients().at(senderSlot(context));
    return client != nullptr ? client->trader.get() : nullptr;
}

} // namespace Server
