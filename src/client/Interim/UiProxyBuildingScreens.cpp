#include "client/Interim/UiProxyBuildingScreens.h"

#include "client/Interim/CallLog.h"

namespace Client {

namespace Interim {

void logProxyCall(const char* proxy, const std::string& operation) { logCall(std::string(proxy) + "::" + operation); }

} // namespace Interim

void UiProxyLogbookWindow::close(std::int32_t page)
{
    Interim::logProxyCall("UiProxyLogbookWindow", "close(" + std::to_string(page) + ")");
    m_open = false;
}

} // namespace Client
