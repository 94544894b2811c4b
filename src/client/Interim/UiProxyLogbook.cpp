#include "client/Interim/UiProxyLogbook.h"

#include "client/Interim/CallLog.h"

namespace Client {

// Stands for the logbook screens' own work.
void UiProxyLogbook::refresh() { Interim::logCall("UiProxyLogbook::refresh"); }

void UiProxyLogbook::acknowledgeAdvisor() { Interim::logCall("UiProxyLogbook::acknowledgeAdvisor"); }

} // namespace Client
