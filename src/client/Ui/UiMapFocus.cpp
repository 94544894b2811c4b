/*
 * Moves the camera of the sea map or the town map to a point given in map coordinates. A sea-map
 * point asked for while another view is shown is remembered as pending, whereas a town-map point
 * is dropped unless the town view is current.
 */
#include "client/Ui/UiMapFocus.h"

#include "client/ClientData.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"

namespace Client {

namespace {

// The current view when it is of the kind.
View* currentViewOfKind(ClientData* client, std::int32_t kind)
{
    ViewMgr* views = client != nullptr ? client->getViewMgr() : nullptr;
    return views != nullptr && views->currentKind() == kind ? views->currentView() : nullptr;
}

Render::Vector4 pointOf(std::int32_t x, std::int32_t z)
{
    return Render::Vector4{static_cast<float>(x), 0.0f, static_cast<float>(z), 0.0f};
}

} // namespace

void UiMapFocus::setClient(ClientData* client)
{
    m_client = client;
    m_x = 0;
    m_z = 0;
    m_pending = false;
}

void UiMapFocus::focusSeaMap(std::int32_t x, std::int32_t z)
{
    if (m_client == nullptr) {
        return;
    }
    ViewMgr* views = m_client->getViewMgr();
    if (views != nullptr && views->currentKind() == ViewMgr::kSeaMap) {
        // An older remembered point is dropped, as this newer request replaces it.
        m_pending = false;
        if (View* view = views->currentView()) {
            view->focusCamera(pointOf(x, z));
        }
        return;
    }
    // There is one slot only, so a later request overwrites an earlier one that is still pending.
    m_x = x;
    m_z = z;
    m_pending = true;
}

void UiMapFocus::focusTownMap(std::int32_t x, std::int32_t z)
{
    if (View* view = currentViewOfKind(m_client, ViewMgr::kTown)) {
        view->focusCamera(pointOf(x, z));
    }
}

} // namespace Client
