/*
 * Logs closing, connecting and resetting the trade screen; the last party pair outlives both close
 * and reset, which only clear the open flag.
 */
#include "client/Interim/UiProxyTrade.h"

#include "client/Interim/CallLog.h"

namespace Client {

void UiProxyTrade::close()
{
    Interim::logCall("UiProxyTrade::close");
    m_open = false;
}

void UiProxyTrade::connect(ClientData* client)
{
    Interim::logCall("UiProxyTrade::connect");
    m_client = client;
}

void UiProxyTrade::reset()
{
    Interim::logCall("UiProxyTrade::reset");
    m_client = nullptr;
    m_open = false;
}

} // namespace Client
