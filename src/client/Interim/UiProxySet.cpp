#include "client/Interim/UiProxySet.h"

#include "client/Interim/CallLog.h"

namespace Client {

void UiProxySet::closeBuildingScreens() { Interim::logCall("UiProxySet::closeBuildingScreens"); }
void UiProxySet::resetPerGame() { Interim::logCall("UiProxySet::resetPerGame"); }
void UiProxySet::reset() { Interim::logCall("UiProxySet::reset"); }
void UiProxySet::resetTownProxy() { Interim::logCall("UiProxySet::resetTownProxy"); }
void UiProxySet::refreshForGame() { Interim::logCall("UiProxySet::refreshForGame"); }

} // namespace Client
