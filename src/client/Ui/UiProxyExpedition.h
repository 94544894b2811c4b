#pragma once
// The expedition proxy: the rendered expedition map and its revealed circles, the ports found
// so far, the towns a convoy may come home to, the opening of the expedition window after the
// convoy's check and the expedition request. Main thread only.

#include "client/Ui/MediterraneanMap.h"
#include "core/RefPtr.h"
#include "core/WideString.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Client {

class ClientData;

// One discovered port of the southern sea.
struct UiExpeditionPort {
    Core::WideString name;
    Core::WideString founderFirstName; // empty without founder
    Core::WideString founderLastName;
    std::array<std::int32_t, 2> goodsBought{}; // good types; 20 or more: none
    std::array<std::int32_t, 2> goodsSold{};
    std::uint16_t x = 0; // expedition-map units
    std::uint16_t y = 0;
    std::uint8_t stars = 1;
};

// A town the convoy may return to.
struct UiReturnTown {
    Core::WideString name;
    std::int32_t id = 0; // network id
};

class UiProxyExpedition {
public:
    static constexpr std::uint32_t kWindow = 60;
    // The dialog kinds of the two refusals.
    static constexpr std::int32_t kNoPrivilegeDialog = 51;
    static constexpr std::int32_t kIllegalConvoyDialog = 52;
    // What openExpeditionScreen's check gives besides the rules' codes.
    static constexpr std::uint32_t kNoConvoy = 7;
    static constexpr std::uint32_t kForeignConvoy = 5;
    // A town whose flag word has this bit is never a return town.
    static constexpr std::uint32_t kNoReturnFlag = 0x1;
    static constexpr std::size_t kReturnTownCapacity = 32;

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }

    MediterraneanMap* map() const { return m_map.get(); }
    // A new map in place of the old one, set up over the rules' map size; while some port is
    // still undiscovered every explored point of the world is carved into it.
    void buildMap();
    // One more circle of the rules' reveal size at the map point, once a map exists.
    void revealAt(float x, float y);
    // The map's per-frame drawing.
    void update();
    // The map's renderer frees its render resources and goes.
    void releaseMap();

    // Sends the selected convoy on its expedition when it still qualifies (return town by network
    // id, -1 or an unknown id: none; x, y in expedition-map units), then asks window 60 to close.
    void sendExpedition(std::int32_t returnTown, std::int32_t x, std::int32_t y);
    // The towns the selected convoy may return to, in the world's order, and the one preferred
    // (its network id, 0 for none).
    void returnTowns(std::int32_t& preferred, std::vector<UiReturnTown>& entries) const;
    // The discovered ports in the world's order; open coast: some port is still undiscovered.
    void ports(std::vector<UiExpeditionPort>& records, bool& openCoast) const;
    // The rules' Mediterranean area passed through the current view's map-to-world and
    // world-to-screen conversions (as copied without a view).
    void mediterraneanArea(std::array<float, 4>& area) const;

    // The rules' expedition map size W and H (537 × 251 without rules).
    std::array<float, 2> mapSize() const;

    // The check behind the window: 0 allowed, 1 no privilege, 5 a foreign convoy, 7 none,
    // else an unfit convoy.
    std::uint32_t checkSelectedConvoy() const;
    // openExpeditionScreen on this proxy's client: the window opened (or closed) for the
    // selected convoy, or the refusal dialog queued.
    void openScreen(bool open);

private:
    ClientData* m_client = nullptr;
    Core::RefPtr<MediterraneanMap> m_map;
};

// Opens (or closes) the expedition window for the selected convoy, or queues the refusal dialog;
// closing is never refused by the check.
void openExpeditionScreen(ClientData* client, bool open);

} // namespace Client
