#pragma once
// Stand-in for the shipyard proxy until the UI data layer exists: logs each call
// ("UiProxyShipyard::selectShip(7, 0, 0)", the ship by its network id).

#include "core/RefPtr.h"
#include "render/Texture.h"

#include <cstdint>

namespace Database {
class Ship;
} // namespace Database

namespace Client {

class UiProxyShipyard {
public:
    // The shipyard's choice of the ship it works on, checked again.
    void selectShip(Database::Ship* ship, bool first, bool second);
    // The shipyard's choice of the convoy it works on.
    void selectConvoy(std::int32_t a, std::int32_t b, std::int32_t c);
    // Its ship preview.
    void refreshPreview(std::int32_t mode);
    // Its lists of building orders, made anew.
    void refreshOrders();
    // The preview render target's texture, none without a preview (tests set it).
    Render::Texture* getPreviewTexture() const { return previewTexture.get(); }

    Core::RefPtr<Render::Texture> previewTexture;
};

} // namespace Client
