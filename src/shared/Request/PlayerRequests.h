#pragma once
#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/Player/PlayerProfile.h"
#include "shared/Request/RequestAction.h"

#include <cstddef>
#include <cstdint>

namespace Shared {

// A new player's merchant house for a seat, made from the profile chosen for the new game.
struct PlayerCreateRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerCreate;
    // The profile's choices, in order: the gender (the variant of the family videos), the home
    // town's index, the emblem and the avatar the seat shows.
    static constexpr std::size_t kGenderChoice = 0;
    static constexpr std::size_t kHomeTownChoice = 1;
    static constexpr std::size_t kEmblemChoice = 2;
    static constexpr std::size_t kAvatarChoice = 3;

    std::uint8_t seat = 0;
    PlayerProfile profile{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.seat);
        v.zeroByte();
        v.field(self.profile);
    }
};

// A seat takes over a trader of a loaded game.
struct PlayerConnectRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerConnect;

    Core::RefPtr<Database::Trader> trader{};
    std::uint8_t seat = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.field(self.seat);
    }
};

// The player's connect counter grows by one.
struct PlayerUpdateRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerUpdate;

    Core::RefPtr<Database::Trader> trader{};
    std::uint8_t flag = 0; // only 0 counts

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.field(self.flag);
    }
};

// A hint the player has been shown; the first time, it enters his logbook.
struct PlayerTipRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTip;
    // Hints 0 to 31, one bit each of the player's shown-hints word.
    static constexpr std::uint8_t kHints = 32;

    Core::RefPtr<Database::Trader> trader{};
    std::uint8_t hint = 0;
    std::uint8_t parameter = 0; // kept with the logbook entry

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.field(self.hint, self.parameter);
    }
};

// An entry leaves the player's logbook.
struct PlayerLogbookRemoveRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerLogbookRemove;

    Core::RefPtr<Database::Trader> trader{};
    std::uint32_t index = 0; // of the entry

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.field(self.index);
    }
};

// The seat shows another avatar.
struct PlayerChangeAvatarRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerChangeAvatar;

    std::uint8_t seat = 0;
    std::uint8_t avatar = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.seat, self.avatar);
    }
};

// The town whose market the seat trades at; none when the market screen closes.
struct PlayerTownTradeRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownTrade;

    std::uint8_t seat = 0;
    Core::RefPtr<Database::Town> town{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.seat);
        v.id(self.town);
    }
};

// The seat's voice setting.
struct PlayerVoiceRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerVoice;

    std::uint8_t seat = 0;
    std::uint32_t value = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.seat, self.value);
    }
};

} // namespace Shared
