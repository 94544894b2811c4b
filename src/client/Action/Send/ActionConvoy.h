#pragma once
// The orders to convoys: sailing to a place, following another convoy, names, repairs, sailors,
// captains, the pirate and watch modes, flotsam, expeditions and the player's convoy slots.
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/ConvoyRequests.h"

#include <cstdint>

namespace Client {

// A sea-map cell the client packs in one value: x in the low half, y in the high half.
inline std::uint16_t packedCellX(std::uint32_t packed) { return static_cast<std::uint16_t>(packed & 0xFFFF); }
inline std::uint16_t packedCellY(std::uint32_t packed) { return static_cast<std::uint16_t>(packed >> 16); }

// The convoy sails to a town or hideout, or to a point of the open sea.
class ActionPlayerSendConvoy final : public SendRequest<Shared::PlayerSendConvoyRequest> {
public:
    ActionPlayerSendConvoy(Database::Convoy* convoy, Database::Hideout* target)
        : SendRequest({.convoy = convoy,
                       .location = target,
                       .kind = target != nullptr && target->isTown() ? Payload::kTown : Payload::kHideout})
    {
    }
    ActionPlayerSendConvoy(Database::Convoy* convoy, std::uint32_t packedPoint)
        : SendRequest({.convoy = convoy, .x = packedCellX(packedPoint), .y = packedCellY(packedPoint)})
    {
    }
};

class ActionPlayerFollowConvoy final : public SendRequest<Shared::PlayerFollowConvoyRequest> {
public:
    ActionPlayerFollowConvoy(Database::Convoy* convoy, Database::Convoy* followed)
        : SendRequest({.convoy = convoy, .target = followed})
    {
    }
};

class ActionPlayerRenameConvoy final : public SendRequest<Shared::PlayerRenameConvoyRequest> {
public:
    ActionPlayerRenameConvoy(Database::Convoy* convoy, const Core::WideString& name)
        : SendRequest({.convoy = convoy, .name = Shared::requestText(name)})
    {
    }
};

class ActionPlayerRepairConvoy final : public SendRequest<Shared::PlayerRepairConvoyRequest> {
public:
    explicit ActionPlayerRepairConvoy(Database::Convoy* convoy) : SendRequest({.convoy = convoy}) {}
};

// Hires (or with hire false dismisses) sailors.
class ActionPlayerSailorsConvoy final : public SendRequest<Shared::PlayerSailorsConvoyRequest> {
public:
    ActionPlayerSailorsConvoy(Database::Convoy* convoy, std::uint32_t sailors, bool hire)
        : SendRequest({.convoy = convoy, .count = sailors, .hire = hire})
    {
    }
};

class ActionPlayerConvoyTransferSailors final : public SendRequest<Shared::PlayerTransferSailorsRequest> {
public:
    // Every transfer moves this many sailors.
    static constexpr std::uint32_t kSailors = 4;

    ActionPlayerConvoyTransferSailors(Database::Convoy* from, Database::Convoy* to)
        : SendRequest({.source = from, .target = to, .count = kSailors})
    {
    }
};

class ActionPlayerConvoySwapCaptains final : public SendRequest<Shared::PlayerSwapCaptainsRequest> {
public:
    ActionPlayerConvoySwapCaptains(Database::Convoy* first, Database::Convoy* second)
        : SendRequest({.first = first, .second = second})
    {
    }
};

class ActionPlayerPirateConvoy final : public SendRequest<Shared::PlayerPirateConvoyRequest> {
public:
    ActionPlayerPirateConvoy(Database::Convoy* convoy, bool on) : SendRequest({{.convoy = convoy, .on = on}}) {}
};

class ActionPlayerWatchConvoy final : public SendRequest<Shared::PlayerWatchConvoyRequest> {
public:
    ActionPlayerWatchConvoy(Database::Convoy* convoy, bool on) : SendRequest({{.convoy = convoy, .on = on}}) {}
};

// The convoy sails to a flotsam.
class ActionPlayerFlotsamConvoy final : public SendRequest<Shared::PlayerFlotsamConvoyRequest> {
public:
    ActionPlayerFlotsamConvoy(Database::Convoy* convoy, Database::Flotsam* flotsam)
        : SendRequest({.convoy = convoy, .flotsam = flotsam})
    {
    }
};

// The convoy sets out on an expedition from a town to a point of the sea map.
class ActionPlayerSendConvoyExpedition final : public SendRequest<Shared::PlayerExpeditionConvoyRequest> {
public:
    ActionPlayerSendConvoyExpedition(Database::Convoy* convoy, Database::Town* target, std::uint32_t packedPoint)
        : SendRequest({.convoy = convoy, .town = target, .x = packedCellX(packedPoint), .y = packedCellY(packedPoint)})
    {
    }
};

// The convoy takes one of the player's convoy slots; none empties the slot.
class ActionPlayerConvoyToSlot final : public SendRequest<Shared::PlayerConvoyToSlotRequest> {
public:
    ActionPlayerConvoyToSlot(Database::Trader* player, Database::Convoy* convoy, std::uint8_t slot)
        : SendRequest({.trader = player, .convoy = convoy, .slot = slot})
    {
    }
};

} // namespace Client
