#include "client/Ui/UiPlacement.h"

#include "client/ClientData.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "database/TownMap/Building.h"

namespace Client {

struct UiPlacement::Context {};

UiPlacement::UiPlacement() = default;
UiPlacement::~UiPlacement() = default;

bool UiPlacement::cursorOnMap(ClientData& client, Database::Vector2& point)
{
    UiProxySet* proxies = client.getUiProxies();
    ViewMgr* views = client.getViewMgr();
    View* view = views != nullptr ? views->currentView() : nullptr;
    if (proxies == nullptr || view == nullptr) {
        return false;
    }
    const UiProxyTownInfo::CursorInfo& cursor = proxies->townInfo().cursorInfo();
    Render::Vector4 ground;
    if (!view->screenToGround(cursor.x, cursor.y, ground)) {
        return false;
    }
    Render::Vector4 map;
    if (!view->worldToMap(ground, map)) {
        return false;
    }
    point = {map.x, map.z};
    return true;
}

void UiPlacement::updatePlacement() {}

void UiPlacement::rotate(float delta)
{
    static_cast<void>(delta);
}

void UiPlacement::resetSnap()
{
    m_snapTarget.reset();
    m_targetSide = kNone;
    m_flip = kNone;
    m_onLot = 0;
}

void UiPlacement::clear()
{
    resetSnap();
    m_result = kImpossible;
    m_roadLink.reset();
    m_roadLink.clearPoints();
    m_roadNeeded = 0;
    m_slots = {};
    m_nearby.clear();
    m_slide = 0.0f;
    m_slideLimit = kRowSlideLimit;
}

} // namespace Client
