#pragma once
// The game's answers to the tooltips: the tooltip option of the client options and the text
// ids of the game's numbers. The proxy aggregate installs it while it is connected. Main
// thread only.

#include "services/gui/GuiTooltipp.h"

namespace Client {

class ClientData;

class UiTooltipHost final : public NGFxGUI::TooltipHost {
public:
    UiTooltipHost() = default;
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

private:
    ClientData* m_client = nullptr;
};

} // namespace Client
