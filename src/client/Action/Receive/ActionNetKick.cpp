/*
 * Reacts to a removal by comparing the removed peer's id with the client's own, which decides
 * between showing an outcome and announcing another player's kick.
 */
#include "client/Action/Receive/ActionNetKick.h"

#include "client/Action/Receive/Reaction.h"
#include "client/ClientData.h"
#include "client/ServerAccess.h"

namespace Client {

namespace {

constexpr std::uint8_t kReasonTimeout = 1;
constexpr std::uint8_t kReasonHostLost = 2;

} // namespace

std::uint32_t ActionNetKick::outcomeOf(std::uint8_t reason)
{
    switch (reason) {
    case kReasonHostRequest:
        return 1;
    case kReasonTimeout:
        return 2;
    case kReasonHostLost:
        return 3;
    default:
        return 0;
    }
}

void ActionNetKick::execute(Shared::ActionContext&)
{
    const Reaction reaction(client());
    UiProxySet* proxies = reaction.proxies();
    ServerAccess* game = client() != nullptr ? client()->getServerAccess() : nullptr;
    if (proxies == nullptr || game == nullptr) {
        return;
    }
    if (peerId() == game->getOwnGuid()) {
        if (reason() == kReasonHostRequest) {
            // The net proxy hears of the kick before showRemoval is given that same proxy.
            proxies->net().onKickedByHost();
        }
        proxies->game().showRemoval(outcomeOf(reason()), proxies->net());
    } else if (reason() == kReasonHostRequest) {
        // Only a host request gets here: another peer's timeout (reason 1) is passed to no proxy.
        proxies->net().onPlayerKicked(peerId());
    }
}

} // namespace Client
