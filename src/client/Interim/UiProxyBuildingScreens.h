#pragma once
// Stand-ins for the proxies of the building screens and the other windows whose own pieces come
// later: their place in the proxy set, the client pointer first, an open flag for their screen
// and the calls the set makes, logged ("UiProxyPub::close(0)", "UiProxyCartDepot::reset").

#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/TownMap/Building.h"
#include "render/Texture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Client {

class ClientData;

namespace Interim {

// A proxy's name as a template argument.
template <std::size_t N>
struct ProxyName {
    constexpr ProxyName(const char (&text)[N]) { std::copy_n(text, N, chars.data()); }
    std::array<char, N> chars{};
    const char* c_str() const { return chars.data(); }
};

void logProxyCall(const char* proxy, const std::string& operation);

// A screen's proxy that only opens and closes: the client, whether its screen is open and the
// client time of its last frame.
template <ProxyName Name>
class ScreenProxy {
public:
    ClientData* client() const { return m_client; }
    // The client, and the screen closed.
    void setClient(ClientData* client)
    {
        m_client = client;
        m_open = false;
    }
    bool isOpen() const { return m_open; }
    void setOpen(bool open) { m_open = open; }
    void close(bool open);
    // The university's answer to its cancel question (logged); comes with the university proxy.
    void cancelResearch() { logProxyCall(Name.c_str(), "cancelResearch"); }
    void update(float time) { m_time = time; }
    float lastUpdate() const { return m_time; }

private:
    ClientData* m_client = nullptr;
    bool m_open = false;
    float m_time = 0.0f;
};

template <ProxyName Name>
void ScreenProxy<Name>::close(bool open)
{
    logProxyCall(Name.c_str(), open ? "close(1)" : "close(0)");
    m_open = false;
}

} // namespace Interim

using UiProxyTownGate = Interim::ScreenProxy<"UiProxyTownGate">;
using UiProxyPub = Interim::ScreenProxy<"UiProxyPub">;
using UiProxyChurch = Interim::ScreenProxy<"UiProxyChurch">;
using UiProxyUniversity = Interim::ScreenProxy<"UiProxyUniversity">;

// The town hall's screen, with the information record it fills for it.
class UiProxyTownhall {
public:
    // One row of the information: counted records and three lists of them.
    struct InfoRow {
        std::vector<Core::RefPtr<Database::Data>> records;
        std::array<std::vector<Core::RefPtr<Database::Data>>, 3> lists;
    };
    struct Info {
        std::vector<InfoRow> rows;
        std::array<Core::WideString, 3> texts;
        std::int32_t value = 0;
        std::array<std::uint8_t, 6> flags{};
    };

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client)
    {
        m_client = client;
        m_open = false;
    }
    bool isOpen() const { return m_open; }
    void setOpen(bool open) { m_open = open; }
    void close(bool open);
    // Before the record is filled anew: every row's records and lists let go, no rows, the three
    // texts "ID_INVALID", the value and the flags 0.
    void resetInfo();
    Info& info() { return m_info; }

private:
    ClientData* m_client = nullptr;
    bool m_open = false;
    Info m_info;
};

// The tower's screen, open for the tower it holds.
class UiProxyTower {
public:
    ClientData* client() const { return m_client; }
    // The client, and no tower.
    void setClient(ClientData* client)
    {
        m_client = client;
        m_building = nullptr;
    }
    Database::Building* building() const { return m_building.get(); }
    void setBuilding(Database::Building* building) { m_building = building; }
    void close(bool open);
    // Takes its tower down (logged); comes with the tower proxy.
    void demolishTower();
    // Opens the tower's screen and holds the tower, only while it holds none (logged); comes
    // with the tower proxy.
    void openWindow(Database::Building* tower);

private:
    ClientData* m_client = nullptr;
    Core::RefPtr<Database::Building> m_building;
};

// The cart depot's screen, with the texture of its cart preview (none without a preview; tests
// set it).
class UiProxyCartDepot {
public:
    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }
    void reset();
    // The confirmed cart orders (logged); they come with the cart-depot proxy.
    void sendBuildCart();
    void sendCancelBuildCart();
    void sendDisassembleCart();
    Render::Texture* previewTexture() const { return preview.get(); }
    // Whether its screen is open.
    bool isOpen() const { return m_open; }
    void setOpen(bool open) { m_open = open; }

    Core::RefPtr<Render::Texture> preview;

private:
    ClientData* m_client = nullptr;
    bool m_open = false;
};

} // namespace Client
