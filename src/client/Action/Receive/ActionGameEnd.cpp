#include "client/Action/Receive/ActionGameEnd.h"

#include "client/Action/Receive/Reaction.h"

namespace Client {

namespace {

// The host ended the game.
constexpr std::uint32_t kServerEnded = 3;

} // namespace

void ActionGameEnd::execute(Shared::ActionContext&)
{
    const Reaction reaction(m_client);
    UiProxySet* proxies = reaction.proxies();
    if (proxies == nullptr) {
        return;
    }
    proxies->net().onDisconnect(kServerEnded);
    proxies->mission().setGameShown(false);
    // The game the player was leaving is over.
    proxies->gameLeave = false;
}

} // namespace Client
