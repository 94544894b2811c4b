#pragma once
// The town gate's proxy: it opens the gate for a player the town allows in, and fills the
// overview of the town's region (its sovereign, his satisfaction and the region's towns with
// their troops) and the claims page (one record per region with its town sites). Main thread
// only.

#include "client/Ui/UiBuildingInterior.h"
#include "core/WideString.h"

#include <cstdint>
#include <vector>

namespace Database {
class Sovereign;
}

namespace Client {

struct TownGateTownRow {
    std::int32_t townIndex = -1; // in the town list, -1 when not listed
    std::int32_t troops = 0;
    std::int32_t maximumTroops = 0;
};

struct TownGateRegionInfo {
    static constexpr std::int32_t kNoSovereign = 8;

    Core::WideString sovereignName;
    std::int32_t sovereign = kNoSovereign;
    Core::WideString stateText;
    float satisfaction = 0.0f;
    std::int32_t trend = 0; // 2 rising, 1 falling, 0 steady
    std::uint8_t standing = 0;
    std::uint8_t sitesMarked = 0;
    std::uint8_t sitesTotal = 0;
    std::vector<TownGateTownRow> towns;
    std::int32_t capitalIndex = -1;
    std::int32_t seatValue = 0;
    bool seatFlag = false;
};

class UiProxyTownGate : public UiClientAccess {
public:
    static constexpr std::uint32_t kWindow = 18;
    static constexpr std::int32_t kRankTooLowDialog = 32;
    static constexpr std::int32_t kReputationTooLowDialog = 33;
    static constexpr std::int32_t kOfficeRequiredDialog = 34;

    // The client, and closed.
    void setClient(ClientData* client)
    {
        UiClientAccess::setClient(client);
        m_open = false;
    }
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // The proxy set closing every building screen.
    void close(bool) { setOpen(false); }

    static void clearRegionInfo(TownGateRegionInfo& info);
    bool fillRegionInfo(TownGateRegionInfo& info) const;
    void fillSovereign(TownGateRegionInfo& info, const Database::Sovereign& region) const;
    bool fillAllRegions(std::vector<TownGateRegionInfo>& list) const;

    // 0 at no satisfaction, up to 4 from 0.8 on.
    static std::uint32_t satisfactionState(float satisfaction);

private:
    bool m_open = false;
};

} // namespace Client
