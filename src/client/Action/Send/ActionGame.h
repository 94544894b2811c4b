#pragma once
// The requests about the game session: start, load, speed, save, pause, activity, chat, removing
// a player and the pause on trade.
#include "client/Action/Send/SendAction.h"
#include "shared/NewGameSettings.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Client {

// The host starts a new game with the settings of the new-game screen.
class ActionStartGame final : public SendAction<ActionStartGame> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StartGame;

    explicit ActionStartGame(const Shared::NewGameSettings& settings) : m_settings(settings) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.zeroByte();
        v.field(self.m_settings.gameMode, self.m_settings.townCount, self.m_settings.difficulty,
                self.m_settings.activity, self.m_settings.townSize, self.m_settings.randomProduction);
    }

private:
    Shared::NewGameSettings m_settings;
};

// The host loads a game: the bytes of the save as the save container gave them.
class ActionLoadGame final : public SendAction<ActionLoadGame> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::LoadGame;

    explicit ActionLoadGame(std::span<const std::uint8_t> bytes) : m_bytes(bytes.begin(), bytes.end()) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.template list<std::uint32_t>(self.m_bytes);
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

// A speed command of a slot.
class ActionGameSpeed final : public SendAction<ActionGameSpeed> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GameSpeed;
    // Raise and lower are honoured from slot 0 only.
    static constexpr std::uint8_t kRaise = 0;
    static constexpr std::uint8_t kLower = 1;
    static constexpr std::uint8_t kAskAccelerated = 2;
    static constexpr std::uint8_t kWithdrawAccelerated = 3;

    ActionGameSpeed(std::uint8_t slot, std::uint8_t command) : m_slot(slot), m_command(command) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot, self.m_command);
    }

private:
    std::uint8_t m_slot;
    std::uint8_t m_command;
};

// A save of the game for the slot; the autosave sends slot 0 with the flag set.
class ActionGameSave final : public SendAction<ActionGameSave> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GameSave;

    ActionGameSave(std::uint8_t slot, bool autosave) : m_slot(slot), m_autosave(autosave) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot, self.m_autosave);
    }

private:
    std::uint8_t m_slot;
    bool m_autosave;
};

// A slot sets (pause) or clears (continue) pause reasons. Reported on kReportChannel.
class ActionGamePause final : public SendAction<ActionGamePause> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GamePause;
    static constexpr std::uint32_t kReportChannel = 30005;
    // Reason bits.
    static constexpr std::uint8_t kDialogOpen = 4;
    static constexpr std::uint8_t kMenuOpen = 8;
    static constexpr std::uint8_t kMarketTrade = 32; // while the option "PauseTrade" is on
    static constexpr std::uint8_t kLoading = 128;

    ActionGamePause(std::uint32_t pause, std::uint8_t reasons, std::uint8_t slot);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_pause, self.m_reasons, self.m_slot);
    }

private:
    bool m_pause;
    std::uint8_t m_reasons;
    std::uint8_t m_slot;
};

// The pirates' activity level (0 to 2).
class ActionGameActivity final : public SendAction<ActionGameActivity> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GameActivity;

    explicit ActionGameActivity(std::uint8_t activity) : m_activity(activity) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_activity);
    }

private:
    std::uint8_t m_activity;
};

// A chat line of a slot.
class ActionGameChat final : public SendAction<ActionGameChat> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GameChat;

    ActionGameChat(std::uint8_t slot, const Core::WideString& text) : m_slot(slot), m_text(requestText(text)) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot);
        archiveText(v, self.m_text);
    }

private:
    std::uint8_t m_slot;
    Core::WideString m_text;
};

// The host removes a player, named by the GUID of his connection.
class ActionGameKick final : public SendAction<ActionGameKick> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GameKick;

    ActionGameKick(std::uint64_t ownGuid, std::uint64_t targetGuid) : m_ownGuid(ownGuid), m_targetGuid(targetGuid) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_ownGuid, self.m_targetGuid);
    }

private:
    std::uint64_t m_ownGuid;
    std::uint64_t m_targetGuid;
};

// The option that pauses the game while a player trades at a market.
class ActionGamePauseOnTrade final : public SendAction<ActionGamePauseOnTrade> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GamePauseOnTrade;

    ActionGamePauseOnTrade(std::uint8_t slot, bool on) : m_slot(slot), m_on(on) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot, self.m_on);
    }

private:
    std::uint8_t m_slot;
    bool m_on;
};

} // namespace Client
