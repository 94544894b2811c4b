#include "client/Interim/UiProxyTrade.h"

#include "client/Interim/CallLog.h"

namespace Client {

void UiProxyTrade::close()
{
    Interim::logCall("UiProxyTrade::close");
    m_open = false;
}

} // namespace Client
