#pragma once
// Centring the maps on a point asked for by the UI (the HUD's minimap): the sea map now, or
// when it is next shown; the town view only while it is shown.

#include <cstdint>

namespace Client {

class ClientData;

class UiMapFocus {
public:
    // The client, and no focus waiting.
    void setClient(ClientData* client);
    ClientData* client() const { return m_client; }

    // Centres the sea map on the point when it is the current view; otherwise keeps the point
    // (replacing one kept before) until the sea map is entered.
    void focusSeaMap(std::int32_t x, std::int32_t z);
    // Centres the town view on the point when it is the current view; otherwise nothing.
    void focusTownMap(std::int32_t x, std::int32_t z);

    bool isPending() const { return m_pending; }
    std::int32_t pendingX() const { return m_x; }
    std::int32_t pendingZ() const { return m_z; }

private:
    ClientData* m_client = nullptr;
    std::int32_t m_x = 0;
    std::int32_t m_z = 0;
    bool m_pending = false;
};

} // namespace Client
