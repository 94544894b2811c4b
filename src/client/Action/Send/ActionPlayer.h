#pragma once
// The requests about the local player: creating and connecting his trader, his tips, his
// portrait, the market he trades at and his voice setting.
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/PlayerRequests.h"

#include <cstdint>

namespace Client {

// A new trader for the slot, made from the player profile (its choices: Shared::PlayerCreateRequest).
class ActionPlayerCreate final : public SendRequest<Shared::PlayerCreateRequest> {
public:
    // Portraits 0 to 7 belong to one gender, 8 to 15 to the other.
    static constexpr std::uint8_t kPortraitsPerGender = 8;

    ActionPlayerCreate(std::uint8_t slot, const Shared::PlayerProfile& profile);

    // Sets the profile's gender flag and moves its portrait into that gender's range.
    static void setGenderFlag(Shared::PlayerProfile& profile, bool on);
};

// The slot takes over a trader of the game.
class ActionPlayerConnect final : public SendRequest<Shared::PlayerConnectRequest> {
public:
    ActionPlayerConnect(Database::Trader* player, std::uint8_t slot) : SendRequest({.trader = player, .seat = slot}) {}
};

class ActionPlayerUpdate final : public SendRequest<Shared::PlayerUpdateRequest> {
public:
    explicit ActionPlayerUpdate(Database::Trader* player) : SendRequest({.trader = player}) {}
};

// A tip the player has seen. The client's copy records it at once in the player's tip word.
class ActionPlayerTip final : public SendRequest<Shared::PlayerTipRequest> {
public:
    ActionPlayerTip(Database::Trader* player, std::uint8_t tip, std::uint8_t value);
};

class ActionPlayerChangeAvatar final : public SendRequest<Shared::PlayerChangeAvatarRequest> {
public:
    ActionPlayerChangeAvatar(std::uint8_t slot, std::uint8_t portrait) : SendRequest({.seat = slot, .avatar = portrait})
    {
    }
};

// The town whose market the slot trades at; none when the market screen closes.
class ActionPlayerTownTrade final : public SendRequest<Shared::PlayerTownTradeRequest> {
public:
    ActionPlayerTownTrade(std::uint8_t slot, Database::Town* town) : SendRequest({.seat = slot, .town = town}) {}
};

class ActionPlayerVoice final : public SendRequest<Shared::PlayerVoiceRequest> {
public:
    ActionPlayerVoice(std::uint8_t slot, std::uint32_t value) : SendRequest({.seat = slot, .value = value}) {}
};

} // namespace Client
