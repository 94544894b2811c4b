/*
 * Holds the client's UI proxies together and hands the client to those that connect serves. It
 * also keeps the dialog queue, which grows at the end, and a table of building positions with one
 * entry per building.
 */
#include "client/Interim/UiProxySet.h"

#include "client/ClientData.h"
#include "client/Interim/CallLog.h"

#include <string>

namespace Client {

void UiProxySet::closeBuildingScreens() { Interim::logCall("UiProxySet::closeBuildingScreens"); }
void UiProxySet::resetPerGame() { Interim::logCall("UiProxySet::resetPerGame"); }
void UiProxySet::reset() { Interim::logCall("UiProxySet::reset"); }
void UiProxySet::resetTownProxy() { Interim::logCall("UiProxySet::resetTownProxy"); }
void UiProxySet::refreshForGame() { Interim::logCall("UiProxySet::refreshForGame"); }

bool UiProxySet::connect(ClientData* client)
{
    Interim::logCall("UiProxySet::connect");
    // Uses the plain setters, so UiProxyNet logs no connect of its own. The result is true for a
    // null client too.
    m_messages.setClient(client);
    m_net.setClient(client);
    m_construction.setClient(client);
    m_game.setClient(client);
    m_seaBattle.setClient(client);
    return true;
}

void UiProxySet::queueDialog(std::uint32_t kind, const char* className, NGFxGUI::GuiMovieBase* movie)
{
    // The class name must not be null: it is joined to the log text here and copied into a string
    // below.
    Interim::logCall("UiProxySet::queueDialog(" + std::to_string(kind) + ", " + className + ")");
    m_dialogQueue.push_back({kind, movie, className, -1});
}

void UiProxySet::setBuildingScreenPosition(std::uint32_t buildingId, const Render::Vector4& point)
{
    // A linear search by id; a building seen again gets its point overwritten, so updating every
    // frame doesn't lengthen the table.
    for (BuildingScreenPosition& entry : m_buildingScreenPositions) {
        if (entry.buildingId == buildingId) {
            entry.point = point;
            return;
        }
    }
    m_buildingScreenPositions.push_back({buildingId, point});
}

void UiProxySet::prepareGameProxy() { Interim::logCall("UiProxySet::prepareGameProxy"); }
void UiProxySet::update(float) { Interim::logCall("UiProxySet::update"); }
void UiProxySet::drawOverlay() { Interim::logCall("UiProxySet::drawOverlay"); }
void UiProxySet::release() { Interim::logCall("UiProxySet::release"); }

} // namespace Client
