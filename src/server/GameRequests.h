#pragma once
// The requests about the game as a whole: clients announce themselves and leave, the host starts,
// loads and quits a game, clients save, pause, ask for speeds and chat, and the host removes a
// client or sets the pause on trade.
//
// Who may ask: a peer announces, leaves and quits only for itself (its transport's GUID, whatever
// GUID its request names); starting, loading, ending the game, stepping the speed, the pause on
// trade and removing a client need the host's slot; saves, pauses, speed votes and chat act for
// the sender's own slot.
#include "server/ServerRequest.h"
#include "shared/DbAction/Net/ClientInfo.h"
#include "shared/NewGameSettings.h"

#include "core/WideString.h"

#include <cstdint>
#include <vector>

namespace Database {
class World;
}

namespace Server {

// A client announces itself: it gets a slot, and every client gets the whole client table.
class ServerActionGameGuid final : public FieldRequest<ServerActionGameGuid> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GameGuid;

    ServerActionGameGuid() = default;
    explicit ServerActionGameGuid(const Shared::ClientInfo& info) : m_info(info) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.archived(self.m_info);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Shared::ClientInfo m_info;
};

// A client leaves: its slot empties, the others are told, and its pause reasons are gone.
class ServerActionGameLeave final : public FieldRequest<ServerActionGameLeave> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GameLeave;

    ServerActionGameLeave() = default;
    explicit ServerActionGameLeave(std::uint64_t guid) : m_guid(guid) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_guid);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint64_t m_guid = 0;
};

// The host starts a new game while none runs.
class ServerActionStartGame final : public FieldRequest<ServerActionStartGame> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::StartGame;

    ServerActionStartGame() = default;
    explicit ServerActionStartGame(const Shared::NewGameSettings& settings) : m_settings(settings) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.zeroByte();
        v.field(self.m_settings.gameMode, self.m_settings.townCount, self.m_settings.difficulty,
                self.m_settings.activity, self.m_settings.townSize, self.m_settings.randomProduction);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Shared::NewGameSettings m_settings;
};

// The host loads a saved game while none runs; the loaded world is then put right where a save
// cannot hold what it needs.
class ServerActionLoadGame final : public FieldRequest<ServerActionLoadGame> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::LoadGame;
    // The mission kind whose running missions mark their town's site as under research.
    static constexpr const char* kResearchMissionKind = "LF07";

    ServerActionLoadGame() = default;
    explicit ServerActionLoadGame(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.template list<std::int32_t>(self.m_bytes);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::vector<std::uint8_t> m_bytes;
};

// A client quits; with the keep flag 0 the game ends for everyone.
class ServerActionQuitGame final : public FieldRequest<ServerActionQuitGame> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::QuitGame;

    ServerActionQuitGame() = default;
    ServerActionQuitGame(std::uint64_t guid, std::uint8_t keepGame) : m_guid(guid), m_keepGame(keepGame) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_guid, self.m_keepGame);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint64_t m_guid = 0;
    std::uint8_t m_keepGame = 0;
};

// A speed command: the host steps the speed; every client votes for or against the battle speed.
class ServerActionGameSpeed final : public FieldRequest<ServerActionGameSpeed> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GameSpeed;

    ServerActionGameSpeed() = default;
    ServerActionGameSpeed(std::uint8_t slot, std::uint8_t command) : m_slot(slot), m_command(command) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot, self.m_command);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint8_t m_slot = 0;
    std::uint8_t m_command = 0;
};

// A client asks for the game saved: the saved world goes to that client alone.
class ServerActionGameSave final : public FieldRequest<ServerActionGameSave> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GameSave;

    ServerActionGameSave() = default;
    ServerActionGameSave(std::uint8_t slot, std::uint8_t flag) : m_slot(slot), m_flag(flag) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot);
        v.field(self.m_flag);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint8_t m_slot = 0;
    bool m_flag = false; // any value but 0 is 1
};

// A client sets or clears its pause reasons.
class ServerActionGamePause final : public FieldRequest<ServerActionGamePause> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GamePause;

    ServerActionGamePause() = default;
    ServerActionGamePause(std::uint8_t set, std::uint8_t bits, std::uint8_t slot) : m_set(set), m_bits(bits), m_slot(slot)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_set, self.m_bits, self.m_slot);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint8_t m_set = 0; // 1 sets, anything else clears
    std::uint8_t m_bits = 0;
    std::uint8_t m_slot = 0;
};

// The world's activity level.
class ServerActionGameActivity final : public FieldRequest<ServerActionGameActivity> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GameActivity;

    ServerActionGameActivity() = default;
    explicit ServerActionGameActivity(std::uint8_t activity) : m_activity(activity) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_activity);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint8_t m_activity = 0;
};

// A chat line for every client.
class ServerActionGameChat final : public FieldRequest<ServerActionGameChat> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GameChat;

    ServerActionGameChat() = default;
    ServerActionGameChat(std::uint8_t slot, const Core::WideString& text) : m_slot(slot), m_text(text) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot);
        v.zeroByte();
        v.field(self.m_text);
    }

    void execute(Shared::ActionContext& context) override;
    const Core::WideString& text() const { return m_text; }

private:
    std::uint8_t m_slot = 0;
    Core::WideString m_text;
};

// The host removes a client: every client is told; the record stays until the client leaves.
class ServerActionGameKick final : public FieldRequest<ServerActionGameKick> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GameKick;

    ServerActionGameKick() = default;
    ServerActionGameKick(std::uint64_t requester, std::uint64_t kicked) : m_requester(requester), m_kicked(kicked) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_requester, self.m_kicked);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint64_t m_requester = 0;
    std::uint64_t m_kicked = 0;
};

// The host turns the pause on trade on or off; it counts from the next pause bookkeeping.
class ServerActionGamePauseOnTrade final : public FieldRequest<ServerActionGamePauseOnTrade> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::GamePauseOnTrade;

    ServerActionGamePauseOnTrade() = default;
    ServerActionGamePauseOnTrade(std::uint8_t slot, std::uint8_t option) : m_slot(slot), m_option(option) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot, self.m_option);
    }

    void execute(Shared::ActionContext& context) override;

private:
    std::uint8_t m_slot = 0;
    std::uint8_t m_option = 0; // 1 on, anything else off
};

namespace DbAccess {

// What a loaded world cannot keep is put right: real-time sea battles are fought out
// automatically, the research site set is rebuilt, the towns' no-election bit and the convoys'
// figures are recomputed. Nothing without a world.
void repairLoadedWorld(ServerData& server);

} // namespace DbAccess

} // namespace Server
