#pragma once
// The requests about the game session: start, load, speed, save, pause, activity, chat, removing
// a player and the pause on trade.
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/GameRequests.h"

#include <cstdint>
#include <span>

namespace Client {

// The host starts a new game with the settings of the new-game screen.
class ActionStartGame final : public SendRequest<Shared::StartGameRequest> {
public:
    explicit ActionStartGame(const Shared::NewGameSettings& settings) : SendRequest({.settings = settings}) {}
};

// The host loads a game: the bytes of the save as the save container gave them.
class ActionLoadGame final : public SendRequest<Shared::LoadGameRequest> {
public:
    explicit ActionLoadGame(std::span<const std::uint8_t> bytes) : SendRequest({.bytes = {bytes.begin(), bytes.end()}})
    {
    }
};

// A speed command of a slot.
class ActionGameSpeed final : public SendRequest<Shared::GameSpeedRequest> {
public:
    using Command = Shared::GameSpeedRequest::Command;
    // Raise and lower are honoured from slot 0 only.
    static constexpr std::uint8_t kRaise = static_cast<std::uint8_t>(Command::Faster);
    static constexpr std::uint8_t kLower = static_cast<std::uint8_t>(Command::Slower);
    static constexpr std::uint8_t kAskAccelerated = static_cast<std::uint8_t>(Command::FastForward);
    static constexpr std::uint8_t kWithdrawAccelerated = static_cast<std::uint8_t>(Command::Back);

    ActionGameSpeed(std::uint8_t slot, std::uint8_t command) : SendRequest({.slot = slot, .command = command}) {}
};

// A save of the game for the slot; the autosave sends slot 0 with the flag set.
class ActionGameSave final : public SendRequest<Shared::GameSaveRequest> {
public:
    ActionGameSave(std::uint8_t slot, bool autosave) : SendRequest({.slot = slot, .saveFlag = autosave}) {}
};

// A slot sets (pause) or clears (continue) pause reasons. Reported on kReportChannel.
class ActionGamePause final : public SendRequest<Shared::GamePauseRequest> {
public:
    static constexpr std::uint32_t kReportChannel = 30005;
    // Reason bits.
    static constexpr std::uint8_t kDialogOpen = 4;
    static constexpr std::uint8_t kMenuOpen = 8;
    static constexpr std::uint8_t kMarketTrade = 32; // while the option "PauseTrade" is on
    static constexpr std::uint8_t kLoading = 128;

    ActionGamePause(std::uint32_t pause, std::uint8_t reasons, std::uint8_t slot);
};

// The pirates' activity level (0 to 2).
class ActionGameActivity final : public SendRequest<Shared::GameActivityRequest> {
public:
    explicit ActionGameActivity(std::uint8_t activity) : SendRequest({.activity = activity}) {}
};

// A chat line of a slot.
class ActionGameChat final : public SendRequest<Shared::GameChatRequest> {
public:
    ActionGameChat(std::uint8_t slot, const Core::WideString& text)
        : SendRequest({.slot = slot, .text = Shared::requestText(text)})
    {
    }
};

// The host removes a player, named by the GUID of his connection.
class ActionGameKick final : public SendRequest<Shared::GameKickRequest> {
public:
    ActionGameKick(std::uint64_t ownGuid, std::uint64_t targetGuid)
        : SendRequest({.requester = ownGuid, .kicked = targetGuid})
    {
    }
};

// The option that pauses the game while a player trades at a market.
class ActionGamePauseOnTrade final : public SendRequest<Shared::GamePauseOnTradeRequest> {
public:
    ActionGamePauseOnTrade(std::uint8_t slot, bool on) : SendRequest({.slot = slot, .option = on}) {}
};

} // namespace Client
