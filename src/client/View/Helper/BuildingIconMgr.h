#pragma once
#include "core/RefPtr.h"

#include <cstdint>
#include <vector>

namespace Components {
class Object;
} // namespace Components

namespace Database {
class Building;
class Office;
class Town;
class Trader;
} // namespace Database

namespace Client {

class ClientData;
class ObjectDecorations;

// The status icons above the town's key public buildings, the player's office and the player's
// own buildings, kept in step with the town. Main thread only.
class BuildingIconMgr {
public:
    // The icon number that shows nothing; never attached.
    static constexpr std::int32_t kNoIcon = 47;
    // The ownership view's sign, and the own buildings' signs while their site waits for goods
    // and otherwise.
    static constexpr std::int32_t kOwnedIcon = 33;
    static constexpr std::int32_t kGoodsWantedIcon = 21;
    static constexpr std::int32_t kUnfinishedIcon = 43;

    BuildingIconMgr();
    virtual ~BuildingIconMgr();
    BuildingIconMgr(const BuildingIconMgr&) = delete;
    BuildingIconMgr& operator=(const BuildingIconMgr&) = delete;

    // At town entry: drops what it held, leaves the ownership view, takes the player, the
    // registry whose icon operations it uses and the town, finds the player's office there.
    void bind(Database::Trader* player, ClientData* client, ObjectDecorations* registry, Database::Town* town);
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
    // Every rule, after the town is built.
    void updateAll();

    bool ownView() const { return m_ownView; }
    const std::vector<Core::RefPtr<Components::Object>>& ownBuildings() const { return m_ownBuildings; }
    const std::vector<Core::RefPtr<Components::Object>>& ownViewList() const { return m_ownViewList; }

protected:
    // The registry's icon operations: the icon as a child in the place (0 to 2), and the
    // removal of the object's children of that icon.
    virtual void attachIcon(Components::Object* object, std::int32_t icon, std::uint8_t place);
    virtual void detachIcon(Components::Object* object, std::int32_t icon);

private:
    bool ownedByPlayer(const Database::Building& building) const;
    // Icon 21 or 43 by the building's site.
    static std::int32_t ownSign(const Database::Building& building);
    void attachOwnSign(Components::Object* object);

    ClientData* m_client = nullptr;
    ObjectDecorations* m_registry = nullptr;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Office> m_office;
    Core::RefPtr<Components::Object> m_playerOffice;
    std::vector<Core::RefPtr<Components::Object>> m_ownBuildings;
    std::vector<Core::RefPtr<Components::Object>> m_ownViewList;
    bool m_ownView = false;
};

} // namespace Client
