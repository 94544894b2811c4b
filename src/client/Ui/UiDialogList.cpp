/*
 * Keeps the open dialogs and answers the questions the GUI player's dialogs put to their host.
 * setClient registers the list as the player's host and clear takes it off again, so the player
 * does not keep a pointer to a destroyed list. A dialog asks for its values by class name through
 * dialogFacts, which gathers them from the observation and the proxies; its answer comes back
 * through answerDialog and goes on to the building proxy. Facts that cannot be found keep their
 * defaults instead of failing the dialog.
 */
#include "client/Ui/UiDialogList.h"

#include "client/Interim/MissionText.h"
#include "client/Interim/MissionTextRegistry.h"
#include "client/MissionTextLookup.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/UiProxyMission.h"
#include "database/Traders/Mission.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"

#include "client/ClientData.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Trader.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "l10n/L10n.h"
#include "shared/DbAccess/PlayerRank.h"
#include "client/Ui/UiProxyAutoTrade.h"
#include "client/Ui/UiProxySet.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Dialogs/GuiGenericDialog.h"
#include "services/gui/GuiMovieBase.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace Client {

UiDialogList::~UiDialogList() { clear(); }

void UiDialogList::setClient(ClientData* client)
{
    // Clearing first detaches the list from the old player, which would otherwise keep this list
    // as its host while the list already serves another client.
    clear();
    m_client = client;
    m_player = client != nullptr ? client->getGuiPlayer() : nullptr;
    if (m_player) {
        m_player->dialogHost = this;
    }
}

