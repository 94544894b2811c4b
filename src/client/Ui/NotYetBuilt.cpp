// The UI proxies whose own issues come later: their places in the proxy set, with the calls the
// set makes logged in the one log of calls into services still to come.
#include "client/Interim/CallLog.h"
#include "client/Ui/UiProxyAutoTrade.h"

#include <string>

namespace Client {

namespace {

std::string withFlag(const char* operation, bool flag) { return std::string(operation) + (flag ? "(1)" : "(0)"); }

} // namespace

// The trade-route proxy comes with the trade-route editor.
void UiProxyAutoTrade::connect(ClientData* client)
{
    Interim::logCall("UiProxyAutoTrade::connect");
    m_client = client;
}

void UiProxyAutoTrade::close(bool open)
{
    Interim::logCall(withFlag("UiProxyAutoTrade::close", open));
    m_windowOpen = false;
}

void UiProxyAutoTrade::loadSelectedRoute() { Interim::logCall("UiProxyAutoTrade::loadSelectedRoute"); }
void UiProxyAutoTrade::deleteRoute() { Interim::logCall("UiProxyAutoTrade::deleteRoute"); }
void UiProxyAutoTrade::confirmOverwrite() { Interim::logCall("UiProxyAutoTrade::confirmOverwrite"); }

void UiProxyAutoTrade::reset()
{
    Interim::logCall("UiProxyAutoTrade::reset");
    m_client = nullptr;
    m_windowOpen = false;
}

} // namespace Client
