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

class ClientData;

class UiProxyShipyard {
public:
    // The shipyard's confirmed orders (logged); they come with the shipyard proxy.
    void requestCancel();
    void requestBuild();
    void confirmSell();
    // The shipyard's choice of the ship it works on, checked again.
    void selectShip(Database::Ship* ship, bool first, bool second);
    // The shipyard's choice of the convoy it works on.
    void selectConvoy(std::int32_t a, std::int32_t b, std::int32_t c);
    // Its ship preview.
    void refreshPreview(std::int32_t mode);
    // Its lists of building orders, made anew.
    void refreshOrders();
    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }
    // Per frame.
    void update() { ++m_frames; }
    std::uint32_t frames() const { return m_frames; }
    bool isOpen() const { return m_open; }
    void setOpen(bool open) { m_open = open; }
    // Closes the shipyard's screen (logged "UiProxyShipyard::close(0)").
    void close(bool open);
    // The client's shutdown (logged).
    void reset();

    // The preview render target's texture, none without a preview (tests set it).
    Render::Texture* getPreviewTexture() const { return previewTexture.get(); }

    Core::RefPtr<Render::Texture> previewTexture;

private:
    ClientData* m_client = nullptr;
    std::uint32_t m_frames = 0;
    bool m_open = false;
};

} // namespace Client
