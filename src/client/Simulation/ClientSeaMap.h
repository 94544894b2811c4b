#pragma once
// The client's sea map. Under it lies the shared model the server's sea map also stands on: bound
// to the client's copy of the world, it places the copy's convoys, treks and towns as the
// received actions say and moves them one step with each step of the server's clock. Beside that
// it works out what the observed player sees (the fog of war) and keeps, for the sea-map view,
// the seen convoys and treks that left the map since the view last looked.

#include "core/RefPtr.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Database {
class Convoy;
class SeaMapNode;
class Town;
class TownSiteSet;
class Trader;
class Trek;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
class NavMap;
class SeaMap;
} // namespace Shared

namespace Client {

class ClientData;

class ClientSeaMap {
public:
    // The fog of war of a node: whether the observed player sees it, and its vision class (0 seen
    // within the near range of vision, 1 within the far one). The node keeps both in its two
    // bytes (A and B); neither is saved.
    static bool isVisible(const Database::SeaMapNode& node);
    static void setVisible(Database::SeaMapNode& node, bool visible);
    static std::uint8_t visionClass(const Database::SeaMapNode& node);
    static void setVisionClass(Database::SeaMapNode& node, std::uint8_t visionClass);

    ClientSeaMap();
    // Lets both queues go.
    ~ClientSeaMap();
    ClientSeaMap(const ClientSeaMap&) = delete;
    ClientSeaMap& operator=(const ClientSeaMap&) = delete;

    // The rule tables and the navigation map the model applies with, from the next bind on.
    // Without rule tables the map keeps the world only and moves nothing.
    void setMaps(const Shared::DataMgr* rules, const Shared::NavMap* navMap);
    // Binds the map to the client's world: the model indexes the copy as it arrived, and the
    // copy's movers stand where the world's time has them (no step is owed).
    void bind(Database::World* world, ClientData* client);
    // Drops the index and the world, clears the flags and empties both queues.
    void clear();

    // Once per frame: the steps still owed, then the fog of war anew.
    void update();
    // While fewer steps were taken than the world's clock counts, one more.
    void catchUp();
    // The clock jumped to the step: taken as it comes, the movers stand where the copy has them.
    void takeClockAt(std::uint32_t step);
    // One step of every mover on the map: convoys and treks last to first, then the storms. A
    // convoy or trek counts as seen when it is the observed player's (or everything is shown).
    void step();
    // The fog of war: what the observed player's towns, convoys and treks see becomes seen.
    void refreshVisibility();
    // The sea-map view is entered: the observed player's own convoys and treks are seen, then
    // the fog of war anew.
    void enterView();

    // Enters a new town in the map's proximity index.
    void addTown(Database::Town* town);
    // Works out the land routes anew over the open countryways.
    void rebuildLandRoutes(const Database::TownSiteSet& openHighways);

    // The seen convoys and treks taken off the map since the last take, each once.
    std::vector<Core::RefPtr<Database::Convoy>> takeRemovedConvoys();
    std::vector<Core::RefPtr<Database::Trek>> takeRemovedObjects();
    const std::vector<Core::RefPtr<Database::Convoy>>& removedConvoys() const { return m_removedConvoys; }
    const std::vector<Core::RefPtr<Database::Trek>>& removedObjects() const { return m_removedObjects; }

    // Every entry counts as seen while set; nothing here sets it.
    bool showAll() const { return m_showAll; }
    void setShowAll(bool showAll) { m_showAll = showAll; }
    // Whether the last step (or entering the view) found convoys and treks of the observed player.
    bool ownConvoysPresent() const { return m_ownConvoys; }
    bool ownTreksPresent() const { return m_ownTreks; }
    // The steps of the world's clock the movers have taken.
    std::uint32_t stepCounter() const { return m_stepCounter; }

    Database::World* world() const { return m_world; }
    ClientData* client() const { return m_client; }
    // The shared model the received actions apply with; none while unbound or without rule tables.
    Shared::SeaMap* model() const;

private:
    class Model;
    friend class Model;

    // Bookkeeping of the model's operations.
    void onConvoyPlaced(Database::Convoy& convoy);
    void onConvoyRemoved(Database::Convoy& convoy, bool wasSeen);
    void onObjectPlaced(Database::Trek& trek);
    void onObjectRemoved(Database::Trek& trek, bool wasSeen);
    void onRouteFinished(Database::Convoy& convoy);

    Database::Trader* observedPlayer() const;
    // Makes seen what the node sees: every node within its own class's range of it.
    void spotAround(const Database::SeaMapNode& node) const;

    Database::World* m_world = nullptr;
    ClientData* m_client = nullptr;
    const Shared::DataMgr* m_rules = nullptr;
    const Shared::NavMap* m_navMap = nullptr;
    std::unique_ptr<Model> m_model;
    std::vector<Core::RefPtr<Database::Convoy>> m_removedConvoys;
    std::vector<Core::RefPtr<Database::Trek>> m_removedObjects;
    std::uint32_t m_stepCounter = 0;
    bool m_ownConvoys = false;
    bool m_ownTreks = false;
    bool m_showAll = false;
};

} // namespace Client
