#pragma once
#include "core/WideString.h"
#include "shared/DbAction/Net/ClientInfo.h"
#include "shared/NewGameSettings.h"
#include "shared/Request/RequestAction.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Shared {

// A client announces itself and asks for a slot.
struct GameGuidRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::GameGuid;

    ClientInfo info{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.archived(self.info);
    }
};

// A client leaves the game.
struct GameLeaveRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::GameLeave;

    std::uint64_t guid = 0; // the leaving client's

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.guid);
    }
};

// The host starts a new game.
struct StartGameRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::StartGame;

    NewGameSettings settings{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.zeroByte();
        v.field(self.settings.gameMode, self.settings.townCount, self.settings.difficulty, self.settings.activity,
                self.settings.townSize, self.settings.randomProduction);
    }
};

// The host loads a saved game.
struct LoadGameRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::LoadGame;

    std::vector<std::uint8_t> bytes{}; // the saved world as the save container gave it

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.template list<std::int32_t>(self.bytes);
    }
};

// A client quits the game.
struct QuitGameRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::QuitGame;

    std::uint64_t guid = 0;      // the quitting client's
    std::uint8_t keepGame = 0;   // 0: the game ends for everyone when the host quits

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.guid, self.keepGame);
    }
};

// A speed command of a slot: faster and slower are the host's alone, fast forward and back are
// every slot's vote.
struct GameSpeedRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::GameSpeed;

    enum class Command : std::uint8_t {
        Faster = 0,      // one step, never into the fast speeds
        Slower = 1,      // one step; from a fast normal speed straight to the fastest ordinary one
        FastForward = 2, // the fast battle speed while a battle runs, else the fast normal speed
        Back = 3,        // the speed used before fast forward
    };

    std::uint8_t slot = 0;
    std::uint8_t command = 0; // a Command; an unknown one keeps the speed

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.slot, self.command);
    }
};

// A slot asks for the game saved; the saved world comes back to it alone.
struct GameSaveRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::GameSave;

    std::uint8_t slot = 0;
    bool saveFlag = false; // set by the autosave; passed back with the saved world

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.slot, self.saveFlag);
    }
};

// A slot sets or clears pause reasons.
struct GamePauseRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::GamePause;

    bool set = false;      // only the byte 1 sets; any other clears
    std::uint8_t bits = 0; // the reasons, a bit each
    std::uint8_t slot = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.strictBool(self.set);
        v.field(self.bits, self.slot);
    }
};

// The pirates' activity level (0 to 2).
struct GameActivityRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::GameActivity;

    std::uint8_t activity = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.activity);
    }
};

// A chat line of a slot for every client.
struct GameChatRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::GameChat;
    // The longest line a player types, and the longest the server relays.
    static constexpr std::size_t kMaxChars = 256;

    std::uint8_t slot = 0;
    Core::WideString text{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.slot);
        archiveText(v, self.text);
    }
};

// The host removes a client, each named by the GUID of its connection.
struct GameKickRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::GameKick;

    std::uint64_t requester = 0;
    std::uint64_t kicked = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.requester, self.kicked);
    }
};

// The host's option that pauses the game while a player trades at a market.
struct GamePauseOnTradeRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::GamePauseOnTrade;

    std::uint8_t slot = 0;
    bool option = false; // only the byte 1 turns it on

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.slot);
        v.strictBool(self.option);
    }
};

} // namespace Shared
