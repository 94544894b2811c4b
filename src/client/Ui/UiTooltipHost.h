#pragma once
// The game's answers to the tooltips: the tooltip option of the client options, the text ids of
// the game's numbers, and what the proxies know of towns, markers, battles, captains and the
// network game's players. The proxy aggregate installs it while it is connected. Main thread
// only.

#include "services/gui/GuiTooltipp.h"

namespace Client {

class ClientData;
class UiProxySet;

class UiTooltipHost final : public NGFxGUI::TooltipHost {
public:
    explicit UiTooltipHost(UiProxySet& proxies) : m_proxies(proxies) {}
    UiTooltipHost(const UiTooltipHost&) = delete;
    UiTooltipHost& operator=(const UiTooltipHost&) = delete;
    ~UiTooltipHost() override;

    // Installs this host for the client; none takes it out again.
    void setClient(ClientData* client);

    bool tooltipsOn() override;
    const char* tooltipFieldTextId(std::int32_t kind) override;
    const char* goodTextId(std::int32_t good) override;
    const char* shipTypeTextId(std::int32_t type) override;
    const char* infoTextId(std::int32_t kind) override;
    const char* townIconTextId(std::int32_t kind) override;
    std::int32_t goodBasePrice(std::int32_t good) override;
    std::int32_t townCount() override;
    bool hasSelectedConvoy() override;
    std::u16string townStatusText(std::int32_t recordId, std::int32_t code) override;
    std::u16string hideoutName(std::int32_t id) override;
    std::u16string siteName(std::int32_t id) override;
    std::pair<std::u16string, std::u16string> battleNames(std::int32_t key) override;
    std::optional<std::array<std::int32_t, 4>> captainSkills(std::int32_t convoy) override;
    std::u16string networkPlayerName(std::int32_t index) override;

private:
    UiProxySet& m_proxies;
    ClientData* m_client = nullptr;
};

} // namespace Client
