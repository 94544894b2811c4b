#include "client/Action/Receive/ActionGameEnd.h"

#include "client/Action/Receive/Reaction.h"

namespace Client {

namespace {

constexpr std::int32_t kDisconnectDialog = 68;

} // namespace

void ActionGameEnd::execute(Shared::ActionContext&)
{
    const Reaction reaction(m_client);
    UiProxySet* proxies = reaction.proxies();
    if (proxies == nullptr) {
        return;
    }
    UiProxyNet& net = proxies->net();
    if (net.hasOpenDialog()) {
        net.forgetOpenDialog();
    }
    proxies->building().openDialog(proxies->dialogList(), kDisconnectDialog);
    proxies->game().showNetworkScreen(net.inGame());
    proxies->office().setOpen(false);
    proxies->mission().setGameShown(false);
    if (net.waiting()) {
        net.setWaiting(false);
        reaction.signal(GuiSignalId::NetworkOverlay, 0, -1, 0);
    }
    if (!net.inGame()) {
        proxies->game().showLoadingScreen(true, false, false, true);
    }
}

} // namespace Client
