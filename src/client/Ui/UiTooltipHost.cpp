#include "client/Ui/UiTooltipHost.h"

#include "client/ClientData.h"
#include "client/Ui/TextIds.h"
#include "client/UserOptions.h"

namespace Client {

namespace {

std::uint32_t index(std::int32_t value) { return static_cast<std::uint32_t>(value); }

} // namespace

UiTooltipHost::~UiTooltipHost() { setClient(nullptr); }

void UiTooltipHost::setClient(ClientData* client)
{
    m_client = client;
    if (client != nullptr) {
        NGFxGUI::GuiTooltipp::setHost(this);
    } else if (NGFxGUI::GuiTooltipp::host() == this) {
        NGFxGUI::GuiTooltipp::setHost(nullptr);
    }
}

bool UiTooltipHost::tooltipsOn()
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    return options == nullptr || options->current.values.game.tooltips;
}

const char* UiTooltipHost::tooltipFieldTextId(std::int32_t kind) { return Client::tooltipFieldTextId(index(kind)); }
const char* UiTooltipHost::goodTextId(std::int32_t good) { return Client::goodTextId(index(good)); }
const char* UiTooltipHost::shipTypeTextId(std::int32_t type) { return Client::shipTypeTextId(index(type)); }
const char* UiTooltipHost::infoTextId(std::int32_t kind) { return Client::infoTextId(index(kind)); }

} // namespace Client
