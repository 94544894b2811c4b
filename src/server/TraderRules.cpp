/*
 * Applies a money change and, on request, tells the player; the message carries the amount asked
 * for, and a zero amount books nothing.
 */
#include "server/TraderRules.h"

#include "database/Traders/Trader.h"
#include "server/ServerActionDbUpdate.h"

namespace Server::DbAccess {

void changeMoney(Database::Trader& trader, MoneyCategory category, ServerData& server, std::int32_t amount, bool notify)
{
    if (amount != 0) {
        trader.addMoney(amount, static_cast<std::uint32_t>(category));
    }
    if (notify) {
        sendUserMessage(server, &trader, 0, UserMessage::MoneyChanged, 0, amount);
    }
}

} // namespace Server::DbAccess
