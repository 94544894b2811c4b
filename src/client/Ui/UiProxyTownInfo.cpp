/*
 * Turns pointer input into actions for the view on show, and runs the short remarks of citizens
 * and soldiers. A click first refreshes the hover fields through the current view, then goes to
 * the handler for the town, sea map or sea battle, which selects objects through the state manager
 * or passes the order to another proxy; the hover fields are emptied again afterwards. The talk
 * methods store a text, a speaker and an end time, and talkAnchor later finds the speaker's place
 * on the screen or ends the talk.
 */
#include "client/Ui/UiProxyTownInfo.h"

#include "client/Action/Send/ActionConvoy.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/Object/CitizenBase.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "client/Ui/TextIds.h"
#include "core/MT19937.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/ShipYard.h"
#include "database/Towns/MayorBalance.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "l10n/L10n.h"
#include "shared/DbAccess/TownRules.h"
#include "shared/DbAccess/TownValues.h"

#include <algorithm>
#include <cstdio>

namespace Client {

namespace {

// Building types the clicks and the citizens' talk tell apart.
namespace Type {
// Types from 0 up to this one count as businesses in townTopics.
constexpr std::uint8_t kLastBusiness = 18;
constexpr std::uint8_t kNothing = 19;
constexpr std::uint8_t kMarket = 20;
constexpr std::uint8_t kTownHall = 23;
constexpr std::uint8_t kChurch = 24;
constexpr std::uint8_t kShipyard = 25;
constexpr std::uint8_t kTavern = 26;
constexpr std::uint8_t kGuild = 27;
constexpr std::uint8_t kMarketHall = 28;
constexpr std::uint8_t kBuilder = 29;
constexpr std::uint8_t kCartListDepot = 31;
constexpr std::uint8_t kCartStation = 32;
constexpr std::uint8_t kCartDepot = 33;
constexpr std::uint8_t kChapel = 34;
constexpr std::uint8_t kUniversity = 39;
constexpr std::uint8_t kTownGate = 41;
// The towers are a closed range, 42 to 45, tested in the default branch of openBuilding.
constexpr std::uint8_t kFirstTower = 42;
constexpr std::uint8_t kLastTower = 45;
constexpr std::uint8_t kOffice = 47;
} // namespace Type

// Citizen kinds that talk about their town, and the children, who talk about the player.
bool talksAboutTown(std::int32_t kind)
{
    return kind == CitizenBase::kRich || kind == CitizenBase::kWealthy || kind == CitizenBase::kPoor ||
           kind == CitizenBase::kSpecial;
}

// The plot's middle on the ground.
void centreOf(const Database::Building& building, float& x, float& z)
{
    x = (building.plot.minX() + building.plot.maxX()) * 0.5f;
    z = (building.plot.minY() + building.plot.maxY()) * 0.5f;
}

// Widens char by char, which is right for plain ASCII such as the text ids built here, but not for
// UTF-8 text.
std::u16string wide(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// The topic number is the text's own number, padded to two digits: topic 5 gives
// ID_TT_CITIZEN_TALK_05. Topics in townTopics therefore can't be renumbered without the texts.
std::u16string talkId(std::int32_t topic)
{
    char id[32];
    std::snprintf(id, sizeof(id), "ID_TT_CITIZEN_TALK_%02d", topic);
    return wide(id);
}

std::u16string localised(const char* id) { return std::u16string(Core::fromTextId(id).view()); }

std::u16string townName(const Database::Town& town)
{
    char id[32];
    std::snprintf(id, sizeof(id), "ID_GUI_TOWN_%02d", static_cast<int>(town.index));
    return localised(id);
}

} // namespace

// Drops what belongs to the running game but keeps the client. The group talk is reset here
// separately because clearTalk leaves it as it is.
void UiProxyTownInfo::resetGame()
{
    clearHover();
    clearTalk();
    m_groupTalk = kNoGroupTalk;
    m_cursorInfo = CursorInfo{};
    m_aiming = false;
}

void UiProxyTownInfo::reset()
{
    resetGame();
    m_client = nullptr;
}

// Null pointers and the kNo values both mean nothing under the pointer. The click handlers rely on
// this to tell a click on empty ground from one on an object.
void UiProxyTownInfo::clearHover()
{
    hoveredTown = nullptr;
    hoveredConvoy = nullptr;
    hoveredTrek = nullptr;
    hoveredShip = nullptr;
    hoveredBuilding = nullptr;
    hoveredBattleShip = nullptr;
    hoveredFlotsam = nullptr;
    hoveredGate = kNoGate;
    m_hoveredSeaX = kNoSeaPosition;
    m_hoveredSeaY = kNoSeaPosition;
    m_hoveredPlot = kNoPlot;
}

Database::Trader* UiProxyTownInfo::player() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().localPlayer() : nullptr;
}

// Gives kNone without a client or view manager, so click, release and wheel match none of their
// view kinds then.
std::int32_t UiProxyTownInfo::viewKind() const
{
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    return views != nullptr ? views->currentKind() : ViewMgr::kNone;
}

// Empties the hover fields before the view updates them, so that an object the pointer has left
// can't stay behind and be clicked. With no current view they simply remain empty. m_picking is
// set just for the length of the view's update.
void UiProxyTownInfo::pickAgain()
{
    clearHover();
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    if (View* view = views != nullptr ? views->currentView() : nullptr) {
        m_picking = true;
        view->updateHoverInfo();
        m_picking = false;
    }
}

// The position is stored in every view, but only the sea battle acts on it at once. While aiming,
// the pointer moves the aim point and the hover is not picked anew; otherwise the ship under the
// pointer is passed to the battle proxy, null included, which ends an earlier hover.
void UiProxyTownInfo::setPickPosition(float x, float y, float z, float w)
{
    m_pickPosition = {x, y, z, w};
    if (viewKind() != ViewMgr::kSeaBattle) {
        return;
    }
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    if (proxies == nullptr || views == nullptr) {
        return;
    }
    if (m_aiming) {
        Render::Vector4 world{x, y, z, w};
        // Starts as the world position, so the aim point has a defined value whatever the
        // conversion writes.
        Render::Vector4 map = world;
        views->worldToMap(world, map);
        proxies->seaBattle().setAimPoint(map);
        return;
    }
    pickAgain();
    proxies->seaBattle().hoverShip(hoveredBattleShip.get());
}

// Picks again instead of using the last hover, since the objects may have moved under a resting
// pointer. The hover fields are emptied at the end, so none of them outlives the click.
void UiProxyTownInfo::click(std::int32_t button, bool released)
{
    pickAgain();
    switch (viewKind()) {
    case ViewMgr::kTown: clickTownView(button != 0); break;
    case ViewMgr::kSeaMap: clickSeaMap(button, released); break;
    case ViewMgr::kSeaBattle: clickSeaBattle(button != 0); break;
    default: break;
    }
    clearHover();
}

// On the sea map the release is passed on as a right click marked released, which clickSeaMap
// mostly ignores. In a sea battle it gives the order itself, but only when aiming. The aiming flag
// is dropped last and in any view.
void UiProxyTownInfo::release()
{
    const std::int32_t kind = viewKind();
    if (kind == ViewMgr::kSeaMap) {
        click(1, true);
    } else if (kind == ViewMgr::kSeaBattle && m_aiming) {
        click(1, false);
    }
    m_aiming = false;
}

void UiProxyTownInfo::wheel(std::int32_t steps)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies != nullptr && viewKind() == ViewMgr::kTown && proxies->construction().isOpen()) {
        // Ten steps or more make a full turn value: 5 steps give 0.5, and 25 give 2.5, held at 1.
        // While the construction screen is open in the town view, the wheel doesn't reach the
        // camera.
        proxies->construction().rotate(std::clamp(static_cast<float>(steps) / 10.0f, -1.0f, 1.0f));
        return;
    }
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    if (View* view = views != nullptr ? views->currentView() : nullptr) {
        view->cameraInput(kZoomCommand, -steps);
    }
}

