#pragma once
// A player's orders in a sea battle (target, leader, sails, broadside, ammunition, tactic,
// retreat, the battle's next state, the ship a seat commands), the haste order to a defence tower
// in a siege, the town's upgrades a player asks for (donations, towers, buildings) and the
// player's answers to a mission. A failed check ends a request silently; only a seat that may not
// take a ship another seat of its player observes is told so.
//
// Who may ask: a request acts for the sender's own seat; every battle ship it orders stands for a
// ship of the sender's trader, a battle it decides about has a party of that trader, and the
// traders, towns' upgrades and missions it names are that trader's.
#include "server/ServerRequest.h"

#include "core/RefPtr.h"
#include "database/Battles/SeaBattle.h"
#include "database/Geometry/Vector4.h"
#include "shared/DbAction/ActionDataSeaBattleShipFire.h"

#include <cstdint>

namespace Database {
class Building;
class Mission;
class SeaBattle;
class SeaBattleShip;
class Town;
class Trader;
} // namespace Database

namespace Server {

// A battle ship attacks or follows another ship, or sails towards a point of the battle field.
class ServerActionSeaBattleShipTarget final : public FieldRequest<ServerActionSeaBattleShipTarget> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleShipTarget;
    // The tactic of a ship steered to a point.
    static constexpr std::uint32_t kSteerToPoint = 5;

    ServerActionSeaBattleShipTarget();
    ServerActionSeaBattleShipTarget(Database::SeaBattleShip* ship, Database::SeaBattleShip* target);
    ServerActionSeaBattleShipTarget(Database::SeaBattleShip* ship, const Database::Vector4& point);
    ~ServerActionSeaBattleShipTarget() override;

    // A target follows when the flag byte is not 0, the point's x, y and z otherwise.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
        std::uint8_t hasTarget = self.m_hasTarget ? 1 : 0;
        v.field(hasTarget);
        if constexpr (V::kReads) {
            self.m_hasTarget = hasTarget != 0;
        }
        if (hasTarget != 0) {
            v.ref(self.m_target);
        } else {
            v.field(self.m_point.x, self.m_point.y, self.m_point.z);
        }
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::SeaBattleShip> m_ship;
    bool m_hasTarget = false;
    Core::RefPtr<Database::SeaBattleShip> m_target;
    Database::Vector4 m_point;
};

// A battle ship follows a leader (none: it follows nobody).
class ServerActionSeaBattleShipLeader final : public FieldRequest<ServerActionSeaBattleShipLeader> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleShipLeader;

    ServerActionSeaBattleShipLeader();
    ServerActionSeaBattleShipLeader(Database::SeaBattleShip* ship, Database::SeaBattleShip* leader, std::uint8_t seat);
    ~ServerActionSeaBattleShipLeader() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
        v.ref(self.m_leader);
        v.field(self.m_seat);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::SeaBattleShip> m_ship;
    Core::RefPtr<Database::SeaBattleShip> m_leader;
    std::uint8_t m_seat = 0;
};

// A battle ship sets one more quarter of sail, or takes one in.
class ServerActionSeaBattleShipSails final : public FieldRequest<ServerActionSeaBattleShipSails> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleShipSails;

    ServerActionSeaBattleShipSails();
    ServerActionSeaBattleShipSails(Database::SeaBattleShip* ship, bool raise);
    ~ServerActionSeaBattleShipSails() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
        v.field(self.m_raise);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::SeaBattleShip> m_ship;
    bool m_raise = false; // any byte but 0 raises
};

// A battle ship fires the loaded ones of the broadsides the player ordered; the clients see the
// broadside when at least one side fired.
class ServerActionSeaBattleShipFire final : public FieldRequest<ServerActionSeaBattleShipFire> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleShipFire;

    ServerActionSeaBattleShipFire();
    // Holds its own copy of the broadside.
    explicit ServerActionSeaBattleShipFire(const Shared::ActionDataSeaBattleShipFire& fire);
    ~ServerActionSeaBattleShipFire() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        Shared::ActionDataSeaBattleShipFire::fields(*self.m_fire, v);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Shared::ActionDataSeaBattleShipFire> m_fire;
};

