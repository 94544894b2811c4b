#include "client/Interim/UiProxyGame.h"

#include "client/Interim/CallLog.h"

#include <string>

namespace Client {

namespace {

const char* bit(bool on) { return on ? "1" : "0"; }

} // namespace

void UiProxyGame::showLoadingScreen(bool open, bool text, bool gameType, bool picture)
{
    Interim::logCall(std::string("UiProxyGame::showLoadingScreen(") + bit(open) + ", " + bit(text) + ", " +
                     bit(gameType) + ", " + bit(picture) + ")");
}

void UiProxyGame::showNetworkScreen(bool show)
{
    Interim::logCall(std::string("UiProxyGame::showNetworkScreen(") + bit(show) + ")");
}

void UiProxyGame::sendPauseOnTrade() { Interim::logCall("UiProxyGame::sendPauseOnTrade"); }
void UiProxyGame::endSession() { Interim::logCall("UiProxyGame::endSession"); }
void UiProxyGame::update() { Interim::logCall("UiProxyGame::update"); }

void UiProxyGame::setStateFlagA(bool on)
{
    Interim::logCall(std::string("UiProxyGame::setStateFlagA(") + bit(on) + ")");
    m_stateFlagA = on;
}

void UiProxyGame::setStateFlagB(bool on)
{
    Interim::logCall(std::string("UiProxyGame::setStateFlagB(") + bit(on) + ")");
    m_stateFlagB = on;
}

} // namespace Client
