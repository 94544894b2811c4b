#include "client/Interim/UiProxyMission.h"

#include "client/Interim/CallLog.h"

#include <string>

namespace Client {

void UiProxyMission::setGameShown(bool shown)
{
    Interim::logCall(std::string("UiProxyMission::setGameShown(") + (shown ? "1" : "0") + ")");
    m_gameShown = shown;
}

} // namespace Client