// A battle ship loads another kind of ammunition.
class ServerActionSeaBattleShipAmmo final : public FieldRequest<ServerActionSeaBattleShipAmmo> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleShipAmmo;

    ServerActionSeaBattleShipAmmo();
    ServerActionSeaBattleShipAmmo(Database::SeaBattleShip* ship, std::uint8_t ammunition, std::uint8_t seat);
    ~ServerActionSeaBattleShipAmmo() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
        v.field(self.m_ammunition, self.m_seat);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::SeaBattleShip> m_ship;
    std::uint8_t m_ammunition = 0;
    std::uint8_t m_seat = 0;
};

// A battle ship takes a tactic and a leader; tactics below 5 are formations the battle steers.
class ServerActionSeaBattleShipTactic final : public FieldRequest<ServerActionSeaBattleShipTactic> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleShipTactic;
    static constexpr std::uint32_t kFirstSteeredTactic = 5;

    ServerActionSeaBattleShipTactic();
    ServerActionSeaBattleShipTactic(Database::SeaBattleShip* ship, Database::SeaBattleShip* leader,
                                    std::uint32_t tactic, std::uint8_t seat);
    ~ServerActionSeaBattleShipTactic() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_ship);
        v.ref(self.m_leader);
        v.field(self.m_tactic, self.m_seat);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::SeaBattleShip> m_ship;
    Core::RefPtr<Database::SeaBattleShip> m_leader;
    std::uint32_t m_tactic = 0;
    std::uint8_t m_seat = 0;
};

// A player's side breaks the battle off as far as the battle's course allows.
class ServerActionSeaBattleAbort final : public FieldRequest<ServerActionSeaBattleAbort> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleAbort;
    // Retreat levels from here on leave the battle as it is.
    static constexpr std::uint32_t kNoRetreat = Database::SeaBattle::kInitialState;

    ServerActionSeaBattleAbort();
    explicit ServerActionSeaBattleAbort(Database::SeaBattle* battle);
    ~ServerActionSeaBattleAbort() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_battle);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::SeaBattle> m_battle;
};

// A player decides how his battle goes on. Attacking a town's merchant costs the attacker his
// standing in the merchant's home town; beating off a hideout's blockade lifts it.
class ServerActionSeaBattleState final : public FieldRequest<ServerActionSeaBattleState> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleState;
    // Requested states: fought in real time, resolved at once, ended.
    static constexpr std::uint32_t kRealTime = Database::SeaBattle::kRealTimeRunning;
    static constexpr std::uint32_t kResolved = Database::SeaBattle::kAutomatic;
    static constexpr std::uint32_t kEnded = Database::SeaBattle::kWindUp;
    static constexpr std::int32_t kAttackPenalty = -100;
    // A convoy in this mode is no merchant's to protect.
    static constexpr std::uint32_t kUnprotectedMode = 6;

    ServerActionSeaBattleState();
    ServerActionSeaBattleState(Database::SeaBattle* battle, std::uint32_t state, bool flag);
    ~ServerActionSeaBattleState() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_battle);
        v.field(self.m_state);
        v.strictBool(self.m_flag);
    }

    void execute(Shared::ActionContext& context) override;

    // A player who attacked a convoy of a town trader or merchant loses standing in the merchant's
    // home town and is told.
    static void punishAttack(ServerData& server, Database::SeaBattle& battle);
    // The battle's attacker was a hideout's blockade: the hideout is free again.
    static void liftHideoutBlockade(ServerData& server, Database::SeaBattle& battle);

private:
    Core::RefPtr<Database::SeaBattle> m_battle;
    std::uint32_t m_state = 0;
    bool m_flag = false; // only 1 sets it
};

// A seat of the trader takes command of a battle ship; the ship it commanded before goes back to
// the battle's steering.
class ServerActionSeaBattleShipSelection final : public FieldRequest<ServerActionSeaBattleShipSelection> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleShipSelection;

    ServerActionSeaBattleShipSelection();
    ServerActionSeaBattleShipSelection(Database::Trader* trader, Database::SeaBattleShip* ship, std::uint8_t seat);
    ~ServerActionSeaBattleShipSelection() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_ship);
        v.field(self.m_seat);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::SeaBattleShip> m_ship;
    std::uint8_t m_seat = 0;
};

