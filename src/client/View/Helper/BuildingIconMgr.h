#pragma once
#include "core/RefPtr.h"

#include <array>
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

namespace Shared {
class DataMgr;
} // namespace Shared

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
    // A mission waiting for the player at the building.
    static constexpr std::int32_t kMissionIcon = 23;
    // The tavern's mission icon while a mission of this kind is among the player's offers.
    static constexpr const char* kTavernMissionKind = "KM00";
    static constexpr std::int32_t kTavernMissionIcon = 16;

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
    // The icon a rule's slots hold (47 none); the building's three slots for the town hall, the
    // office and the guild, one for the others.
    std::int32_t icon(Rule rule, std::size_t slot = 0) const;
    // The name hash of the tavern's mission kind, computed at the first bind.
    static std::uint32_t missionHash() { return s_missionHash; }

protected:
    // The static game data the rules read; the client simulation's.
    virtual const Shared::DataMgr* rules() const;
    // The registry's icon operations: the icon as a child in the place (0 to 2), and the
    // removal of the object's children of that icon.
    virtual void attachIcon(Components::Object* object, std::int32_t icon, std::uint8_t place);
    virtual void detachIcon(Components::Object* object, std::int32_t icon);

private:
    using Slots = std::array<std::int32_t, 3>;
    // Detaches each stored icon that is to change, then attaches each new one in its slot's place.
    void updateSlots(Components::Object* object, std::int32_t* stored, const std::int32_t* wanted, std::size_t count);
    void townHallRule();
    void shipyardRule();
    void officeRule();
    void guildRule();
    void builderRule();
    void depotRule();
    void gatesAndTavernRule();
    // A mission of the player whose town condition this town meets, whose kind lies at the place
    // (0 tavern, 1 town hall, 2 guild, 3 the sovereign at the gates), in the state (0 offered,
    // 1 taken).
    bool hasMission(std::uint32_t place, std::uint32_t state) const;
    bool hasMissionOfKind(std::uint32_t kind) const;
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
    Core::RefPtr<Database::Building> m_shipyardBuilding;
    Core::RefPtr<Components::Object> m_townHall;
    Core::RefPtr<Components::Object> m_shipyard;
    Core::RefPtr<Components::Object> m_tavern;
    Core::RefPtr<Components::Object> m_guild;
    Core::RefPtr<Components::Object> m_builder;
    Core::RefPtr<Components::Object> m_depot;
    // The gates by the ring of their road: inner, middle and outer.
    std::array<Core::RefPtr<Components::Object>, 3> m_gates;
    Slots m_townHallIcons{};
    Slots m_officeIcons{};
    Slots m_guildIcons{};
    std::int32_t m_shipyardIcon = kNoIcon;
    std::int32_t m_tavernIcon = kNoIcon;
    std::int32_t m_builderIcon = kNoIcon;
    std::int32_t m_gatesIcon = kNoIcon;
    std::int32_t m_depotIcon = kNoIcon;
    static std::uint32_t s_missionHash;
    std::vector<Core::RefPtr<Components::Object>> m_ownBuildings;
    std::vector<Core::RefPtr<Components::Object>> m_ownViewList;
    bool m_ownView = false;
};

} // namespace Client
