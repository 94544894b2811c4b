#pragma once
// The building proxy: the building windows of the town the player is in. Only its place in the
// proxy set is built yet, with the window it has open and the buildings' points on the screen;
// its operations are logged ("UiProxyBuilding::close(0)").

#include "render/Camera.h"

#include <cstdint>
#include <vector>

namespace Client {

class ClientData;

class UiProxyBuilding {
public:
    // The window id that stands for no window.
    static constexpr std::uint32_t kNoWindow = 68;

    // A building's point on the screen (four floats, as the view's projection gives it).
    struct ScreenPosition {
        std::uint32_t buildingId = 0;
        Render::Vector4 point;
    };

    ClientData* client() const { return m_client; }
    bool isConnected() const { return m_client != nullptr; }
    void connect(ClientData* client);
    // The window it has open, kNoWindow for none.
    std::uint32_t openWindow() const { return m_openWindow; }
    void setOpenWindow(std::uint32_t window) { m_openWindow = window; }
    // Closes its open window (open false).
    void close(bool open);
    // Stops observing its building and drops its message handler and the client.
    void reset();

    // Replaces the entry of the building's record id, else appends one.
    void setScreenPosition(std::uint32_t buildingId, const Render::Vector4& point);
    const std::vector<ScreenPosition>& screenPositions() const { return m_screenPositions; }

private:
    ClientData* m_client = nullptr;
    std::uint32_t m_openWindow = kNoWindow;
    std::vector<ScreenPosition> m_screenPositions;
};

} // namespace Client
