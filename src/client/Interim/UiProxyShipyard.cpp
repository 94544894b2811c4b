/*
 * Writes each shipyard request to the call log as one line of text built from its arguments. Only
 * close and reset change state besides logging: both leave the screen marked as closed, and reset
 * also drops the client pointer.
 */
#include "client/Interim/UiProxyShipyard.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"
#include "database/Fleet/Ship.h"

#include <string>

namespace Client {

// Each stands for the shipyard screen's own work.
void UiProxyShipyard::selectShip(Database::Ship* ship, bool first, bool second)
{
    Interim::logCall("UiProxyShipyard::selectShip(" + Interim::idText(ship) + ", " + std::to_string(first ? 1 : 0) +
                     ", " + std::to_string(second ? 1 : 0) + ")");
}

void UiProxyShipyard::selectConvoy(std::int32_t a, std::int32_t b, std::int32_t c)
{
    Interim::logCall("UiProxyShipyard::selectConvoy(" + std::to_string(a) + ", " + std::to_string(b) + ", " +
                     std::to_string(c) + ")");
}

void UiProxyShipyard::refreshPreview(std::int32_t mode)
{
    Interim::logCall("UiProxyShipyard::refreshPreview(" + std::to_string(mode) + ")");
}

void UiProxyShipyard::refreshOrders() { Interim::logCall("UiProxyShipyard::refreshOrders"); }

void UiProxyShipyard::close(bool open)
{
    // The argument only picks the logged text; the screen counts as closed after either value.
    Interim::logCall(open ? "UiProxyShipyard::close(1)" : "UiProxyShipyard::close(0)");
    m_open = false;
}

void UiProxyShipyard::reset()
{
    Interim::logCall("UiProxyShipyard::reset");
    // The pointer is not owned here, so it is dropped without releasing anything. The frame count
    // and the preview texture keep their values through a reset.
    m_client = nullptr;
    m_open = false;
}

// Answers to dialogs, ahead of their proxy.
void UiProxyShipyard::requestCancel() { Interim::logCall("UiProxyShipyard::requestCancel"); }
void UiProxyShipyard::requestBuild() { Interim::logCall("UiProxyShipyard::requestBuild"); }
void UiProxyShipyard::confirmSell() { Interim::logCall("UiProxyShipyard::confirmSell"); }

} // namespace Client
