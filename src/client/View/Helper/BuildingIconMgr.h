#pragma once
#include <cstdint>

namespace Components {
class Object;
} // namespace Components

namespace Database {
class Building;
} // namespace Database

namespace Client {

// The status icons above the town's key public buildings, the player's office and the player's
// own buildings, kept in step with the town. Main thread only.
class BuildingIconMgr {
public:
    BuildingIconMgr();
    ~BuildingIconMgr();
    BuildingIconMgr(const BuildingIconMgr&) = delete;
    BuildingIconMgr& operator=(const BuildingIconMgr&) = delete;

    // The UI's ownership view, every frame.
    void setOwnView(bool on);
    // Drops every reference and empties the lists.
    void reset();
    // A building's object was made (refresh: its rule runs at once) or went.
    void addBuilding(Database::Building* building, Components::Object* object, bool refresh);
    void removeBuilding(Database::Building* building, std::uint32_t objectId);
    // The icon rules the town view runs when the town's state changes; each does nothing while
    // the manager lacks what it needs (its registry, its town, the rule's building).
    enum class Rule : std::uint8_t { TownHall, Shipyard, Office, Type27, Type29, Type33, GatesAndType26 };
    void applyRule(Rule rule);

    bool ownView() const { return m_ownView; }

private:
    bool m_ownView = false;
};

} // namespace Client
