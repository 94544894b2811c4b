#include "client/Interim/UiProxySet.h"

#include "client/Interim/CallLog.h"

#include <string>

namespace Client {

void UiProxySet::closeBuildingScreens() { Interim::logCall("UiProxySet::closeBuildingScreens"); }
void UiProxySet::resetPerGame() { Interim::logCall("UiProxySet::resetPerGame"); }
void UiProxySet::reset() { Interim::logCall("UiProxySet::reset"); }
void UiProxySet::resetTownProxy() { Interim::logCall("UiProxySet::resetTownProxy"); }
void UiProxySet::refreshForGame() { Interim::logCall("UiProxySet::refreshForGame"); }

bool UiProxySet::connect(ClientContext* client)
{
    Interim::logCall("UiProxySet::connect");
    m_messages.setClient(client);
    m_net.setClient(client);
    return true;
}

// Stands for the dialog queue of the building proxy and the lookup of the dialog's text.
void UiProxySet::queueDialog(std::uint32_t kind, const char* name)
{
    Interim::logCall("UiProxySet::queueDialog(" + std::to_string(kind) + ", " + name + ")");
}

void UiProxySet::prepareGameProxy() { Interim::logCall("UiProxySet::prepareGameProxy"); }
void UiProxySet::update(float) { Interim::logCall("UiProxySet::update"); }
void UiProxySet::drawOverlay() { Interim::logCall("UiProxySet::drawOverlay"); }
void UiProxySet::release() { Interim::logCall("UiProxySet::release"); }

} // namespace Client
