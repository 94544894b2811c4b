#include "client/Interim/UiProxyNet.h"

#include "client/GuiSignal.h"
#include "client/Interim/CallLog.h"

#include <string>

namespace Client {

void UiProxyNet::startJoin() { Interim::logCall("UiProxyNet::startJoin"); }

void UiProxyNet::applyPendingVoiceChat()
{
    Interim::logCall("UiProxyNet::applyPendingVoiceChat");
    m_pendingVoiceChat = false;
}

void UiProxyNet::endSession() { Interim::logCall("UiProxyNet::endSession"); }
void UiProxyNet::reset() { Interim::logCall("UiProxyNet::reset"); }

void UiProxyNet::setPlayerTrader(std::uint8_t slot, std::uint32_t traderId)
{
    Interim::logCall("UiProxyNet::setPlayerTrader(" + std::to_string(slot) + ", " + std::to_string(traderId) + ")");
    if (PlayerEntry* entry = playerEntry(slot)) {
        entry->traderId = traderId;
    }
    GuiSignal::send(kSignalPlayerTrader, 0, slot, 0);
}

// Stands for removing the dialog's record from the set's dialog queue and freeing it.
void UiProxyNet::forgetOpenDialog()
{
    Interim::logCall("UiProxyNet::forgetOpenDialog");
    m_openDialog = false;
}

} // namespace Client