// Chooses the screen by building type. The construction check has to come before the switch,
// otherwise an unfinished market or church would open its working screen. Types without a screen
// of their own fall to the plain building window.
void UiProxyTownInfo::openBuilding(Database::Building& building)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (proxies == nullptr || states == nullptr) {
        return;
    }
    // A building that is still being built shows its site.
    if (building.construction) {
        proxies->building().open(&building);
        return;
    }
    switch (building.type) {
    case Type::kNothing: return;
    case Type::kMarket:
    case Type::kMarketHall: proxies->trade().open(false); return;
    case Type::kTownHall: proxies->townhall().setOpen(true); return;
    case Type::kChurch: proxies->church().setOpen(true); return;
    case Type::kShipyard: proxies->shipyard().setOpen(true); return;
    case Type::kTavern: proxies->pub().setOpen(true); return;
    case Type::kGuild: proxies->guild().setOpen(true); return;
    case Type::kBuilder: proxies->construction().setOpen(true); return;
    case Type::kCartListDepot: proxies->trekList().openDepotPage(); return;
    case Type::kCartStation: {
        const Database::Trader* own = player();
        const Database::PlayerData* data = own != nullptr ? own->playerData.get() : nullptr;
        // The station reacts only when the player has carts in its town; it then selects that town
        // instead of opening a window.
        if (data != nullptr && building.town && data->getCartCount(building.town->index) > 0) {
            states->selectTown(building.town.get());
        }
        return;
    }
    case Type::kCartDepot: proxies->cartDepot().setOpen(true); return;
    case Type::kUniversity:
        // A university whose state is 0 has no screen of its own yet and shows the plain building
        // window.
        if (building.state() != 0) {
            proxies->university().setOpen(true);
        } else {
            proxies->building().open(&building);
        }
        return;
    case Type::kTownGate: proxies->townGate().setOpen(true); return;
    case Type::kOffice:
        proxies->office().setOpen(true);
        return;
    default:
        if (building.type >= Type::kFirstTower && building.type <= Type::kLastTower) {
            proxies->tower().openWindow(&building);
            return;
        }
        proxies->building().open(&building);
        return;
    }
}

