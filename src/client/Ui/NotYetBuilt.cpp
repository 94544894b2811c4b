// The UI proxies whose own issues come later: their places in the proxy set, with the calls the
// set makes logged in the one log of calls into services still to come.
#include "client/Interim/CallLog.h"
#include "client/Ui/UiDialogList.h"
#include "client/Ui/UiProxyAutoTrade.h"
#include "client/Ui/UiProxyBuilding.h"
#include "client/Ui/UiProxyGuild.h"

#include <string>

namespace Client {

namespace {

std::string withFlag(const char* operation, bool flag) { return std::string(operation) + (flag ? "(1)" : "(0)"); }

} // namespace

// The dialog list comes with the building proxy and the generic dialogs.
void UiDialogList::setClient(ClientData* client)
{
    m_client = client;
    m_entries.clear();
}

void UiDialogList::add(std::uint32_t kind, const char* className, NGFxGUI::GuiMovieBase* movie)
{
    Interim::logCall("UiDialogList::add(" + std::to_string(kind) + ", " + className + ")");
    m_entries.push_back({kind, movie, className, -1});
}

void UiDialogList::clear()
{
    m_client = nullptr;
    m_entries.clear();
}

// The building proxy comes with the building windows.
void UiProxyBuilding::connect(ClientData* client)
{
    Interim::logCall("UiProxyBuilding::connect");
    m_client = client;
}

void UiProxyBuilding::close(bool open)
{
    Interim::logCall(withFlag("UiProxyBuilding::close", open));
    m_openWindow = kNoWindow;
}

void UiProxyBuilding::reset()
{
    Interim::logCall("UiProxyBuilding::reset");
    m_client = nullptr;
    m_openWindow = kNoWindow;
    m_screenPositions.clear();
}

void UiProxyBuilding::setScreenPosition(std::uint32_t buildingId, const Render::Vector4& point)
{
    for (ScreenPosition& entry : m_screenPositions) {
        if (entry.buildingId == buildingId) {
            entry.point = point;
            return;
        }
    }
    m_screenPositions.push_back({buildingId, point});
}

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

void UiProxyAutoTrade::reset()
{
    Interim::logCall("UiProxyAutoTrade::reset");
    m_client = nullptr;
    m_windowOpen = false;
}

// The guild proxy comes with the guild hall.
void UiProxyGuild::connect(ClientData* client)
{
    Interim::logCall("UiProxyGuild::connect");
    m_client = client;
}

void UiProxyGuild::close(bool open)
{
    Interim::logCall(withFlag("UiProxyGuild::close", open));
    m_open = false;
}

} // namespace Client
