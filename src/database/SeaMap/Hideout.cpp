/*
 * Manages the link between a location and its data part, which refer to each other in a cycle:
 * attachData closes it and detachAll breaks it. The queries go through the data part and give null
 * or kNoMayor without one. The mayor id sits in the place's election event and the resident trader
 * in the data part, so setResidentTrader writes both together.
 */
#include "database/SeaMap/Hideout.h"

#include "database/Events/EventTownElection.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

namespace Database {

Hideout::Hideout() = default;
Hideout::~Hideout() = default;

World* Hideout::getWorld() const { return dataPart ? dataPart->world.get() : nullptr; }

Trader* Hideout::getResidentTrader() const { return dataPart ? dataPart->residentTrader.get() : nullptr; }

void Hideout::attachData(World* world, std::uint8_t newIndex, HideoutData* data)
{
    dataPart = data;
    if (data != nullptr) {
        data->world = world;
        data->owner = this;
        if (world != nullptr) {
            appendUnique(world->locationData(), data);
        }
    }
    index = newIndex;
}

EventTownElection* Hideout::findElection() const
{
    if (!dataPart) {
        return nullptr;
    }
    // The list mixes kinds of events, so the kind is checked before the cast; the first election
    // found counts.
    for (const auto& event : dataPart->events) {
        if (event && event->kind() == EventTownElection::kKind) {
            return static_cast<EventTownElection*>(event.get());
        }
    }
    return nullptr;
}

void Hideout::setResidentTrader(Trader* trader, std::uint8_t mayorId)
{
    // An id counts only without a trader and below 4: (null, 2) stores 2, while (null, 7) or a
    // given trader stores 255.
    if (trader != nullptr || mayorId >= kMayorIdCount) {
        mayorId = kNoMayor;
    }
    if (EventTownElection* election = findElection()) {
        election->mayorId = mayorId;
    }
    if (dataPart) {
        dataPart->residentTrader = trader;
    }
    markChanged(kResidentChanged);
}

std::uint8_t Hideout::getElectionMayorId() const
{
    const EventTownElection* election = findElection();
    return election != nullptr ? election->mayorId : kNoMayor;
}

void Hideout::moveTo(std::uint8_t newIndex, SeaMapCell cell)
{
    if (isTown() || !mapNode.isLinked()) {
        return;
    }
    if (dataPart) {
        dataPart->blockade = nullptr;
    }
    mapNode.setPosition(mapNode.x(), mapNode.y(), cell);
    // Has to follow setPosition, so that the node is sorted by its new cell.
    mapNode.resort();
    index = newIndex;
}

void Hideout::detachAll()
{
    // Clearing the data part's owner below may release the last reference to this location, so one
    // is held to the end.
    const Core::RefPtr<Hideout> self(this);
    if (const Core::RefPtr<HideoutData> data = dataPart) {
        while (!data->laidUpShips.empty()) {
            const Core::RefPtr<Ship> ship = data->laidUpShips.back();
            // Popped before dropReferences, so that each round shortens the list by itself; the
            // local reference keeps the ship alive meanwhile.
            data->laidUpShips.pop_back();
            if (ship) {
                ship->dropReferences();
            }
        }
        while (!data->captains.empty()) {
            const Core::RefPtr<Captain> captain = data->captains.back();
            data->captains.pop_back();
            if (captain) {
                captain->dropReferences();
            }
        }
        while (!data->events.empty()) {
            const Core::RefPtr<Event> event = data->events.back();
            data->events.pop_back();
            if (event) {
                event->releaseHeldRecords();
            }
        }
        while (!data->treks.empty()) {
            const Core::RefPtr<Trek> trek = data->treks.back();
            if (trek) {
                trek->setLocation(nullptr);
            }
            // setLocation may already have taken the trek out of the list; popping without this
            // test would then lose the next one.
            if (!data->treks.empty() && data->treks.back() == trek) {
                data->treks.pop_back();
            }
        }
        data->convoys.clear();
        mapNode.unlink();
        // Comes before data->world is cleared, because the list is reached through it.
        if (data->world) {
            RecordArray<HideoutData>& locations = data->world->locationData();
            const std::size_t place = indexOf(locations, data.get());
            if (place != locations.size()) {
                removeUnordered(locations, place);
            }
        }
        data->world = nullptr;
        data->residentTrader = nullptr;
        data->blockade = nullptr;
        data->owner = nullptr;
    } else {
        mapNode.unlink();
    }
    dataPart = nullptr;
}

} // namespace Database