// A defence tower of a besieged town fires a volley: faster shots for a while, once until its
// volley is over.
class ServerActionTownBattleTowerHaste final : public FieldRequest<ServerActionTownBattleTowerHaste> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::TownBattleTowerHaste;
    // The volley counter of a tower that fires normally; a volley starts above it.
    static constexpr std::uint8_t kNoVolley = 0;
    static constexpr std::uint8_t kVolleyBase = 2;

    ServerActionTownBattleTowerHaste();
    explicit ServerActionTownBattleTowerHaste(Database::Building* tower);
    ~ServerActionTownBattleTowerHaste() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_tower);
    }

    void execute(Shared::ActionContext& context) override;

    // The volley counter and the next shot's step of a tower: the interval and the long reload of
    // its stage, the current step (none without a world) and the tower's own next step.
    struct Volley {
        std::uint8_t order = 0;
        std::uint32_t due = 0;
    };
    static Volley volleyOf(std::uint8_t interval, std::uint8_t longReload, const std::uint32_t* now,
                           std::uint32_t due);

private:
    Core::RefPtr<Database::Building> m_tower;
};

// A player gives money towards a town's upgrade project.
class ServerActionUpgradeDonation final : public FieldRequest<ServerActionUpgradeDonation> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::UpgradeDonation;
    // Ranks up to this one may not donate.
    static constexpr std::uint8_t kLastRankWithoutDonation = 5;

    ServerActionUpgradeDonation();
    ServerActionUpgradeDonation(Database::Trader* trader, Database::Town* town, std::int32_t amount,
                                std::uint8_t projectKind);
    ~ServerActionUpgradeDonation() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.field(self.m_amount, self.m_projectKind);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    std::int32_t m_amount = 0;
    std::uint8_t m_projectKind = 0;
};

// The mayor has a defence tower raised to its next weapon, once the world has researched it.
class ServerActionUpgradeTower final : public FieldRequest<ServerActionUpgradeTower> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::UpgradeTower;
    // The research feature that allows the towers' upgrades.
    static constexpr std::uint16_t kTowerResearch = 0x2;

    ServerActionUpgradeTower();
    ServerActionUpgradeTower(Database::Building* tower, Database::Trader* trader, std::uint8_t level);
    ~ServerActionUpgradeTower() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_tower);
        v.ref(self.m_trader);
        v.field(self.m_level);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Building> m_tower;
    Core::RefPtr<Database::Trader> m_trader;
    std::uint8_t m_level = 0;
};

// The mayor has a town's church, shipyard or school raised a level and pays for it.
class ServerActionUpgradeBuilding final : public FieldRequest<ServerActionUpgradeBuilding> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::UpgradeBuilding;

    ServerActionUpgradeBuilding();
    ServerActionUpgradeBuilding(Database::Building* building, Database::Trader* trader, std::int32_t cost);
    ~ServerActionUpgradeBuilding() override;

    // The cost the client shows is carried but not charged: the upgrade costs what the rules say.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_building);
        v.ref(self.m_trader);
        v.field(self.m_cost, self.m_unused);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Building> m_building;
    Core::RefPtr<Database::Trader> m_trader;
    std::int32_t m_cost = 0;
    std::uint8_t m_unused = 0;
};

// A player answers a mission: action 7 gives it up, every other goes to the mission's logic.
class ServerActionMissionUserAction final : public FieldRequest<ServerActionMissionUserAction> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::MissionUserAction;
    static constexpr std::int32_t kGiveUp = 7;

    ServerActionMissionUserAction();
    ServerActionMissionUserAction(Database::Mission* mission, std::int32_t action, std::int32_t value,
                                  std::uint8_t flag);
    ~ServerActionMissionUserAction() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_mission);
        v.field(self.m_action, self.m_value, self.m_flag);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Mission> m_mission;
    std::int32_t m_action = 0;
    std::int32_t m_value = 0;
    std::uint8_t m_flag = 0;
};

} // namespace Server