// The hovered kinds are handled in turn: building, convoy, ship, trek. Each one missing under the
// pointer drops its own selection, but not while a building is hovered. So a player can select a
// trek, then right-click a cart station to send it, and keep the trek selected.
void UiProxyTownInfo::clickTownView(bool right)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (proxies == nullptr || states == nullptr) {
        return;
    }
    UiProxyConstruction& construction = proxies->construction();
    // An open construction screen takes the whole click. A plot other than the selected one
    // becomes selected; a click on the selected plot or on none goes to the planner, with true for
    // the left button.
    if (construction.isOpen()) {
        if (m_hoveredPlot != kNoPlot && m_hoveredPlot != construction.wallPlanner().selectedHandle) {
            construction.selectHandle(m_hoveredPlot);
        } else {
            construction.onTownClick(!right);
        }
        return;
    }
    Observation& observation = states->observation();
    GuiSignalDispatcher* signals = m_client->getGuiSignals();
    const auto signal = [signals](GuiSignalId id) {
        if (signals != nullptr) {
            signals->send(id, 0, -1, 0);
        }
    };
    Database::Building* building = hoveredBuilding.get();
    if (building != nullptr && building->town) {
        if (!right) {
            openBuilding(*building);
        } else if (building->type == Type::kCartStation) {
            proxies->trekList().sendSelectedTrek(building->town.get());
        }
    } else if (building == nullptr && observation.building() != nullptr) {
        observation.observeBuilding(nullptr);
        signal(GuiSignalId::Selection);
    }

    if (Database::Convoy* convoy = hoveredConvoy.get()) {
        // A selected ship takes precedence over a selected convoy: the right click hands the ship
        // over to the convoy clicked. This runs before the ship selection is dropped further down,
        // which the transfer depends on.
        if (right && observation.ship() != nullptr) {
            proxies->convoy().transferSelectedShip(convoy);
        } else if (right && observation.convoy() != nullptr) {
            // A right click on the selected convoy itself passes null, so the organise screen
            // opens with one convoy rather than pairing it with itself.
            states->selectSecondConvoy(convoy == observation.convoy() ? nullptr : convoy);
            proxies->convoy().openOrganize();
        } else if (!right && convoy == observation.convoy()) {
            states->selectSecondConvoy(nullptr);
            proxies->convoy().openOrganize();
        } else if (!right) {
            // The state manager tells the screens of both selections.
            if (observation.ship() != nullptr) {
                states->selectShip(nullptr);
            }
            states->selectConvoy(convoy);
        }
    } else if (building == nullptr) {
        states->selectConvoy(nullptr);
        if (observation.trek() != nullptr) {
            states->selectTrek(nullptr);
        }
    }

    if (Database::Ship* ship = hoveredShip.get()) {
        if (!right) {
            // The convoy goes first, so that a convoy and a ship are not left selected together.
            states->selectConvoy(nullptr);
            states->selectShip(ship);
        }
    } else if (observation.ship() != nullptr && building == nullptr) {
        states->selectShip(nullptr);
    }

    // Either button selects a trek, unlike ships, which need the left one.
    if (Database::Trek* trek = hoveredTrek.get()) {
        states->selectTrek(trek);
    } else if (observation.trek() != nullptr && building == nullptr) {
        states->selectTrek(nullptr);
    }
}

