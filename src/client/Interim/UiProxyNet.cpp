#include "client/Interim/UiProxyNet.h"

#include "client/Interim/CallLog.h"

namespace Client {

void UiProxyNet::startJoin() { Interim::logCall("UiProxyNet::startJoin"); }

void UiProxyNet::applyPendingVoiceChat()
{
    Interim::logCall("UiProxyNet::applyPendingVoiceChat");
    m_pendingVoiceChat = false;
}

void UiProxyNet::endSession() { Interim::logCall("UiProxyNet::endSession"); }
void UiProxyNet::reset() { Interim::logCall("UiProxyNet::reset"); }

// Stands for removing the dialog's record from the set's dialog queue and freeing it.
void UiProxyNet::forgetOpenDialog()
{
    Interim::logCall("UiProxyNet::forgetOpenDialog");
    m_openDialog = false;
}

} // namespace Client
