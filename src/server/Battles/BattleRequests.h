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
#include "server/Engine/ServerRequest.h"
#include "shared/Request/BattleRequests.h"
#include "shared/Request/MissionRequests.h"
#include "shared/Request/UpgradeRequests.h"

#include "database/Battles/SeaBattle.h"

#include <cstdint>

namespace Server {

// A battle ship attacks or follows another ship, or sails towards a point of the battle field.
class ServerActionSeaBattleShipTarget final : public PayloadRequest<Shared::SeaBattleShipTargetRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A battle ship follows a leader (none: it follows nobody).
class ServerActionSeaBattleShipLeader final : public PayloadRequest<Shared::SeaBattleShipLeaderRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A battle ship sets one more quarter of sail, or takes one in.
class ServerActionSeaBattleShipSails final : public PayloadRequest<Shared::SeaBattleShipSailsRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A battle ship fires the loaded ones of the broadsides the player ordered; the clients see the
// broadside when at least one side fired.
class ServerActionSeaBattleShipFire final : public PayloadRequest<Shared::SeaBattleShipFireRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A battle ship loads another kind of ammunition.
class ServerActionSeaBattleShipAmmo final : public PayloadRequest<Shared::SeaBattleShipAmmoRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A battle ship takes a tactic and a leader; tactics below 5 are formations the battle steers.
class ServerActionSeaBattleShipTactic final : public PayloadRequest<Shared::SeaBattleShipTacticRequest> {
public:
    static constexpr std::uint32_t kFirstSteeredTactic = 5;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A player's side breaks the battle off as far as the battle's course allows.
class ServerActionSeaBattleAbort final : public PayloadRequest<Shared::SeaBattleAbortRequest> {
public:
    // Retreat levels from here on leave the battle as it is.
    static constexpr std::uint32_t kNoRetreat = Database::SeaBattle::kInitialState;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A player decides how his battle goes on. Attacking a town's merchant costs the attacker his
// standing in the merchant's home town; beating off a hideout's blockade lifts it.
class ServerActionSeaBattleState final : public PayloadRequest<Shared::SeaBattleStateRequest> {
public:
    static constexpr std::int32_t kAttackPenalty = -100;
    // A convoy in this mode is no merchant's to protect.
    static constexpr std::uint32_t kUnprotectedMode = 6;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;

    // A player who attacked a convoy of a town trader or merchant loses standing in the merchant's
    // home town and is told.
    static void punishAttack(ServerData& server, Database::SeaBattle& battle);
    // The battle's attacker was a hideout's blockade: the hideout is free again.
    static void liftHideoutBlockade(ServerData& server, Database::SeaBattle& battle);
};

// A seat of the trader takes command of a battle ship; the ship it commanded before goes back to
// the battle's steering.
class ServerActionSeaBattleShipSelection final : public PayloadRequest<Shared::SeaBattleShipSelectionRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A defence tower of a besieged town fires a volley: faster shots for a while, once until its
// volley is over.
class ServerActionTownBattleTowerHaste final : public PayloadRequest<Shared::TownBattleTowerHasteRequest> {
public:
    // The volley counter of a tower that fires normally; a volley starts above it.
    static constexpr std::uint8_t kNoVolley = 0;
    static constexpr std::uint8_t kVolleyBase = 2;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;

    // The volley counter and the next shot's step of a tower: the interval and the long reload of
    // its stage, the current step (none without a world) and the tower's own next step.
    struct Volley {
        std::uint8_t order = 0;
        std::uint32_t due = 0;
    };
    static Volley volleyOf(std::uint8_t interval, std::uint8_t longReload, const std::uint32_t* now,
                           std::uint32_t due);
};

// A player gives money towards a town's upgrade project.
class ServerActionUpgradeDonation final : public PayloadRequest<Shared::UpgradeDonationRequest> {
public:
    // Ranks up to this one may not donate.
    static constexpr std::uint8_t kLastRankWithoutDonation = 5;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The mayor has a defence tower raised to its next weapon, once the world has researched it.
class ServerActionUpgradeTower final : public PayloadRequest<Shared::UpgradeTowerRequest> {
public:
    // The research feature that allows the towers' upgrades.
    static constexpr std::uint16_t kTowerResearch = 0x2;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The mayor has a town's church, shipyard or school raised a level and pays for it. The cost the
// client shows is carried but not charged: the upgrade costs what the rules say.
class ServerActionUpgradeBuilding final : public PayloadRequest<Shared::UpgradeBuildingRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A player answers a mission: giving it up removes it, every other action goes to the mission's
// logic.
class ServerActionMissionUserAction final : public PayloadRequest<Shared::MissionUserActionRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

} // namespace Server
