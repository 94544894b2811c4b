#include "client/Interim/UiProxyConstruction.h"

#include "client/Interim/CallLog.h"

namespace Client {

void UiProxyConstruction::update() { Interim::logCall("UiProxyConstruction::update"); }

} // namespace Client