UiDialogEntry* UiDialogList::add(std::int32_t kind, const char* className, NGFxGUI::GuiMovieBase* movie)
{
    // Entries are allocated one by one, so the returned pointer stays valid when the vector grows
    // or remove moves another entry, until this entry is removed or the list is cleared.
    auto entry = std::make_unique<UiDialogEntry>();
    entry->kind = kind;
    entry->dialog = movie;
    // Building a std::string from a null pointer is undefined, so a missing class name becomes an
    // empty one.
    entry->className = className != nullptr ? className : "";
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

UiDialogEntry* UiDialogList::find(const NGFxGUI::GuiMovieBase* movie) const
{
    // An entry whose movie could not be made holds null, so a search for null would otherwise
    // match it.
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
    // Filling the gap from the end avoids shifting the rest but changes the order: taking A out of
    // A, B, C leaves C, B. Code that removes while walking the entries must allow for this.
    if (found != m_entries.end() - 1) {
        *found = std::move(m_entries.back());
    }
    m_entries.pop_back();
}

void UiDialogList::clear()
{
    // The host pointer is reset only while it still names this list, so a list that has taken the
    // player over since then stays its host. This has to come before m_player is released.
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
    // Without a movie or an owner there is no proxy to dispatch to, so the answer is dropped and
    // the entry stays in the list.
    if (proxies == nullptr) {
        return;
    }
    if (accepted) {
        proxies->building().dispatchDialogAnswer(proxies->dialogList(), movie);
    } else {
        proxies->building().dispatchDialogCancel(movie, proxies->dialogList());
    }
}

namespace {

// "ID_GUI_TOWN_%02d" of the town's index, localised; empty without a town.
std::u16string townNameText(const Database::Town* town)
{
    if (town == nullptr) {
        return {};
    }
    char key[32];
    std::snprintf(key, sizeof key, "ID_GUI_TOWN_%02d", static_cast<int>(town->index));
    return std::u16string(Core::fromTextId(key).view());
}

std::u16string firstNameOf(const Shared::NameMgr* names, const Database::Trader* trader)
{
    Core::WideString text;
    traderFirstNameText(names, trader, text);
    return std::u16string(text.view());
}

std::u16string lastNameOf(const Shared::NameMgr* names, const Database::Trader* trader)
{
    Core::WideString text;
    traderLastNameText(names, trader, text);
    return std::u16string(text.view());
}

// The class name, not the entry's kind, decides what counts as a sale or a purchase. A dialog
// named in neither of these two functions gets no price and no party names from dialogFacts.
bool isSaleQuestion(std::string_view className)
{
    return className == "SellBuildingDialog" || className == "SellBuildingNoBuyerDialog";
}

bool isPurchaseQuestion(std::string_view className)
{
    return className == "BuyBuildingDialog" || className == "BuyBuildingNotEnoughGoldDialog" ||
           className == "BuyBuildingNoPrivilegeDialog";
}

} // namespace

// The first queued mission's dialog: the title and text of its words, its first dialog entry
// as the OK button's label and its second, when there is one, as the Cancel button's. Words
// without entries still give the dialog an OK button to answer with.
namespace {

void missionDialogFacts(ClientData& client, const UiProxyMission& missions, NGFxGUI::DialogFacts& facts)
{
    Core::WideString title;
    Core::WideString text;
    std::vector<MissionChoiceRow> rows;
    // On a false answer the mission facts keep their defaults; the front of the queue is read only
    // after a true one.
    if (!missions.fillMissionDialog(title, text, rows)) {
        return;
    }
    facts.missionTitle = std::u16string(title.view());
    facts.missionText = std::u16string(text.view());
    const Database::Mission* mission = missions.queuedDialogs().front().mission.get();
    const Simulation* simulation = client.getSimulation();
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    const MissionTextRegistry* registry = client.getMissionTexts();
    std::vector<Core::WideString> entries;
    if (registry != nullptr) {
        // An unknown kind or missing rules still lead to a lookup, with a null name. Without a
        // registry the entries stay empty and the dialog falls back to the OK label below.
        const Shared::MissionData* kind = rules != nullptr ? rules->missionByHash(mission->kindKey()) : nullptr;
        findMissionText(rules, *registry, kind != nullptr ? kind->name : nullptr).fillDialogEntries(mission, entries);
    }
    facts.missionButton1 =
        entries.empty() ? std::u16string(Core::fromTextId("ID_GUI_OK").view()) : std::u16string(entries[0].view());
    // The dialog has one or two buttons: no entry or one entry gives 1, two or more give 2, and a
    // third entry would not be shown.
    facts.missionButtons = entries.size() >= 2 ? 2 : 1;
    if (entries.size() >= 2) {
        facts.missionButton2 = std::u16string(entries[1].view());
    }
}

} // namespace

NGFxGUI::DialogFacts UiDialogList::dialogFacts(std::string_view className)
{
    // What the client's copy of the game and the building proxy know: the player, the current
    // town, the observed building and its sale or purchase. The values only the asking proxies
    // of later pieces know (routes, saves, shipyard dates, missions, peers) stay neutral here.
    NGFxGUI::DialogFacts facts;
    // The peer's name needs no state manager, so it is filled before the early return below and is
    // present even when the other facts are not.
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        facts.peerName = std::u16string(proxies->net().dialogPeerName(className).view());
    }
    const StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return facts;
    }
    // A state manager was found, so there is a client, and the code from here on uses m_client
    // without a check.
    const Observation& observation = states->observation();
    const Database::Trader* player = observation.localPlayer();
    const Database::Town* town = observation.town();
    facts.townName = townNameText(town);
    if (player != nullptr) {
        facts.gold = player->money();
        facts.homeTownName = townNameText(player->homeTown.get());
        if (className == "GuildJoinedDialog") {
            facts.rank = player->rank();
            facts.name = std::u16string(Core::fromTextId(playerRankTextId(player->rank())).view());
            facts.firstName = firstNameOf(namesOf(m_client), player);
            facts.lastName = lastNameOf(namesOf(m_client), player);
        }
    }
    // The home relocation's dialogs name the town the office screen shows and price the move by rank.
    if (className.starts_with("GuiKontorRelocation")) {
        if (UiProxySet* proxies = m_client->getUiProxies()) {
            facts.otherTownName = std::u16string(proxies->office().shownTownName().view());
            // For these dialogs the amount carries the player's rank; the sale and purchase
            // questions put a price into the same field.
            facts.amount = proxies->office().playerRank();
        }
    }
    // The route questions name the saved route they are about, escaped for the dialog's markup.
    if (className == "TradeRouteLoadDialog" || className == "TradeRouteDeleteDialog" ||
        className == "TradeRouteOverwriteDialog") {
        if (UiProxySet* routes = m_client->getUiProxies()) {
            const UiProxyAutoTrade& autoTrade = routes->autoTrade();
            facts.name = NGFxGUI::escapeHtml(autoTrade.savedRouteName(autoTrade.chosenRoute()));
        }
    }
    // What the flag says depends on the dialog: here that no town is current, for
    // CancelMissionDialog the answer of cancelDialogText, and for a purchase that of superFactory.
    if (className == "DepartmentUpgradeTownDialog" && town == nullptr) {
        facts.flag = true;
    }
    if (UiProxySet* asking = m_client->getUiProxies()) {
        if (className == "CancelMissionDialog") {
            // The held mission's name; a running one is aborted, any other deleted.
            Core::WideString name;
            facts.flag = asking->mission().cancelDialogText(name);
            facts.name = std::u16string(name.view());
        }
        if (className == "MissionDialog") {
            missionDialogFacts(*m_client, asking->mission(), facts);
        }
    }
    UiProxySet* proxies = m_client->getUiProxies();
    const Database::Building* building = observation.building();
    if (building == nullptr || proxies == nullptr) {
        return facts;
    }
    // The type is given to whichever dialog asks while a building is observed; the price and the
    // other party follow only for a sale or a purchase.
    facts.buildingType = building->type;
    const bool sale = isSaleQuestion(className);
    const bool purchase = isPurchaseQuestion(className);
    if (!sale && !purchase) {
        return facts;
    }
    facts.otherTownName = townNameText(building->town.get());
    // SellBuildingDialog reaches this with purchase false and names the town's primary trader;
    // BuyBuildingDialog passes true and names the owner of the building's office, with a null
    // party when the building has no office.
    facts.amount = proxies->building().salePrice(purchase);
    // The sale names its buyer, the town's merchant; the purchase its seller, the owner.
    const Database::Trader* party = sale ? Shared::DbAccess::townPrimaryTrader(building->town.get())
                                         : (building->office ? building->office->owner.get() : nullptr);
    facts.firstName = firstNameOf(namesOf(m_client), party);
    facts.lastName = lastNameOf(namesOf(m_client), party);
    if (purchase) {
        facts.flag = proxies->building().superFactory();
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
    // The text helper is given 32 bits, so larger values stop at the limit: 3000000000 is inserted
    // as 2147483647, where a plain cast would turn it negative.
    const auto clamped = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    // The namespace has to be written out: inside the class the plain name finds this member
    // function and not the helper.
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
