#pragma once
#include "core/RefPtr.h"

#include <cstdint>

namespace Database {
class Town;
} // namespace Database

namespace Client {

class ClientData;
class Objects;
class View;

// The town's life: people, children, market visitors, beggars and animals walking the town's
// roads in fixed ticks, each shown by an object of the view's main registry. Main thread only.
class CitizenMgr {
public:
    CitizenMgr();
    ~CitizenMgr();
    CitizenMgr(const CitizenMgr&) = delete;
    CitizenMgr& operator=(const CitizenMgr&) = delete;

    // At town entry.
    void init(Database::Town* town, ClientData* client, Objects* registry);
    // Once per frame; nobody walks while the world is paused.
    void update(Objects* registry, bool paused);
    // At town leave: every walker's object leaves the registry and every list empties.
    void clear(Objects* registry);
    // After the options changed: new targets, every group trimmed or filled.
    void refill(Objects* registry);
    // Hover information for the town-information proxy: the walker (or siege soldier) nearest to
    // the cursor's ground point.
    void nearestWalker(View& view);
    // The town view asks for the street state to be read anew at the next update.
    void setForceRefresh() { m_forceRefresh = 1; }

private:
    Core::RefPtr<Database::Town> m_town;
    ClientData* m_client = nullptr;
    std::uint8_t m_forceRefresh = 1;
};

} // namespace Client
