#pragma once
// A player's orders to his convoys: sail to a town or a sea position, follow another convoy,
// rename, repair, hire and dismiss sailors, move sailors between convoys, swap captains, switch
// piracy and watch duty, sail for flotsam, start an expedition and place a convoy in one of the
// player's list slots.
//
// Who may ask: every convoy a request changes must belong to the sender's trader (both convoys
// of a transfer of sailors or a swap of captains); a convoy to be followed may be anyone's. The
// list slots are only the sender's trader's own. A request naming anything else does nothing.
#include "server/Engine/ServerRequest.h"
#include "shared/Request/ConvoyRequests.h"

#include <cstdint>

namespace Server {

// The convoy sails for a location or a sea position; a target on land is moved to the nearest
// navigable water.
class ServerActionPlayerSendConvoy final : public PayloadRequest<Shared::PlayerSendConvoyRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The convoy follows another convoy at sea, which may be anyone's; a convoy never follows itself.
class ServerActionPlayerFollowConvoy final : public PayloadRequest<Shared::PlayerFollowConvoyRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The convoy takes the name, in the owner's lowest name slot that no convoy or cart train holds.
class ServerActionPlayerRenameConvoy final : public PayloadRequest<Shared::PlayerRenameConvoyRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The convoy is repaired in the shipyard of its town. The owner pays at once, whatever his money
// (it may go below 0); every ship is worked on for the convoy's repair days.
class ServerActionPlayerRepairConvoy final : public PayloadRequest<Shared::PlayerRepairConvoyRequest> {
public:
    // The trade AI of an idle convoy looks at it again this many steps after the order.
    static constexpr std::uint32_t kTradeAiDelay = 32;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The convoy hires sailors in its town (at most what the town offers the owner, what its market
// has and what its ships have room for) or dismisses them there (not a convoy guarding a town).
class ServerActionPlayerSailorsConvoy final : public PayloadRequest<Shared::PlayerSailorsConvoyRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;

private:
    void hire(Database::Convoy& convoy, Database::Town& town);
    void dismiss(Database::Convoy& convoy, Database::Town& town);
};

// Sailors move between two convoys of the owner lying in one place, as many as the target's
// ships have room for.
class ServerActionPlayerTransferSailors final : public PayloadRequest<Shared::PlayerTransferSailorsRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// Two convoys of the owner lying in one place exchange their captains.
class ServerActionPlayerSwapCaptains final : public PayloadRequest<Shared::PlayerSwapCaptainsRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The convoy's piracy flag: switched on only outside a port with an armed ship, off always. A
// convoy under way to a town then blockades it on arrival.
class ServerActionPlayerPirateConvoy final : public PayloadRequest<Shared::PlayerPirateConvoyRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The convoy's watch duty at sea: an armed convoy without an order, on its trade route or
// following another stops and keeps watch; switching off ends the duty.
class ServerActionPlayerWatchConvoy final : public PayloadRequest<Shared::PlayerWatchConvoyRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The convoy sails for flotsam on the sea map.
class ServerActionPlayerFlotsamConvoy final : public PayloadRequest<Shared::PlayerFlotsamConvoyRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The convoy sets out on an expedition: it sails for a random cell of the map's western edge
// within the rules' expedition band, and keeps the position and town it is to explore for.
class ServerActionPlayerExpeditionConvoy final : public PayloadRequest<Shared::PlayerExpeditionConvoyRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// One of the player's convoy list slots takes the convoy (none clears it).
class ServerActionPlayerConvoyToSlot final : public PayloadRequest<Shared::PlayerConvoyToSlotRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

namespace DbAccess {

// The expedition target a convoy keeps: the position it is to explore, x in the high half.
std::uint32_t packExpeditionTarget(std::uint16_t x, std::uint16_t y);
// The sea position of a convoy's expedition target; none (false) while it keeps none.
bool expeditionTargetOf(const Database::Convoy& convoy, std::uint16_t& x, std::uint16_t& y);

} // namespace DbAccess

} // namespace Server
