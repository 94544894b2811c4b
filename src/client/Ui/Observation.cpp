/*
 * Keeps the slots of observed objects in step with the server: a changed slot first sends its
 * request through send, then stores the new object. Towns, convoys and ships have two places, so
 * their requests carry a place number; the building, cart train and sea battle slots need none.
 * clear empties slots through the same observe methods, while reset and destroy drop them
 * silently. At the end of a frame clearChangeFlags zeroes the change bits of the trader, towns,
 * convoys and ships.
 */
#include "client/Ui/Observation.h"

#include "client/Action/Send/ActionObserve.h"
#include "client/Action/Send/SendActionQueue.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"

#include <utility>

namespace Client {

namespace {

// The two places of a kind the server keeps for each player.
constexpr std::uint8_t kFirstPlace = 0;
constexpr std::uint8_t kSecondPlace = 1;

// Goes from the town to its market, then to each office and its storage, because each of them
// keeps change bits of its own. A null at any of these levels is passed over.
void clearTown(Database::Town* town)
{
    if (town == nullptr) {
        return;
    }
    town->clearChangeBits();
    if (Database::TradeContainer* market = town->market()) {
        market->clearChangeBits();
    }
    for (auto office = town->offices.rbegin(); office != town->offices.rend(); ++office) {
        if (*office == nullptr) {
            continue;
        }
        (*office)->clearChangeBits();
        if (Database::LimitedContainer* storage = (*office)->storage.get()) {
            storage->clearChangeBits();
            // The storage marks changed limits in separate bits, which the call before does not
            // cover.
            storage->clearLimitChangeBits();
        }
    }
}

void clearConvoy(Database::Convoy* convoy)
{
    if (convoy == nullptr) {
        return;
    }
    convoy->clearChangeBits();
    if (Database::GoodsContainer* cargo = convoy->cargo()) {
        cargo->clearChangeBits();
    }
}

} // namespace

// The player slot is the first argument of each request, followed by the caller's own. Without a
// queue nothing is allocated, yet the callers still change their slots.
template <class Request, class... Extra>
void Observation::send(Extra&&... extra)
{
    if (m_sendQueue != nullptr) {
        m_sendQueue->push(new Request(m_localPlayerSlot, std::forward<Extra>(extra)...));
    }
}

void Observation::observeTown(Database::Town* town)
{
    if (town == m_town.get()) {
        return;
    }
    // The second place is emptied before the town enters the first, so one town never fills both.
    // With A observed and B as trade town, observing B sends null for place 1, then B for place 0.
    if (town == m_tradeTown.get()) {
        send<ActionObserveTown>(kSecondPlace, nullptr);
        m_tradeTown = nullptr;
    }
    send<ActionObserveTown>(kFirstPlace, town);
    m_town = town;
}

// The town is compared with the observed town only, so naming the present trade town again repeats
// its request.
void Observation::observeTradeTown(Database::Town* town)
{
    if (town != m_town.get()) {
        send<ActionObserveTown>(kSecondPlace, town);
        m_tradeTown = town;
        return;
    }
    if (m_tradeTown != nullptr) {
        send<ActionObserveTown>(kSecondPlace, nullptr);
        m_tradeTown = nullptr;
    }
}

// Null is an ordinary value here and in the observe methods below: it differs from a held object,
// so it is sent and empties the slot.
void Observation::observeConvoy(Database::Convoy* convoy)
{
    if (convoy != m_convoy.get()) {
        send<ActionObserveConvoy>(kFirstPlace, convoy);
        m_convoy = convoy;
    }
}

void Observation::observeSecondConvoy(Database::Convoy* convoy)
{
    if (convoy != m_secondConvoy.get()) {
        send<ActionObserveConvoy>(kSecondPlace, convoy);
        m_secondConvoy = convoy;
    }
}

void Observation::observeShip(Database::Ship* ship)
{
    if (ship != m_ship.get()) {
        send<ActionObserveShip>(kFirstPlace, ship);
        m_ship = ship;
    }
}

void Observation::observeSecondShip(Database::Ship* ship)
{
    if (ship != m_secondShip.get()) {
        send<ActionObserveShip>(kSecondPlace, ship);
        m_secondShip = ship;
    }
}

void Observation::observeBuilding(Database::Building* building)
{
    if (building != m_building.get()) {
        send<ActionObserveBuilding>(building);
        m_building = building;
    }
}

void Observation::observeTrek(Database::Trek* trek)
{
    if (trek != m_trek.get()) {
        send<ActionObserveTrek>(trek);
        m_trek = trek;
    }
}

void Observation::observeSeaBattle(Database::SeaBattle* battle)
{
    if (battle != m_seaBattle.get()) {
        send<ActionObserveSeaBattle>(battle);
        m_seaBattle = battle;
    }
}

void Observation::observeSeaBattleShip(Database::SeaBattleShip* ship)
{
    if (ship != m_seaBattleShip.get()) {
        send<ActionObserveSeaBattleShip>(ship);
        m_seaBattleShip = ship;
    }
}

void Observation::clear()
{
    m_localPlayer = nullptr;
    m_localPlayerFlag = 0;
    // The queue and the player slot are still set, so these requests go out under the player's
    // index.
    observeTown(nullptr);
    observeConvoy(nullptr);
    observeTrek(nullptr);
    observeShip(nullptr);
    observeSecondShip(nullptr);
    observeSecondConvoy(nullptr);
    observeSeaBattle(nullptr);
    observeSeaBattleShip(nullptr);
    m_mapTown = nullptr;
}

// Assigns the slots directly, past the observe methods. A slot added to the class has to be
// emptied here too, or its reference outlives the reset.
void Observation::reset()
{
    m_sendQueue = nullptr;
    m_localPlayerSlot = kNoPlayerSlot;
    m_localPlayer = nullptr;
    m_localPlayerFlag = 0;
    m_town = nullptr;
    m_tradeTown = nullptr;
    m_convoy = nullptr;
    m_trek = nullptr;
    m_secondConvoy = nullptr;
    m_ship = nullptr;
    m_secondShip = nullptr;
    m_seaBattle = nullptr;
    m_seaBattleShip = nullptr;
    m_mapTown = nullptr;
}

void Observation::destroy()
{
    reset();
    m_building = nullptr;
}

void Observation::clearChangeFlags()
{
    if (m_localPlayer != nullptr) {
        m_localPlayer->clearChangeBits();
    }
    clearTown(m_town.get());
    clearTown(m_tradeTown.get());
    clearConvoy(m_convoy.get());
    clearConvoy(m_secondConvoy.get());
    if (m_ship != nullptr) {
        m_ship->clearChangeBits();
    }
    if (m_secondShip != nullptr) {
        m_secondShip->clearChangeBits();
    }
}

} // namespace Client