// Button 0 selects or enters a town; any other button commands what is selected. Commands are
// tried in a fixed order: the player's own convoy, then his own trek, then trade through his
// office in the town. The convoy and trek branches return even when they did nothing, so a click
// meant for one never reaches the next.
void UiProxyTownInfo::clickSeaMap(std::int32_t button, bool released)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (proxies == nullptr || states == nullptr) {
        return;
    }
    Observation& observation = states->observation();
    Database::Town* town = hoveredTown.get();
    if (button == 0) {
        if (town != nullptr) {
            // An inland town (one without a sea point) cannot be entered from the sea.
            if ((town->stickyFlags() & Database::Town::kNoHarbour) == 0) {
                proxies->townList().enterTown(proxies->townList().indexOf(town));
            }
            // Returns for an inland town too, so clicking it leaves the present selections alone.
            return;
        }
        if (hoveredConvoy) {
            states->selectConvoy(hoveredConvoy.get());
        } else if (hoveredTrek) {
            states->selectTrek(hoveredTrek.get());
        } else {
            if (observation.convoy() != nullptr) {
                states->selectConvoy(nullptr);
            }
            if (observation.trek() != nullptr) {
                states->selectTrek(nullptr);
            }
        }
        return;
    }
    const Database::Trader* own = player();
    SendActionQueue* queue = m_client->getSendQueue();
    Database::Convoy* convoy = observation.convoy();
    // Another trader's convoy may be selected to look at, but it takes no orders; the click then
    // goes on to the trek and the office.
    if (convoy != nullptr && own != nullptr && convoy->owner() == own) {
        if (town != nullptr) {
            if (released) {
                return;
            }
            if (convoy->location() != town) {
                // A convoy elsewhere is sent to the town. One already there opens trade instead,
                // provided its state is below the busy ones; a busy convoy ignores the click.
                proxies->convoy().sendConvoyToTown(proxies->townList().indexOf(town));
            } else if (convoy->state() < kFirstBusyConvoyState) {
                observation.observeTradeTown(town);
                proxies->trade().open(false);
            }
        } else if (hoveredConvoy && hoveredConvoy.get() != convoy) {
            if (!released && queue != nullptr) {
                queue->push(new ActionPlayerFollowConvoy(convoy, hoveredConvoy.get()));
            }
        } else if (hoveredFlotsam) {
            if (!released && queue != nullptr) {
                queue->push(new ActionPlayerFlotsamConvoy(convoy, hoveredFlotsam.get()));
            }
        } else if (m_hoveredSeaX != kNoSeaPosition && m_hoveredSeaY != kNoSeaPosition) {
            proxies->convoy().sendConvoyToPosition(static_cast<std::uint16_t>(m_hoveredSeaX),
                                                    static_cast<std::uint16_t>(m_hoveredSeaY));
        }
        return;
    }
    Database::Trek* trek = observation.trek();
    if (trek != nullptr && own != nullptr && trek->owner() == own) {
        if (town != nullptr && !released) {
            if (trek->location() != town) {
                proxies->trekList().sendSelectedTrek(town);
            } else {
                observation.observeTradeTown(town);
                proxies->trade().open(false);
            }
        }
        return;
    }
    // With no convoy or trek of his own selected, the player can trade at a distance, but only
    // where he has an office.
    if (town != nullptr && !released && own != nullptr && own->findOffice(town) != nullptr) {
        observation.observeTradeTown(town);
        proxies->trade().open(false);
    }
}

// The flag stands for the order button: it targets the hovered ship, or moves to the last stored
// pick position when there is none. Otherwise the click selects a ship of the player's. Clicking
// the selected ship again, a foreign ship or open water clears the selection.
void UiProxyTownInfo::clickSeaBattle(bool flag)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (proxies == nullptr || states == nullptr) {
        return;
    }
    Database::SeaBattleShip* ship = hoveredBattleShip.get();
    if (flag) {
        if (ship != nullptr) {
            proxies->seaBattle().targetShip(ship);
        } else {
            proxies->seaBattle().moveShipTo({m_pickPosition[0], m_pickPosition[1], m_pickPosition[2], m_pickPosition[3]});
        }
        return;
    }
    const Database::Trader* own = player();
    const Database::Ship* linked = ship != nullptr ? ship->ship() : nullptr;
    if (ship != nullptr && own != nullptr && linked != nullptr && linked->owner() == own &&
        ship != states->observation().seaBattleShip()) {
        states->selectBattleShip(ship);
    } else {
        states->selectBattleShip(nullptr);
    }
}

