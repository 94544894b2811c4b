#pragma once
// The requests about the local player: creating and connecting his trader, his tips, his
// portrait, the market he trades at and his voice setting.
#include "client/Action/Send/SendAction.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/Player/PlayerProfile.h"

#include <cstdint>

namespace Client {

// A new trader for the slot, made from the player profile.
class ActionPlayerCreate final : public SendAction<ActionPlayerCreate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerCreate;
    // The profile's choices, in order.
    static constexpr std::size_t kGenderFlag = 0;
    static constexpr std::size_t kHomeTown = 1;
    static constexpr std::size_t kEmblem = 2;
    static constexpr std::size_t kPortrait = 3;
    // Portraits 0 to 7 belong to one gender, 8 to 15 to the other.
    static constexpr std::uint8_t kPortraitsPerGender = 8;

    ActionPlayerCreate(std::uint8_t slot, const Shared::PlayerProfile& profile);

    // Sets the profile's gender flag and moves its portrait into that gender's range.
    static void setGenderFlag(Shared::PlayerProfile& profile, bool on);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot);
        v.zeroByte();
        v.field(self.m_profile);
    }

private:
    std::uint8_t m_slot;
    Shared::PlayerProfile m_profile;
};

// The slot takes over a trader of the game.
class ActionPlayerConnect final : public SendAction<ActionPlayerConnect> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerConnect;

    ActionPlayerConnect(Database::Trader* player, std::uint8_t slot) : m_player(player), m_slot(slot) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.field(self.m_slot);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    std::uint8_t m_slot;
};

class ActionPlayerUpdate final : public SendAction<ActionPlayerUpdate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerUpdate;

    explicit ActionPlayerUpdate(Database::Trader* player) : m_player(player) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.zeroByte();
    }

private:
    Core::RefPtr<Database::Trader> m_player;
};

// A tip the player has seen. The client's copy records it at once in the player's tip word.
class ActionPlayerTip final : public SendAction<ActionPlayerTip> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTip;

    ActionPlayerTip(Database::Trader* player, std::uint8_t tip, std::uint8_t value);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.field(self.m_tip, self.m_value);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    std::uint8_t m_tip;
    std::uint8_t m_value;
};

class ActionPlayerChangeAvatar final : public SendAction<ActionPlayerChangeAvatar> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerChangeAvatar;

    ActionPlayerChangeAvatar(std::uint8_t slot, std::uint8_t portrait) : m_slot(slot), m_portrait(portrait) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot, self.m_portrait);
    }

private:
    std::uint8_t m_slot;
    std::uint8_t m_portrait;
};

// The town whose market the slot trades at; none when the market screen closes.
class ActionPlayerTownTrade final : public SendAction<ActionPlayerTownTrade> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownTrade;

    ActionPlayerTownTrade(std::uint8_t slot, Database::Town* town) : m_slot(slot), m_town(town) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot);
        v.id(self.m_town);
    }

private:
    std::uint8_t m_slot;
    Core::RefPtr<Database::Town> m_town;
};

class ActionPlayerVoice final : public SendAction<ActionPlayerVoice> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerVoice;

    ActionPlayerVoice(std::uint8_t slot, std::uint32_t value) : m_slot(slot), m_value(value) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot, self.m_value);
    }

private:
    std::uint8_t m_slot;
    std::uint32_t m_value;
};

} // namespace Client
