/*
 * Answers the tooltip library's questions by passing them to the client options, the simulation's
 * rules and the proxies. setClient makes this object the library's one host while a client is
 * connected, and the destructor takes it out again. The answers are looked up anew at each call,
 * so apart from the client pointer nothing is cached here. Where something needed is absent, the
 * methods fall back to a neutral value such as 0, an empty text or no value.
 */
#include "client/Ui/UiTooltipHost.h"

#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"

#include <vector>

namespace Client {

namespace {

// A negative number wraps to a huge one: -1 becomes 4294967295. Test the sign first where the
// result picks a row or a record.
std::uint32_t index(std::int32_t value) { return static_cast<std::uint32_t>(value); }

std::u16string plain(const Core::WideString& wide) { return std::u16string(wide.view()); }

} // namespace

// The library holds a plain pointer to its host, which must not outlive this object.
UiTooltipHost::~UiTooltipHost() { setClient(nullptr); }

void UiTooltipHost::setClient(ClientData* client)
{
    m_client = client;
    if (client != nullptr) {
        NGFxGUI::GuiTooltipp::setHost(this);
    } else if (NGFxGUI::GuiTooltipp::host() == this) {
        // Reached only while this object is still the host, so another host installed since then
        // stays in place.
        NGFxGUI::GuiTooltipp::setHost(nullptr);
    }
}

bool UiTooltipHost::tooltipsOn()
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    // Without a client or its options the tooltips count as switched on.
    return options == nullptr || options->current.values.game.tooltips;
}

// The Client:: prefix is needed in these getters: the bare name would find the member itself.
const char* UiTooltipHost::tooltipFieldTextId(std::int32_t kind) { return Client::tooltipFieldTextId(index(kind)); }
const char* UiTooltipHost::goodTextId(std::int32_t good) { return Client::goodTextId(index(good)); }
const char* UiTooltipHost::shipTypeTextId(std::int32_t type) { return Client::shipTypeTextId(index(type)); }
const char* UiTooltipHost::infoTextId(std::int32_t kind) { return Client::infoTextId(index(kind)); }
// The town icons are the sea map's town states.
const char* UiTooltipHost::townIconTextId(std::int32_t kind) { return Client::seaMapStateTextId(index(kind)); }

std::int32_t UiTooltipHost::goodBasePrice(std::int32_t good)
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    // 0 stands for a negative good as well as for rules that are not there yet.
    return rules != nullptr && good >= 0 ? Shared::DbAccess::basePrice(*rules, index(good)) : 0;
}

std::int32_t UiTooltipHost::townCount()
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    return rules != nullptr ? static_cast<std::int32_t>(rules->towns.size()) : 0;
}

bool UiTooltipHost::hasSelectedConvoy() { return m_proxies.convoy().hasSelectedConvoy(); }

// The logbook's warning tooltip: the element's data is the row's record, its tooltip id the code.
std::u16string UiTooltipHost::townStatusText(std::int32_t recordId, std::int32_t code)
{
    Core::WideString text;
    // The logbook takes the code first and the record second, the reverse of this method's
    // parameters.
    m_proxies.logbook().townStatusText(code, recordId, text);
    return std::u16string(text.view());
}

std::u16string UiTooltipHost::hideoutName(std::int32_t id)
{
    UiMapMarker marker;
    // The sign is tested before the conversion, so a negative id does not reach the town list.
    return id >= 0 && m_proxies.townList().fillHideoutMarkerById(marker, index(id)) ? plain(marker.name)
                                                                                    : std::u16string();
}

std::u16string UiTooltipHost::siteName(std::int32_t id)
{
    UiMapMarker marker;
    return m_proxies.townList().fillSiteMarkerById(marker, id) ? plain(marker.name) : std::u16string();
}

std::pair<std::u16string, std::u16string> UiTooltipHost::battleNames(std::int32_t key)
{
    UiBattleNames names;
    m_proxies.convoy().battleNames(key, names);
    return {plain(names.first), plain(names.second)};
}

std::optional<std::array<std::int32_t, 4>> UiTooltipHost::captainSkills(std::int32_t convoy)
{
    UiCaptainInfo info;
    if (!m_proxies.convoy().fillCaptainInfo(info, convoy)) {
        return std::nullopt;
    }
    return std::array<std::int32_t, 4>{info.skills[0], info.skills[1], info.skills[2], info.skills[3]};
}

std::u16string UiTooltipHost::networkPlayerName(std::int32_t player)
{
    std::vector<UiNetPlayerRow> rows;
    m_proxies.net().fillPlayerList(rows);
    // The player number is a row in the list as filled just now; one outside it gives an empty
    // name.
    return player >= 0 && static_cast<std::size_t>(player) < rows.size() ? plain(rows[index(player)].name)
                                                                          : std::u16string();
}

} // namespace Client