void UiProxyTownInfo::clearTalk()
{
    m_talkCitizen = nullptr;
    m_talkText.clear();
    m_talkArgument.clear();
    m_talkUntil = kNoTalk;
}

// Collects the numbers of the remarks that fit the town's present condition. The list is empty
// only when there is no market to judge; otherwise the wealth topic at the end guarantees at least
// one entry, which showCitizenTalk needs for its modulo. The two goods are handed back for the
// topics that name them.
std::vector<std::int32_t> UiProxyTownInfo::townTopics(const CitizenBase& citizen, std::int32_t& scarceGood,
                                                      std::int32_t& plentifulGood) const
{
    std::vector<std::int32_t> topics;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Town* town = states != nullptr ? states->observation().town() : nullptr;
    const Database::TradeContainer* market = town != nullptr ? town->market() : nullptr;
    if (market == nullptr) {
        return topics;
    }
    // The scarcest good below half a stock level, the most plentiful above three.
    scarceGood = static_cast<std::int32_t>(Database::kGoodCount);
    plentifulGood = static_cast<std::int32_t>(Database::kGoodCount);
    float lowest = 0.5f;
    float highest = 3.0f;
    // Each hit tightens its own limit, and on a tie the lower good number stays. Levels of 0.4,
    // 0.2 and 0.2 make the second good the scarce one. The good count itself stands for none
    // found.
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        const float level = market->getStockLevel(good);
        if (level < lowest) {
            lowest = level;
            scarceGood = static_cast<std::int32_t>(good);
        }
        if (level > highest) {
            highest = level;
            plentifulGood = static_cast<std::int32_t>(good);
        }
    }
    std::uint32_t businesses = 0;
    std::uint32_t activeTwice = 0;
    std::uint32_t chapels = 0;
    bool hallWithoutRecord = false;
    bool nearChurch = false;
    bool nearTavern = false;
    for (const auto& building : town->buildings) {
        if (!building) {
            continue;
        }
        if (building->type <= Type::kLastBusiness) {
            ++businesses;
            if (building->state() != 0) {
                // Counting two for each active business lets the test below ask for half without a
                // division. With 5 businesses and 2 active, 4 is below 5 and topic 13 applies;
                // with 3 active, 6 is not. A town without businesses gives 0 against 0 and no
                // topic.
                activeTwice += 2;
            }
        }
        // Set by a finished town hall, so topic 14 is for towns that have none or are still
        // building it.
        if (building->type == Type::kTownHall && !building->construction) {
            hallWithoutRecord = true;
        }
        if (building->type == Type::kChapel) {
            ++chapels;
        }
        if (building->type == Type::kChurch || building->type == Type::kChapel || building->type == Type::kTavern) {
            float x = 0.0f;
            float z = 0.0f;
            centreOf(*building, x, z);
            const float dx = 2.0f * citizen.position.x - 2.0f * x;
            const float dz = 2.0f * citizen.position.z - 2.0f * z;
            // Both differences are doubled, so 4 here means a true distance below 1. Offsets of
            // 0.6 and 0.6 give 2.88 and count as near; 0.8 and 0.8 give 5.12 and don't.
            if (dx * dx + dz * dz < 4.0f) {
                (building->type == Type::kTavern ? nearTavern : nearChurch) = true;
            }
        }
    }
    // Most of the following topics come straight from bits of the town's status word. Topic 5 also
    // needs a harbour, so inland towns never bring it up.
    const std::uint32_t status = town->status.flagWord;
    const bool harbour = (town->stickyFlags() & Database::Town::kNoHarbour) == 0;
    const auto bit = [status](std::uint32_t n) { return (status & (1u << n)) != 0; };
    const struct {
        bool holds;
        std::int32_t topic;
    } statusTopics[] = {
        {bit(0), 0}, {bit(1), 1}, {bit(14), 2}, {bit(17), 3}, {bit(3), 4}, {bit(9) && harbour, 5},
        {town->status.statusType == 6, 6}, {bit(8), 7}, {bit(10), 8}, {bit(2), 9},
    };
    for (const auto& entry : statusTopics) {
        if (entry.holds) {
            topics.push_back(entry.topic);
        }
    }
    const std::array<std::uint8_t, 2>& events = town->countdowns();
    if (events[0] != 0 || events[1] != 0) {
        topics.push_back(10);
    }
    if (bit(15) && !bit(0)) {
        topics.push_back(11);
    }
    // The taxes weigh on the town: its mayor's rate is borne hardly or worse.
    if (town->mayorBalance &&
        Shared::DbAccess::taxRateFeedback(town, town->mayorBalance->rate()) > kBorneTaxFeedback) {
        topics.push_back(12);
    }
    if (activeTwice < businesses) {
        topics.push_back(13);
    }
    if (!hallWithoutRecord) {
        topics.push_back(14);
    }
    if (bit(5)) {
        topics.push_back(15);
    }
    // A bigger town's citizens also talk of its growth, its church and school, its chapels,
    // its coinage and its shipyard.
    if (Shared::DbAccess::TownValues::citizens(*market) > kTalkativeTownCitizens) {
        const std::uint8_t church = Shared::DbAccess::TownValues::churchStage(*town);
        const struct {
            bool holds;
            std::int32_t topic;
        } bigTownTopics[] = {
            {Shared::DbAccess::TownValues::level(*town) < kHighestTownLevel &&
                 Shared::DbAccess::TownValues::citizens(*market) > kCrowdedTownCitizens,
             16},
            {church == 0, 17},
            {church == 1, 18},
            {town->status.universityState == 0, 19},
            {chapels == 0, 20},
            {!bit(4), 21},
            {town->shipYard && town->shipYard->byteA() == 0, 22},
        };
        for (const auto& entry : bigTownTopics) {
            if (entry.holds) {
                topics.push_back(entry.topic);
            }
        }
    }
    if (Shared::DbAccess::fireCoverage(town) < kWellCoveredPercent) {
        topics.push_back(23);
    }
    if (scarceGood < static_cast<std::int32_t>(Database::kGoodCount)) {
        topics.push_back(24);
    }
    if (plentifulGood < static_cast<std::int32_t>(Database::kGoodCount)) {
        topics.push_back(25);
    }
    if (nearChurch) {
        topics.push_back(33);
    }
    if (nearTavern) {
        topics.push_back(34);
    }
    // Added without a condition, which keeps the list from ever being empty here.
    topics.push_back(kWealthTopicBase + static_cast<std::int32_t>(town->wealth()));
    return topics;
}

