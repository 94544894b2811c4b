#pragma once
#include "core/RefPtr.h"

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
    // After the user options changed: the groups are trimmed or filled to their new targets.
    void refill(Objects* registry);
    // The walker nearest to the cursor's ground point into the town-info proxy; the pick's
    // answer.
    std::int32_t nearestWalker(View& view);
    // The street state is refreshed at the next update.
    void requestRefresh() { m_forceRefresh = true; }
    bool refreshRequested() const { return m_forceRefresh; }

private:
    Core::RefPtr<Database::Town> m_town;
    ClientData* m_client = nullptr;
    bool m_forceRefresh = false;
};

} // namespace Client
