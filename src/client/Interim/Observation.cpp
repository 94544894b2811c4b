/*
 * Each observe call first logs the record's id and then stores the record in its field, where the
 * matching getter finds it until another call replaces it. The fields are independent: observing a
 * ship leaves the observed convoy as it was. Passing null logs "none" and empties the field.
 */
#include "client/Interim/Observation.h"

#include "client/Interim/CallLog.h"

#include <string>

namespace Client {

namespace {

void logObserve(const char* operation, const Database::Data* record)
{
    Interim::logCall(std::string("Observation::") + operation + "(" +
                     (record != nullptr ? std::to_string(record->id()) : std::string("none")) + ")");
}

} // namespace

void Observation::observeTown(Database::Town* town)
{
    logObserve("observeTown", town);
    m_town = town;
}

void Observation::observeConvoy(Database::Convoy* convoy)
{
    logObserve("observeConvoy", convoy);
    m_convoy = convoy;
}

void Observation::observeShip(Database::Ship* ship)
{
    logObserve("observeShip", ship);
    m_ship = ship;
}

void Observation::observeTrek(Database::Trek* trek)
{
    logObserve("observeTrek", trek);
    m_trek = trek;
}

void Observation::observeBattle(Database::SeaBattle* battle)
{
    logObserve("observeBattle", battle);
    m_battle = battle;
}

void Observation::observeBattleShip(Database::SeaBattleShip* ship)
{
    logObserve("observeBattleShip", ship);
    m_battleShip = ship;
}

// Logged as a single line, with no "none" line for each field. The send queue is not touched, so
// it need not be set again afterwards.
void Observation::clear()
{
    Interim::logCall("Observation::clear");
    m_localPlayer = nullptr;
    m_localPlayerFlag = 0;
    m_town = nullptr;
    m_tradeTown = nullptr;
    m_convoy = nullptr;
    m_secondConvoy = nullptr;
    m_ship = nullptr;
    m_secondShip = nullptr;
    m_building = nullptr;
    m_trek = nullptr;
    m_battle = nullptr;
    m_battleShip = nullptr;
    m_mapTown = nullptr;
}

void Observation::clearFrameMarks() {}

} // namespace Client