// Picks a remark for the citizen and starts its clock. Asking again for the citizen already
// speaking changes nothing, so the text doesn't jump while the pointer rests on him. Kinds that
// neither talk about the town nor are children end the talk.
void UiProxyTownInfo::showCitizenTalk(CitizenBase* citizen)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Town* town = states != nullptr ? states->observation().town() : nullptr;
    if (citizen == nullptr || town == nullptr || town->market() == nullptr) {
        clearTalk();
        return;
    }
    if (m_talkCitizen.get() == citizen) {
        return;
    }
    Core::MT19937* random = m_client->getRandom();
    const auto draw = [random]() { return random != nullptr ? random->nextFloat() : 0.0f; };
    m_talkUntil = m_now + kTalkSeconds;
    if (talksAboutTown(citizen->kind)) {
        std::int32_t scarce = static_cast<std::int32_t>(Database::kGoodCount);
        std::int32_t plentiful = static_cast<std::int32_t>(Database::kGoodCount);
        const std::vector<std::int32_t> topics = townTopics(*citizen, scarce, plentiful);
        // The market was checked above, so townTopics returned at least one topic and the modulo
        // is never by 0. Without a random generator the first topic is taken.
        const std::uint32_t pick = random != nullptr ? random->nextUInt32() % topics.size() : 0;
        const std::int32_t topic = topics[pick];
        m_talkText = talkId(topic);
        m_talkArgument.clear();
        // These texts name the town, and topics 24 and 25 name a good; the others get an empty
        // argument.
        if (topic == 12 || topic == 17 || topic == 21) {
            m_talkArgument = townName(*town);
        }
        if (topic == 24 || topic == 25) {
            m_talkArgument = localised(goodTextId(static_cast<std::uint32_t>(topic == 24 ? scarce : plentiful)));
            const float value = draw();
            // Chooses between three wordings: a draw of 0.2 adds A, 0.8 adds B, and 0.5 keeps the
            // plain text id.
            if (value < 0.33f) {
                m_talkText += u"A";
            } else if (value > 0.67f) {
                m_talkText += u"B";
            }
        }
    } else if (citizen->kind == CitizenBase::kChild) {
        const Database::Trader* own = player();
        const Database::ReputationEntry* entry = own != nullptr ? own->findReputationEntry(town) : nullptr;
        const float factor = entry != nullptr ? entry->factor : 0.0f;
        // A standing of 0.4 gives topic 37 and 0.2 gives 36. Zero, a negative standing or no entry
        // at all gives 35.
        m_talkText = talkId(factor > 0.3f ? 37 : factor > 0.0f ? 36 : 35);
        m_talkArgument.clear();
        if (draw() < 0.5f) {
            m_talkText += states->observation().localPlayerFlag() != 0 ? u"B" : u"A";
        }
        m_groupTalk = kNoGroupTalk;
    } else {
        clearTalk();
        return;
    }
    m_talkCitizen = citizen;
}

