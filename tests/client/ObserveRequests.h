#pragma once
// The observe requests a send queue holds, read back in push order: their number, their
// observation place (255 for the kinds that have one only) and the record they name.
#include "client/Action/Send/ActionObserve.h"
#include "client/Action/Send/SendActionQueue.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace ObserveTest {

struct Observed {
    std::uint32_t type = 0;
    std::uint8_t place = 255;
    const void* record = nullptr;

    bool operator==(const Observed&) const = default;
};

inline void PrintTo(const Observed& observed, std::ostream* out)
{
    *out << "{" << observed.type << ", place " << static_cast<int>(observed.place) << ", "
         << (observed.record != nullptr ? "a record" : "none") << "}";
}

// The queue's requests; other requests than observe requests are left out. The queue is
// emptied when `take` is set.
inline std::vector<Observed> observedIn(Client::SendActionQueue& queue, bool take = true)
{
    std::vector<Observed> out;
    for (auto* action = queue.head(); action != nullptr; action = action->next()) {
        if (const auto* town = dynamic_cast<const Client::ActionObserveTown*>(action)) {
            out.push_back({73, town->payload().slot, town->payload().town.get()});
        } else if (const auto* convoy = dynamic_cast<const Client::ActionObserveConvoy*>(action)) {
            out.push_back({74, convoy->payload().slot, convoy->payload().convoy.get()});
        } else if (const auto* ship = dynamic_cast<const Client::ActionObserveShip*>(action)) {
            out.push_back({75, ship->payload().slot, ship->payload().ship.get()});
        } else if (const auto* building = dynamic_cast<const Client::ActionObserveBuilding*>(action)) {
            out.push_back({76, 255, building->payload().building.get()});
        } else if (const auto* trek = dynamic_cast<const Client::ActionObserveTrek*>(action)) {
            out.push_back({77, 255, trek->payload().train.get()});
        } else if (const auto* battle = dynamic_cast<const Client::ActionObserveSeaBattle*>(action)) {
            out.push_back({78, 255, battle->payload().battle.get()});
        } else if (const auto* battleShip = dynamic_cast<const Client::ActionObserveSeaBattleShip*>(action)) {
            out.push_back({79, 255, battleShip->payload().ship.get()});
        }
    }
    if (take) {
        queue.clear();
    }
    return out;
}

} // namespace ObserveTest
