#include "client/Interim/UiProxyGame.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/UiProxyNet.h"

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

void UiProxyGame::sendPauseOnTrade() { Interim::logCall("UiProxyGame::sendPauseOnTrade"); }
void UiProxyGame::endSession() { Interim::logCall("UiProxyGame::endSession"); }
void UiProxyGame::update() { Interim::logCall("UiProxyGame::update"); }

// Stands also for clearing the proxy set's flag of the running game.
void UiProxyGame::showRemoval(std::uint32_t outcome, UiProxyNet& net)
{
    Interim::logCall("UiProxyGame::showRemoval(" + std::to_string(outcome) + ")");
    net.leaveGame(outcome);
}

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