// The group number is an index into the battle's soldiers, and one out of range ends the group
// talk. More than four soldiers choose topic 39, otherwise 38. Without a generator the value is
// 0.5, which adds no letter.
void UiProxyTownInfo::showGroupTalk(std::uint32_t group)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Town* town = states != nullptr ? states->observation().town() : nullptr;
    const Database::TownBattle* battle = town != nullptr ? town->townBattle.get() : nullptr;
    if (battle == nullptr || group >= battle->soldiers().size()) {
        m_groupTalk = kNoGroupTalk;
        return;
    }
    Core::MT19937* random = m_client->getRandom();
    m_talkText = talkId(battle->soldiers().size() > 4 ? 39 : 38);
    m_talkArgument.clear();
    const float value = random != nullptr ? random->nextFloat() : 0.5f;
    if (value < 0.33f) {
        m_talkText += u"A";
    } else if (value > 0.66f) {
        m_talkText += u"B";
    }
    m_groupTalk = static_cast<std::uint16_t>(group);
    m_talkUntil = m_now + kTalkSeconds;
    // The citizen must go, because talkAnchor looks at him before the group.
    m_talkCitizen = nullptr;
}

// Returns 0 when nobody speaks, 1 for a citizen and the index plus one for a soldier, so soldier 3
// gives 4. A non-zero result means the screen position was filled. A speaker who can't be placed
// is dropped for good, even if he comes back into view before the time is up.
std::int32_t UiProxyTownInfo::talkAnchor(Render::Vector4& screen)
{
    if (!(m_talkUntil > m_now)) {
        return 0;
    }
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    const auto onScreen = [&](const Render::Vector4& map) {
        Render::Vector4 world = map;
        return views != nullptr && views->mapToWorld(map, world) && views->projectToScreen(world, screen);
    };
    if (m_talkCitizen) {
        // A finished citizen, another view than the town or a failed projection all end his talk.
        if (m_talkCitizen->kind < CitizenBase::kFinished && viewKind() == ViewMgr::kTown &&
            onScreen({m_talkCitizen->position.x, m_talkCitizen->position.y, m_talkCitizen->position.z, 0.0f})) {
            return 1;
        }
        m_talkCitizen = nullptr;
        m_talkText.clear();
        m_talkArgument.clear();
    }
    if (m_groupTalk != kNoGroupTalk) {
        StateMgr* states = m_client->getStateMgr();
        const Database::Town* town = states != nullptr ? states->observation().town() : nullptr;
        const Database::TownBattle* battle = town != nullptr ? town->townBattle.get() : nullptr;
        // The battle may have changed since the talk began, so the index and the soldier's hit
        // points are checked on each call.
        if (battle != nullptr && m_groupTalk < battle->soldiers().size() &&
            battle->soldiers()[m_groupTalk].hitPoints > 0.0f) {
            const auto at = battle->soldiers()[m_groupTalk].position();
            // The soldier's position is flat, so its y becomes the map's z and the height is 0.
            if (onScreen({at.x, 0.0f, at.y, 0.0f})) {
                return m_groupTalk + 1;
            }
        }
        m_groupTalk = kNoGroupTalk;
    }
    // Reached when no speaker could be placed; ending the clock lets the next calls return at
    // once.
    m_talkUntil = kNoTalk;
    return 0;
}

} // namespace Client
