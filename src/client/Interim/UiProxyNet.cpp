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

} // namespace Client
