#include "client/Ui/UiDialogList.h"

#include "client/ClientData.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Trader.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/UiProxySet.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiMovieBase.h"

#include <algorithm>
#include <limits>

namespace Client {

UiDialogList::~UiDialogList() { clear(); }

void UiDialogList::setClient(ClientData* client)
{
    clear();
    m_client = client;
    m_player = client != nullptr ? client->getGuiPlayer() : nullptr;
    if (m_player) {
        m_player->dialogHost = this;
    }
}

UiDialogEntry* UiDialogList::add(std::int32_t kind, const char* className, NGFxGUI::GuiMovieBase* movie)
{
    auto entry = std::make_unique<UiDialogEntry>();
    entry->kind = kind;
    entry->dialog = movie;
    entry->className = className != nullptr ? className : "";
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

UiDialogEntry* UiDialogList::find(const NGFxGUI::GuiMovieBase* movie) const
{
    if (movie == nullptr) {
        return nullptr;
    }
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [movie](const std::unique_ptr<UiDialogEntry>& entry) { return entry->dialog.get() == movie; });
    return found != m_entries.end() ? found->get() : nullptr;
}

void UiDialogList::remove(UiDialogEntry* entry)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [entry](const std::unique_ptr<UiDialogEntry>& held) { return held.get() == entry; });
    if (found == m_entries.end()) {
        return;
    }
    if (found != m_entries.end() - 1) {
        *found = std::move(m_entries.back());
    }
    m_entries.pop_back();
}

void UiDialogList::clear()
{
    if (m_player && m_player->dialogHost == this) {
        m_player->dialogHost = nullptr;
    }
    m_player.reset();
    m_client = nullptr;
    m_entries.clear();
}

void UiDialogList::answerDialog(NGFxGUI::GuiMovieBase* movie, bool accepted)
{
    // The dialog reaches the list through its movie's owner, the proxy set.
    UiProxySet* proxies = movie != nullptr ? movie->owner() : nullptr;
    if (proxies == nullptr) {
        return;
    }
    if (accepted) {
        proxies->building().dispatchDialogAnswer(proxies->dialogList(), movie);
    } else {
        proxies->building().dispatchDialogCancel(movie, proxies->dialogList());
    }
}

NGFxGUI::DialogFacts UiDialogList::dialogFacts(std::string_view className)
{
    // The player's gold, the observed building's type and its price in the sale and purchase
    // questions; the values only the asking proxies know (names, dates, peers) come with those
    // proxies and stay neutral until then.
    NGFxGUI::DialogFacts facts;
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        facts.peerName = std::u16string(proxies->net().dialogPeerName(className).view());
    }
    const StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return facts;
    }
    if (const Database::Trader* player = states->observation().localPlayer()) {
        facts.gold = player->money();
    }
    if (const Database::Building* building = states->observation().building()) {
        facts.buildingType = building->type;
        UiProxySet* proxies = m_client->getUiProxies();
        if (proxies != nullptr && (className == "SellBuildingDialog" || className == "BuyBuildingDialog")) {
            facts.amount = proxies->building().salePrice(className == "BuyBuildingDialog");
        }
    }
    return facts;
}

std::int32_t UiDialogList::connectProgress()
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    return proxies != nullptr ? proxies->net().connectProgress() : -1;
}

void UiDialogList::playSound(const char* name)
{
    if (Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr) {
        sound->playEvent(name);
    }
}

std::u16string UiDialogList::insertNumber(std::u16string text, std::int64_t value, int index)
{
    Core::WideString wide(text);
    const auto clamped = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    Client::insertNumber(wide, clamped, index);
    return std::u16string(wide.view());
}

std::u16string UiDialogList::decimalText(std::u16string text, float value)
{
    Core::WideString wide(text);
    insertDecimalFirst(wide, value);
    return std::u16string(wide.view());
}

} // namespace Client
